// The SWF output step: the movie it builds from an FLV (tag order, header, link button), its
// errors, its progress, and whole movies read back by ffprobe and ffmpeg.
#include "convert/swf_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flv/flv_bytes.h"
#include "platform/files.h"
#include "support/test_support.h"
#include "swf/movie/swf_tag_reader.h"

namespace clipray {
namespace {

using testing::BytesFromHex;
using testing::Codes;
using testing::FlvHeader;
using testing::FlvTag;
using testing::HexOfBytes;
using testing::ReadSwf;
using testing::SwfFile;
using testing::SwfTag;

// An H.263 FLV of `frames` frames at 25 frames per second, with `mp3Frames` frames of 44 kHz
// MPEG-1 Layer III sound (mp3Header in hex).
std::string Flv(int frames, int mp3Frames, const char* mp3Header = "FFFB9064") {
  std::string flv = FlvHeader();
  for (int i = 0; i < mp3Frames; ++i) {
    flv += FlvTag(8, static_cast<uint32_t>(i * 26),
                  BytesFromHex("2E") + BytesFromHex(mp3Header) + "sound");
  }
  for (int i = 0; i < frames; ++i) {
    flv += FlvTag(9, static_cast<uint32_t>(i * 40),
                  BytesFromHex("12") + "picture" + std::to_string(i));
  }
  return flv;
}

// One run of BuildSwfFromFlv: a temporary folder with in.flv and out.swf, 320 by 240 options a
// test may change before Run, and every (stage, percent) report in the order received.
struct Step {
  testing::TempDir dir;
  SwfOutputOptions options;
  std::vector<std::pair<int, int>> reports;

  explicit Step(const std::string& flv) {
    options.flvFile = dir / "in.flv";
    options.outputFile = dir / "out.swf";
    options.width = 320;
    options.height = 240;
    testing::WriteFile(options.flvFile, flv);
  }
  SwfOutputResult Run() {
    return BuildSwfFromFlv(
        options, [this](int stage, int percent) { reports.emplace_back(stage, percent); });
  }
  SwfFile Movie() { return ReadSwf(testing::ReadFile(options.outputFile)); }
};

std::vector<SwfTag> OfCode(const std::vector<SwfTag>& tags, uint16_t code) {
  std::vector<SwfTag> found;
  for (const SwfTag& tag : tags) {
    if (tag.code == code) found.push_back(tag);
  }
  return found;
}

TEST(BuildSwfFromFlv, TagOrderOfTheMovie) {
  struct Case {
    const char* link;
    bool loop;
    const char* definitions;
  };
  const Case cases[] = {
      {"http://example.com/", true, "60 34 32 26"},
      {"http://example.com/", false, "60 34 32 26 12"},
      {"", false, "60 12"},
      {"http://", false, "60 12"},
      {"", true, "60"},
      {"HTTP://", true, "60 34 32 26"},
  };
  // 18 and 19 are SoundStreamHead and SoundStreamBlock. Each of the three frames is a sound block,
  // a video frame (61), a placement (26) and ShowFrame (1), and 0 ends the movie.
  const std::string frames = "18 19 61 26 1 19 61 26 1 19 61 26 1 0";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.link) + (c.loop ? " loop" : ""));
    // Three pictures 40 ms apart and eight MP3 frames 26 ms apart, so the sound spans all three
    // pictures.
    Step step(Flv(3, 8));
    step.options.linkUrl = c.link;
    step.options.loop = c.loop;
    SwfOutputResult result = step.Run();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.error, "");
    SwfFile movie = step.Movie();
    EXPECT_EQ(Codes(movie.tags), std::string(c.definitions) + " " + frames);
    EXPECT_EQ(movie.signature, "CWS");
    EXPECT_EQ(movie.version, 7);
    EXPECT_EQ(movie.frameCount, 3);
    // The frame rate is 8.8 fixed point: 25 frames per second is 25 * 256 = 6400.
    EXPECT_EQ(movie.frameRate, 25 * 256);
    // 0 to 6400 and 0 to 4800 twips in 14-bit fields.
    EXPECT_EQ(movie.frameRect, "70 00 0C 80 00 00 96 00");
  }
}

