/*
 * Checks the SWF and player test-page builders and their writers byte for byte. Each PageCase is
 * passed to Build, and its expected text, written with LF, is converted to CR LF by Expected,
 * which also fills in Ruffle's public address and hash. The writer tests add that the page lands
 * at PagePath beside the movie, replaces an older page and is opened once through the recording
 * interface. Ruffle variants are derived from the plain cases to show they differ only by one
 * script line, and the error tests check that a bad height or an unwritable folder throws with
 * nothing opened.
 */
#include "publish/test_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "i18n/localized_texts.h"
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
  // Puts "\r" before every "\n", so "a\nb" becomes "a\r\nb". Text that already held CR LF would
  // get a second CR, so the expected pages are written with LF only.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Chooses between BuildSwfPage and BuildPlayerPage, and between the matching writers.
enum class Page { kSwf, kPlayer };

// One page to build: the inputs for the builder and the exact text it must produce.
struct PageCase {
  const char* title;
  Page page;
  // Joined to a temporary folder to make the movie's path; the page shows only this name.
  std::string fileName;
  std::optional<size_t> fileSize;  // nothing: the movie file is missing
  // Passed as strings, so a value that is not a number reaches the builder unchanged.
  std::string width, height;
  // Added to the height on player pages, so 120 with 20 gives 140. A skin from the table can raise
  // this.
  int heightAdded;
  // Names placed in flashvars. An empty skin leaves out "skin=", and an empty picture leaves
  // "image=" with no value.
  std::string skin, picture;
  // "@RUFFLE@" stands for Ruffle's public address, "@INTEGRITY@" for its hash
  const char* expected;
  // Defaults to no script line, so most cases need not name a mode.
  RuffleMode ruffle = RuffleMode::kNone;
};

