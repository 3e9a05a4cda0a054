/*
 * Checks how a movie container lays out the SWF header around a body, compresses it, writes it to
 * files and streams it piece by piece. TestMovie exposes the body stream so cases append raw
 * bytes; WriteMovieStream then adds the FWS or CWS header with version, total length, frame box,
 * rate and count. StreamedMovie builds its body in pieces instead, patching a length inside each
 * piece before PassBody hands it on, and its result is compared with writing the whole body at
 * once. Error cases check that failures name the file and leave no file behind.
 */
#include "swf/format/swf_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "swf/format/control_tags.h"
#include "swf/format/swf_error.h"
#include "swf_bytes.h"

namespace clipray {
namespace {

using testing::HexOfBytes;

// A movie whose body the test writes itself.
class TestMovie : public SwfContainer {
 public:
  using SwfContainer::SwfContainer;
  // Frame lookup is not needed here, and BuildBody leaves the body as AppendToBody wrote it.
  int FrameIndex(int /*frame*/) const override { return 0; }
  void BuildBody() override {}

  void AppendToBody(const std::string& bytes) {
    BodyStream().Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
};

std::string WriteToMemory(SwfContainer& movie) {
  MemoryStream file;
  movie.WriteMovieStream(file);
  return file.ToString();
}

std::string RandomBytes(size_t size) {
  // The fixed seed gives the same bytes on every run, and random bytes barely compress, so the
  // compressed output stays about as large as the input.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(SwfContainer, PlainHeaders) {
  struct Case {
    const char* what;
    std::function<void(TestMovie&)> setUp;
    int headerSize;
    const char* file;
  };
  // An empty movie is 13 bytes: signature, version, a four-byte length 0D, a one-byte frame box
  // with zero field width, then rate and count. No End tag is added to an empty body.
  const Case cases[] = {
      {"empty movie, frame box 0", [](TestMovie&) {}, 13, "46 57 53 05 0D 00 00 00 00 00 00 00 00"},
      {"550 x 400 pixels at 12 frames per second, 3 frames, a ShowFrame and End",
       [](TestMovie& movie) {
         // In pixel units the 550 x 400 box becomes 11000 x 8000 twips, which needs 15 bits per
         // field, so the box takes 9 bytes and the header 21.
         movie.SetPixelUnits(true);
         movie.SetFrameSize(0, 0, 550, 400);
         movie.SetFrameRate(12);
         movie.SetFrameCount(3);
         // ShowFrame and End raise the length field to 0x19, which is 21 + 4 = 25.
         movie.AppendToBody(std::string("\x40\x00\x00\x00", 4));
       },
       21, "46 57 53 05 19 00 00 00 78 00 05 5F 00 00 0F A0 00 00 0C 03 00 40 00 00 00"},
      {"29.97 frames per second, box in twips given right to left",
       [](TestMovie& movie) {
         // This box is not in pixel units, so 200 and 100 are written as twips, at 9 bits per
         // field.
         movie.SetFrameSize(200, 0, 0, 100);
         // The rate is written in 8.8 fixed point with the fraction byte first: 0.97 x 256 =
         // 248.32 gives F8, then 29 gives 1D.
         movie.SetFrameRate(29.97);
         movie.SetSwfVersion(7);
       },
       18, "46 57 53 07 12 00 00 00 48 01 90 00 32 00 F8 1D 00 00"},
  };
  for (const Case& c : cases) {
    TestMovie movie;
    c.setUp(movie);
    EXPECT_EQ(movie.HeaderSize(), c.headerSize) << c.what;
    EXPECT_EQ(HexOfBytes(WriteToMemory(movie)), c.file) << c.what;
    EXPECT_EQ(movie.Signature(), "FWS");
  }
}

TEST(SwfContainer, ConstructorScalesTheFrameAndVersionRules) {
  // The last argument selects pixel units, so the box is scaled by 20 and 550 becomes 11000.
  TestMovie movie(0, 0, 550, 400, 25, true);
  EXPECT_EQ(movie.CoordinateScale(), 20);
  EXPECT_EQ(movie.FrameRight(), 11000);
  EXPECT_EQ(movie.FrameBottom(), 8000);
  EXPECT_EQ(movie.FrameRateValue(), 25);
  EXPECT_EQ(movie.HeaderSize(), 21);

  struct Case {
    std::function<void(TestMovie&)> change;
    int version;
  };
  // Compression lifts version 5 to 6, and asking for 4 while compressed still gives 6; turning
  // compression off keeps 7 until a lower version is asked for.
  const Case steps[] = {
      {[](TestMovie& m) { m.SetCompressed(true); }, 6},
      {[](TestMovie& m) { m.SetSwfVersion(4); }, 6},
      {[](TestMovie& m) { m.SetSwfVersion(7); }, 7},
      {[](TestMovie& m) { m.SetCompressed(false); }, 7},
      {[](TestMovie& m) { m.SetSwfVersion(4); }, 4},
  };
  for (const Case& step : steps) {
    step.change(movie);
    EXPECT_EQ(movie.Version(), step.version);
  }
  // The 8.8 rate cannot hold 256 or a negative value; 60000000 pixels are 1.2e9 twips, more than
  // 1073741823, the largest value of a 31-bit signed field.
  EXPECT_THROW(movie.SetFrameRate(256), SwfError);
  EXPECT_THROW(movie.SetFrameRate(-1), SwfError);
  EXPECT_THROW(movie.SetFrameSize(0, 0, 60000000, 10), SwfError);
}

TEST(SwfContainer, CompressedFileInflatesToThePlainFile) {
  TestMovie movie(0, 0, 320, 240, 12, true);
  movie.AppendToBody(RandomBytes(300000) + std::string(200000, 'x') + std::string(2, '\0'));
  movie.SetCompressed(true);
  std::vector<int> percents;
  movie.SetProgressHandler([&](SwfContainer& reporter, int percent, int stage) {
    EXPECT_EQ(&reporter, &movie);
    EXPECT_EQ(stage, 2);
    percents.push_back(percent);
  });
  const std::string compressed = WriteToMemory(movie);
  EXPECT_EQ(movie.Signature(), "CWS");
  movie.SetCompressed(false);
  const std::string plain = WriteToMemory(movie);

  // The CWS header keeps the plain file's length field, the size after inflating, and FileLength
  // reports that same plain size.
  EXPECT_EQ(HexOfBytes(compressed.substr(0, 8)), "43 57 53 06 " + HexOfBytes(plain.substr(4, 4)));
  EXPECT_EQ(movie.FileLength(), plain.size());
  EXPECT_EQ(testing::InflateZlib(compressed.substr(8)), plain.substr(8));
  // Random bytes do not compress: about five full 64 KiB buffers, reported in rising order.
  ASSERT_GE(percents.size(), 4u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_GT(percents.front(), 0);
  EXPECT_LE(percents.back(), 101);
}

TEST(SwfContainer, WriteMovieFileReplacesTheFile) {
  testing::TempDir folder;
  const std::string path = folder / "movie.swf";
  // The old 5000-byte file is longer than the new movie of about 1000 random bytes, so any 'o'
  // bytes left behind would make the contents differ.
  testing::WriteFile(path, std::string(5000, 'o'));
  TestMovie movie(0, 0, 160, 120, 12, true);
  movie.AppendToBody(RandomBytes(1000));
  movie.SetCompressed(true);
  movie.WriteMovieFile(path);
  EXPECT_EQ(testing::ReadFile(path), WriteToMemory(movie));
}

TEST(SwfContainer, FailedWritesNameTheFileAndLeaveNoFile) {
  testing::TempDir folder;
  testing::WriteFile(folder / "plain", "x");
  TestMovie movie(0, 0, 160, 120, 12, true);
  try {
    // A regular file where a folder is expected makes creation fail with "Not a directory", and
    // the message names the full path.
    movie.WriteMovieFile(folder / "plain/movie.swf");
    ADD_FAILURE() << "no error";
  } catch (const SwfError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot create " + (folder / "plain/movie.swf") + ": Not a directory");
  }

  // A failure in the middle of compression (here the progress handler gives up).
  const std::string path = folder / "movie.swf";
  movie.AppendToBody(RandomBytes(300000));
  movie.SetCompressed(true);
  // Throwing from the handler stops the write partway, and no file may remain at the path
  // afterwards.
  movie.SetProgressHandler([](SwfContainer&, int, int) { throw SwfError("stopped"); });
  EXPECT_THROW(movie.WriteMovieFile(path), SwfError);
  EXPECT_FALSE(testing::Exists(path));

  // A full disk shows when the buffered bytes are flushed.
  FileStream full("/dev/full");
  const uint8_t byte = 1;
  full.Write(&byte, 1);
  try {
    full.Close();
    ADD_FAILURE() << "no error";
  } catch (const SwfError& error) {
    EXPECT_EQ(std::string(error.what()), "cannot write /dev/full: No space left on device");
  }
}

// A movie whose BuildBody writes `pieces` one after the other, passing each on, and patches a
// length field inside each piece as a sound block does; the frame count is set first.
class StreamedMovie : public SwfContainer {
 public:
  explicit StreamedMovie(std::vector<std::string> pieces)
      : SwfContainer(0, 0, 320, 240, 25, true), pieces_(std::move(pieces)) {}
  int FrameIndex(int /*frame*/) const override { return 0; }
  void BuildBody() override {
    MemoryStream& body = BodyStream();
    body.Clear();
    // The frame count is set before any piece is passed on.
    SetFrameCount(static_cast<uint16_t>(pieces_.size()));
    for (const std::string& piece : pieces_) {
      const uint64_t field = body.Position();
      // A placeholder holds the place of the length, which is known only once the piece is
      // written.
      body.Write(reinterpret_cast<const uint8_t*>("????"), 4);
      body.Write(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
      const uint64_t end = body.Position();
      body.Seek(field);
      const auto size = static_cast<uint32_t>(piece.size());
      body.Write(reinterpret_cast<const uint8_t*>(&size), 4);
      body.Seek(end);
      // The test expects the body stream to be empty after streaming, so the patch above has to be
      // made before this call hands the bytes on.
      PassBody();
    }
    body.Write(reinterpret_cast<const uint8_t*>("\0\0"), 2);
    // The version is set only after the whole body, yet the header that StreamMovie writes is
    // expected to carry version 9 and the full length.
    SetSwfVersion(9);
  }

 private:
  std::vector<std::string> pieces_;
};

TEST(SwfContainer, StreamedFileIsTheFileOfTheWholeBody) {
  const std::vector<std::string> pieces{"", "a", RandomBytes(70000), std::string(3000000, 'v'),
                                        RandomBytes(1500000)};
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    StreamedMovie streamed(pieces);
    streamed.SetCompressed(compressed);
    std::vector<std::pair<int, int>> reports;
    streamed.SetProgressHandler(
        [&](SwfContainer&, int percent, int stage) { reports.emplace_back(stage, percent); });
    MemoryStream file;
    // The six bytes written first check that the header lands where the movie starts, not at the
    // start of the stream.
    file.Write(reinterpret_cast<const uint8_t*>("before"), 6);
    streamed.StreamMovie(file);
    const std::string written = file.ToString().substr(6);

    StreamedMovie whole(pieces);
    whole.SetCompressed(compressed);
    // Built in full for comparison, so this body stays whole in memory.
    whole.BuildBody();
    const std::string expected = WriteToMemory(whole);
    // Five four-byte fields, 4570001 piece bytes and the two-byte end.
    EXPECT_EQ(whole.BodyStream().Size(), 5 * 4 + 4570001u + 2);
    EXPECT_EQ(streamed.FileLength(), whole.FileLength());
    EXPECT_EQ(streamed.Version(), 9);
    if (compressed) {
      EXPECT_EQ(written.substr(0, 8), expected.substr(0, 8));
      EXPECT_EQ(written.substr(0, 3), "CWS");
      // Only the inflated contents are compared, not the deflate streams; EXPECT_TRUE keeps
      // multi-megabyte strings out of failure messages.
      EXPECT_TRUE(testing::InflateZlib(written.substr(8)) ==
                  testing::InflateZlib(expected.substr(8)));
    } else {
      EXPECT_TRUE(written == expected);
    }
    // The body is passed on, never held whole.
    EXPECT_EQ(streamed.BodyStream().Size(), 0u);
    // Streaming reports once, stage 2 at 100 percent.
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{2, 100}}));
  }
}

TEST(SwfContainer, MemoryStreamSeeksAndOverwrites) {
  MemoryStream stream;
  stream.Write(reinterpret_cast<const uint8_t*>("abcdef"), 6);
  stream.Seek(2);
  stream.Write(reinterpret_cast<const uint8_t*>("XY"), 2);
  EXPECT_EQ(stream.Position(), 4u);
  stream.Seek(6);
  stream.Write(reinterpret_cast<const uint8_t*>("g"), 1);
  EXPECT_EQ(stream.ToString(), "abXYefg");
  // Seeking to the end, 6, is allowed; seeking past it throws.
  EXPECT_THROW(stream.Seek(8), SwfError);
}

}  // namespace
}  // namespace clipray
