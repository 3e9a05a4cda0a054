// Pages written for real conversions, opened in headless Chromium: they must
// load without a console message and embed the movie they were written for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "i18n/localized_texts.h"
#include "platform/percent_encoding.h"
#include "platform/special_folders.h"
#include "publish/player_deployment.h"
#include "publish/test_pages.h"
#include "request/conversion_request.h"
#include "support/test_support.h"

namespace clipray {
namespace {

using testing::MakeMedia;
using testing::ProcessResult;
using testing::RecordingUserInterface;
using testing::RunProgram;
using testing::TempDir;

// Looks for a regular file named program in each colon-separated folder of PATH. Because the loop
// runs while start <= size, the piece after a trailing colon is checked too. An unset or empty
// PATH still makes one pass with an empty folder, testing "/" + program. The error_code overload
// keeps unreadable folders from throwing; they count as not holding the file.
bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    // The last folder has no colon after it, so it runs to the end of the string.
    if (end == std::string::npos) end = folders.size();
    std::error_code error;
    if (std::filesystem::is_regular_file(folders.substr(start, end - start) + "/" + program,
                                         error)) {
      return true;
    }
    // After the last folder this makes start equal to size + 1, which ends the loop.
    start = end + 1;
  }
  return false;
}

// Builds a file URL for Chromium. PercentEncode is told to keep "-._~/" as they are and to encode
// non-ASCII bytes, so a name such as a"b<c>&d.html stays one path.
std::string FileUrl(const std::string& path) {
  return "file://" + PercentEncode(path, "-._~/", NonAsciiBytes::kEncode);
}

// Chromium keeps its profile, and anything it writes to the home folder, in
// the test's own folder.
class HomeGuard {
 public:
  // Remembers HOME only if it was set, then points it at the given folder for as long as the guard
  // lives.
  explicit HomeGuard(const std::string& home) {
    if (const char* old = std::getenv("HOME")) saved_ = old;
    ::setenv("HOME", home.c_str(), 1);
  }
  // Puts HOME back as it was, unsetting it if it had been absent, so later tests see the
  // environment they started with.
  ~HomeGuard() {
    if (saved_) {
      ::setenv("HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

 private:
  // Empty when HOME was not set at construction.
  std::optional<std::string> saved_;
};

// The page as Chromium dumped it, and all the other output, which holds the console lines.
struct Rendered {
  std::string dom;
  std::string log;
};

// Runs headless Chromium once on the page, with HOME and the profile inside scratch, and splits
// the combined output into DOM and log. timeout caps the run at 120 seconds,
// --enable-logging=stderr puts console messages into the output, and --dump-dom prints the
// document after loading.
Rendered OpenInChromium(const std::string& page, const TempDir& scratch) {
  HomeGuard home(scratch.path());
  std::filesystem::create_directory(scratch / "profile");
  ProcessResult result = RunProgram(
      {"timeout", "120", "chromium", "--headless", "--no-sandbox", "--disable-gpu",
       "--disable-quic", "--no-first-run", "--disable-background-networking",
       "--disable-component-update", "--disable-sync", "--user-data-dir=" + (scratch / "profile"),
       "--enable-logging=stderr", "--v=0", "--dump-dom", FileUrl(page)});
  // EXPECT rather than ASSERT, so a failing exit still has its output searched and shown.
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // Standard output and error arrive together; the DOM is the part from <html>.
  size_t start = result.output.find("<html");
  // The last closing tag is used, so an earlier "</html>" inside the document cannot cut it short.
  size_t end = result.output.rfind("</html>");
  if (start == std::string::npos || end == std::string::npos || end < start) {
    ADD_FAILURE() << "no document in Chromium's output:\n" << result.output;
    // The test has already failed here; the empty Rendered leaves the callers' counts without
    // matches.
    return {};
  }
  // 7 is the length of "</html>". The log is the text before the document joined to the text after
  // it.
  return {result.output.substr(start, end + 7 - start),
          result.output.substr(0, start) + result.output.substr(end + 7)};
}

// Counts occurrences of part, overlapping ones included, since each search restarts one character
// past the last match.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Newer Chromium writes "<" and ">" in attribute values as entities, older
// ones as they are; compare in one form.
std::string WithPlainAngles(std::string text) {
  text = ReplaceAll(std::move(text), "&lt;", "<");
  return ReplaceAll(std::move(text), "&gt;", ">");
}

// One page to write and open. skinIndex goes into the request, and expectedInDom lists substrings
// the DOM must hold.
struct BrowserCase {
  const char* title;
  OutputFormat format;
  std::string baseName;
  int skinIndex;
  std::vector<std::string> expectedInDom;  // with "<" and ">" plain
};

// The name a"b<c>&d checks that quotes, angle brackets and ampersands in a movie name come out
// percent-encoded in flashvars and in the movie's address, and escaped in the title.
const BrowserCase kBrowserCases[] = {
    {"PlayerPage",
     OutputFormat::kFlvPlayer,
     "clip",
     2,
     {"<title>Test page for clip.flv</title>",
      R"(flashvars="fullscreen=true&amp;file=clip.flv&amp;skin=skin2.swf&amp;image=clip.png&amp;screencolor=000000" width="200" height="176")"}},
    {"PlayerPageOfAnAwkwardName",
     OutputFormat::kFlvPlayer,
     R"(a"b<c>&d)",
     0,
     {R"(<title>Test page for a"b<c>&amp;d.flv</title>)",
      R"(flashvars="fullscreen=true&amp;file=a%22b%3Cc%3E%26d.flv&amp;image=a%22b%3Cc%3E%26d.png&amp;screencolor=000000")"}},
    {"SwfPage",
     OutputFormat::kSwf,
     "clip",
     0,
     {"<title>Test page for clip.swf</title>", R"(<param name="movie" value="clip.swf">)",
      R"(<embed src="clip.swf")"}},
    {"SwfPageOfAnAwkwardName",
     OutputFormat::kSwf,
     R"(a"b<c>&d)",
     0,
     {R"(<param name="movie" value="a%22b%3Cc%3E%26d.swf">)",
      R"(<embed src="a%22b%3Cc%3E%26d.swf")"}},
};