TEST(BuildSwfFromFlv, LinkButtonCoversTheMovie) {
  Step step(Flv(2, 0));
  step.options.linkUrl = "HTTP://Example.com/?a=1&b=2";
  ASSERT_TRUE(step.Run().ok);
  SwfFile movie = step.Movie();
  // With no MP3 frames there are no sound tags. tags[1] to tags[3] are the button, its shape and
  // its placement; tags[4] is the first video frame and tags[5] its placement.
  ASSERT_EQ(Codes(movie.tags), "60 34 32 26 61 26 1 61 26 1 0");
  const std::string url = "HTTP://Example.com/?a=1&b=2";
  // Button 2: three records of shape 3 at depth 1, then the release action with the link.
  EXPECT_EQ(HexOfBytes(movie.tags[1].body.substr(0, 29)),
            "02 00 00 18 00 09 03 00 01 00 00 00 0A 03 00 01 00 00 00 0C 03 00 01 00 00 00 00 00 "
            "00");
  // The link is kept as given, with its case and query intact, NUL-terminated and followed by the
  // "_blank" target.
  EXPECT_NE(movie.tags[1].body.find(url + '\0' + "_blank" + '\0'), std::string::npos);
  // Shape 3: bounds 0 to 6400 and 0 to 4800 twips, one transparent fill.
  EXPECT_EQ(HexOfBytes(movie.tags[2].body.substr(0, 16)),
            "03 00 70 00 0C 80 00 00 96 00 01 00 00 00 00 00");
  // The button at depth 2, above the video at depth 1.
  EXPECT_EQ(HexOfBytes(movie.tags[3].body), "02 02 00 02 00");
  EXPECT_EQ(HexOfBytes(movie.tags[5].body), "12 01 00 01 00 00 00");
}

TEST(BuildSwfFromFlv, SoundOnlyWhenWantedAndPresent) {
  struct Case {
    int mp3Frames;
    bool audio;
    bool sound;
  };
  // Sound tags need both audioEnabled and MP3 frames in the FLV. With both, there is one head and
  // one block for each of the three frames.
  for (Case c : {Case{0, true, false}, Case{8, false, false}, Case{8, true, true}}) {
    SCOPED_TRACE(c.mp3Frames);
    Step step(Flv(3, c.mp3Frames));
    step.options.audioEnabled = c.audio;
    ASSERT_TRUE(step.Run().ok);
    SwfFile movie = step.Movie();
    EXPECT_EQ(OfCode(movie.tags, 18).size(), c.sound ? 1u : 0u);
    EXPECT_EQ(OfCode(movie.tags, 19).size(), c.sound ? 3u : 0u);
  }
}

TEST(BuildSwfFromFlv, ReplacesAnExistingFile) {
  Step step(Flv(1, 0));
  testing::WriteFile(step.options.outputFile, "an older movie");
  ASSERT_TRUE(step.Run().ok);
  EXPECT_EQ(step.Movie().frameCount, 1);
  // Building never removes or moves the source FLV.
  EXPECT_TRUE(testing::Exists(step.options.flvFile));
}

// The same FLV tags with their timestamps: a first frame at 0 and a last one 24 days later.
std::string SlowFlv() {
  // Two pictures spanning 0x7FFFFFFF ms give a rate far below 1/256 frame per second, which is 0
  // in the 8.8 fixed-point field.
  return FlvHeader() + FlvTag(8, 0, BytesFromHex("2EFFFB9064")) +
         FlvTag(9, 0, BytesFromHex("12") + "a") + FlvTag(9, 0x7FFFFFFF, BytesFromHex("22") + "b");
}

// 65536 empty video tags, one more than a 16-bit SWF frame count can hold.
std::string TooManyFrames() {
  std::string flv = FlvHeader();
  const std::string tag = FlvTag(9, 0, BytesFromHex("22"));
  // Reserving once keeps the 65536 appends from reallocating the string over and over.
  flv.reserve(flv.size() + tag.size() * 65536);
  for (int i = 0; i < 65536; ++i) flv += tag;
  return flv;
}

