/*
 * Builds AVI files byte by byte from nested helpers, Riff around List around Chunk, each writing
 * little-endian sizes, so that a case can place, reorder, leave out or shorten any header.
 * ParseAviHeaders should take the frame size from the main header and the first video and first
 * sound stream of the header list. A cut file keeps what was read before the cut, and bytes that
 * are no AVI throw a PlatformError that begins with the file name. ReadAviHeaders is checked on a
 * file, a missing file and a folder.
 */
#include "media/avi_headers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "support/test_support.h"

namespace clipray {
namespace {

// Least significant byte first: 25 becomes the hex bytes 19 00 00 00.
std::string Le32(uint32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
  return bytes;
}

std::string Le16(uint16_t value) { return Le32(value).substr(0, 2); }

// The size counts the body only, and an odd body gets one pad byte after it; 'abc' makes 4 + 4 + 3
// + 1 = 12 bytes.
std::string Chunk(const std::string& id, const std::string& body) {
  std::string bytes = id + Le32(static_cast<uint32_t>(body.size())) + body;
  if (body.size() & 1) bytes.push_back('\0');
  return bytes;
}

std::string List(const std::string& type, const std::string& chunks) {
  return Chunk("LIST", type + chunks);
}

std::string Riff(const std::string& chunks) {
  // The 4 added is the form type AVI; the RIFF id and the size field are not counted.
  return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + "AVI " + chunks;
}

// avih: 56 bytes, width at offset 32, height at 36.
std::string MainHeader(uint32_t width, uint32_t height) {
  return Chunk("avih", std::string(32, '\0') + Le32(width) + Le32(height) + std::string(16, '\0'));
}

// strh: type, handler, flags, priority+language, initial frames, scale, rate,
// start, length, buffer, quality, sample size, frame rectangle.
std::string StreamHeader(const std::string& type, const std::string& handler, uint32_t scale,
                         uint32_t rate, uint32_t length) {
  // Twelve 4-byte fields and the 8-byte rectangle make 56 bytes. Quality is 0xFFFFFFFF and every
  // field not passed in is zero.
  return Chunk("strh", type + handler + Le32(0) + Le32(0) + Le32(0) + Le32(scale) + Le32(rate) +
                           Le32(0) + Le32(length) + Le32(0) + Le32(0xFFFFFFFF) + Le32(0) +
                           std::string(8, '\0'));
}

std::string WaveFormatChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                            bool withBits = true) {
  // Bytes per second are rate * channels * bits / 8, e.g. 44100 * 2 * 16 / 8 = 176400, and the
  // block is channels * bits / 8 = 4 bytes.
  std::string body = Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * channels * bits / 8) +
                     Le16(static_cast<uint16_t>(channels * bits / 8));
  // Without bits the format is 14 bytes, and the case using it expects a bit count of 0 even
  // though 8 was passed.
  if (withBits) body += Le16(bits) + Le16(0);
  return Chunk("strf", body);
}

std::string VideoList(const std::string& handler, uint32_t scale, uint32_t rate, uint32_t length) {
  return List("strl", StreamHeader("vids", handler, scale, rate, length) +
                          Chunk("strf", std::string(40, '\0')));
}

std::string SoundList(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                      bool withBits = true) {
  // Sound streams get a zero handler, a scale of 1 and the sample rate as their rate.
  return List("strl", StreamHeader("auds", std::string(4, '\0'), 1, rate, 0) +
                          WaveFormatChunk(tag, channels, rate, bits, withBits));
}

