#include "players/looks.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "players/look_picture.h"
#include "publish/test_pages.h"

namespace clipray::players {
namespace {

// The size the player page gives a skin, read back from the page: the smallest width and the
// height added under a 1 x 0 picture.
std::pair<int, int> PageSize(const std::string& skinName) {
  std::string page = BuildPlayerPage("/nonexistent/clip.flv", "1", "0", 20, skinName, "");
  std::smatch match;
  EXPECT_TRUE(std::regex_search(page, match, std::regex(R"re(width="(\d+)" height="(\d+)")re")));
  return {std::stoi(match[1]), std::stoi(match[2])};
}

TEST(Looks, OnePerSkinAndEachTheSizeItsPageGivesIt) {
  const auto& looks = Looks();
  ASSERT_EQ(looks.size(), 15u);
  for (size_t i = 0; i < looks.size(); ++i) {
    const Look& look = looks[i];
    SCOPED_TRACE(look.name);
    EXPECT_EQ(look.name, i == 0 ? std::string("player") : "skin" + std::to_string(i));
    auto [width, height] = PageSize(i == 0 ? "" : look.name + ".swf");
    EXPECT_EQ(look.minWidth, width);
    EXPECT_EQ(look.height, height);
  }
}

TEST(Looks, EveryLookHasItsControlsInsideTheBar) {
  for (const Look& look : Looks()) {
    SCOPED_TRACE(look.name);
    std::set<Role> roles;
    for (const Part& part : look.parts) {
      roles.insert(part.role);
      EXPECT_LE(0, part.top);
      EXPECT_LE(part.top, part.bottom);
      EXPECT_LE(part.bottom, look.height);
      if (part.role == Role::kKnob || part.role == Role::kPlayed) continue;
      double left = AnchorX(part.left, look.minWidth);
      double right = AnchorX(part.right, look.minWidth);
      EXPECT_LE(0, left);
      EXPECT_LE(left, right);
      EXPECT_LE(right, look.minWidth);
    }
    for (Role needed : {Role::kBack, Role::kButton, Role::kPlayGlyph, Role::kPauseGlyph,
                        Role::kTrack, Role::kPlayed}) {
      EXPECT_TRUE(roles.count(needed)) << static_cast<int>(needed);
    }
    double start = AnchorX(look.trackStart, look.minWidth);
    double end = AnchorX(look.trackEnd, look.minWidth);
    EXPECT_LT(start + 80, end) << "a track too short to use at the smallest width";
  }
}

TEST(LookPicture, EveryLookHasAPictureOfItsOwn) {
  std::set<std::string> seen;
  for (const Look& look : Looks()) {
    SCOPED_TRACE(look.name);
    RgbImage picture = LookPicture(look);
    EXPECT_EQ(picture.width, kPictureWidth);
    EXPECT_EQ(picture.height, kPictureHeight);
    // The bar fills the bottom of the picture: its rows differ from the still above.
    std::string bar(picture.pixels.end() - picture.width * 3 * 10, picture.pixels.end());
    EXPECT_TRUE(seen.insert(bar).second) << "looks the same as another look";
  }
}

}  // namespace
}  // namespace clipray::players
