#include "publish/test_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/files.h"
#include "publish/publish_error.h"
#include "support/test_support.h"

namespace clipray {
namespace {

using testing::ReadFile;
using testing::RecordingUserInterface;
using testing::TempDir;
using testing::WriteFile;

// The pages are written out with LF for legibility; the files have CR LF.
std::string WithCrLf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

enum class Page { Swf, Player };

struct PageCase {
  const char* title;
  Page page;
  std::string fileName;
  std::optional<size_t> fileSize;  // nothing: the movie file is missing
  std::string width, height;
  int heightAdded;
  std::string skin, picture;
  const char* expected;
};

const PageCase kPageCases[] = {
    {"SwfPage", Page::Swf, "clip.swf", 1234, "320", "240", 0, "", "", R"page(<html>
<head>
<title>Test page for clip.swf</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
</head>
<body bgcolor="#CCCCCC" text="#000000">
<p align="center"><font size="6" color="#000000">HTML Sample Page.</font></p>
<font color="#000000">File: clip.swf</font><BR>

<object classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
  codebase="https://ruffle.rs/#version=6,0,0,0"
  width="320" height="240">
    <param name="movie" value="clip.swf">
    <embed src="clip.swf" quality="high" pluginspage="https://ruffle.rs/"
       type="application/x-shockwave-flash" width="320" height="240">
    </embed>
</object>

<BR>
<font color="#000000">File size: 1234 bytes</font>
<BR>
<a href="https://ruffle.rs/">If it cannot be displayed correctly it is probably you need to update Adobe Flash Player</a>

<BR>
<BR>
<font color="#000000">HTML code:</font><BR>
<textarea name="textfield" rows="9" cols="100"><object classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
  codebase="https://ruffle.rs/#version=6,0,0,0"
  width="320" height="240">
    <param name="movie" value="clip.swf">
    <embed src="clip.swf" quality="high" pluginspage="https://ruffle.rs/"
       type="application/x-shockwave-flash" width="320" height="240">
    </embed>
</object>
</textarea>
</body>
</html>
)page"},
    {"PlayerWithoutSkinGrowsToTheMinimum", Page::Player, "clip.flv", 5000, "160", "120", 20, "",
     "clip.png", R"page(<html>
<head>
<title>Test page for clip.flv</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
</head>
<body bgcolor="#CCCCCC" text="#000000">
<p align="center"><font size="6" color="#000000">HTML Sample Page.</font></p>
<font color="#000000">File: clip.flv</font><BR>

<div name="mediaspace" id="mediaspace">
<embed type="application/x-shockwave-flash" src="player.swf" style="" id="single" name="single" quality="high" allowfullscreen="true" allowscriptaccess="always" wmode="opaque"
flashvars="fullscreen=true&amp;file=clip.flv&amp;image=clip.png&amp;screencolor=000000" width="200" height="140" bgcolor="CCCCCC">
</div><font color="#000000">File size: 5000 bytes</font>
<BR>
<a href="https://ruffle.rs/">If it cannot be displayed correctly it is probably you need to update Adobe Flash Player</a>

<BR>
<BR>
<font color="#000000">HTML code:</font><BR>
<textarea name="textfield" rows="9" cols="105"><div name="mediaspace" id="mediaspace">
<embed type="application/x-shockwave-flash" src="player.swf" style="" id="single" name="single" quality="high" allowfullscreen="true" allowscriptaccess="always" wmode="opaque"
flashvars="fullscreen=true&amp;file=clip.flv&amp;image=clip.png&amp;screencolor=000000" width="200" height="140" bgcolor="CCCCCC">
</div></textarea>
</body>
</html>
)page"},
    {"PlayerWithSkin12KeepsAWideWidth", Page::Player, "holiday.flv", 77, "400", "300", 20,
     "skin12.swf", "holiday.png", R"page(<html>
<head>
<title>Test page for holiday.flv</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
</head>
<body bgcolor="#CCCCCC" text="#000000">
<p align="center"><font size="6" color="#000000">HTML Sample Page.</font></p>
<font color="#000000">File: holiday.flv</font><BR>

<div name="mediaspace" id="mediaspace">
<embed type="application/x-shockwave-flash" src="player.swf" style="" id="single" name="single" quality="high" allowfullscreen="true" allowscriptaccess="always" wmode="opaque"
flashvars="fullscreen=true&amp;file=holiday.flv&amp;skin=skin12.swf&amp;image=holiday.png&amp;screencolor=000000" width="400" height="340" bgcolor="CCCCCC">
</div><font color="#000000">File size: 77 bytes</font>
<BR>
<a href="https://ruffle.rs/">If it cannot be displayed correctly it is probably you need to update Adobe Flash Player</a>

<BR>
<BR>
<font color="#000000">HTML code:</font><BR>
<textarea name="textfield" rows="9" cols="105"><div name="mediaspace" id="mediaspace">
<embed type="application/x-shockwave-flash" src="player.swf" style="" id="single" name="single" quality="high" allowfullscreen="true" allowscriptaccess="always" wmode="opaque"
flashvars="fullscreen=true&amp;file=holiday.flv&amp;skin=skin12.swf&amp;image=holiday.png&amp;screencolor=000000" width="400" height="340" bgcolor="CCCCCC">
</div></textarea>
</body>
</html>
)page"},
    // No first-frame picture; skin3 needs 270 wide and 34 high; the FLV is gone.
    {"PlayerWithoutPictureOrMovie", Page::Player, "clip.flv", std::nullopt, "160", "120", 20,
     "skin3.swf", "", R"page(<html>
<head>
<title>Test page for clip.flv</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
</head>
<body bgcolor="#CCCCCC" text="#000000">
<p align="center"><font size="6" color="#000000">HTML Sample Page.</font></p>
<font color="#000000">File: clip.flv</font><BR>

<div name="mediaspace" id="mediaspace">
<embed type="application/x-shockwave-flash" src="player.swf" style="" id="single" name="single" quality="high" allowfullscreen="true" allowscriptaccess="always" wmode="opaque"
flashvars="fullscreen=true&amp;file=clip.flv&amp;skin=skin3.swf&amp;image=&amp;screencolor=000000" width="270" height="154" bgcolor="CCCCCC">
</div><font color="#000000">File size: 0 bytes</font>
<BR>
<a href="https://ruffle.rs/">If it cannot be displayed correctly it is probably you need to update Adobe Flash Player</a>

<BR>
<BR>
<font color="#000000">HTML code:</font><BR>
<textarea name="textfield" rows="9" cols="105"><div name="mediaspace" id="mediaspace">
<embed type="application/x-shockwave-flash" src="player.swf" style="" id="single" name="single" quality="high" allowfullscreen="true" allowscriptaccess="always" wmode="opaque"
flashvars="fullscreen=true&amp;file=clip.flv&amp;skin=skin3.swf&amp;image=&amp;screencolor=000000" width="270" height="154" bgcolor="CCCCCC">
</div></textarea>
</body>
</html>
)page"},
    // A skin the table does not know: at least 200 wide, the caller's height.
    // A width that is not a number counts as 200.
    {"PlayerWithUnknownSkin", Page::Player, "clip.flv", 1, "wide", "120", 24, "custom.swf",
     "clip.png", R"page(<html>
<head>
<title>Test page for clip.flv</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
</head>
<body bgcolor="#CCCCCC" text="#000000">
<p align="center"><font size="6" color="#000000">HTML Sample Page.</font></p>
<font color="#000000">File: clip.flv</font><BR>

<div name="mediaspace" id="mediaspace">
<embed type="application/x-shockwave-flash" src="player.swf" style="" id="single" name="single" quality="high" allowfullscreen="true" allowscriptaccess="always" wmode="opaque"
flashvars="fullscreen=true&amp;file=clip.flv&amp;skin=custom.swf&amp;image=clip.png&amp;screencolor=000000" width="200" height="144" bgcolor="CCCCCC">
</div><font color="#000000">File size: 1 bytes</font>
<BR>
<a href="https://ruffle.rs/">If it cannot be displayed correctly it is probably you need to update Adobe Flash Player</a>

<BR>
<BR>
<font color="#000000">HTML code:</font><BR>
<textarea name="textfield" rows="9" cols="105"><div name="mediaspace" id="mediaspace">
<embed type="application/x-shockwave-flash" src="player.swf" style="" id="single" name="single" quality="high" allowfullscreen="true" allowscriptaccess="always" wmode="opaque"
flashvars="fullscreen=true&amp;file=clip.flv&amp;skin=custom.swf&amp;image=clip.png&amp;screencolor=000000" width="200" height="144" bgcolor="CCCCCC">
</div></textarea>
</body>
</html>
)page"},
    // "%NN%" in a name is taken for the text colour where the name stands as a
    // movie address; the title is filled last and keeps it.
    {"SwfNameHoldingAPlaceholder", Page::Swf, "clip%nn%.swf", std::nullopt, "320", "240", 0, "", "",
     R"page(<html>
<head>
<title>Test page for clip%nn%.swf</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
</head>
<body bgcolor="#CCCCCC" text="#000000">
<p align="center"><font size="6" color="#000000">HTML Sample Page.</font></p>
<font color="#000000">File: clip%nn%.swf</font><BR>

<object classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
  codebase="https://ruffle.rs/#version=6,0,0,0"
  width="320" height="240">
    <param name="movie" value="clip#000000.swf">
    <embed src="clip#000000.swf" quality="high" pluginspage="https://ruffle.rs/"
       type="application/x-shockwave-flash" width="320" height="240">
    </embed>
</object>

<BR>
<font color="#000000">File size: 0 bytes</font>
<BR>
<a href="https://ruffle.rs/">If it cannot be displayed correctly it is probably you need to update Adobe Flash Player</a>

<BR>
<BR>
<font color="#000000">HTML code:</font><BR>
<textarea name="textfield" rows="9" cols="100"><object classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
  codebase="https://ruffle.rs/#version=6,0,0,0"
  width="320" height="240">
    <param name="movie" value="clip#000000.swf">
    <embed src="clip#000000.swf" quality="high" pluginspage="https://ruffle.rs/"
       type="application/x-shockwave-flash" width="320" height="240">
    </embed>
</object>
</textarea>
</body>
</html>
)page"},
    {"SwfNameWithHtmlCharacters", Page::Swf, R"(a"b<c>&d.swf)", 3, "320", "240", 0, "", "",
     R"page(<html>
<head>
<title>Test page for a&quot;b&lt;c&gt;&amp;d.swf</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
</head>
<body bgcolor="#CCCCCC" text="#000000">
<p align="center"><font size="6" color="#000000">HTML Sample Page.</font></p>
<font color="#000000">File: a&quot;b&lt;c&gt;&amp;d.swf</font><BR>

<object classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
  codebase="https://ruffle.rs/#version=6,0,0,0"
  width="320" height="240">
    <param name="movie" value="a&quot;b&lt;c&gt;&amp;d.swf">
    <embed src="a&quot;b&lt;c&gt;&amp;d.swf" quality="high" pluginspage="https://ruffle.rs/"
       type="application/x-shockwave-flash" width="320" height="240">
    </embed>
</object>

<BR>
<font color="#000000">File size: 3 bytes</font>
<BR>
<a href="https://ruffle.rs/">If it cannot be displayed correctly it is probably you need to update Adobe Flash Player</a>

<BR>
<BR>
<font color="#000000">HTML code:</font><BR>
<textarea name="textfield" rows="9" cols="100"><object classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
  codebase="https://ruffle.rs/#version=6,0,0,0"
  width="320" height="240">
    <param name="movie" value="a&quot;b&lt;c&gt;&amp;d.swf">
    <embed src="a&quot;b&lt;c&gt;&amp;d.swf" quality="high" pluginspage="https://ruffle.rs/"
       type="application/x-shockwave-flash" width="320" height="240">
    </embed>
</object>
</textarea>
</body>
</html>
)page"},
    // Inside flashvars the names are percent-encoded, "%" included, so the
    // player gets the real names and no placeholder is spelt by accident.
    {"PlayerNameWithHtmlCharacters", Page::Player, R"(a"b<c>&d 100%AA%.flv)", 9, "320", "240", 20,
     "", R"(a"b<c>&d 100%AA%.png)", R"page(<html>
<head>
<title>Test page for a&quot;b&lt;c&gt;&amp;d 100%AA%.flv</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
</head>
<body bgcolor="#CCCCCC" text="#000000">
<p align="center"><font size="6" color="#000000">HTML Sample Page.</font></p>
<font color="#000000">File: a&quot;b&lt;c&gt;&amp;d 100%AA%.flv</font><BR>

<div name="mediaspace" id="mediaspace">
<embed type="application/x-shockwave-flash" src="player.swf" style="" id="single" name="single" quality="high" allowfullscreen="true" allowscriptaccess="always" wmode="opaque"
flashvars="fullscreen=true&amp;file=a%22b%3Cc%3E%26d%20100%25AA%25.flv&amp;image=a%22b%3Cc%3E%26d%20100%25AA%25.png&amp;screencolor=000000" width="320" height="260" bgcolor="CCCCCC">
</div><font color="#000000">File size: 9 bytes</font>
<BR>
<a href="https://ruffle.rs/">If it cannot be displayed correctly it is probably you need to update Adobe Flash Player</a>

<BR>
<BR>
<font color="#000000">HTML code:</font><BR>
<textarea name="textfield" rows="9" cols="105"><div name="mediaspace" id="mediaspace">
<embed type="application/x-shockwave-flash" src="player.swf" style="" id="single" name="single" quality="high" allowfullscreen="true" allowscriptaccess="always" wmode="opaque"
flashvars="fullscreen=true&amp;file=a%22b%3Cc%3E%26d%20100%25AA%25.flv&amp;image=a%22b%3Cc%3E%26d%20100%25AA%25.png&amp;screencolor=000000" width="320" height="260" bgcolor="CCCCCC">
</div></textarea>
</body>
</html>
)page"},
};