uint32_t Fourcc(const char* text) {
  // The first character goes in the lowest byte, which matches a handler read as a little-endian
  // word.
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

TEST(ParseAviHeaders, ReadsTheMainHeaderAndTheFirstStreamOfEachType) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t width, height;
    bool video;
    AviStreamHeader expectedVideo;
    bool sound;
    WaveFormat expectedSound;
  };
  const std::string pcm = SoundList(1, 2, 44100, 16);
  const Case cases[] = {
      {"video and sound",
       Riff(List("hdrl", MainHeader(320, 240) + VideoList("XVID", 1, 25, 750) + pcm) +
            List("movi", "")),
       320,
       240,
       true,
       {Fourcc("XVID"), 1, 25, 750},
       true,
       {1, 2, 44100, 176400, 4, 16}},
      {"sound before video, second video ignored",
       Riff(List("hdrl", MainHeader(640, 480) + SoundList(0x55, 1, 8000, 0) +
                             VideoList("DIB ", 1001, 30000, 10) + VideoList("MJPG", 1, 5, 1))),
       640,
       480,
       true,
       {Fourcc("DIB "), 1001, 30000, 10},
       true,
       {0x55, 1, 8000, 0, 0, 0}},
      {"no streams",
       Riff(Chunk("JUNK", "abc") + List("hdrl", MainHeader(16, 8))),
       16,
       8,
       false,
       {},
       false,
       {}},
      {"plain wave format without bits",
       Riff(List("hdrl", MainHeader(2, 2) + SoundList(1, 1, 22050, 8, false))),
       2,
       2,
       false,
       {},
       true,
       {1, 1, 22050, 22050, 1, 0}},
      {"stream header too short is skipped",
       Riff(List("hdrl", MainHeader(2, 2) + List("strl", Chunk("strh", "vids")))),
       2,
       2,
       false,
       {},
       false,
       {}},
  };
  // The cases also cover sound ahead of video, a second video list that must not replace the
  // first, a JUNK chunk before hdrl, and a strh too short to read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AviHeaders headers = ParseAviHeaders(c.bytes, "clip.avi");
    EXPECT_EQ(headers.width, c.width);
    EXPECT_EQ(headers.height, c.height);
    ASSERT_EQ(headers.video.has_value(), c.video);
    if (c.video) {
      EXPECT_EQ(headers.video->handler, c.expectedVideo.handler);
      EXPECT_EQ(headers.video->scale, c.expectedVideo.scale);
      EXPECT_EQ(headers.video->rate, c.expectedVideo.rate);
      EXPECT_EQ(headers.video->length, c.expectedVideo.length);
    }
    ASSERT_EQ(headers.sound.has_value(), c.sound);
    if (c.sound) {
      EXPECT_EQ(headers.sound->formatTag, c.expectedSound.formatTag);
      EXPECT_EQ(headers.sound->channels, c.expectedSound.channels);
      EXPECT_EQ(headers.sound->samplesPerSecond, c.expectedSound.samplesPerSecond);
      EXPECT_EQ(headers.sound->bitsPerSample, c.expectedSound.bitsPerSample);
    }
  }
}

TEST(ParseAviHeaders, TruncatedHeadersKeepWhatIsThere) {
  const std::string full = Riff(List("hdrl", MainHeader(320, 240) + VideoList("XVID", 1, 25, 750)));
  // Cut inside the video stream list: the main header is still read.
  const AviHeaders headers = ParseAviHeaders(full.substr(0, 12 + 12 + 64 + 20), "cut.avi");
  EXPECT_EQ(headers.width, 320);
  EXPECT_FALSE(headers.video.has_value());
}

TEST(ParseAviHeaders, RefusesWhatIsNoAviWithTheFileName) {
  const std::string cases[] = {
      "",
      "RIFF",
      "RIFF\x04\0\0\0WAVE",
      "hello, this is a text file renamed .avi",
      Riff(List("movi", "")),
      Riff(List("hdrl", Chunk("avih", std::string(20, '\0')))),
  };
  // Empty input, a bare RIFF id, a WAVE form, plain text, an AVI with no hdrl and an avih of 20
  // bytes instead of 56 must each throw.
  for (const std::string& bytes : cases) {
    try {
      ParseAviHeaders(bytes, "clip.avi");
      ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
    } catch (const PlatformError& error) {
      // rfind from position 0 checks that the message starts with the file name and ': '.
      EXPECT_EQ(std::string(error.what()).rfind("clip.avi: ", 0), 0u) << error.what();
    }
  }
}

TEST(ReadAviHeaders, ReadsAFileAndNamesAMissingOne) {
  testing::TempDir folder;
  testing::WriteFile(folder / "a.avi",
                     Riff(List("hdrl", MainHeader(8, 6) + VideoList("DIB ", 1, 25, 3))));
  EXPECT_EQ(ReadAviHeaders(folder / "a.avi").video->length, 3u);
  EXPECT_THROW(ReadAviHeaders(folder / "missing.avi"), PlatformError);
  EXPECT_THROW(ReadAviHeaders(folder.path()), PlatformError);
}

}  // namespace
}  // namespace clipray
