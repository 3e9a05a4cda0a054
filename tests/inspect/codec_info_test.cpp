/*
 * Tests how a video's codec code becomes a display name. WithFourcc appends a blank and the four
 * bytes of a FOURCC, lowest byte first; CodecDisplayName takes that handler text and either
 * returns the code as is, asks a lookup for an installed decoder's name, or adds the localized
 * "not installed" text. The default lookup uses libavcodec, and a CodecLookup can be passed to
 * stand for a system with no decoders. FindInstalledCodec looks a text code up in the AVI tag
 * table.
 */
#include "inspect/codec_info.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace clipray {
namespace {

// Packs the four characters lowest first; each is cast to uint8_t before widening so a byte above
// 127 is not sign-extended into the upper bits.
uint32_t Fourcc(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

TEST(WithFourcc, PutsABlankAndTheFourBytesLowestFirst) {
  EXPECT_EQ(WithFourcc("", Fourcc("XVID")), " XVID");
  EXPECT_EQ(WithFourcc("codec", Fourcc("DIB ")), "codec DIB ");
  // A zero code gives four NUL bytes; the string is built with length 5 because a plain literal
  // would end at the first NUL.
  EXPECT_EQ(WithFourcc("", 0), std::string(" \0\0\0\0", 5));
}

TEST(CodecDisplayName, NamesInstalledCodecsAndMarksMissingOnes) {
  const LocalizedTexts texts;
  // The expected names are taken from libavcodec itself, so the test does not rest on the
  // library's wording.
  const std::string mpeg4 = avcodec_find_decoder(AV_CODEC_ID_MPEG4)->long_name;
  const std::string mjpeg = avcodec_find_decoder(AV_CODEC_ID_MJPEG)->long_name;
  struct Case {
    std::string handler;  // as WithFourcc gives it
    std::string expected;
  };
  // XVID and DIVX both map to the MPEG-4 decoder, and lowercase "mjpg" is matched as well; DIB and
  // RLE are shown as the code with the trailing blank trimmed; an unknown code gets " - not
  // installed"; a zero code gives "".
  const Case cases[] = {
      {WithFourcc("", Fourcc("XVID")), mpeg4},
      {WithFourcc("", Fourcc("DIVX")), mpeg4},
      {WithFourcc("", Fourcc("MJPG")), mjpeg},
      {WithFourcc("", Fourcc("mjpg")), mjpeg},  // the table's own case folding
      {WithFourcc("", Fourcc("ZZZZ")), "ZZZZ - not installed"},
      {WithFourcc("", Fourcc("DIB ")), "DIB"},
      {WithFourcc("", Fourcc("RLE ")), "RLE"},
      {WithFourcc("", Fourcc("rle ")), "rle"},
      {WithFourcc("", 0), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodecDisplayName(c.handler, texts), c.expected) << c.handler;
  }
}

TEST(CodecDisplayName, WithoutADecoderTheCodeIsNotInstalledInAnyLanguage) {
  LocalizedTexts texts;
  texts.SetTranslated("infoNotInstalled", "- nicht installiert");
  // A registry that knows no decoder at all, as on a system without XviD.
  int lookups = 0;
  // Counts how often the display name asks the lookup.
  const CodecLookup nothingInstalled = [&lookups](const std::string&) {
    ++lookups;
    return std::optional<std::string>();
  };
  EXPECT_EQ(CodecDisplayName(" XVID", texts, nothingInstalled), "XVID - nicht installiert");
  EXPECT_EQ(CodecDisplayName(" DIB ", texts, nothingInstalled), "DIB");
  // Only XVID reached the lookup; DIB was named without one.
  EXPECT_EQ(lookups, 1);
  // A decoder found with an empty name gives an empty display name, not the not-installed text.
  const CodecLookup unnamed = [](const std::string&) { return std::optional<std::string>(""); };
  EXPECT_EQ(CodecDisplayName(" MJPG", texts, unnamed), "");
}

TEST(FindInstalledCodec, LooksTheCodeUpInTheAviTable) {
  EXPECT_TRUE(FindInstalledCodec("H264").has_value());
  EXPECT_FALSE(FindInstalledCodec("ZZZZ").has_value());
  EXPECT_FALSE(FindInstalledCodec("").has_value());
  // An empty code and one longer than four letters are both not found.
  EXPECT_FALSE(FindInstalledCodec("TOOLONG").has_value());
}

}  // namespace
}  // namespace clipray
