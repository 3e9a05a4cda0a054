#include "publish/test_pages.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "looks/look_sizes.h"
#include "platform/files.h"
#include "platform/percent_encoding.h"
#include "publish/publish_error.h"
#include "request/conversion_request.h"

namespace clipray {
namespace {

constexpr std::string_view kCrLf = "\r\n";

struct Replacement {
  std::string_view placeholder;
  std::string value;
};

std::optional<int32_t> ParseInteger(std::string_view text) {
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return {};
  return value;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

size_t FindCaseless(std::string_view text, std::string_view pattern, size_t from) {
  for (size_t at = from; at + pattern.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < pattern.size() && LowerAscii(text[at + i]) == LowerAscii(pattern[i])) ++i;
    if (i == pattern.size()) return at;
  }
  return std::string_view::npos;
}

// Every occurrence, any letter case; the inserted value is not searched again
// in this pass, but later placeholders do see it.
void ReplaceEvery(std::string& text, std::string_view placeholder, std::string_view value) {
  std::string result;
  size_t from = 0;
  for (size_t at; (at = FindCaseless(text, placeholder, from)) != std::string_view::npos;) {
    result.append(text, from, at - from);
    result.append(value);
    from = at + placeholder.size();
  }
  result.append(text, from);
  text = std::move(result);
}

// For names standing in the page's text and attribute values.
std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// For names inside addresses (the player's flashvars, where "&" and "=" have
// meanings of their own too, and the SWF page's movie address, where "%" and
// "#" do): all but the unreserved characters of an address are encoded. Bytes
// of non-ASCII characters pass unchanged (the player reads UTF-8), which also
// keeps the escapes to "%" and digits so that they can never spell one of the
// page's placeholders.
std::string EncodeForAddress(std::string_view name) {
  return PercentEncode(name, "-._~", NonAsciiBytes::kKeep);
}

uintmax_t FileSize(const std::string& path) {
  std::error_code error;
  uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

int64_t HeightOf(const std::string& heightText, int heightAdded) {
  std::optional<int32_t> height = ParseInteger(heightText);
  if (!height) throw PublishError("the picture height \"" + heightText + "\" is not a number");
  return static_cast<int64_t>(*height) + heightAdded;
}

// Ruffle's script element on a line of its own, or nothing.
std::string RuffleLine(RuffleMode ruffle) {
  std::string element = RuffleScriptElement(ruffle);
  return element.empty() ? element : element + "\r\n";
}

std::string PageHead(RuffleMode ruffle) {
  return "<html>\r\n"
         "<head>\r\n"
         "<title>Test page for %TT%</title>\r\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n" +
         RuffleLine(ruffle) +
         "</head>\r\n"
         "<body bgcolor=\"%SS%\" text=\"#000000\">\r\n"
         "<p align=\"center\"><font size=\"6\" color=\"%NN%\">HTML Sample Page.</font></p>\r\n"
         "<font color=\"%NN%\">File: %TT%</font><BR>\r\n"
         "\r\n";
}

std::string SwfEmbedBlock() {
  return std::string(
             "<object classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\"\r\n"
             "  codebase=\"") +
         kFlashHelpAddress +
         "#version=6,0,0,0\"\r\n"
         "  width=\"%WW%\" height=\"%HH%\">\r\n"
         "    <param name=\"movie\" value=\"%FF%\">\r\n"
         "    <embed src=\"%FF%\" quality=\"high\" pluginspage=\"" +
         kFlashHelpAddress +
         "\"\r\n"
         "       type=\"application/x-shockwave-flash\" width=\"%WW%\" height=\"%HH%\">\r\n"
         "    </embed>\r\n"
         "</object>\r\n";
}

std::string PlayerEmbedBlock() {
  return "<div name=\"mediaspace\" id=\"mediaspace\">\r\n"
         "<embed type=\"application/x-shockwave-flash\" src=\"player.swf\" style=\"\" "
         "id=\"single\" name=\"single\" quality=\"high\" allowfullscreen=\"true\" "
         "allowscriptaccess=\"always\" wmode=\"opaque\"\r\n"
         "flashvars=\"fullscreen=true&amp;file=%FF%%KK%%II%%AA%\" width=\"%WW%\" "
         "height=\"%HH%\" bgcolor=\"%CC%\">\r\n"
         "</div>";
}

// Both pages share everything but the embed block, a break after the SWF's
// block and the width of the text box that shows the code. The code in the
// box brings Ruffle too, so that it plays where it is pasted.
std::string AssemblePage(const std::string& embedBlock, bool breakAfterEmbed,
                         std::string_view textBoxColumns, uintmax_t fileSize, RuffleMode ruffle,
                         const std::initializer_list<Replacement>& replacements) {
  std::string page = PageHead(ruffle) + embedBlock;
  if (breakAfterEmbed) page += "\r\n<BR>\r\n";
  page += "<font color=\"%NN%\">File size: " + std::to_string(fileSize) + " bytes</font>\r\n";
  page += "<BR>\r\n";
  page += std::string("<a href=\"") + kFlashHelpAddress +
          "\">If it cannot be displayed correctly it is probably you need to update Adobe Flash "
          "Player</a>\r\n";
  page += "\r\n<BR>\r\n<BR>\r\n<font color=\"%NN%\">HTML code:</font><BR>\r\n";
  page += "<textarea name=\"textfield\" rows=\"9\" cols=\"";
  page += textBoxColumns;
  page += "\">" + RuffleLine(ruffle) + embedBlock + "</textarea>\r\n</body>\r\n</html>";
  for (const Replacement& replacement : replacements) {
    ReplaceEvery(page, replacement.placeholder, replacement.value);
  }
  page += kCrLf;
  return page;
}

void WriteAndOpen(const std::string& moviePath, const std::string& page, UserInterface& ui) {
  std::string pagePath = PagePath(moviePath);
  WriteFileAtomically(pagePath, page);
  ui.ProcessEvents();
  ui.OpenDocument(pagePath);
}

}  // namespace

std::string BuildSwfPage(const std::string& swfPath, const std::string& widthText,
                         const std::string& heightText, int heightAdded, RuffleMode ruffle) {
  const std::string name = FileNamePart(swfPath);
  return AssemblePage(SwfEmbedBlock(), true, "100", FileSize(swfPath), ruffle,
                      {
                          {"%WW%", EscapeHtml(widthText)},
                          {"%HH%", std::to_string(HeightOf(heightText, heightAdded))},
                          // An address: "%" and "#" in a name must reach the server.
                          {"%FF%", EscapeHtml(EncodeForAddress(name))},
                          {"%SS%", "#CCCCCC"},
                          {"%NN%", "#000000"},
                          {"%TT%", EscapeHtml(name)},
                      });
}

std::string BuildPlayerPage(const std::string& flvPath, const std::string& widthText,
                            const std::string& heightText, int heightAdded,
                            const std::string& skinName, const std::string& pictureName,
                            RuffleMode ruffle) {
  int minimumWidth = kPlainPlayerSize.minimumWidth;
  if (const LookSize* skin = FindSkinSize(skinName)) {
    minimumWidth = skin->minimumWidth;
    heightAdded = skin->heightAdded;
  }
  int32_t width = ParseInteger(widthText).value_or(kPlainPlayerSize.minimumWidth);
  if (width < minimumWidth) width = minimumWidth;
  const std::string name = FileNamePart(flvPath);
  return AssemblePage(
      PlayerEmbedBlock(), false, "105", FileSize(flvPath), ruffle,
      {
          {"%WW%", std::to_string(width)},
          {"%HH%", std::to_string(HeightOf(heightText, heightAdded))},
          {"%FF%", EncodeForAddress(name)},
          {"%SS%", "#CCCCCC"},
          {"%CC%", "CCCCCC"},
          {"%NN%", "#000000"},
          {"%KK%", skinName.empty() ? std::string() : "&amp;skin=" + EncodeForAddress(skinName)},
          {"%II%", "&amp;image=" + EncodeForAddress(pictureName)},
          {"%AA%", "&amp;screencolor=000000"},
          {"%TT%", EscapeHtml(name)},
      });
}

std::string PagePath(const std::string& moviePath) {
  const std::string name = FileNamePart(moviePath);
  return moviePath.substr(0, moviePath.size() - name.size()) + WithoutExtension(name) + ".html";
}

void WriteSwfTestPage(const std::string& swfPath, const std::string& widthText,
                      const std::string& heightText, int heightAdded, UserInterface& ui,
                      RuffleMode ruffle) {
  WriteAndOpen(swfPath, BuildSwfPage(swfPath, widthText, heightText, heightAdded, ruffle), ui);
}

void WritePlayerTestPage(const std::string& flvPath, const std::string& widthText,
                         const std::string& heightText, int heightAdded,
                         const std::string& skinName, const std::string& pictureName,
                         UserInterface& ui, RuffleMode ruffle) {
  WriteAndOpen(
      flvPath,
      BuildPlayerPage(flvPath, widthText, heightText, heightAdded, skinName, pictureName, ruffle),
      ui);
}

}  // namespace clipray
