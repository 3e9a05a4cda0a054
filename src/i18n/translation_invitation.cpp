/*
 * Prepares a translation file for the user's language from the shipped template and fills the
 * texts of the translation dialog. PrepareTranslation looks the language up in the menu and puts
 * its name into the localized invitation texts. It then copies the template once, filtered line by
 * line, through CreateNewFile, which never overwrites. The returned path is the new file only when
 * it exists afterwards, whether it was made now or earlier.
 */
#include "i18n/translation_invitation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "i18n/language_file.h"
#include "platform/file_descriptor.h"

namespace clipray {
namespace {

// Creates `path` with `contents`, never replacing a file that is there; a
// file left half-written by a full disk is removed again.
void CreateNewFile(const std::string& path, const std::string& contents) {
  // O_EXCL makes the open fail when the file exists, so an existing translation is never touched;
  // a failed open leaves nothing to remove.
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!file.IsOpen()) return;
  const char* data = contents.data();
  size_t left = contents.size();
  bool written = true;
  while (left > 0) {
    ssize_t done = ::write(file.Get(), data, left);
    // An interrupted write is retried; any other negative result, or zero bytes written, ends the
    // loop as a failure.
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      written = false;
      break;
    }
    data += done;
    left -= static_cast<size_t>(done);
  }
  // Closed here, as closing can report a failed write.
  if (::close(file.Release()) != 0) written = false;
  if (!written) ::unlink(path.c_str());
}

bool FileExists(const std::string& path) {
  std::error_code error;
  // The error_code overload keeps a failing check from throwing; it then reports false.
  return std::filesystem::exists(path, error);
}

}  // namespace

std::optional<TranslationInvitation> PrepareTranslation(int systemLanguage,
                                                        const LanguageMenu& menu,
                                                        const LocalizedTexts& texts,
                                                        const std::string& languagesFolder) {
  const LanguageItem* item = menu.FindById(systemLanguage);
  if (!item) return std::nullopt;
  const std::string& name = item->name;
  const std::string idText = std::to_string(systemLanguage);

  TranslationInvitation invitation;
  invitation.text = ReplaceAll(texts.Get("txtTranslateInvitation"), "%f", name);
  invitation.caption = ReplaceAll(texts.Get("txtTranslateCaption"), "%f", name);

  std::string folder = languagesFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string templatePath = folder + kTranslationTemplate;
  // Example: an item named "German" gives "CLIPRAY_Ger.txt"; a name shorter than three characters
  // is used whole.
  const std::string newPath = folder + "CLIPRAY_" + name.substr(0, 3) + ".txt";

  std::optional<std::string> bytes = ReadLanguageFile(templatePath);
  // An unreadable template or an existing file skips the copy, but the invitation is still
  // returned.
  if (bytes && !FileExists(newPath)) {
    std::vector<std::string> lines = DecodeTextLines(*bytes);
    std::vector<std::string> kept;
    for (std::string& line : lines) {
      if (line.find("////") != std::string::npos) continue;
      if (line.find("//priLangId=XX") != std::string::npos) {
        line = "//priLangId=" + idText + "  <--Remove leading double-slash to activate this file";
      }
      kept.push_back(std::move(line));
    }
    // A template with nothing left has no title line to set: nothing is prepared.
    if (!kept.empty()) {
      kept.front() = "[CLIPRAY 1.5 - " + name + "]";
      std::string contents;
      for (const std::string& line : kept) contents += line + "\n";
      CreateNewFile(newPath, contents);
    }
  }
  invitation.path = FileExists(newPath) ? newPath : templatePath;
  return invitation;
}

}  // namespace clipray
