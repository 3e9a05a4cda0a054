#include "flv/script_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "flv/flv_bytes.h"
#include "flv/flv_index.h"

namespace clipray {
namespace {

using testing::BytesFromHex;
using testing::FlvHeader;
using testing::FlvTag;
using testing::OnMetaData;
using testing::ScriptNumber;
using testing::ScriptString;

struct Entry {
  std::string name;
  uint8_t valueType;
  int64_t asInteger;
};

std::vector<Entry> ReadEntries(const std::string& scriptData) {
  std::string bytes = FlvHeader() + FlvTag(18, 0, scriptData);
  FlvMemoryInput input(bytes);
  FlvIndex flv(input, "clip.flv");
  std::vector<Entry> entries;
  if (!flv.Metadata()) return entries;
  for (const auto& entry : flv.Metadata()->Entries()) {
    entries.push_back({entry->Name(), entry->ValueType(), entry->AsInteger()});
  }
  return entries;
}

TEST(FlvMetadata, ValuesAndTheirIntegers) {
  struct Case {
    const char* name;
    std::string value;  // type code and bytes
    uint8_t valueType;
    int64_t asInteger;
  };
  const Case cases[] = {
      {"number 320", ScriptNumber(320), 0, 320},
      {"number 2.5 rounds to even", ScriptNumber(2.5), 0, 2},
      {"number 3.5 rounds to even", ScriptNumber(3.5), 0, 4},
      {"number -2.5", ScriptNumber(-2.5), 0, -2},
      {"number 1e300", ScriptNumber(1e300), 0, std::numeric_limits<int64_t>::max()},
      {"number NaN", ScriptNumber(std::nan("")), 0, 0},
      {"number infinity", ScriptNumber(-INFINITY), 0, 0},
      {"boolean", BytesFromHex("01 01"), 1, 1},
      {"string 42", BytesFromHex("02") + ScriptString("42"), 2, 42},
      {"string -7", BytesFromHex("02") + ScriptString("-7"), 2, -7},
      {"string 4x", BytesFromHex("02") + ScriptString("4x"), 2, 0},
      {"empty string", BytesFromHex("02") + ScriptString(""), 2, 0},
      {"movie clip", BytesFromHex("04") + ScriptString("12"), 4, 12},
      {"reference", BytesFromHex("07 0102"), 7, 258},
  };
  for (const Case& c : cases) {
    std::vector<Entry> entries = ReadEntries(OnMetaData(1, ScriptString("value") + c.value));
    ASSERT_EQ(entries.size(), 1u) << c.name;
    EXPECT_EQ(entries[0].name, "value") << c.name;
    EXPECT_EQ(entries[0].valueType, c.valueType) << c.name;
    EXPECT_EQ(entries[0].asInteger, c.asInteger) << c.name;
  }
}

TEST(FlvMetadata, WalkEndsKeepingEntriesAlreadyRead) {
  std::string width = ScriptString("width") + ScriptNumber(320);
  std::string height = ScriptString("height") + ScriptNumber(240);
  std::string rate = ScriptString("framerate") + ScriptNumber(12);
  struct Case {
    const char* name;
    std::string scriptData;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"whole array", OnMetaData(3, width + height + rate), {"width", "height", "framerate"}},
      {"count 0 means many",
       OnMetaData(0, width + height + rate),
       {"width", "height", "framerate"}},
      {"count smaller than the entries", OnMetaData(2, width + height + rate), {"width", "height"}},
      {"count of four billion", OnMetaData(0xFFFFFFFF, width + height), {"width", "height"}},
      {"an object ends it",
       OnMetaData(3, width + ScriptString("keyframes") + BytesFromHex("03 0000 09") + height),
       {"width"}},
      {"null ends it",
       OnMetaData(3, width + ScriptString("x") + BytesFromHex("05") + height),
       {"width"}},
      {"a strict array (10) ends it",
       OnMetaData(
           3, width + ScriptString("x") + BytesFromHex("0A 00000001") + ScriptNumber(1) + height),
       {"width"}},
      {"a date (11) ends it",
       OnMetaData(3, width + ScriptString("x") + BytesFromHex("0B 0000000000000000 0000") + height),
       {"width"}},
      {"a string longer than the tag",
       BytesFromHex("02") + ScriptString("onMetaData") + BytesFromHex("08 00000002") + width +
           ScriptString("title") + BytesFromHex("02 FFFF") + "abc",
       {"width"}},
      {"a name longer than the tag",
       BytesFromHex("02") + ScriptString("onMetaData") + BytesFromHex("08 00000002") + width +
           BytesFromHex("FFFF") + "ab",
       {"width"}},
      {"a number cut by the tag's end",
       BytesFromHex("02") + ScriptString("onMetaData") + BytesFromHex("08 00000002") + width +
           ScriptString("height") + BytesFromHex("00 4070"),
       {"width"}},
      {"at most 3 bytes left end it",
       BytesFromHex("02") + ScriptString("onMetaData") + BytesFromHex("08 00000002") + width +
           BytesFromHex("000000"),
       {"width"}},
      {"not onMetaData",
       BytesFromHex("02") + ScriptString("onCuePoint") + BytesFromHex("08 00000001") + width,
       {}},
      {"name is case-sensitive",
       BytesFromHex("02") + ScriptString("onmetadata") + BytesFromHex("08 00000001") + width,
       {}},
      {"not a string first", BytesFromHex("00") + ScriptNumber(1), {}},
      {"not an ECMA array",
       BytesFromHex("02") + ScriptString("onMetaData") + BytesFromHex("03") + width,
       {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    std::vector<Entry> entries = ReadEntries(c.scriptData);
    std::vector<std::string> names;
    for (const Entry& entry : entries) names.push_back(entry.name);
    EXPECT_EQ(names, c.names) << c.name;
  }
}

TEST(FlvMetadata, FindMetadataTakesTheLastMatchLowerCased) {
  std::string bytes =
      FlvHeader() +
      FlvTag(18, 0,
             OnMetaData(4, ScriptString("WIDTH") + ScriptNumber(320) + ScriptString("Width") +
                               ScriptNumber(640) + ScriptString("widths") + ScriptNumber(1) +
                               ScriptString("FrameRate") + ScriptNumber(25)));
  FlvMemoryInput input(bytes);
  FlvIndex flv(input, "clip.flv");
  const FlvMetadata* metadata = flv.Metadata();
  ASSERT_NE(metadata, nullptr);
  EXPECT_EQ(metadata->FindMetadata(kMetaWidth)->AsInteger(), 640);
  EXPECT_EQ(metadata->FindMetadata(kMetaFrameRate)->AsInteger(), 25);
  EXPECT_EQ(metadata->FindMetadata(kMetaHeight), nullptr);
  EXPECT_EQ(metadata->FindMetadata(-1), nullptr);
  EXPECT_EQ(metadata->FindMetadata(kMetaNameCount), nullptr);
}

}  // namespace
}  // namespace clipray