TEST(BuildSwfFromFlv, RefusesWhatCannotBeAMovie) {
  struct Case {
    const char* name;
    std::string flv;
    bool audio;
    const char* message;
  };
  // Each message only has to appear within the error. The last two cases change only the MP3 frame
  // header, so the sound alone makes them fail.
  const Case cases[] = {
      {"not an FLV", "RIFF....AVI LIST", true, "in.flv: not an FLV file"},
      {"empty file", "", true, "in.flv: not an FLV file"},
      {"no video", Flv(0, 3), true, "in.flv: the FLV has no video frames"},
      {"too many frames", TooManyFrames(), true,
       "65536 video frames are too many: the SWF format holds at most 65,535 frames"},
      {"frame rate 0 with sound", SlowFlv(), true, "frame rate of 0"},
      {"reserved MPEG version", Flv(2, 4, "FFEB9064"), true, "reserved value 1"},
      {"reserved layer", Flv(2, 4, "FFF99064"), true, "reserved value 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Step step(c.flv);
    step.options.audioEnabled = c.audio;
    SwfOutputResult result = step.Run();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    // A refused FLV leaves no output file and the FLV where it was.
    EXPECT_FALSE(testing::Exists(step.options.outputFile));
    EXPECT_TRUE(testing::Exists(step.options.flvFile));
  }
}

// Without sound, the zero frame rate is written into the movie instead of being refused.
TEST(BuildSwfFromFlv, FrameRateOfZeroWithoutSoundIsAMovie) {
  Step step(SlowFlv());
  step.options.audioEnabled = false;
  ASSERT_TRUE(step.Run().ok);
  EXPECT_EQ(step.Movie().frameRate, 0);
}

TEST(BuildSwfFromFlv, FilesThatCannotBeOpenedOrWritten) {
  Step missing(Flv(1, 0));
  missing.options.flvFile = missing.dir / "nothing.flv";
  SwfOutputResult result = missing.Run();
  EXPECT_FALSE(result.ok);
  // A missing input is reported with its path and the system's error text.
  EXPECT_NE(result.error.find("nothing.flv: cannot open: No such file or directory"),
            std::string::npos)
      << result.error;

  Step unwritable(Flv(1, 0));
  unwritable.options.outputFile = unwritable.dir / "no/such/folder/out.swf";
  result = unwritable.Run();
  EXPECT_FALSE(result.ok);
  // Named by the output, never by the hidden file the movie is written to first.
  EXPECT_EQ(result.error, "cannot write " + unwritable.dir / "no/such/folder/out.swf" +
                              ": No such file or directory");
}

// Bytes that do not compress, so that the compressed movie fills several output buffers.
std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    // A linear congruential step with the well-known 1664525 and 1013904223 constants. Only the
    // top byte is kept, because the low bits of such a generator repeat with short periods.
    seed = seed * 1664525 + 1013904223;
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

TEST(BuildSwfFromFlv, ReportsBuildingThenSaving) {
  std::string flv = FlvHeader();
  for (int i = 0; i < 10; ++i) {
    // Ten frames of 40000 incompressible bytes make compression long enough to give several stage
    // 2 reports.
    flv += FlvTag(9, static_cast<uint32_t>(i * 40), BytesFromHex("22") + Noise(40000, i));
  }
  Step step(flv);
  ASSERT_TRUE(step.Run().ok);
  // 11 objects (the video and 10 frames), then the compression of about 400 KB.
  ASSERT_GT(step.reports.size(), 11u);
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(step.reports[i].first, 1);
    // Stage 1 gives one rounded report per object: object i+1 of 11 is (i+1)*100/11 + 0.5
    // truncated, so 9, 18, 27 and so on up to 100.
    EXPECT_EQ(step.reports[i].second, static_cast<int>((i + 1) * 100 / 11.0 + 0.5)) << i;
  }
  int last = 0;
  // Stage 2 reports never go down. The last one must pass 80 but need not reach 100.
  for (size_t i = 11; i < step.reports.size(); ++i) {
    EXPECT_EQ(step.reports[i].first, 2);
    EXPECT_GE(step.reports[i].second, last);
    last = step.reports[i].second;
  }
  EXPECT_GT(last, 80);
}