std::string Build(const PageCase& c, const std::string& moviePath) {
  return c.page == Page::Swf
             ? BuildSwfPage(moviePath, c.width, c.height, c.heightAdded)
             : BuildPlayerPage(moviePath, c.width, c.height, c.heightAdded, c.skin, c.picture);
}

TEST(TestPages, WholePages) {
  for (const PageCase& c : kPageCases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string moviePath = dir / c.fileName;
    if (c.fileSize) WriteFile(moviePath, std::string(*c.fileSize, 'x'));
    EXPECT_EQ(Build(c, moviePath), WithCrLf(c.expected));
  }
}

TEST(TestPages, ShowWritesThePageBesideTheMovieAndOpensIt) {
  for (const PageCase& c : kPageCases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string moviePath = dir / c.fileName;
    if (c.fileSize) WriteFile(moviePath, std::string(*c.fileSize, 'x'));
    const std::string pagePath = PagePath(moviePath);
    WriteFile(pagePath, "an older page that is longer than nothing");
    RecordingUserInterface ui;
    if (c.page == Page::Swf) {
      ShowHTML(moviePath, c.width, c.height, c.heightAdded, ui);
    } else {
      ShowHTML2(moviePath, c.width, c.height, c.heightAdded, c.skin, c.picture, ui);
    }
    EXPECT_EQ(ReadFile(pagePath), WithCrLf(c.expected));
    EXPECT_EQ(ui.opened, std::vector<std::string>{pagePath});
    EXPECT_GE(ui.eventsProcessed, 1);
  }
}

