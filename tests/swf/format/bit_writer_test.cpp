#include "swf/format/bit_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "swf/format/swf_error.h"
#include "swf_bytes.h"

namespace clipray {
namespace {

using testing::Written;

struct WriterCase {
  const char* what;
  std::function<void(BitWriter&)> write;
  const char* bytes;
};

TEST(BitWriter, WritesFieldsIntegersColoursAndStrings) {
  const WriterCase cases[] = {
      {"count 0 keeps the pending bits",
       [](BitWriter& w) {
         w.PutBits(0b101, 3);
         w.PutBits(0xFF, 0);
         w.FinishByte(true);
       },
       "A0"},
      {"byte over three pending bits leaves 011 pending",
       [](BitWriter& w) {
         w.PutBits(0b101, 3);
         w.PutByte(0xAB);
       },
       "B5"},
      {"the 011 left over, zero-filled",
       [](BitWriter& w) {
         w.PutBits(0b101, 3);
         w.PutByte(0xAB);
         w.FinishByte(true);
       },
       "B5 60"},
      {"-20 in 6 bits is 101100",
       [](BitWriter& w) {
         w.PutBits(-20, 6);
         w.FinishByte(true);
       },
       "B0"},
      {"a 32-bit field after one pending bit",
       [](BitWriter& w) {
         w.PutBit(1);
         w.PutBits(0xFFFFFFFF, 32);
         w.FinishByte(true);
       },
       "FF FF FF FF 80"},
      {"fields across bytes",
       [](BitWriter& w) {
         w.PutBits(0b11, 2);
         w.PutBits(0x0F0, 12);
         w.PutBits(0b10, 2);
       },
       "C3 C2"},
      {"FinishByte without zero-fill drops bits",
       [](BitWriter& w) {
         w.PutBits(0b111, 3);
         w.FinishByte(false);
         w.PutByte(0x11);
       },
       "11"},
      {"PutUInt16 completes the pending byte",
       [](BitWriter& w) {
         w.PutBit(1);
         w.PutUInt16(0x1234);
       },
       "80 34 12"},
      {"PutUInt32 little-endian", [](BitWriter& w) { w.PutUInt32(0x01020304); }, "04 03 02 01"},
      {"RGB and RGBA, red first",
       [](BitWriter& w) {
         w.PutRGB(Rgba{0x11, 0x22, 0x33, 0xFF});
         w.PutRGBA(Rgba{0x11, 0x22, 0x33, 0x44});
       },
       "11 22 33 11 22 33 44"},
      {"RECT of a 550 x 400 pixel frame", [](BitWriter& w) { w.PutRect(0, 11000, 0, 8000); },
       "78 00 05 5F 00 00 0F A0 00"},
      {"PutBox orders each pair", [](BitWriter& w) { w.PutBox(11000, 8000, 0, 0); },
       "78 00 05 5F 00 00 0F A0 00"},
      {"RECT of zeros", [](BitWriter& w) { w.PutRect(0, 0, 0, 0); }, "00"},
      {"identity MATRIX", [](BitWriter& w) { w.PutMatrix(Matrix()); }, "00"},
      {"MATRIX translated by (20, -20)",
       [](BitWriter& w) {
         Matrix matrix;
         matrix.SetTranslate(20, -20);
         w.PutMatrix(matrix);
       },
       "0C A5 80"},
      {"MATRIX scaled by one half",
       [](BitWriter& w) {
         Matrix matrix;
         matrix.SetScale(0.5, 0.5);
         w.PutMatrix(matrix);
       },
       "C5 00 00 80 00 00"},
      {"CXFORM with neither group", [](BitWriter& w) { w.PutColorTransform(ColorTransform()); },
       "00"},
      {"CXFORMWITHALPHA with neither group",
       [](BitWriter& w) { w.PutColorTransform(ColorTransform(true)); }, "00"},
      {"CXFORM add terms 1, -1, 0",
       [](BitWriter& w) {
         ColorTransform transform;
         transform.SetAddTerm(ColorTransform::Channel::kRed, 1);
         transform.SetAddTerm(ColorTransform::Channel::kGreen, -1);
         w.PutColorTransform(transform);
       },
       "89 C0"},
      {"CXFORMWITHALPHA multiplying alpha by one half",
       [](BitWriter& w) {
         ColorTransform transform;
         transform.SetMultiplyTerm(ColorTransform::Channel::kAlpha, 128);
         w.PutColorTransform(transform);
       },
       "69 00 40 10 02 00"},
      {"terminated string", [](BitWriter& w) { w.PutCString("abc"); }, "61 62 63 00"},
      {"UTF-8 string", [](BitWriter& w) { w.PutCString("\xC3\xA9"); }, "C3 A9 00"},
  };
  for (const WriterCase& c : cases) EXPECT_EQ(Written(c.write), c.bytes) << c.what;
}

TEST(BitWriter, RefusesValuesItsFieldsCannotHold) {
  struct Case {
    std::function<void(BitWriter&)> write;
    const char* message;
  };
  const Case cases[] = {
      {[](BitWriter& w) { w.PutRect(0, 1 << 30, 0, 0); }, "RECT: value 1073741824 is out of range"},
      {[](BitWriter& w) { w.PutBox(0, 0, 100, -(1 << 30)); },
       "RECT: value -1073741824 is out of range"},
      {[](BitWriter& w) {
         Matrix matrix;
         matrix.SetTranslate(0, -(1 << 30));
         w.PutMatrix(matrix);
       },
       "MATRIX: translation -1073741824 is out of range"},
      {[](BitWriter& w) {
         Matrix matrix;
         matrix.SetScale(16384, 1);
         w.PutMatrix(matrix);
       },
       "MATRIX: scale 1073741824 is out of range"},
      {[](BitWriter& w) { w.PutBits(0, 33); }, "bit field of 33 bits"},
      {[](BitWriter& w) { w.PutCString(std::string("a\0b", 3)); },
       "text \"a...\" holds a zero byte"},
  };
  for (const Case& c : cases) {
    MemoryStream stream;
    BitWriter writer(stream);
    try {
      c.write(writer);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const SwfError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(stream.Size(), 0u) << c.message;
  }
}

TEST(BitWriter, WidthsAndFixedPoint) {
  struct WidthCase {
    int actual, expected;
  };
  const WidthCase widths[] = {
      {BitWidth(0), 0},
      {BitWidth(1), 1},
      {BitWidth(255), 8},
      {BitWidth(256), 9},
      {BitWidth(-1), 32},
      {SignedWidth({0, 0}), 0},
      {SignedWidth({20, -20}), 6},
      {SignedWidth({-1}), 2},
      {SignedWidth({11000, 8000}), 15},
      {FloatToFixed8(29.97), 29 * 256 + 248},
      {FloatToFixed8(12), 12 * 256},
      {FloatToFixed8(1 + 0.5 / 256), 256},  // a tie rounds to even
      {FloatToFixed8(1 + 1.5 / 256), 258},
      {FloatToFixed16(1.5), 98304},
      {FloatToFixed16(-0.5), -32768},
      {FloatToFixed16(1.00001), 65536},  // truncated
  };
  for (const WidthCase& c : widths) EXPECT_EQ(c.actual, c.expected);
  EXPECT_EQ(Fixed8ToFloat(0x0C80), 12.5);
  EXPECT_EQ(Fixed16ToFloat(-32768), -0.5);
  EXPECT_THROW(FloatToFixed8(255.999), SwfError);  // would wrap to 0
  EXPECT_THROW(FloatToFixed16(1e6), SwfError);
}

TEST(PrimitiveRecords, ColourRectAndTransformRules) {
  EXPECT_EQ(Rgba::FromRgb(0x112233), (Rgba{0x11, 0x22, 0x33, 255}));
  EXPECT_EQ(Rgba::FromRgb(0x000080, 7), (Rgba{0, 0, 0x80, 7}));

  Rect rect(100, 50, 10, 5);
  EXPECT_EQ(rect.Xmin(), 10);
  EXPECT_EQ(rect.Xmax(), 100);
  EXPECT_EQ(rect.Ymin(), 5);
  EXPECT_EQ(rect.Ymax(), 50);
  rect.SetXmin(200);
  EXPECT_EQ(rect.Xmin(), 100);
  EXPECT_EQ(rect.Xmax(), 200);

  ColorTransform transform;
  transform.SetAddTerm(ColorTransform::Channel::kRed, 300);
  transform.SetMultiplyTerm(ColorTransform::Channel::kBlue, -5);
  EXPECT_EQ(transform.AddTerm(ColorTransform::Channel::kRed), 255);
  EXPECT_EQ(transform.MultiplyTerm(ColorTransform::Channel::kBlue), 0);
  EXPECT_FALSE(transform.HasAlpha());
  transform.SetAddTerm(ColorTransform::Channel::kAlpha, -300);
  EXPECT_EQ(transform.AddTerm(ColorTransform::Channel::kAlpha), -255);
  EXPECT_TRUE(transform.HasAlpha());
}

}  // namespace
}  // namespace clipray
