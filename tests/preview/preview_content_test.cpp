#include "preview/preview_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "publish/ruffle.h"
#include "support/test_support.h"

namespace clipray {
namespace {

// `page` with the change PlanRuntimeScript plans for it, read a piece at a time.
std::string AddRuntimeScript(std::string_view page, std::string_view scriptUrl) {
  const PageEdit edit = PlanRuntimeScript(
      [page](uint64_t offset, std::span<char> destination) {
        return page.substr(std::min<size_t>(offset, page.size()))
            .copy(destination.data(), destination.size());
      },
      page.size(), scriptUrl);
  std::string result(page.substr(0, edit.from));
  result += edit.insert;
  result += page.substr(edit.to);
  return result;
}

TEST(MediaTypeFor, NamesTheTypesThePreviewServes) {
  struct Case {
    const char* name;
    const char* type;
  };
  const Case cases[] = {
      {"clip.swf", "application/x-shockwave-flash"},
      {"a/clip.FLV", "video/x-flv"},
      {"826bb0938097485a2c9d.wasm", "application/wasm"},
      {"ruffle.js", "text/javascript"},
      {"clip.png", "image/png"},
      {"clip.html", "text/html; charset=utf-8"},
      {"clip.HTM", "text/html; charset=utf-8"},
      {"notes", "application/octet-stream"},
      {"a.b/notes", "application/octet-stream"},
      {"clip.exe", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MediaTypeFor(c.name), c.type) << c.name;
  }
  EXPECT_TRUE(IsPage("x/clip.Html"));
  EXPECT_FALSE(IsPage("clip.html.png"));
}

// In a Turkish locale the lower case of "I" is not "i"; extensions are
// compared by the ASCII rule.
TEST(MediaTypeFor, SameUnderATurkishLocale) {
  testing::ScopedLocale turkish("tr_TR.UTF-8");
  if (!turkish.Active()) GTEST_SKIP() << "no tr_TR.UTF-8 locale on this system";
  EXPECT_EQ(MediaTypeFor("ANIM.GIF"), "image/gif");
  EXPECT_EQ(MediaTypeFor("CLIP.SWF"), "application/x-shockwave-flash");
  EXPECT_EQ(AddRuntimeScript("<HEAD><SCRIPT SRC=\"RUFFLE/RUFFLE.JS\"></SCRIPT></HEAD>", "/r.js"),
            "<HEAD><SCRIPT SRC=\"RUFFLE/RUFFLE.JS\"></SCRIPT></HEAD>");
}

// Pages are read a piece at a time: an end of the head across two pieces is found.
TEST(AddRuntimeScript, FindsTheHeadAcrossThePiecesItReads) {
  for (size_t before : {65530u, 65533u, 65536u, 131070u}) {
    SCOPED_TRACE(before);
    const std::string page = "<head>" + std::string(before, 'x') + "</HEAD><body>";
    EXPECT_EQ(AddRuntimeScript(page, "/r.js"),
              "<head>" + std::string(before, 'x') + "<script src=\"/r.js\"></script></HEAD><body>");
  }
}

TEST(AddRuntimeScript, PutsTheScriptBeforeTheEndOfTheHead) {
  struct Case {
    const char* page;
    const char* expected;
  };
  const Case cases[] = {
      {"<html>\r\n<head>\r\n<title>t</title>\r\n</head>\r\n<body></body></html>",
       "<html>\r\n<head>\r\n<title>t</title>\r\n<script src=\"/k/r.js\"></script></head>\r\n"
       "<body></body></html>"},
      {"<HTML><HEAD></HEAD></HTML></head>",
       "<HTML><HEAD><script src=\"/k/r.js\"></script></HEAD></HTML></head>"},
      {"<p>no head</p>", "<script src=\"/k/r.js\"></script><p>no head</p>"},
      {"", "<script src=\"/k/r.js\"></script>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddRuntimeScript(c.page, "/k/r.js"), c.expected) << c.page;
  }
}

// Pages that bring Ruffle themselves: a copy beside the page plays as it is;
// the public address gives way to the preview's own copy of the same runtime,
// so the page plays offline. The code in the page's box stays as written.
TEST(AddRuntimeScript, PagesThatBringRuffleKeepTheirCopyOrGetThePreviewsForThePublicAddress) {
  const std::string copy = RuffleScriptElement(RuffleMode::kCopy);
  const std::string pub = RuffleScriptElement(RuffleMode::kPublic);
  const std::string older =
      "<script src=\"https://unpkg.com/@ruffle-rs/ruffle@0.1.0/ruffle.js\"></script>";
  const std::string box = "<textarea>" + pub + "<embed></textarea>";
  struct Case {
    std::string page, expected;
  };
  const Case cases[] = {
      {"<head>\r\n" + copy + "\r\n</head>" + box, "<head>\r\n" + copy + "\r\n</head>" + box},
      {"<head>\r\n" + pub + "\r\n</head>" + box,
       "<head>\r\n<script src=\"/k/r.js\"></script>\r\n</head>" + box},
      {"<HEAD>" + older + "</HEAD>", "<HEAD><script src=\"/k/r.js\"></script></HEAD>"},
      // Only the head counts: a page that merely shows the line gets the script.
      {"<head></head>" + box, "<head><script src=\"/k/r.js\"></script></head>" + box},
      {"<p>" + copy + "</p>", "<script src=\"/k/r.js\"></script><p>" + copy + "</p>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddRuntimeScript(c.page, "/k/r.js"), c.expected) << c.page;
  }
}

}  // namespace
}  // namespace clipray