// The names in a folder, sorted.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorted so that comparisons do not depend on the order in which the directory returns its
  // entries.
  std::sort(names.begin(), names.end());
  return names;
}

// Ten frames of noise of 40 KB each, which deflate cannot shrink.
std::string NoisyFlv() {
  std::string flv = FlvHeader();
  for (int i = 0; i < 10; ++i) {
    flv += FlvTag(9, static_cast<uint32_t>(i * 40), BytesFromHex("22") + Noise(40000, i));
  }
  return flv;
}

// Output names of 1, 2, 9 and 255 bytes; 255 is the usual limit for one file name. The temporary
// must still be made beside an output whose name is at that limit.
TEST(BuildSwfFromFlv, OutputNameOnlyEverHoldsACompleteMovie) {
  // While the movie is written, a hidden temporary file named with the process's id stands
  // beside the output, which is missing or still the old file.
  for (const std::string& name :
       std::vector<std::string>{"x", "ab", "movie.swf", std::string(255, 'n')}) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::to_string(name.size()) + (existing ? " existing" : ""));
      testing::TempDir dir;
      SwfOutputOptions options;
      options.flvFile = dir / "in.flv";
      options.outputFile = dir / name;
      testing::WriteFile(options.flvFile, NoisyFlv());
      if (existing) testing::WriteFile(options.outputFile, "an older movie");
      int checks = 0;
      // The check runs at each stage 1 report, while the movie is still being built into the
      // temporary file.
      SwfOutputResult result = BuildSwfFromFlv(options, [&](int stage, int) {
        if (stage != 1) return;
        ++checks;
        std::vector<std::string> names = Listing(dir.path());
        const auto temporary = std::find_if(
            names.begin(), names.end(),
            [&](const std::string& entry) { return entry != "in.flv" && entry != name; });
        ASSERT_NE(temporary, names.end());
        // rfind from position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(temporary->rfind(".clipray-swf-" + std::to_string(::getpid()) + "-", 0), 0u)
            << *temporary;
        // Only in.flv, the temporary, and the old output when there is one.
        EXPECT_EQ(names.size(), existing ? 3u : 2u);
        if (existing) {
          EXPECT_EQ(testing::ReadFile(options.outputFile), "an older movie");
        }
      });
      ASSERT_TRUE(result.ok) << result.error;
      // One check per stage 1 report: the video and its ten frames.
      EXPECT_EQ(checks, 11);
      std::vector<std::string> expected{"in.flv", name};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Listing(dir.path()), expected);
      EXPECT_EQ(ReadSwf(testing::ReadFile(options.outputFile)).frameCount, 10);
    }
  }
}

