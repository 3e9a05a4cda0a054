// clipray-convert swf-from-flv, run as a program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "flv/flv_bytes.h"
#include "support/test_support.h"
#include "swf/format/bit_writer.h"
#include "swf/movie/swf_tag_reader.h"

namespace clipray {
namespace {

// Three frames of 25 frames per second whose picture size is unknown (no picture header), and
// enough MP3 sound for the first frame.
std::string SmallFlv() {
  // Tag types 8 and 9 are FLV sound and video tags. The two sound tags carry the same payload.
  // Each of the three video tags holds one byte, too short for a picture header. The video tags
  // are stamped 0, 40 and 80 ms, 40 ms apart as at 25 frames per second.
  std::string flv = testing::FlvHeader();
  for (int i = 0; i < 2; ++i)
    flv += testing::FlvTag(8, 0, testing::BytesFromHex("2EFFFB9064") + "sound");
  for (uint32_t i = 0; i < 3; ++i) flv += testing::FlvTag(9, i * 40, testing::BytesFromHex("12"));
  return flv;
}

// The RECT of a frame of width x height pixels.
std::string FrameRect(int32_t width, int32_t height) {
  // SWF RECTs are in twips, 20 per pixel, so 320x240 is written as 0..6400 by 0..4800; the bytes
  // come back as hex, the form the cases compare with movie.frameRect.
  MemoryStream stream;
  BitWriter writer(stream);
  writer.PutRect(0, width * 20, 0, height * 20);
  return testing::HexOfBytes(stream.ToString());
}

// Runs the built binary from the program folder with the swf-from-flv subcommand first, then the
// given options and paths, and returns its exit code and output.
testing::ProcessResult Convert(const std::vector<std::string>& args) {
  std::vector<std::string> argv{testing::ProgramDir() + "/clipray-convert", "swf-from-flv"};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing::RunProgram(argv);
}

// Each case converts a fresh copy of SmallFlv in its own temporary folder. It expects exit 0 and
// no output, then checks the written frame size and tag codes. The input FLV must still exist
// afterwards, so the command never moves or deletes it.
TEST(SwfFromFlvCommand, BuildsTheMovieAndKeepsTheFlv) {
  struct Case {
    std::vector<std::string> options;
    std::string rect;  // the frame size as written
    const char* codes;
  };
  // In the expected codes the group "61 26 1" appears once per FLV video frame, three times.
  // --no-sound drops the two codes after the leading 60, and --link adds "34 32 26" before the
  // frames.
  const Case cases[] = {
      {{"--size", "320x240"}, FrameRect(320, 240), "60 18 19 61 26 1 61 26 1 61 26 1 0"},
      // The size rules of the window: widths by 4, heights by 2.
      {{"--size", "321x239", "--no-sound"}, FrameRect(320, 240), "60 61 26 1 61 26 1 61 26 1 0"},
      {{"--link", "http://example.com/", "--size", "8x8", "--no-sound"},
       FrameRect(8, 8),
       "60 34 32 26 61 26 1 61 26 1 61 26 1 0"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    testing::WriteFile(dir / "in.flv", SmallFlv());
    std::vector<std::string> args = c.options;
    args.push_back(dir / "in.flv");
    args.push_back(dir / "out.swf");
    testing::ProcessResult result = Convert(args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    // ReadSwf parses the written movie so its frame RECT and tag codes can be compared instead of
    // raw bytes.
    testing::SwfFile movie = testing::ReadSwf(testing::ReadFile(dir / "out.swf"));
    EXPECT_EQ(movie.frameRect, c.rect);
    EXPECT_EQ(testing::Codes(movie.tags), c.codes);
    EXPECT_TRUE(testing::Exists(dir / "in.flv"));
  }
}

// MakeMedia builds a 176x144 FLV at 10 frames per second for 0.5 s, five frames. With no --size
// the movie takes the size declared by the FLV's pictures.
TEST(SwfFromFlvCommand, TakesTheSizeOfTheFlv) {
  testing::TempDir dir;
  testing::MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=10", "-t", "0.5", "-c:v", "flv1"},
      dir / "in.flv");
  testing::ProcessResult result = Convert({dir / "in.flv", dir / "out.swf"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  testing::SwfFile movie = testing::ReadSwf(testing::ReadFile(dir / "out.swf"));
  EXPECT_EQ(movie.frameRect, FrameRect(176, 144));
  EXPECT_EQ(movie.frameCount, 5);
}

// Input failures exit 1 and command line failures exit 2; every case must leave no out.swf behind.
TEST(SwfFromFlvCommand, FailuresAndUsageErrors) {
  testing::TempDir dir;
  testing::WriteFile(dir / "in.flv", SmallFlv());
  testing::WriteFile(dir / "clip.avi", "RIFF0000AVI LIST");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // The "320x1" and "1x240" entries hold only a prefix of their message, which is enough because
  // only the start of the output is compared. 99999999x2 is refused as malformed, like "0x10" and
  // "20x".
  const Case cases[] = {
      {{dir / "clip.avi", dir / "out.swf"},
       1,
       "clipray-convert: " + dir / "clip.avi" + ": not an FLV file\n"},
      {{dir / "none.flv", dir / "out.swf"},
       1,
       "clipray-convert: " + dir / "none.flv" + ": cannot open: No such file or directory\n"},
      {{dir / "in.flv", dir / "out.swf"},
       1,
       "clipray-convert: " + dir / "in.flv" + ": the picture size of the video is unknown\n"},
      {{dir / "in.flv"}, 2, "clipray-convert: swf-from-flv needs IN.flv and OUT.swf\n"},
      {{dir / "in.flv", dir / "out.swf", "--size"}, 2, "clipray-convert: --size needs a value\n"},
      {{dir / "in.flv", dir / "out.swf", "--size", "0x10"},
       2,
       "clipray-convert: --size needs WxH, such as 320x240: 0x10\n"},
      {{dir / "in.flv", dir / "out.swf", "--size", "20x"},
       2,
       "clipray-convert: --size needs WxH, such as 320x240: 20x\n"},
      // A side of 1 pixel rounds to none: refused, not taken as the FLV's size.
      {{dir / "in.flv", dir / "out.swf", "--size", "1x1"},
       2,
       "clipray-convert: --size cannot make a movie of 1x1 pixels: widths and heights start at "
       "2\n"},
      {{dir / "in.flv", dir / "out.swf", "--size", "320x1"},
       2,
       "clipray-convert: --size cannot make a movie of 320x1 pixels"},
      {{dir / "in.flv", dir / "out.swf", "--size", "1x240"},
       2,
       "clipray-convert: --size cannot make a movie of 1x240 pixels"},
      {{dir / "in.flv", dir / "out.swf", "--size", "99999999x2"},
       2,
       "clipray-convert: --size needs WxH, such as 320x240: 99999999x2\n"},
      // Messages name the output, never the hidden file the movie is written to first.
      {{dir / "in.flv", dir / "none/out.swf", "--size", "320x240"},
       1,
       "clipray-convert: cannot write " + dir / "none/out.swf" + ": No such file or directory\n"},
      {{dir / "in.flv", dir / "out.swf", "--loud"},
       2,
       "clipray-convert: unknown option for swf-from-flv: --loud\n"},
  };
  for (const Case& c : cases) {
    // The last argument names the case in a failure: the option value, the extra option or the
    // output path.
    SCOPED_TRACE(c.args.back());
    testing::ProcessResult result = Convert(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Only the first c.message.size() characters are compared, so a longer message passes while a
    // shorter or different one fails.
    EXPECT_EQ(result.output.substr(0, c.message.size()), c.message);
    EXPECT_FALSE(testing::Exists(dir / "out.swf"));
  }
}

// After each refusal the FLV must still hold exactly what SmallFlv made. "./in.flv" and the
// symlink reach the input by another spelling and must still be recognised as it.
TEST(SwfFromFlvCommand, NeverWritesOverItsInputOrWhatIsNotAFile) {
  testing::TempDir dir;
  const std::string flv = dir / "in.flv";
  testing::WriteFile(flv, SmallFlv());
  // The link target is relative, "in.flv", so it resolves inside dir.
  ASSERT_EQ(::symlink("in.flv", (dir / "link.flv").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
  // The FIFO serves twice: as an output it is refused as not a regular file, and as an input it
  // must be refused before a blocking open would hang the run.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  struct Case {
    std::string in, out;
    std::string message;
  };
  const std::string itself = ": it is the FLV " + flv + " itself\n";
  const Case cases[] = {
      {flv, flv, "cannot write the movie to " + flv + itself},
      {flv, dir / "./in.flv", "cannot write the movie to " + (dir / "./in.flv") + itself},
      {flv, dir / "link.flv", "cannot write the movie to " + (dir / "link.flv") + itself},
      {flv, dir / "folder", "cannot write the movie to " + (dir / "folder") + ": it is a folder\n"},
      {flv, dir / "pipe",
       "cannot write the movie to " + (dir / "pipe") + ": it is not a regular file\n"},
      // A named pipe is refused without waiting for a writer.
      {dir / "pipe", dir / "out.swf", dir / "pipe" + ": not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in + " " + c.out);
    // Every case passes --size, so the unknown picture size of SmallFlv cannot be what fails.
    testing::ProcessResult result = Convert({"--size", "320x240", c.in, c.out});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "clipray-convert: " + c.message);
    EXPECT_TRUE(testing::ReadFile(flv) == SmallFlv());
    EXPECT_FALSE(testing::Exists(dir / "out.swf"));
  }
  // A name as long as a name can be (255 bytes) is written as well.
  const std::string longName = dir / std::string(251, 'm') + ".swf";
  testing::ProcessResult result = Convert({"--size", "320x240", flv, longName});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // Three frames come out, one for each video tag of SmallFlv.
  EXPECT_EQ(testing::ReadSwf(testing::ReadFile(longName)).frameCount, 3);
}

// Where each tag of an FLV starts.
std::vector<size_t> TagStarts(const std::string& flv) {
  // Parsing starts at byte 13, past the 9-byte FLV header and the 4-byte size of the absent
  // previous tag. Each tag is an 11-byte header, its data, then a 4-byte trailing size.
  std::vector<size_t> starts;
  for (size_t at = 13; at + 11 <= flv.size();) {
    starts.push_back(at);
    const auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<uint8_t>(flv[i])); };
    // Header bytes 1 to 3 are the 24-bit big-endian data size, so a tag at 13 with 5 data bytes
    // puts the next at 13 + 11 + 5 + 4 = 33. The loop stops once fewer than 11 bytes remain, so a
    // partial last header is not listed.
    at += 11 + (byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3)) + 4;
  }
  return starts;
}

// A damaged or cut-off FLV gives the movie of what could be read, with a warning naming the file
// and the byte where the damage is; one that lost most of its movie is a failure.
TEST(SwfFromFlvCommand, DamagedAndCutOffFlvsAreToldWithTheOffset) {
  // Ten seconds at 25 fps give 250 video tags after the metadata tag; -g 25 asks for a keyframe
  // every 25 frames.
  testing::TempDir dir;
  testing::MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25", "-t", "10", "-c:v", "flv1", "-g", "25"},
      dir / "whole.flv");
  const std::string whole = testing::ReadFile(dir / "whole.flv");
  const std::vector<size_t> starts = TagStarts(whole);
  // The metadata tag plus 250 frames means indexes 21, 40 and 200 exist below.
  ASSERT_GT(starts.size(), 250u);
  // Tag 0 is the onMetaData; video frame 20 ends where tag 21 starts.
  const size_t afterTag20 = starts[21];
  std::string noise;
  // The noise comes from a fixed linear congruential sequence from seed 1, keeping the top byte of
  // each step. The damaged file is therefore the same on every run.
  for (uint32_t i = 0, seed = 1; i < 5000; ++i) {
    seed = seed * 1664525 + 1013904223;
    noise += static_cast<char>(seed >> 24);
  }
  // The cut falls 7 bytes into the 11-byte header of tag 200. Tags 1 to 199, the first 199 frames,
  // stay whole.
  const size_t cut = starts[200] + 7;
  struct Case {
    std::string name;
    std::string bytes;
    int exitCode;
    std::string message;
    int frames;
  };
  // The damaged file keeps all 250 frames after skipping the 5000 bytes. The cut file keeps 199
  // frames with a warning and exit 0. The short file, cut inside tag 40, keeps only 39 frames; it
  // fails with exit 1 and writes no movie.
  const Case cases[] = {
      {"damaged.flv", whole.substr(0, afterTag20) + noise + whole.substr(afterTag20), 0,
       "clipray-convert: warning: " + dir / "damaged.flv" + ": damaged at byte " +
           std::to_string(afterTag20) + ": 5000 bytes skipped to the next tag at byte " +
           std::to_string(afterTag20 + 5000) + "\n",
       250},
      {"cut.flv", whole.substr(0, cut), 0,
       "clipray-convert: warning: " + dir / "cut.flv" + ": the file ends inside the tag at byte " +
           std::to_string(starts[200]) + " (cut off at byte " + std::to_string(cut) + ")\n",
       199},
      {"short.flv", whole.substr(0, starts[40] + 7), 1,
       "clipray-convert: " + dir / "short.flv" + ": the file ends inside the tag at byte " +
           std::to_string(starts[40]) + " (cut off at byte " + std::to_string(starts[40] + 7) +
           "); most of the movie is lost\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFile(dir / c.name, c.bytes);
    const std::string out = dir / (c.name + ".swf");
    testing::ProcessResult result = Convert({dir / c.name, out});
    EXPECT_EQ(result.exitCode, c.exitCode);
    // The output is compared in full here, so the warning must be the only text printed.
    EXPECT_EQ(result.output, c.message);
    if (c.frames > 0) {
      EXPECT_EQ(testing::ReadSwf(testing::ReadFile(out)).frameCount, c.frames);
    } else {
      EXPECT_FALSE(testing::Exists(out));
    }
  }
}

// What killed runs left half-written beside an output goes with the next run into that folder;
// files of running processes and of other users stay.
TEST(SwfFromFlvCommand, RemovesWhatKilledRunsLeftBehind) {
  testing::TempDir dir;
  testing::WriteFile(dir / "in.flv", SmallFlv());
  // The child exits at once and waitpid reaps it, so its pid names a process that has ended; the
  // leftover names are built from it.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  // Each name differs from the hidden-file pattern in one way: a gone pid, this test's live pid,
  // and an extra ".swf" suffix that must not match.
  const std::string ofGone = ".clipray-swf-" + std::to_string(gone) + "-Ab12Cd";
  const std::string ofRunning = ".clipray-swf-" + std::to_string(::getpid()) + "-Ab12Cd";
  const std::string otherNaming = ".clipray-swf-" + std::to_string(gone) + "-Ab12Cd.swf";
  for (const std::string& name : {ofGone, ofRunning, otherNaming}) {
    testing::WriteFile(dir / name, "half a movie");
  }
  // Only the superuser can give a file to another owner, so the other-user file is made only as
  // root.
  const bool asRoot = ::geteuid() == 0;
  const std::string ofOther = ".clipray-swf-" + std::to_string(gone) + "-Zz99Yy";
  if (asRoot) {
    testing::WriteFile(dir / ofOther, "another user's");
    ASSERT_EQ(::chown((dir / ofOther).c_str(), 65534, 65534), 0);
  }
  // The output goes into dir, and that is the folder where leftovers are looked for.
  testing::ProcessResult result = Convert({"--size", "320x240", dir / "in.flv", dir / "out.swf"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_FALSE(testing::Exists(dir / ofGone));
  EXPECT_TRUE(testing::Exists(dir / ofRunning));
  EXPECT_TRUE(testing::Exists(dir / otherNaming));
  if (asRoot) {
    EXPECT_TRUE(testing::Exists(dir / ofOther));
  }
}

}  // namespace
}  // namespace clipray