TEST(TestPages, PagePathReplacesOnlyTheFileNamesExtension) {
  struct Case {
    std::string movie, page;
  } cases[] = {
      {"/out/clip.swf", "/out/clip.html"},
      {"/out/Holiday.2009.flv", "/out/Holiday.2009.html"},
      {"/out.d/clip", "/out.d/clip.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(PagePath(c.movie), c.page);
}

TEST(TestPages, HeightThatIsNotANumberIsAnError) {
  TempDir dir;
  RecordingUserInterface ui;
  EXPECT_THROW(ShowHTML(dir / "clip.swf", "320", "tall", 0, ui), PublishError);
  EXPECT_THROW(ShowHTML2(dir / "clip.flv", "320", "", 20, "", "", ui), PublishError);
  EXPECT_FALSE(testing::Exists(dir / "clip.html"));
  EXPECT_TRUE(ui.opened.empty());
}

TEST(TestPages, UnwritablePageIsAnErrorAndNothingIsOpened) {
  TempDir dir;
  WriteFile(dir / "file", "");
  RecordingUserInterface ui;
  EXPECT_THROW(ShowHTML(dir / "file/clip.swf", "320", "240", 0, ui), PlatformError);
  EXPECT_TRUE(ui.opened.empty());
}

}  // namespace
}  // namespace clipray