// The FLV must be refused under every spelling of it: the same path, with ./, through ../folder/,
// by relative symbolic link or by hard link. So the check must compare the files themselves, not
// their paths.
TEST(BuildSwfFromFlv, RefusesTheFlvItselfAndOutputsThatAreNotFiles) {
  testing::TempDir dir;
  const std::string flv = dir / "in.flv";
  const std::string bytes = Flv(3, 8);
  testing::WriteFile(flv, bytes);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
  testing::WriteFile(dir / "folder/kept", "kept");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  // A link to /dev/null makes an output that resolves to a character device.
  ASSERT_EQ(::symlink("/dev/null", (dir / "device").c_str()), 0);
  ASSERT_EQ(::symlink("in.flv", (dir / "link.flv").c_str()), 0);
  ASSERT_EQ(::link(flv.c_str(), (dir / "hard.flv").c_str()), 0);
  // The temporary folder's own name, for a path that leaves the folder and comes back into it.
  const std::string folderName = std::filesystem::path(dir.path()).filename().string();
  struct Case {
    std::string output;
    const char* message;
  };
  const Case cases[] = {
      {flv, "it is the FLV"},
      {dir / "./in.flv", "it is the FLV"},
      {dir / ("../" + folderName + "/in.flv"), "it is the FLV"},
      {dir / "link.flv", "it is the FLV"},
      {dir / "hard.flv", "it is the FLV"},
      {dir / "folder", "it is a folder"},
      {dir / "pipe", "it is not a regular file"},
      {dir / "device", "it is not a regular file"},
  };
  const std::vector<std::string> before = Listing(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    SwfOutputOptions options;
    options.flvFile = flv;
    options.outputFile = c.output;
    SwfOutputResult result = BuildSwfFromFlv(options, nullptr);
    EXPECT_FALSE(result.ok);
    // The error names the output as given and, for the FLV cases, also the FLV's own path.
    EXPECT_EQ(result.error,
              "cannot write the movie to " + c.output + ": " + c.message +
                  (std::string(c.message) == "it is the FLV" ? " " + flv + " itself" : ""));
    EXPECT_TRUE(testing::ReadFile(flv) == bytes);
    // No file appears or disappears, not even a temporary one.
    EXPECT_EQ(Listing(dir.path()), before);
  }
  EXPECT_EQ(testing::ReadFile(dir / "folder/kept"), "kept");
  // lstat sees the pipe itself, while stat follows the link to the device; both must be left as
  // they were.
  struct stat status {};
  ASSERT_EQ(::lstat((dir / "pipe").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  ASSERT_EQ(::stat((dir / "device").c_str(), &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// Opening a named pipe for reading blocks until a writer comes. So the step runs on its own thread
// with a time limit.
TEST(BuildSwfFromFlv, FlvThatIsNotARegularFileIsNeverOpened) {
  testing::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.flv").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("pipe.flv", (dir / "link.flv").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "folder.flv").c_str(), 0755), 0);
  struct Case {
    const char* flv;
    const char* message;
  };
  for (const Case c : {Case{"pipe.flv", "not a regular file"},
                       Case{"link.flv", "not a regular file"}, Case{"folder.flv", "is a folder"}}) {
    SCOPED_TRACE(c.flv);
    SwfOutputOptions options;
    options.flvFile = dir / c.flv;
    options.outputFile = dir / "out.swf";
    std::future<SwfOutputResult> step =
        std::async(std::launch::async, [&] { return BuildSwfFromFlv(options, nullptr); });
    if (step.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // A reader waiting for a writer is let go, so that the test ends.
      ::close(::open((dir / "pipe.flv").c_str(), O_WRONLY | O_NONBLOCK));
      ADD_FAILURE() << "the step waits on the named pipe";
    }
    // get waits for the step to end, and the release above lets it end.
    SwfOutputResult result = step.get();
    EXPECT_FALSE(result.ok);
    // The FLV is named as given, and no output file is made.
    EXPECT_EQ(result.error, options.flvFile + ": " + c.message);
    EXPECT_FALSE(testing::Exists(options.outputFile));
  }
}

// Files of this process may grow to `limit` bytes only, as on a full disk; SIGXFSZ is ignored
// meanwhile, so that a write beyond fails with EFBIG.
class FileSizeLimit {
 public:
  // Saves the current limit first, so the destructor can put it back.
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // SIGXFSZ would otherwise end the process when a write passes the limit. It is ignored before
    // the limit is lowered.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit changes; the hard limit stays as saved.
    limited.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // Restores the limit, then the signal handling, in the reverse order of the constructor.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// Each stop point and a full disk must end the run with no output and no temporary, and with an
// old output left untouched.
TEST(BuildSwfFromFlv, FailureOrStopPartWayLeavesTheOutputAsItWas) {
  struct Case {
    const char* name;
    int stopAt;  // the poll of stopRequested that answers true; 0: never
    bool full;   // the disk fills up after 100 KB
  };
  // 11 objects polled while building, once with the report that the file is written, and once
  // more before it replaces the output.
  const Case cases[] = {{"stop at once", 1, false},
                        {"stop part way", 6, false},
                        {"stop once written", 12, false},
                        {"stop at the end", 13, false},
                        {"disk full part way", 0, true}};
  for (const Case& c : cases) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (existing ? ", existing output" : ""));
      Step step(NoisyFlv());
      if (existing) testing::WriteFile(step.options.outputFile, "an older movie");
      int polls = 0;
      // Polls are counted from 1, so stopAt 0 never stops the run.
      step.options.stopRequested = [&] { return ++polls == c.stopAt; };
      SwfOutputResult result;
      {
        // The limit lives only for Run, so the checks below read and list files without it.
        std::optional<FileSizeLimit> limit;
        // 100000 bytes is far below the roughly 400 KB the noisy movie needs.
        if (c.full) limit.emplace(100000);
        result = step.Run();
      }
      EXPECT_FALSE(result.ok);
      // aborted separates a requested stop from a failure; the full disk is a failure.
      EXPECT_EQ(result.aborted, c.stopAt > 0);
      if (c.stopAt > 0) {
        EXPECT_EQ(polls, c.stopAt);
        // A stop at any of the 13 polls, including the last one before the output is replaced,
        // reports the output as not written.
        EXPECT_EQ(result.error, "stopped: " + step.options.outputFile + " was not written");
      } else {
        // "File too large" is the system text for EFBIG, reported under the output's name and not
        // the temporary's.
        EXPECT_EQ(result.error, "cannot write " + step.options.outputFile + ": File too large");
      }
      std::vector<std::string> expected{"in.flv"};
      if (existing) expected.push_back("out.swf");
      // Neither a stop nor a failed write leaves the temporary behind.
      EXPECT_EQ(Listing(step.dir.path()), expected);
      if (existing) {
        EXPECT_EQ(testing::ReadFile(step.options.outputFile), "an older movie");
      }
    }
  }
  // Without a stop, every object is polled.
  Step step(NoisyFlv());
  int polls = 0;
  // Counting from 1 never reaches 0, so this callback never stops the run.
  step.options.stopRequested = [&] { return ++polls == 0; };
  ASSERT_TRUE(step.Run().ok);
  EXPECT_EQ(polls, 13);
}

TEST(MovieProgress, GaugeWithTheStageHint) {
  testing::RecordingUserInterface ui;
  LocalizedTexts texts;
  SwfOutputProgress progress = MovieProgress(ui, texts);
  // Five reports: a repeated (1, 50), a later 100, a change to stage 2 and one of stage 3.
  for (auto [stage, percent] : {std::pair{1, 50}, {1, 50}, {1, 100}, {2, 30}, {3, 99}}) {
    progress(stage, percent);
  }
  // A hint comes only when the stage changes, and only for stages 1 and 2.
  EXPECT_EQ(ui.hints, (std::vector<std::string>{"SWF stream creation ", "SWF saving "}));
  // The gauge skips the repeated 50 and the stage 3 report.
  EXPECT_EQ(ui.gauge, (std::vector<int>{50, 100, 30}));
  // Four of the five calls let the interface process its events.
  EXPECT_EQ(ui.eventsProcessed, 4);
}

// Per video packet: size and MD5, as ffprobe reads them.
std::string VideoPackets(const std::string& file) {
  // One CSV line per video packet, size then MD5, with no section names.
  testing::ProcessResult probe = testing::RunProgram(
      {"ffprobe", "-v", "error", "-select_streams", "v", "-show_packets", "-show_data_hash", "MD5",
       "-show_entries", "packet=size,data_hash", "-of", "csv=p=0", file});
  EXPECT_EQ(probe.exitCode, 0) << probe.output;
  return probe.output;
}

// Real FLVs made by ffmpeg: flv1 video with MP3 or Nellymoser sound, and screen video with no
// sound. 1.2 s at 25 frames per second is 30 frames.
TEST(BuildSwfFromFlv, FfmpegReadsEveryFrameOfTheMovie) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    uint16_t soundTags;  // SoundStreamHead and blocks expected at least
  };
  const std::vector<std::string> picture{"-f", "lavfi", "-i", "testsrc=size=176x144:rate=25"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = picture;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {"flv1 + MP3",
       with({"-f", "lavfi", "-i", "sine=sample_rate=44100", "-t", "1.2", "-c:v", "flv1", "-c:a",
             "libmp3lame", "-ar", "44100"}),
       2},
      {"flv1 + Nellymoser",
       with({"-f", "lavfi", "-i", "sine=sample_rate=22050", "-t", "1.2", "-c:v", "flv1", "-c:a",
             "nellymoser", "-ar", "22050"}),
       2},
      {"screen video", with({"-t", "1.2", "-c:v", "flashsv"}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string flv = dir / "in.flv";
    testing::MakeMedia(c.args, flv);
    SwfOutputOptions options;
    options.flvFile = flv;
    options.outputFile = dir / "out.swf";
    options.linkUrl = "http://example.com/";
    SwfOutputResult result = BuildSwfFromFlv(options, nullptr);
    ASSERT_TRUE(result.ok) << result.error;
    SwfFile movie = ReadSwf(testing::ReadFile(options.outputFile));
    EXPECT_EQ(movie.frameCount, 30);
    // At least the SoundStreamHead and one block when the FLV has sound.
    EXPECT_GE(OfCode(movie.tags, 18).size() + OfCode(movie.tags, 19).size(), c.soundTags);

    // ffmpeg's SWF reader mishandles compressed files, so it reads the same movie inflated.
    const std::string plain = dir / "plain.swf";
    // PlainSwf gives the same movie uncompressed.
    testing::WriteFile(plain, testing::PlainSwf(testing::ReadFile(options.outputFile)));
    const std::string packets = VideoPackets(plain);
    // Each video packet has the same size and MD5 as in the FLV, so the pictures go into the movie
    // unchanged.
    EXPECT_EQ(packets, VideoPackets(flv));
    EXPECT_EQ(std::count(packets.begin(), packets.end(), '\n'), 30);
    testing::ProcessResult decode =
        testing::RunProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", plain, "-f", "null", "-"});
    EXPECT_EQ(decode.exitCode, 0);
    EXPECT_EQ(decode.output, "");
    testing::ProcessResult count = testing::RunProgram(
        {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
         "stream=nb_read_frames,width,height", "-of", "csv=p=0", plain});
    // Width, height and the number of decoded frames.
    EXPECT_EQ(count.output, "176,144,30\n");

    // The movie written as it is built is the movie of the body built whole in memory, plain,
    // byte for byte, and every decoded picture and sound frame is the same.
    MovieBuilder whole(0, 0, 0, 0, 12.0, false);
    // Builds the same movie body whole in memory, instead of writing it out while it is built.
    BuildSwfMovie(whole, std::make_unique<FlvIndex>(flv), options, nullptr);
    // Uncompressed, so it can be compared byte for byte with plain.swf.
    whole.SetCompressed(false);
    MemoryStream wholeFile;
    whole.WriteMovieStream(wholeFile);
    EXPECT_TRUE(wholeFile.ToString() == testing::ReadFile(plain));
    const std::string wholePlain = dir / "whole.swf";
    testing::WriteFile(wholePlain, wholeFile.ToString());
    auto decoded = [](const std::string& file) {
      testing::ProcessResult md5 = testing::RunProgram(
          {"ffmpeg", "-v", "error", "-nostdin", "-i", file, "-f", "framemd5", "-"});
      EXPECT_EQ(md5.exitCode, 0) << md5.output;
      return md5.output;
    };
    const std::string frames = decoded(plain);
    EXPECT_EQ(frames, decoded(wholePlain));
    // At least one line per picture, plus more when the movie has sound.
    EXPECT_GE(std::count(frames.begin(), frames.end(), '\n'), 30 + c.soundTags);
  }
}

}  // namespace
}  // namespace clipray