// The check below is only worth something if console messages reach the log.
TEST(Browser, ConsoleMessagesReachTheLog) {
  // The test is skipped, not failed, where Chromium is absent.
  if (!OnPath("chromium")) GTEST_SKIP() << "chromium is not installed";
  TempDir work, scratch;
  testing::WriteFile(work / "probe.html",
                     "<html><body><script>console.error('probe')</script></body></html>");
  Rendered rendered = OpenInChromium(work / "probe.html", scratch);
  // Exactly one console line is expected for the one console.error call. If logging did not reach
  // the log, the zero count in the next test would pass for nothing.
  EXPECT_EQ(Count(rendered.log, ":CONSOLE"), 1u) << rendered.log;
}

TEST(Browser, PagesOfRealConversionsLoadCleanly) {
  if (!OnPath("chromium")) GTEST_SKIP() << "chromium is not installed";
  // Stand-ins for the shipped player and skin: no Flash runtime plays them here.
  TempDir program;
  // Players/ under a temporary program folder, where DeployPlayer looks once the folder is
  // overridden below.
  const std::filesystem::path players = std::filesystem::path(program.path()) / "Players";
  std::filesystem::create_directory(players);
  testing::WriteFile(players / "player.swf", "FWS player");
  testing::WriteFile(players / "skin2.swf", "FWS skin");
  OverrideProgramFolder(program.path());
  for (const BrowserCase& c : kBrowserCases) {
    SCOPED_TRACE(c.title);
    // Fresh folders for each case, so no file from one case is seen by the next.
    TempDir work, temp, scratch;
    const bool swf = c.format == OutputFormat::kSwf;
    const std::string movie = work / (c.baseName + (swf ? ".swf" : ".flv"));
    // Half a second of a 160x120 test pattern, encoded as flv1 in an SWF or FLV container to match
    // the case's format.
    MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "0.5", "-c:v", "flv1",
               "-f", swf ? "swf" : "flv"},
              movie);
    RecordingUserInterface ui;
    if (swf) {
      WriteSwfTestPage(movie, "160", "120", 0, ui);
    } else {
      // One frame of the same pattern becomes the first-frame picture that DeployPlayer puts
      // beside the movie.
      MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120", "-frames:v", "1"},
                temp / "first_frame.png");
      ConversionRequest request;
      request.format = c.format;
      request.skinIndex = c.skinIndex;
      // The skin's SWF name comes from this picture's stem, here skin2.swf, which was written to
      // Players/ above.
      request.skinImagePath = players / "skin2.png";
      request.firstFramePicture = temp / "first_frame.png";
      ConversionPaths paths;
      // The work folder is given with a trailing slash.
      paths.workFolder = work.path() + "/";
      paths.outputFile = movie;
      DeployedPlayer deployed = DeployPlayer(request, paths);
      WritePlayerTestPage(movie, "160", "120", 20, deployed.skinName, deployed.pictureName, ui);
    }
    // The writer must open exactly one page; ASSERT stops the test otherwise.
    ASSERT_EQ(ui.opened.size(), 1u);

    Rendered rendered = OpenInChromium(ui.opened[0], scratch);

    EXPECT_EQ(Count(rendered.log, ":CONSOLE"), 0u) << rendered.log;
    // The code inside the text box is text, so Chromium dumps its "<" and ">" escaped. Making them
    // plain lets the copy in the box be counted and matched like the live markup.
    const std::string dom = WithPlainAngles(rendered.dom);
    EXPECT_EQ(Count(dom, "<textarea "), 1u) << dom;
    // One movie embedded; the code in the text box stays text, with nothing
    // after it but the page's end.
    size_t textBox = dom.find("<textarea ");
    size_t textBoxEnd = dom.find("</textarea>");
    // The box must open before it closes.
    ASSERT_LT(textBox, textBoxEnd) << dom;
    // The embed before the box is the live one that plays the movie; the one after it is the copy
    // shown as code.
    EXPECT_EQ(Count(dom.substr(0, textBox), "<embed "), 1u) << dom;
    EXPECT_EQ(Count(dom.substr(textBox), "<embed "), 1u) << dom;
    // Nothing follows the box but the end of the page, exactly as Chromium dumps it.
    EXPECT_EQ(dom.substr(textBoxEnd), "</textarea>\n\n\n</body></html>") << dom;
    for (const std::string& part : c.expectedInDom) {
      EXPECT_NE(dom.find(part), std::string::npos) << part << "\nnot in\n" << dom;
    }
  }
  // An empty path hands the real program folder back.
  OverrideProgramFolder("");
}

}  // namespace
}  // namespace clipray
