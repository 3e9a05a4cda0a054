/*
 * Checks the path handling of the preview server. A request target that starts with the secret
 * token is routed to a file in the served folder or in the runtime area. That file is resolved on
 * disk without leaving the folder, names are percent-encoded for addresses, and new tokens are
 * made. The router and the encoder are also checked together, so an encoded name comes back
 * unchanged.
 */
#include "preview/preview_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"

namespace clipray {
namespace {

using testing::TempDir;

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// A target is "/" + token + "/" + path. The query and fragment are dropped and percent escapes
// decoded. A leading ".ruffle/" (also written with "%2E") selects the runtime area and is removed
// from the relative path.
TEST(RouteRequestTarget, ReadsTheFolderAndRuntimeAddresses) {
  struct Case {
    std::string target;
    PreviewArea area;
    const char* relative;
  };
  const std::string t = std::string("/") + kToken;
  const Case cases[] = {
      {t + "/clip.html", PreviewArea::kFolder, "clip.html"},
      {t + "/clip.flv?start=3#x", PreviewArea::kFolder, "clip.flv"},
      {t + "/sub/a%20b%22c.swf", PreviewArea::kFolder, "sub/a b\"c.swf"},
      {t + "/%E2%82%AC.png", PreviewArea::kFolder, "\xE2\x82\xAC.png"},
      {t + "/a..b", PreviewArea::kFolder, "a..b"},
      {t + "/.ruffle/ruffle.js", PreviewArea::kRuntime, "ruffle.js"},
      {t + "/%2Eruffle/x.wasm", PreviewArea::kRuntime, "x.wasm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::optional<PreviewTarget> routed = RouteRequestTarget(c.target, kToken);
    ASSERT_TRUE(routed);
    EXPECT_EQ(routed->area, c.area);
    EXPECT_EQ(routed->relative, c.relative);
  }
}

// Refused targets include: a missing, wrong or differently cased token; anything not starting with
// a slash; dot segments, even when encoded; empty segments; encoded slashes; NUL and broken
// escapes; a trailing slash; names starting with a dot; and .ruffle anywhere but first, or with no
// file after it.
TEST(RouteRequestTarget, RefusesEverythingElse) {
  const std::string t = std::string("/") + kToken;
  const std::string cases[] = {
      "",
      "/",
      t,
      t + "/",
      "/0123456789abcdef0123456789abcdee/clip.html",  // one digit off
      "/0123456789ABCDEF0123456789ABCDEF/clip.html",  // the token is exact
      "/0123456789abcdef/clip.html",
      "clip.html",
      "http://127.0.0.1" + t + "/clip.html",
      t + "/../clip.html",
      t + "/sub/../../x",
      t + "/%2e%2e/x",
      t + "/%2E%2E/x",
      t + "/.%2e/x",
      t + "/./clip.html",
      t + "/..",
      t + "//etc/passwd",
      t + "/%2Fetc%2Fpasswd",
      t + "/sub%2F..%2F..%2Fx",
      t + "/a%00.html",
      t + "/a%zz",
      t + "/a%2",
      t + "/sub/",
      t + "/.hidden",
      t + "/sub/.git/config",
      t + "/.ruffle",
      t + "/.ruffle/",
      t + "/.ruffle/../clip.html",
      t + "/.ruffle/.ruffle/x",
      t + "/sub/.ruffle/x",
  };
  for (const std::string& target : cases) {
    EXPECT_FALSE(RouteRequestTarget(target, kToken)) << target;
  }
}

TEST(ResolveInsideFolder, FollowsLinksOnlyWhileTheyStayInside) {
  TempDir outside, root;
  namespace fs = std::filesystem;
  testing::WriteFile(outside / "secret.txt", "secret");
  testing::WriteFile(root / "clip.flv", "FLV");
  fs::create_directory(root / "sub");
  testing::WriteFile(root / "sub/in.png", "PNG");
  fs::create_symlink(outside / "secret.txt", root / "out.txt");
  fs::create_symlink(outside.path(), root / "outdir");
  // A relative link that climbs out of sub but lands on clip.flv inside the root is followed.
  fs::create_symlink("../clip.flv", root / "sub/up.flv");
  fs::create_symlink(root / "sub", root / "alias");
  fs::create_symlink(root / "missing", root / "dangling");
  // The results are canonical paths, so the root is canonicalised too before comparing.
  const std::string canonicalRoot = fs::canonical(root.path()).string();

  struct Case {
    const char* relative;
    const char* resolved;  // inside the root; null: refused
  };
  // Links are followed while their target stays inside the root; links leading out, dangling
  // links, missing files and folders are refused.
  const Case cases[] = {
      {"clip.flv", "clip.flv"},   {"sub/in.png", "sub/in.png"},
      {"sub/up.flv", "clip.flv"}, {"alias/in.png", "sub/in.png"},
      {"out.txt", nullptr},       {"outdir/secret.txt", nullptr},
      {"sub", nullptr},  // folders are never listed
      {"dangling", nullptr},      {"nothing.flv", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    std::optional<std::string> resolved = ResolveInsideFolder(root.path(), c.relative);
    if (c.resolved) {
      EXPECT_EQ(resolved, canonicalRoot + "/" + c.resolved);
    } else {
      EXPECT_FALSE(resolved) << *resolved;
    }
  }
  // A root that does not exist resolves nothing.
  EXPECT_FALSE(ResolveInsideFolder(root / "nothing", "clip.flv"));
}

TEST(EncodeUrlPath, KeepsSlashesAndEncodesTheRest) {
  // Slashes and "~_-." stay as they are; blanks, quotes and "%" become escapes with upper-case
  // hex, and each byte of UTF-8 text gets its own escape.
  EXPECT_EQ(EncodeUrlPath("sub/a b\"c%.html"), "sub/a%20b%22c%25.html");
  EXPECT_EQ(EncodeUrlPath("\xE2\x82\xAC~_-.swf"), "%E2%82%AC~_-.swf");
  // What is encoded comes back unchanged through the router.
  const std::string name = "a b?#%&;'\"<>.html";
  std::optional<PreviewTarget> routed =
      RouteRequestTarget(std::string("/") + kToken + "/" + EncodeUrlPath(name), kToken);
  ASSERT_TRUE(routed);
  EXPECT_EQ(routed->relative, name);
}

TEST(NewPathToken, IsLongRandomHexadecimal) {
  std::string first = NewPathToken();
  // 32 characters, all of them lower-case hexadecimal digits.
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  // A second call gives a different token.
  EXPECT_NE(first, NewPathToken());
}

}  // namespace
}  // namespace clipray
