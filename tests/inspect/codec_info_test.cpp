#include "inspect/codec_info.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace clipray {
namespace {

uint32_t Fourcc(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

TEST(AddFOURCC, PutsABlankAndTheFourBytesLowestFirst) {
  EXPECT_EQ(AddFOURCC("", Fourcc("XVID")), " XVID");
  EXPECT_EQ(AddFOURCC("codec", Fourcc("DIB ")), "codec DIB ");
  EXPECT_EQ(AddFOURCC("", 0), std::string(" \0\0\0\0", 5));
}

TEST(GetCodecInfo, NamesInstalledCodecsAndMarksMissingOnes) {
  const LocalizedTexts texts;
  const std::string mpeg4 = avcodec_find_decoder(AV_CODEC_ID_MPEG4)->long_name;
  const std::string mjpeg = avcodec_find_decoder(AV_CODEC_ID_MJPEG)->long_name;
  struct Case {
    std::string handler;  // as AddFOURCC gives it
    std::string expected;
  };
  const Case cases[] = {
      {AddFOURCC("", Fourcc("XVID")), mpeg4},
      {AddFOURCC("", Fourcc("DIVX")), mpeg4},
      {AddFOURCC("", Fourcc("MJPG")), mjpeg},
      {AddFOURCC("", Fourcc("mjpg")), mjpeg},  // the table's own case folding
      {AddFOURCC("", Fourcc("ZZZZ")), "ZZZZ - not installed"},
      {AddFOURCC("", Fourcc("DIB ")), "DIB"},
      {AddFOURCC("", Fourcc("RLE ")), "RLE"},
      {AddFOURCC("", Fourcc("rle ")), "rle"},
      {AddFOURCC("", 0), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetCodecInfo(c.handler, texts), c.expected) << c.handler;
  }
}

TEST(GetCodecInfo, WithoutADecoderTheCodeIsNotInstalledInAnyLanguage) {
  LocalizedTexts texts;
  texts.SetTranslated("infoNotInstalled", "- nicht installiert");
  // A registry that knows no decoder at all, as on a system without XviD.
  int lookups = 0;
  const CodecLookup nothingInstalled = [&lookups](const std::string&) {
    ++lookups;
    return std::optional<std::string>();
  };
  EXPECT_EQ(GetCodecInfo(" XVID", texts, nothingInstalled), "XVID - nicht installiert");
  EXPECT_EQ(GetCodecInfo(" DIB ", texts, nothingInstalled), "DIB");
  EXPECT_EQ(lookups, 1);
  const CodecLookup unnamed = [](const std::string&) { return std::optional<std::string>(""); };
  EXPECT_EQ(GetCodecInfo(" MJPG", texts, unnamed), "");
}

TEST(FindInstalledCodec, LooksTheCodeUpInTheAviTable) {
  EXPECT_TRUE(FindInstalledCodec("H264").has_value());
  EXPECT_FALSE(FindInstalledCodec("ZZZZ").has_value());
  EXPECT_FALSE(FindInstalledCodec("").has_value());
  EXPECT_FALSE(FindInstalledCodec("TOOLONG").has_value());
}

}  // namespace
}  // namespace clipray