// Player sizes traced from the table: 160x120 with 20 gives 200 by 140, because the width is
// raised to at least 200. 400x300 with skin12 keeps 400 and gives 340. 160x120 with skin3 gives
// 270 by 154, that is 120 plus 34 in place of 20. "wide" with custom.swf and 24 gives 200 by 144.
// SWF pages keep 320x240 as given.
const PageCase kPageCases[] = {
    {"SwfPage", Page::kSwf, "clip.swf", 1234, "320", "240", 0, "", "", R"page(<html>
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
    {"PlayerWithoutSkinGrowsToTheMinimum", Page::kPlayer, "clip.flv", 5000, "160", "120", 20, "",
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
    {"PlayerWithSkin12KeepsAWideWidth", Page::kPlayer, "holiday.flv", 77, "400", "300", 20,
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
    {"PlayerWithoutPictureOrMovie", Page::kPlayer, "clip.flv", std::nullopt, "160", "120", 20,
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
    {"PlayerWithUnknownSkin", Page::kPlayer, "clip.flv", 1, "wide", "120", 24, "custom.swf",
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
    // Where the name stands as the movie's address it is percent-encoded, so
    // "%NN%" there is no placeholder; the title is filled last and keeps it.
    {"SwfNameHoldingAPlaceholder", Page::kSwf, "clip%nn%.swf", std::nullopt, "320", "240", 0, "",
     "",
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
    <param name="movie" value="clip%25nn%25.swf">
    <embed src="clip%25nn%25.swf" quality="high" pluginspage="https://ruffle.rs/"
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
    <param name="movie" value="clip%25nn%25.swf">
    <embed src="clip%25nn%25.swf" quality="high" pluginspage="https://ruffle.rs/"
       type="application/x-shockwave-flash" width="320" height="240">
    </embed>
</object>
</textarea>
</body>
</html>
)page"},
    {"SwfNameWithHtmlCharacters", Page::kSwf, R"(a"b<c>&d.swf)", 3, "320", "240", 0, "", "",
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
    <param name="movie" value="a%22b%3Cc%3E%26d.swf">
    <embed src="a%22b%3Cc%3E%26d.swf" quality="high" pluginspage="https://ruffle.rs/"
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
    <param name="movie" value="a%22b%3Cc%3E%26d.swf">
    <embed src="a%22b%3Cc%3E%26d.swf" quality="high" pluginspage="https://ruffle.rs/"
       type="application/x-shockwave-flash" width="320" height="240">
    </embed>
</object>
</textarea>
</body>
</html>
)page"},
    // Names that mean something in an address: "%" and "#".
    {"SwfNameWithPercent", Page::kSwf, "%41percent.swf", 5, "320", "240", 0, "", "",
     R"page(<html>
<head>
<title>Test page for %41percent.swf</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
</head>
<body bgcolor="#CCCCCC" text="#000000">
<p align="center"><font size="6" color="#000000">HTML Sample Page.</font></p>
<font color="#000000">File: %41percent.swf</font><BR>

<object classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
  codebase="https://ruffle.rs/#version=6,0,0,0"
  width="320" height="240">
    <param name="movie" value="%2541percent.swf">
    <embed src="%2541percent.swf" quality="high" pluginspage="https://ruffle.rs/"
       type="application/x-shockwave-flash" width="320" height="240">
    </embed>
</object>

<BR>
<font color="#000000">File size: 5 bytes</font>
<BR>
<a href="https://ruffle.rs/">If it cannot be displayed correctly it is probably you need to update Adobe Flash Player</a>

<BR>
<BR>
<font color="#000000">HTML code:</font><BR>
<textarea name="textfield" rows="9" cols="100"><object classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
  codebase="https://ruffle.rs/#version=6,0,0,0"
  width="320" height="240">
    <param name="movie" value="%2541percent.swf">
    <embed src="%2541percent.swf" quality="high" pluginspage="https://ruffle.rs/"
       type="application/x-shockwave-flash" width="320" height="240">
    </embed>
</object>
</textarea>
</body>
</html>
)page"},
    {"SwfNameWithHash", Page::kSwf, "hash#tag.swf", 6, "320", "240", 0, "", "",
     R"page(<html>
<head>
<title>Test page for hash#tag.swf</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
</head>
<body bgcolor="#CCCCCC" text="#000000">
<p align="center"><font size="6" color="#000000">HTML Sample Page.</font></p>
<font color="#000000">File: hash#tag.swf</font><BR>

<object classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
  codebase="https://ruffle.rs/#version=6,0,0,0"
  width="320" height="240">
    <param name="movie" value="hash%23tag.swf">
    <embed src="hash%23tag.swf" quality="high" pluginspage="https://ruffle.rs/"
       type="application/x-shockwave-flash" width="320" height="240">
    </embed>
</object>

<BR>
<font color="#000000">File size: 6 bytes</font>
<BR>
<a href="https://ruffle.rs/">If it cannot be displayed correctly it is probably you need to update Adobe Flash Player</a>

<BR>
<BR>
<font color="#000000">HTML code:</font><BR>
<textarea name="textfield" rows="9" cols="100"><object classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
  codebase="https://ruffle.rs/#version=6,0,0,0"
  width="320" height="240">
    <param name="movie" value="hash%23tag.swf">
    <embed src="hash%23tag.swf" quality="high" pluginspage="https://ruffle.rs/"
       type="application/x-shockwave-flash" width="320" height="240">
    </embed>
</object>
</textarea>
</body>
</html>
)page"},
    // Ruffle from its public address, in the head and in the code to copy.
    {"SwfPageWithPublicRuffle", Page::kSwf, "clip.swf", 1234, "320", "240", 0, "", "",
     R"page(<html>
<head>
<title>Test page for clip.swf</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<script src="@RUFFLE@" integrity="@INTEGRITY@" crossorigin="anonymous"></script>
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
<textarea name="textfield" rows="9" cols="100"><script src="@RUFFLE@" integrity="@INTEGRITY@" crossorigin="anonymous"></script>
<object classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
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
)page",
     RuffleMode::kPublic},
    // Ruffle from the copy beside the page.
    {"SwfPageWithCopiedRuffle", Page::kSwf, "clip.swf", 1234, "320", "240", 0, "", "",
     R"page(<html>
<head>
<title>Test page for clip.swf</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<script src="ruffle/ruffle.js"></script>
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
<textarea name="textfield" rows="9" cols="100"><script src="ruffle/ruffle.js"></script>
<object classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"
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
)page",
     RuffleMode::kCopy},
    {"PlayerPageWithPublicRuffle", Page::kPlayer, "clip.flv", 5000, "160", "120", 20, "",
     "clip.png",
     R"page(<html>
<head>
<title>Test page for clip.flv</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<script src="@RUFFLE@" integrity="@INTEGRITY@" crossorigin="anonymous"></script>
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
<textarea name="textfield" rows="9" cols="105"><script src="@RUFFLE@" integrity="@INTEGRITY@" crossorigin="anonymous"></script>
<div name="mediaspace" id="mediaspace">
<embed type="application/x-shockwave-flash" src="player.swf" style="" id="single" name="single" quality="high" allowfullscreen="true" allowscriptaccess="always" wmode="opaque"
flashvars="fullscreen=true&amp;file=clip.flv&amp;image=clip.png&amp;screencolor=000000" width="200" height="140" bgcolor="CCCCCC">
</div></textarea>
</body>
</html>
)page",
     RuffleMode::kPublic},
    {"PlayerPageWithCopiedRuffle", Page::kPlayer, "clip.flv", 5000, "160", "120", 20, "",
     "clip.png",
     R"page(<html>
<head>
<title>Test page for clip.flv</title>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<script src="ruffle/ruffle.js"></script>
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
<textarea name="textfield" rows="9" cols="105"><script src="ruffle/ruffle.js"></script>
<div name="mediaspace" id="mediaspace">
<embed type="application/x-shockwave-flash" src="player.swf" style="" id="single" name="single" quality="high" allowfullscreen="true" allowscriptaccess="always" wmode="opaque"
flashvars="fullscreen=true&amp;file=clip.flv&amp;image=clip.png&amp;screencolor=000000" width="200" height="140" bgcolor="CCCCCC">
</div></textarea>
</body>
</html>
)page",
     RuffleMode::kCopy},
    // Inside flashvars the names are percent-encoded, "%" included, so the
    // player gets the real names and no placeholder is spelt by accident.
    {"PlayerNameWithHtmlCharacters", Page::kPlayer, R"(a"b<c>&d 100%AA%.flv)", 9, "320", "240", 20,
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

// Calls the builder the case names; the SWF builder takes no skin or picture.
std::string Build(const PageCase& c, const std::string& moviePath) {
  return c.page == Page::kSwf ? BuildSwfPage(moviePath, c.width, c.height, c.heightAdded, c.ruffle)
                              : BuildPlayerPage(moviePath, c.width, c.height, c.heightAdded, c.skin,
                                                c.picture, c.ruffle);
}

// Converts the LF text to CR LF first, then fills in Ruffle's public address and integrity value
// where the page names them.
std::string Expected(const PageCase& c) {
  return ReplaceAll(ReplaceAll(WithCrLf(c.expected), "@RUFFLE@", RufflePublicAddress()),
                    "@INTEGRITY@", std::string(RufflePublicIntegrity()));
}

// Builds each page in memory only; nothing is written beside the movie.
TEST(TestPages, WholePages) {
  for (const PageCase& c : kPageCases) {
    // Every failure is labelled with the case's title.
    SCOPED_TRACE(c.title);
    // A fresh folder for each case, so a movie from another case cannot change the size shown.
    TempDir dir;
    const std::string moviePath = dir / c.fileName;
    // The movie gets fileSize bytes so the page's size line has a real size to read. Cases without
    // a size leave the movie missing, and the page then shows 0 bytes.
    if (c.fileSize) WriteFile(moviePath, std::string(*c.fileSize, 'x'));
    EXPECT_EQ(Build(c, moviePath), Expected(c));
  }
}

// Runs the same table through the writers and checks the file on disk and the opening.
TEST(TestPages, ShowWritesThePageBesideTheMovieAndOpensIt) {
  for (const PageCase& c : kPageCases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string moviePath = dir / c.fileName;
    if (c.fileSize) WriteFile(moviePath, std::string(*c.fileSize, 'x'));
    // The page is expected where PagePath puts it for this movie.
    const std::string pagePath = PagePath(moviePath);
    // An older, longer page already there shows that writing replaces the whole file instead of
    // leaving its tail.
    WriteFile(pagePath, "an older page that is longer than nothing");
    RecordingUserInterface ui;
    if (c.page == Page::kSwf) {
      // Passes the case's mode. The error tests below leave it out, so the writer then uses its
      // default.
      WriteSwfTestPage(moviePath, c.width, c.height, c.heightAdded, ui, c.ruffle);
    } else {
      WritePlayerTestPage(moviePath, c.width, c.height, c.heightAdded, c.skin, c.picture, ui,
                          c.ruffle);
    }
    // The file must hold the same CR LF text the builder produces.
    EXPECT_EQ(ReadFile(pagePath), Expected(c));
    // Exactly one page is opened, and it is the one just written.
    EXPECT_EQ(ui.opened, std::vector<std::string>{pagePath});
    // The writer lets the interface process events at least once.
    EXPECT_GE(ui.eventsProcessed, 1);
  }
}

// Apart from the script line in the head and in the code box, the pages of
// every mode are the page without Ruffle.
TEST(TestPages, RuffleModesOnlyAddTheScriptLine) {
  // Only cases without Ruffle serve as the base; the cases with a mode are checked whole in the
  // tests above.
  for (const PageCase& c : kPageCases) {
    if (c.ruffle != RuffleMode::kNone) continue;
    SCOPED_TRACE(c.title);
    TempDir dir;
    const std::string moviePath = dir / c.fileName;
    if (c.fileSize) WriteFile(moviePath, std::string(*c.fileSize, 'x'));
    // Both modes that add a script line are derived from the same base case.
    for (RuffleMode mode : {RuffleMode::kPublic, RuffleMode::kCopy}) {
      // A copy that differs only in mode, so both pages are built from the same inputs.
      PageCase withRuffle = c;
      withRuffle.ruffle = mode;
      // The script element plus the CR LF line end the page uses.
      const std::string line = RuffleScriptElement(mode) + "\r\n";
      std::string page = Build(withRuffle, moviePath);
      const size_t head = page.find(line);
      // The first copy must end right where "</head>" begins.
      ASSERT_EQ(head, page.find("</head>") - line.size());
      // Searching from head + 1 finds the second copy, the one in the code box.
      const size_t box = page.find(line, head + 1);
      // It must start just past the '>' that closes the "<textarea " tag: the offset of "<textarea
      // ", plus the distance to its first '>', plus one.
      ASSERT_EQ(box, page.find("<textarea ") + page.substr(page.find("<textarea ")).find('>') + 1);
      // The box copy lies after the head copy, so it is erased first. Erasing the head copy first
      // would shift the box offset by line.size().
      page.erase(box, line.size());
      page.erase(head, line.size());
      // What remains must equal the page built without Ruffle.
      EXPECT_EQ(page, Build(c, moviePath));
    }
  }
}

TEST(TestPages, RuffleModesHaveTheirSettingNames) {
  // Each mode's setting name parses back to the same mode, kNone included.
  for (RuffleMode mode : {RuffleMode::kPublic, RuffleMode::kCopy, RuffleMode::kNone}) {
    EXPECT_EQ(ParseRuffleMode(RuffleModeName(mode)), mode);
  }
  // The exact names that a setting holds.
  EXPECT_EQ(RuffleModeName(RuffleMode::kPublic), "public");
  EXPECT_EQ(RuffleModeName(RuffleMode::kCopy), "copy");
  EXPECT_EQ(RuffleModeName(RuffleMode::kNone), "none");
  // Parsing is case-sensitive and rejects the empty string, giving an empty result for both.
  EXPECT_FALSE(ParseRuffleMode("Public"));
  EXPECT_FALSE(ParseRuffleMode(""));
  // kNone gives no script element, which is why pages without Ruffle have no script line.
  EXPECT_EQ(RuffleScriptElement(RuffleMode::kNone), "");
}

// Only the text after the file name's last dot changes: "Holiday.2009.flv" keeps "Holiday.2009",
// the dot in the folder "out.d" is left alone, and a name without an extension gets ".html"
// appended.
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

// Both writers require the height to be a number: "tall" and the empty string throw PublishError,
// while the width "wide" is accepted in the table above.
TEST(TestPages, HeightThatIsNotANumberIsAnError) {
  TempDir dir;
  RecordingUserInterface ui;
  // No movie file exists here, so the throw comes from the height alone.
  EXPECT_THROW(WriteSwfTestPage(dir / "clip.swf", "320", "tall", 0, ui), PublishError);
  EXPECT_THROW(WritePlayerTestPage(dir / "clip.flv", "320", "", 20, "", "", ui), PublishError);
  // No page is left behind for either call.
  EXPECT_FALSE(testing::Exists(dir / "clip.html"));
  // Neither call opens a page.
  EXPECT_TRUE(ui.opened.empty());
}

// The page's folder would lie under a regular file, so writing fails.
TEST(TestPages, UnwritablePageIsAnErrorAndNothingIsOpened) {
  TempDir dir;
  WriteFile(dir / "file", "");
  RecordingUserInterface ui;
  // The PlatformError from writing reaches the caller unchanged.
  EXPECT_THROW(WriteSwfTestPage(dir / "file/clip.swf", "320", "240", 0, ui), PlatformError);
  // A page that could not be written is not opened.
  EXPECT_TRUE(ui.opened.empty());
}

}  // namespace
}  // namespace clipray
