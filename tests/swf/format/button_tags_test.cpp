#include "swf/format/button_tags.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "swf/format/swf_error.h"
#include "swf_bytes.h"

namespace clipray {
namespace {

using testing::Body;
using testing::HexOfBytes;
using testing::Written;

TEST(ButtonTags, LinkButtonWorkedExample) {
  DefineButton2Tag button;
  button.id = 2;
  for (uint8_t states : {9, 12, 10}) button.AddRecord(3, 1, states).PlacementColorTransform();
  button.AddCondition(ButtonCondition::kOverDownToOverUp)
      .Append<GetUrlAction>("http://a/", "_blank");
  EXPECT_EQ(Body(button),
            "02 00 00 18 00 09 03 00 01 00 00 00 0A 03 00 01 00 00 00 0C 03 00 01 00 00 00 00 "
            "00 00 08 00 83 11 00 " +
                HexOfBytes("http://a/") + " 00 5F 62 6C 61 6E 6B 00 00");
  EXPECT_EQ(button.RequiredVersion(), 3);
}

TEST(ButtonTags, OffsetsAndConditions) {
  struct Case {
    const char* what;
    std::function<void(DefineButton2Tag&)> fill;
    const char* body;
  };
  const Case cases[] = {
      {"no condition actions: ActionOffset 0", [](DefineButton2Tag&) {}, "05 00 00 00 00 00"},
      {"two condition actions: the first has its size, the last 0",
       [](DefineButton2Tag& b) {
         b.AddCondition(ButtonCondition::kOverDownToIdle).Append<StopAction>();
         b.AddCondition(0).keyCode = 13;
       },
       "05 00 00 03 00 00 06 00 00 01 07 00 00 00 00 1A 00"},
      {"records for Over alone and Down alone, track as menu",
       [](DefineButton2Tag& b) {
         b.trackAsMenu = true;
         b.AddRecord(1, 2, ButtonRecord::kOver);
         b.AddRecord(1, 2, ButtonRecord::kDown);
       },
       "05 00 01 00 00 02 01 00 02 00 00 00 04 01 00 02 00 00 00 00"},
      {"a record with a matrix and an alpha multiply",
       [](DefineButton2Tag& b) {
         auto& record = b.AddRecord(1, 1, ButtonRecord::kUp);
         record.PlacementMatrix().SetTranslate(20, -20);
         record.PlacementColorTransform().SetMultiplyTerm(ColorTransform::Channel::kAlpha, 128);
       },
       "05 00 00 00 00 01 01 00 01 00 0C A5 80 69 00 40 10 02 00 00"},
  };
  for (const Case& c : cases) {
    DefineButton2Tag button;
    button.id = 5;
    c.fill(button);
    EXPECT_EQ(Body(button), c.body) << c.what;
  }
}

TEST(ButtonTags, RefusesOffsetsAndKeysTheFieldsCannotHold) {
  DefineButton2Tag button;
  button.id = 4;
  for (int i = 0; i < 9363; ++i) button.AddRecord(1, 1, ButtonRecord::kUp);
  button.AddCondition(ButtonCondition::kOverDownToOverUp);
  try {
    Body(button);
    ADD_FAILURE() << "no error";
  } catch (const SwfError& error) {
    EXPECT_STREQ(error.what(), "DefineButton2 4: ActionOffset 65544 does not fit its 16-bit field");
  }
  ButtonCondition condition;
  condition.keyCode = 128;
  EXPECT_THROW(Written([&](BitWriter& w) { condition.WriteCondition(w); }), SwfError);
}

}  // namespace
}  // namespace clipray
