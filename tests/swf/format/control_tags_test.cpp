#include "swf/format/control_tags.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "swf/format/swf_error.h"
#include "swf_bytes.h"

namespace clipray {
namespace {

using testing::Body;
using testing::Tag;
using testing::Written;

struct TagCase {
  const char* what;
  std::function<std::unique_ptr<SwfTag>()> make;
  std::string bytes;
  int requiredVersion;
};

std::unique_ptr<SwfTag> Label(const std::string& name, bool anchor) {
  auto label = std::make_unique<FrameLabelTag>(name);
  label->isAnchor = anchor;
  return label;
}

std::unique_ptr<PlaceObject2Tag> Placement(uint16_t depth, uint16_t id) {
  auto place = std::make_unique<PlaceObject2Tag>();
  place->depth = depth;
  place->SetCharacterId(id);
  return place;
}

TEST(ControlTags, TagsAndTheirHeaders) {
  const TagCase cases[] = {
      {"ShowFrame", [] { return std::make_unique<ShowFrameTag>(); }, "40 00", 1},
      {"End", [] { return std::make_unique<EndTag>(); }, "00 00", 1},
      {"SetBackgroundColor",
       [] {
         auto background = std::make_unique<SetBackgroundColorTag>();
         background->color = Rgba::FromRgb(0x112233);
         return background;
       },
       "43 02 11 22 33", 1},
      {"FrameLabel with anchor", [] { return Label("Intro", true); }, "C7 0A 49 6E 74 72 6F 00 01",
       6},
      {"FrameLabel", [] { return Label("Intro", false); }, "C6 0A 49 6E 74 72 6F 00", 3},
      {"62-byte body: short header", [] { return Label(std::string(61, 'a'), false); },
       "FE 0A " + testing::HexOfBytes(std::string(61, 'a')) + " 00", 3},
      {"character placed once at depth 2", [] { return Placement(2, 3); }, "85 06 02 02 00 03 00",
       3},
      {"first video frame at depth 1",
       [] {
         auto place = Placement(1, 1);
         place->SetRatio(0);
         return place;
       },
       "87 06 12 01 00 01 00 00 00", 3},
      {"later video frame",
       [] {
         auto place = Placement(1, 1);
         place->SetRatio(5);
         place->move = true;
         return place;
       },
       "87 06 13 01 00 01 00 05 00", 3},
      {"untouched matrix and colour transform",
       [] {
         auto place = Placement(2, 3);
         place->PlacementMatrix();
         place->PlacementColorTransform();
         return place;
       },
       "87 06 0E 02 00 03 00 00 00", 3},
      {"every PlaceObject2 field",
       [] {
         auto place = Placement(4, 9);
         place->PlacementMatrix().SetTranslate(20, -20);
         place->SetRatio(0x0102);
         place->SetPlacementName("v");
         place->SetClipDepth(7);
         return place;
       },
       "8E 06 76 04 00 09 00 0C A5 80 02 01 76 00 07 00", 3},
      {"empty name clears the name flag",
       [] {
         auto place = Placement(2, 3);
         place->SetPlacementName("v");
         place->SetPlacementName("");
         return place;
       },
       "85 06 02 02 00 03 00", 3},
      {"PlaceObject3 with class name and blend mode",
       [] {
         auto place = std::make_unique<PlaceObject3Tag>();
         place->depth = 1;
         place->hasClassName = true;
         place->className = "Clip";
         place->SetBlendMode(3);
         return place;
       },
       "8A 11 00 0A 01 00 43 6C 69 70 00 03", 9},
      {"empty DoAction", [] { return std::make_unique<DoActionTag>(); }, "01 03 00", 3},
      {"DoAction with a GetURL of 9 characters",
       [] {
         auto action = std::make_unique<DoActionTag>();
         action->Actions().Append<GetUrlAction>("http://a/", "_blank");
         return action;
       },
       "15 03 83 11 00 68 74 74 70 3A 2F 2F 61 2F 00 5F 62 6C 61 6E 6B 00 00", 3},
  };
  for (const TagCase& c : cases) {
    auto record = c.make();
    EXPECT_EQ(Tag(*record), c.bytes) << c.what;
    EXPECT_EQ(record->RequiredVersion(), c.requiredVersion) << c.what;
  }
}

TEST(ControlTags, LongHeaderFromSixtyThreeBytes) {
  auto label = Label(std::string(62, 'a'), false);
  const std::string tag = Tag(*label);
  EXPECT_EQ(tag.substr(0, 17), "FF 0A 3F 00 00 00");
  EXPECT_EQ(label->BodySize(), 63u);
}

TEST(ControlTags, PlaceObject3InThePlaceObject2FormIsAPlaceObject2) {
  const std::function<void(PlaceObject2Tag&)> fills[] = {
      [](PlaceObject2Tag& p) { p.SetCharacterId(3); },
      [](PlaceObject2Tag& p) {
        p.SetCharacterId(1);
        p.SetRatio(4);
        p.move = true;
      },
      [](PlaceObject2Tag& p) {
        p.PlacementMatrix().SetScale(2, 2);
        p.PlacementColorTransform().SetMultiplyTerm(ColorTransform::Channel::kAlpha, 0);
        p.SetPlacementName("clip");
      },
  };
  for (const auto& fill : fills) {
    PlaceObject2Tag two;
    PlaceObject3Tag three;
    three.SetPlaceObject2Form(true);
    two.depth = three.depth = 6;
    fill(two);
    fill(three);
    EXPECT_EQ(Tag(three), Tag(two));
    EXPECT_EQ(three.RequiredVersion(), 8);
    PlaceObject3Tag copy = three;
    EXPECT_EQ(Tag(copy), Tag(two));
  }
}

TEST(ControlTags, ActionRecords) {
  struct Case {
    std::function<std::unique_ptr<Action>()> make;
    const char* bytes;
  };
  const Case cases[] = {
      {[] { return std::make_unique<NextFrameAction>(); }, "04"},
      {[] { return std::make_unique<PreviousFrameAction>(); }, "05"},
      {[] { return std::make_unique<PlayAction>(); }, "06"},
      {[] { return std::make_unique<StopAction>(); }, "07"},
      {[] { return std::make_unique<ToggleQualityAction>(); }, "08"},
      {[] { return std::make_unique<StopSoundsAction>(); }, "09"},
      {[] { return std::make_unique<GotoFrameAction>(5); }, "81 02 00 05 00"},
      {[] { return std::make_unique<Action>(ActionCode{0x99}); }, "99 00 00"},
      {[] { return std::make_unique<GetUrlAction>("a", ""); }, "83 03 00 61 00 00"},
  };
  for (const Case& c : cases) {
    auto action = c.make();
    EXPECT_EQ(Written([&](BitWriter& w) { action->Write(w); }), c.bytes);
    EXPECT_EQ(action->RequiredVersion(), 3);
  }
}

TEST(ControlTags, DoActionBorrowsAListAndRefusesOverlongPayloads) {
  ActionList list;
  list.Append<StopAction>();
  {
    DoActionTag action(list);
    EXPECT_EQ(Body(action), "07 00");
  }
  EXPECT_EQ(list.Count(), 1u);

  GetUrlAction url(std::string(65530, 'u'), "_blank");
  try {
    Written([&](BitWriter& w) { url.Write(w); });
    ADD_FAILURE() << "no error";
  } catch (const SwfError& error) {
    EXPECT_STREQ(error.what(), "action 0x83: payload of 65538 bytes is too long (at most 65535)");
  }
}

}  // namespace
}  // namespace clipray
