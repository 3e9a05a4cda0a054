/*
 * Checks the media building blocks one at a time: PNG saving and loading, bilinear resizing, the
 * grey no-preview picture, the uncompressed AVI writer and MediaReader's frame access. The
 * writer's output is read back three ways: by ffprobe, by ReadAviHeaders and by MediaReader. Each
 * frame read back is compared with the Pattern picture that went in. Failures should show up as
 * PlatformError, or as a false Open whose error names the path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "media/avi_headers.h"
#include "media/avi_writer.h"
#include "media/image.h"
#include "media/media_reader.h"
#include "platform/files.h"
#include "support/test_support.h"
#include "support/turned_media.h"

namespace clipray {
namespace {

// A picture whose every pixel differs by position and by `seed`.
RgbImage Pattern(int width, int height, int seed) {
  RgbImage image = RgbImage::Filled(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Pixels are packed RGB rows with no padding, so (x, y) starts at (y * width + x) * 3; the
      // size_t cast keeps the product out of int arithmetic.
      uint8_t* pixel = &image.pixels[(static_cast<size_t>(y) * width + x) * 3];
      // The cast wraps each channel modulo 256, and red alone differs between any two seeds from 0
      // to 29.
      pixel[0] = static_cast<uint8_t>(x * 7 + seed);
      pixel[1] = static_cast<uint8_t>(y * 5 + seed * 3);
      pixel[2] = static_cast<uint8_t>(x + y + seed * 11);
    }
  }
  return image;
}

// "key=value" lines of ffprobe for the first video stream.
std::string Probe(const std::string& path, const std::string& entries) {
  // -count_frames makes ffprobe decode the stream to fill nb_read_frames, and the default writer
  // without wrappers prints one key=value per line.
  testing::ProcessResult result = testing::RunProgram(
      {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
       "stream=" + entries, "-of", "default=noprint_wrappers=1", path});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  return result.output;
}

TEST(Png, RoundTripsAndRefusesDamagedFiles) {
  testing::TempDir folder;
  const RgbImage image = Pattern(33, 17, 1);
  SavePng(image, folder / "a.png");
  const RgbImage loaded = LoadPng(folder / "a.png");
  EXPECT_EQ(loaded.width, 33);
  EXPECT_EQ(loaded.height, 17);
  EXPECT_EQ(loaded.pixels, image.pixels);

  const std::string png = EncodePng(image);
  // An empty file, plain text and the first 40 bytes of a valid PNG must each be refused.
  const std::string damaged[] = {"", "not a picture", png.substr(0, 40)};
  for (const std::string& bytes : damaged) {
    testing::WriteFile(folder / "bad.png", bytes);
    EXPECT_THROW(LoadPng(folder / "bad.png"), PlatformError) << bytes.size();
  }
  EXPECT_THROW(LoadPng(folder / "missing.png"), PlatformError);
  // A path under a regular file cannot be created.
  EXPECT_THROW(SavePng(image, folder / "bad.png/under-a-file.png"), PlatformError);
}

TEST(ResizeBilinear, GivesTheAskedSizeAndKeepsFlatColours) {
  struct Case {
    int fromWidth, fromHeight, toWidth, toHeight;
  };
  // A halving, odd sizes changed to another aspect, and a stretch with a squeeze; a flat source
  // has to stay exactly flat, with no rounding drift.
  const Case cases[] = {{320, 240, 160, 120}, {321, 241, 324, 240}, {8, 8, 64, 2}};
  for (const Case& c : cases) {
    const RgbImage flat = RgbImage::Filled(c.fromWidth, c.fromHeight, 200, 100, 50);
    const RgbImage resized = ResizeBilinear(flat, c.toWidth, c.toHeight);
    ASSERT_EQ(resized.width, c.toWidth);
    ASSERT_EQ(resized.height, c.toHeight);
    EXPECT_EQ(resized.pixels, RgbImage::Filled(c.toWidth, c.toHeight, 200, 100, 50).pixels);
  }
  // An empty source and a zero target size are both refused.
  EXPECT_THROW(ResizeBilinear(RgbImage{}, 10, 10), PlatformError);
  EXPECT_THROW(ResizeBilinear(RgbImage::Filled(2, 2, 0, 0, 0), 0, 10), PlatformError);
}

TEST(NoPreviewPicture, DrawsTheTextFromTheMiddleDownOnButtonGrey) {
  const struct { int width, height; } sizes[] = {{320, 240}, {100, 60}, {20, 10}};
  for (const auto& size : sizes) {
    const RgbImage picture = NoPreviewPicture(size.width, size.height);
    int dark = 0, darkAboveMiddle = 0, darkLeft = size.width, darkRight = -1;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const uint8_t* pixel = &picture.pixels[(static_cast<size_t>(y) * size.width + x) * 3];
        // 0xF0 grey is the background; any other pixel counts as drawn.
        if (pixel[0] == 0xF0 && pixel[1] == 0xF0 && pixel[2] == 0xF0) continue;
        ++dark;
        if (y < size.height / 2) ++darkAboveMiddle;
        darkLeft = std::min(darkLeft, x);
        darkRight = std::max(darkRight, x);
      }
    }
    EXPECT_GT(dark, 0) << size.width;
    EXPECT_EQ(darkAboveMiddle, 0);
    // The "p" reaches below the baseline that "C" stands on.
    if (size.width >= 100) {
      // Width 320 gives scale 2 and width 100 gives scale 1.
      const int scale = size.width >= 17 * 6 * 2 ? 2 : 1;
      int below = 0;
      // For 240 rows at scale 2 the search starts at row 120 + 14 = 134.
      for (int y = size.height / 2 + 7 * scale; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          below += picture.pixels[(static_cast<size_t>(y) * size.width + x) * 3] != 0xF0;
        }
      }
      EXPECT_GT(below, 0) << size.width;
    }
    // Centred: as much room on the left as on the right, give or take a glyph column.
    if (size.width >= 100) {
      // Compares the blank columns left of darkLeft with those right of darkRight.
      EXPECT_NEAR(darkLeft, size.width - 1 - darkRight, 3) << size.width;
    }
  }
}

TEST(AviWriter, WritesAnIndexedAviThatOthersAndWeReadBack) {
  testing::TempDir folder;
  struct Case {
    const char* name;
    int width, height, frames;
    uint64_t partLimit;
  };
  // The small part limit makes the writer go on in OpenDML parts after a few frames.
  const Case cases[] = {{"plain", 34, 18, 7, AviWriter::kPlainAviLimit},
                        {"OpenDML", 34, 18, 30, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / (std::string(c.name) + ".avi");
    {
      AviWriter writer(path, c.width, c.height, 25, c.partLimit);
      for (int i = 0; i < c.frames; ++i) writer.AddFrame(Pattern(c.width, c.height, i));
      writer.Close();
    }
    const std::string probe = Probe(path, "codec_name,width,height,nb_read_frames,r_frame_rate");
    EXPECT_NE(probe.find("codec_name=rawvideo"), std::string::npos) << probe;
    EXPECT_NE(probe.find("width=" + std::to_string(c.width)), std::string::npos) << probe;
    // nb_read_frames counts decoded frames, so in the OpenDML case it covers the frames in later
    // parts too.
    EXPECT_NE(probe.find("nb_read_frames=" + std::to_string(c.frames)), std::string::npos) << probe;
    EXPECT_NE(probe.find("r_frame_rate=25/1"), std::string::npos) << probe;

    const AviHeaders headers = ReadAviHeaders(path);
    ASSERT_TRUE(headers.video.has_value());
    EXPECT_EQ(headers.video->handler, 0x20424944u);  // "DIB "
    EXPECT_EQ(headers.video->length, static_cast<uint32_t>(c.frames));
    EXPECT_EQ(headers.video->rate, 25u);

    MediaReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error();
    EXPECT_EQ(reader.FrameCount(), c.frames);
    // Reading the last frame before frame 3 makes the reader go back in the file.
    for (int i : {0, c.frames - 1, 3}) {
      const auto frame = reader.ReadFrame(i);
      ASSERT_TRUE(frame.has_value()) << i;
      EXPECT_EQ(frame->pixels, Pattern(c.width, c.height, i).pixels) << "frame " << i;
    }
  }
}

TEST(AviWriter, RefusesFramesOfAnotherSizeAndNamesUnwritablePaths) {
  testing::TempDir folder;
  AviWriter writer(folder / "a.avi", 8, 8, 25);
  // A frame one row taller is refused, and the same writer still takes a correct frame afterwards.
  EXPECT_THROW(writer.AddFrame(Pattern(8, 9, 0)), PlatformError);
  writer.AddFrame(Pattern(8, 8, 0));
  writer.Close();
  testing::WriteFile(folder / "file", "x");
  try {
    // The folder in this path is a regular file, so opening fails, and the error must name the
    // path.
    AviWriter under(folder / "file/a.avi", 8, 8, 25);
    FAIL() << "expected an error";
  } catch (const PlatformError& error) {
    EXPECT_NE(std::string(error.what()).find("file/a.avi"), std::string::npos);
  }
}

// Writes to /dev/full fail with no space left, so the frame or the close has to raise an error
// naming the path.
TEST(AviWriter, ReportsAFullDisk) {
  if (!testing::Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  try {
    AviWriter writer("/dev/full", 64, 64, 25);
    writer.AddFrame(Pattern(64, 64, 0));
    writer.Close();
    FAIL() << "expected an error";
  } catch (const PlatformError& error) {
    EXPECT_NE(std::string(error.what()).find("/dev/full"), std::string::npos) << error.what();
  }
}

TEST(MediaReader, ReadsFramesByIndexForwardBackwardAndPastTheEnd) {
  testing::TempDir folder;
  const std::string clip = folder / "clip.mp4";
  // -g 10 puts a key frame every 10 frames, so reading frame 3 after frame 24 means seeking back.
  testing::MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=2", "-c:v", "mpeg4", "-g", "10"},
      clip);
  MediaReader reader;
  ASSERT_TRUE(reader.Open(clip)) << reader.Error();
  EXPECT_EQ(reader.FrameCount(), 50);
  EXPECT_EQ(reader.Width(), 64);
  const auto frame24 = reader.ReadFrame(24);
  const auto frame3 = reader.ReadFrame(3);
  const auto frame24Again = reader.ReadFrame(24);
  // An index past the end gives the last frame, 49 of 50.
  const auto past = reader.ReadFrame(1000);
  const auto lastFrame = reader.ReadFrame(49);
  ASSERT_TRUE(frame24 && frame3 && frame24Again && past && lastFrame);
  EXPECT_EQ(frame24->width, 64);
  EXPECT_EQ(frame24->pixels, frame24Again->pixels);
  EXPECT_NE(frame24->pixels, frame3->pixels);
  EXPECT_EQ(past->pixels, lastFrame->pixels);
}

TEST(MediaReader, RefusesWhatItCannotDecode) {
  testing::TempDir folder;
  testing::WriteFile(folder / "text.avi", "this is only text, renamed");
  testing::WriteFile(folder / "empty.mp4", "");
  testing::MakeMedia({"-f", "lavfi", "-i", "sine=duration=1"}, folder / "sound.wav");
  for (const std::string& path :
       {folder / "text.avi", folder / "empty.mp4", folder / "sound.wav", folder / "missing.avi"}) {
    MediaReader reader;
    EXPECT_FALSE(reader.Open(path)) << path;
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.FrameCount(), 0);
    EXPECT_FALSE(reader.ReadFrame(0).has_value());
    // Even a failed Open leaves an error that names the path.
    EXPECT_NE(reader.Error().find(path), std::string::npos) << reader.Error();
  }
}

TEST(MediaReader, TurnsPicturesAsTheDisplayMatrixSays) {
  testing::TempDir folder;
  testing::MakeCornerClip(folder / "stored.mp4", 64, 48);
  struct Case {
    double degrees;  // clockwise
    bool mirrored;
    int width, height;
    const char* corner;
  };
  // Turns of 90 and 270 degrees swap width and height; a mirrored 90-degree turn brings the bright
  // corner back to the top left.
  const Case cases[] = {
      {0, false, 64, 48, "top left"},       {90, false, 48, 64, "top right"},
      {180, false, 64, 48, "bottom right"}, {270, false, 48, 64, "bottom left"},
      {90, true, 48, 64, "top left"},
  };
  for (const Case& c : cases) {
    const std::string clip = folder / "turned.mp4";
    testing::MakeTurnedCopy(folder / "stored.mp4", clip, c.degrees, c.mirrored);
    MediaReader reader;
    ASSERT_TRUE(reader.Open(clip)) << reader.Error();
    EXPECT_EQ(reader.Width(), c.width) << c.degrees;
    EXPECT_EQ(reader.Height(), c.height) << c.degrees;
    const auto frame = reader.ReadFrame(3);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, c.width) << c.degrees;
    EXPECT_EQ(frame->height, c.height) << c.degrees;
    EXPECT_EQ(testing::BrightCorner(*frame), c.corner) << c.degrees << " " << c.mirrored;
  }
}

}  // namespace
}  // namespace clipray
