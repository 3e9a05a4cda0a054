// InspectSource against a stand-in encoder: a script in a program folder of
// its own that prints a given probe text and copies a given picture, so that
// every road of the inspection is taken on purpose.
#include "inspect/source_properties.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "inspect/preview.h"
#include "media/avi_writer.h"
#include "media/image.h"
#include "platform/special_folders.h"
#include "support/test_support.h"

namespace clipray {
namespace {

// Each run appends its arguments as one line to runs, which EncoderRuns counts. A run with exactly
// two arguments counts as the probe: it prints probe.txt and exits with status 1 before the mode
// is read, so hang and none only affect picture runs. Other runs write to their last argument as
// the mode file says: hang sleeps 60 seconds, none writes nothing, short writes an empty file when
// '-ss 1' is among the arguments and the picture otherwise, and no mode copies frame.png.
constexpr const char* kStandInEncoder = R"sh(#!/bin/sh
here=$(dirname "$0")
echo "$@" >> "$here/runs"
if [ "$#" -eq 2 ]; then cat "$here/probe.txt"; exit 1; fi
for last; do :; done
case " $* " in *" -ss 1 "*) seek=1 ;; *) seek=0 ;; esac
case "$(cat "$here/mode" 2>/dev/null)" in
  hang) exec sleep 60 ;;
  none) ;;
  short) if [ $seek = 1 ]; then : > "$last"; else cp "$here/frame.png" "$last"; fi ;;
  *) cp "$here/frame.png" "$last" ;;
esac
)sh";

// Lines end in CRLF and the duration is fixed at 2 seconds; with 25 fps the tests expect that to
// become 'Frames: 50' and 'Duration: 2 seconds'. An empty video or audio text leaves that stream
// line out.
std::string ProbeText(const std::string& container, const std::string& video,
                      const std::string& audio) {
  std::string text = "Input #0, " + container + ", from 'clip':\r\n";
  text += "  Duration: 00:00:02.0, start: 0.000000, bitrate: 100 kb/s\r\n";
  if (!video.empty()) text += "    Stream #0.0: Video: " + video + "\r\n";
  if (!audio.empty()) text += "    Stream #0.1: Audio: " + audio + "\r\n";
  return text;
}

class InspectSourceTest : public ::testing::Test {
 protected:
  // The script needs mode 0755 to be run at all, and the override makes the inspection find it,
  // and the 64 x 48 picture beside it, in that folder.
  void SetUp() override {
    testing::WriteFile(programs_ / "mmpeg", kStandInEncoder);
    ::chmod((programs_ / "mmpeg").c_str(), 0755);
    SavePng(RgbImage::Filled(64, 48, 10, 20, 30), programs_ / "frame.png");
    OverrideProgramFolder(programs_.path());
  }
  void TearDown() override { OverrideProgramFolder(""); }

  void SetProbe(const std::string& text) { testing::WriteFile(programs_ / "probe.txt", text); }
  void SetMode(const std::string& mode) { testing::WriteFile(programs_ / "mode", mode); }
  // Before any run the file does not exist, so the stream fails to open and the count is 0.
  int EncoderRuns() const {
    std::ifstream in(programs_ / "runs");
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
  }

  // The 200 x 100 preview size is what the placeholder gets, and the 1.5-second limit lets the
  // hang test end long before the script's 60-second sleep.
  InspectionSettings Settings() {
    InspectionSettings settings(ui_, texts_);
    settings.firstFramePath = preview_;
    settings.previewWidth = 200;
    settings.previewHeight = 100;
    settings.encoderLimit = std::chrono::milliseconds(1500);
    return settings;
  }
  InspectionResult Inspect(const std::string& file) { return InspectSource(file, Settings()); }

  // A small uncompressed AVI written by our own writer (handler "DIB ").
  std::string MakeDibAvi(int frames) {
    const std::string path = files_ / "clip.avi";
    AviWriter writer(path, 32, 24, 25);
    for (int i = 0; i < frames; ++i) {
      // Frame i has red i * 9, so a test can tell which frame became the preview: frame 24 gives
      // 216 and frame 4 gives 36. From frame 29 on the cast wraps, since 29 * 9 = 261 becomes 5.
      writer.AddFrame(RgbImage::Filled(32, 24, static_cast<uint8_t>(i * 9), 0, 0));
    }
    writer.Close();
    return path;
  }

  testing::TempDir programs_, files_;
  // Built from files_, which works only because files_ is declared above it; swapping the member
  // order would read a TempDir that is not yet constructed.
  const std::string preview_ = files_ / "first_frame.png";
  testing::RecordingUserInterface ui_;
  LocalizedTexts texts_;
};

TEST_F(InspectSourceTest, NothingSelected) {
  const InspectionResult result = Inspect("");
  EXPECT_EQ(result.ending, InspectionEnding::kNoFileSelected);
  EXPECT_EQ(result.propertyLines, std::vector<std::string>{"No file selected"});
  EXPECT_EQ(EncoderRuns(), 0);
}

TEST_F(InspectSourceTest, EncoderRouteListsWhatTheProbeSaid) {
  // The file holds a few bytes of text, so apart from the file name everything listed comes from
  // the probe text, and the picture comes from frame.png.
  testing::WriteFile(files_ / "clip.avi", "stand-in");
  SetProbe(ProbeText("avi", "mpeg4, yuv420p, 64x48, 25.00 fps(r)", "mp3, 22050 Hz, mono, 64 kb/s"));
  const InspectionResult result = Inspect(files_ / "clip.avi");
  EXPECT_EQ(result.ending, InspectionEnding::kSuccess);
  const std::vector<std::string> memo{
      "Filename: clip.avi",   "Filetype: AVI",
      "Video: mpeg4 yuv420p", "Width x Height: 64 x 48 pixels",
      "Frames: 50",           "FrameRate: 25.00 fps",
      "Duration: 2 seconds",  "Sound: MP3, 22050 Hz, mono, 64 kb/s"};
  EXPECT_EQ(result.propertyLines, memo);
  EXPECT_EQ(result.source.sourceRoute, SourceRoute::kDirect);
  EXPECT_EQ(result.source.frameCount, 50);
  ASSERT_TRUE(result.audio.has_value());
  EXPECT_TRUE(result.audio->usable);
  EXPECT_FALSE(result.audio->stereo);
  // 22050 Hz falls in the middle band of AudioQualityItem, item 1.
  EXPECT_EQ(result.audio->qualityItem, 1);
  EXPECT_EQ(result.preview.width, 64);
  EXPECT_EQ(LoadPng(preview_).pixels, result.preview.pixels);
  EXPECT_EQ(EncoderRuns(), 2);  // the probe and one first-frame run
}

// Left for later, the picture is made by MakeFirstFramePicture with the same
// runs; the inspection itself runs the probe alone and says what it found. A
// picture the result keeps is saved again as our own PNG; one only checked
// stays as the encoder wrote it.
TEST_F(InspectSourceTest, FirstFrameLeftForLaterIsMadeAsTheInspectionWould) {
  // Bytes after the picture's end, which a reader skips and our own PNG lacks.
  const std::string written = testing::ReadFile(programs_ / "frame.png") + "trailing";
  // The appended bytes make the script's copy differ from any PNG that SavePng writes again, which
  // is how the check at the end of each case tells a kept picture from a checked one.
  testing::WriteFile(programs_ / "frame.png", written);
  // mode drives the script, kept is the last argument of MakeFirstFramePicture, made is its
  // expected answer and whether the preview exists, and runs counts the picture runs after the
  // probe. With short, the run asking for '-ss 1' gets an empty file, so a second run is needed;
  // with none, both runs give nothing.
  const struct {
    const char* mode;
    bool kept;
    bool made;
    int runs;
  } cases[] = {{"", true, true, 1},
               {"", false, true, 1},
               {"short", true, true, 2},
               {"short", false, true, 2},
               {"none", true, false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.kept ? " kept" : " checked"));
    SetMode(c.mode);
    // Without these removals the count and the preview would carry over from the case before.
    std::filesystem::remove(programs_ / "runs");
    std::filesystem::remove(preview_);
    testing::WriteFile(files_ / "clip.mp4", "stand-in");
    SetProbe(ProbeText("mov,mp4,m4a,3gp,3g2,mj2", "h264, yuv420p, 64x48, 25.00 fps(r)", ""));
    InspectionSettings settings = Settings();
    settings.firstFrameLater = true;
    const InspectionResult result = InspectSource(files_ / "clip.mp4", settings);
    EXPECT_EQ(result.ending, InspectionEnding::kSuccess);
    EXPECT_TRUE(result.firstFramePending);
    EXPECT_EQ(result.source.sourceRoute, SourceRoute::kDirect);
    EXPECT_EQ(EncoderRuns(), 1) << "the probe alone";
    EXPECT_EQ(MakeFirstFramePicture(files_ / "clip.mp4", result, settings, c.kept), c.made);
    EXPECT_EQ(EncoderRuns(), 1 + c.runs);
    EXPECT_EQ(std::filesystem::exists(preview_), c.made);
    if (c.made) {
      EXPECT_EQ(testing::ReadFile(preview_) == written, !c.kept);
    }
  }
  // What the encoder cannot read is not left for later.
  SetProbe("clip: Invalid data found when processing input\r\n");
  InspectionSettings settings = Settings();
  settings.firstFrameLater = true;
  const InspectionResult unread = InspectSource(files_ / "clip.mp4", settings);
  // A probe the encoder cannot read leaves no picture pending for later.
  EXPECT_FALSE(unread.firstFramePending);
  EXPECT_NE(unread.ending, InspectionEnding::kSuccess);
}

TEST_F(InspectSourceTest, ShortClipTakesTheFirstFrameOnTheSecondTry) {
  // short fails only the seeking run, so the retry succeeds; none fails both runs, and the result
  // is an unknown format with just the file name above the error.
  for (const char* mode : {"short", "none"}) {
    SCOPED_TRACE(mode);
    SetMode(mode);
    testing::WriteFile(files_ / "short.mp4", "stand-in");
    SetProbe(ProbeText("mov,mp4,m4a,3gp,3g2,mj2", "h264, yuv420p, 64x48, 25.00 fps(r)", ""));
    const InspectionResult result = Inspect(files_ / "short.mp4");
    if (std::string(mode) == "short") {
      EXPECT_EQ(result.ending, InspectionEnding::kSuccess);
      EXPECT_EQ(result.propertyLines[1], "Filetype: QuickTime Movie");
      EXPECT_EQ(result.propertyLines.back(), "Sound: No");
      // With no audio stream the result still holds an audio value, marked unusable; the
      // dereference relies on that.
      EXPECT_FALSE(result.audio->usable);
    } else {
      EXPECT_EQ(result.ending, InspectionEnding::kUnknownFormat);
      EXPECT_EQ(result.propertyLines, (std::vector<std::string>{"Filename: short.mp4",
                                                                "Error 24: Unknown video format"}));
      EXPECT_FALSE(testing::Exists(preview_));
    }
  }
}

TEST_F(InspectSourceTest, RawAviGoesTheAviRoute) {
  const std::string clip = MakeDibAvi(30);
  SetProbe(ProbeText("avi", "rawvideo, bgr24, 32x24, 25.00 fps(r)", "pcm_s16le, 44100 Hz, stereo"));
  const InspectionResult result = Inspect(clip);
  EXPECT_EQ(result.ending, InspectionEnding::kSuccess);
  // Here the lines differ from the encoder route: 'AVI video', a Codec line naming the handler
  // without its space, and a frame rate with no decimals. 30 frames at 25 fps are 1.2 seconds,
  // listed as 1.
  const std::vector<std::string> memo{"Filename: clip.avi",  "Filetype: AVI video",
                                      "Codec: DIB",          "Width x Height: 32 x 24 pixels",
                                      "Frames: 30",          "FrameRate: 25 fps",
                                      "Duration: 1 seconds", "Sound: pcm_s16le, 44100 Hz, stereo"};
  EXPECT_EQ(result.propertyLines, memo);
  EXPECT_EQ(result.source.sourceRoute, SourceRoute::kFrameTranscode);
  EXPECT_EQ(result.source.wholeFrameRate, 25);
  EXPECT_EQ(EncoderRuns(), 1);  // the probe only: frames are decoded here
  // Frame 24 is the preview, saved as the preview file.
  ASSERT_EQ(result.preview.width, 32);
  EXPECT_EQ(result.preview.pixels[0], 24 * 9);
  EXPECT_EQ(LoadPng(preview_).pixels, result.preview.pixels);
}

TEST_F(InspectSourceTest, ShortAviPreviewsItsLastFrame) {
  const std::string clip = MakeDibAvi(5);
  SetProbe(ProbeText("avi", "rawvideo, bgr24, 32x24, 25.00 fps(r)", ""));
  const InspectionResult result = Inspect(clip);
  EXPECT_EQ(result.ending, InspectionEnding::kSuccess);
  EXPECT_EQ(result.propertyLines.back(), "Sound: No");
  // With 5 frames there is no frame 24, and the last frame, 4 (red 36), is used instead.
  EXPECT_EQ(result.preview.pixels[0], 4 * 9);
  EXPECT_FALSE(result.previewPlaceholder);
}

TEST_F(InspectSourceTest, AviWhoseCodecIsMissingShowsThePlaceholder) {
  std::string bytes = testing::ReadFile(MakeDibAvi(3));
  // The handler of the stream header and the compression of its format.
  const size_t handler = bytes.find("vidsDIB ") + 4;
  bytes.replace(handler, 4, "ZZZZ");
  // Past the 4-byte id and 4-byte size of strf begins the bitmap header, whose compression field
  // is 16 bytes in: after size, width and height (4 bytes each) and planes and bit count (2 bytes
  // each).
  const size_t format = bytes.find("strf") + 8 + 16;
  bytes.replace(format, 4, "ZZZZ");
  testing::WriteFile(files_ / "odd.avi", bytes);
  // none makes the encoder write no picture, so the preview expected is the placeholder at the 200
  // x 100 size from Settings.
  SetMode("none");
  SetProbe(ProbeText("avi", "none, 32x24, 25.00 fps(r)", ""));
  const InspectionResult result = Inspect(files_ / "odd.avi");
  EXPECT_EQ(result.ending, InspectionEnding::kSuccess);
  EXPECT_EQ(result.propertyLines[2], "Codec: ZZZZ - not installed");
  EXPECT_EQ(result.source.sourceRoute, SourceRoute::kCodecMissing);
  EXPECT_EQ(result.source.missingCodec, "ZZZZ");
  EXPECT_EQ(result.preview.width, 200);
  EXPECT_TRUE(result.previewPlaceholder);
  EXPECT_EQ(LoadPng(preview_).pixels, NoPreviewPicture(200, 100).pixels);
}

TEST_F(InspectSourceTest, BadInputEndsInAnErrorLineWithoutHanging) {
  testing::WriteFile(files_ / "text.avi", "only some text, renamed .avi\n");
  testing::WriteFile(files_ / "empty.mp4", "");
  // Opening a FIFO with no writer for reading blocks, so this case checks that the inspection
  // neither hangs on it nor reads from it.
  const std::string fifo = files_ / "pipe.avi";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::mkdir((files_ / "folder.avi").c_str(), 0755);
  SetMode("none");
  struct Case {
    std::string file;
    std::string probe;
    std::string error;
  };
  const Case cases[] = {
      {files_ / "text.avi", "text.avi: Invalid data found when processing input\r\n",
       "Error 24: Unknown video format"},
      {files_ / "empty.mp4", "empty.mp4: Invalid data found when processing input\r\n",
       "Error 24: Unknown video format"},
      {fifo, "", "Error 24: Unknown video format"},
      {files_ / "folder.avi", "", "Error 24: Unknown video format"},
      {files_ / "missing.avi", "", "Error 24: Unknown video format"},
      // The encoder claims an AVI that the headers do not bear out.
      {files_ / "text.avi", ProbeText("avi", "mpeg4, yuv420p, 64x48, 25.00 fps(r)", ""),
       "Error 22: Could not open the video file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetProbe(c.probe);
    const auto started = std::chrono::steady_clock::now();
    const InspectionResult result = Inspect(c.file);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    ASSERT_EQ(result.propertyLines.size(), 2u);
    EXPECT_EQ(result.propertyLines.back(), c.error);
    EXPECT_EQ(result.source.sourceRoute, SourceRoute::kNone);
    EXPECT_FALSE(testing::Exists(preview_));
  }
}

TEST_F(InspectSourceTest, EncoderThatNeverEndsIsStopped) {
  testing::WriteFile(files_ / "slow.mp4", "stand-in");
  SetProbe(ProbeText("mov,mp4,m4a,3gp,3g2,mj2", "h264, yuv420p, 64x48, 25.00 fps(r)", ""));
  // The probe answers at once because its branch comes before the mode is read; only the picture
  // run sleeps, and the 1.5-second limit has to stop it.
  SetMode("hang");
  const auto started = std::chrono::steady_clock::now();
  const InspectionResult result = Inspect(files_ / "slow.mp4");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  EXPECT_EQ(result.ending, InspectionEnding::kUnknownFormat);
}

TEST_F(InspectSourceTest, OvertakenInspectionLeavesTheNewerOnesPreview) {
  testing::WriteFile(files_ / "clip.avi", "stand-in");
  SetProbe(ProbeText("avi", "mpeg4, yuv420p, 64x48, 25.00 fps(r)", ""));
  testing::WriteFile(preview_, "the newer inspection's picture");
  // Built by hand, so no preview size or encoder limit is set; the inspection is overtaken before
  // any picture run would need them.
  InspectionSettings settings(ui_, texts_);
  settings.firstFramePath = preview_;
  int pauses = 0;
  // The newer selection arrives while the probe runs (after the second pause).
  settings.overtaken = [&pauses] { return ++pauses > 2; };
  const InspectionResult result = InspectSource(files_ / "clip.avi", settings);
  EXPECT_EQ(result.ending, InspectionEnding::kOvertaken);
  EXPECT_EQ(EncoderRuns(), 1);
  EXPECT_FALSE(testing::Exists(preview_));  // deleted at the start, never written again
}

TEST_F(InspectSourceTest, StopLeftByAnAbortedConversionDoesNotRefuseTheProbe) {
  testing::WriteFile(files_ / "clip.avi", "stand-in");
  SetProbe(ProbeText("avi", "mpeg4, yuv420p, 64x48, 25.00 fps(r)", ""));
  ui_.RequestStop();
  EXPECT_EQ(Inspect(files_ / "clip.avi").ending, InspectionEnding::kSuccess);
}

TEST(AudioQualityItem, FollowsTheSampleRate) {
  const struct {
    int32_t rate;
    int item;
  } cases[] = {{44100, 0}, {33001, 0}, {33000, 1}, {22050, 1}, {16001, 1}, {16000, 2}, {0, 2}};
  for (const auto& c : cases) EXPECT_EQ(AudioQualityItem(c.rate), c.item) << c.rate;
}

TEST(AviSoundText, WritesRateWithAThousandsCommaAndThePcmBits) {
  const struct {
    uint32_t rate;
    uint16_t bits;
    const char* channels;
    const char* expected;
  } cases[] = {{44100, 16, "Stereo", "PCM 44,100 kHz; 16 Bit; Stereo"},
               {8000, 8, "Mono", "PCM 8,000 kHz; 8 Bit; Mono"},
               {48000, 0, "6 Ch.", "MPEG 48,000 kHz; 6 Ch."},
               {22050, 24, "Stereo", "MPEG 22,050 kHz; Stereo"},
               {800, 16, "Mono", "PCM ,800 kHz; 16 Bit; Mono"}};
  // The rate gets a comma before its last three digits even when nothing comes before them (800
  // becomes ',800'). Here 8 and 16 bits give PCM with a bit count, while 0 and 24 give MPEG with
  // no bit count.
  for (const auto& c : cases) EXPECT_EQ(AviSoundText(c.rate, c.bits, c.channels), c.expected);
}

TEST(FormatGeneral, ShortestFormWithoutTrailingZeros) {
  EXPECT_EQ(FormatGeneral(25), "25");
  EXPECT_EQ(FormatGeneral(29.97), "29.97");
  EXPECT_EQ(FormatGeneral(0), "0");
  // 1/3 shows 15 significant digits.
  EXPECT_EQ(FormatGeneral(1.0 / 3), "0.333333333333333");
}

}  // namespace
}  // namespace clipray

namespace clipray {
namespace {

// Sets TMPDIR for the object's lifetime and puts the earlier value back when destroyed.
class TemporaryFolderOverride {
 public:
  explicit TemporaryFolderOverride(const std::string& folder) {
    const char* old = std::getenv("TMPDIR");
    // A TMPDIR that was set but empty is remembered as unset, so the destructor removes it.
    if (old) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderOverride() {
    if (old_.empty()) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", old_.c_str(), 1);
    }
  }

 private:
  std::string old_;
};

TEST(DefaultFirstFramePath, LivesInAFolderOnlyWeCanWrite) {
  testing::TempDir clean, planted;
  // The folder name carries the effective user id, e.g. clipray-1000 for user 1000.
  const std::string uid = std::to_string(::geteuid());
  {
    TemporaryFolderOverride temp(clean.path());
    EXPECT_EQ(DefaultFirstFramePath(), clean / ("clipray-" + uid + "/first_frame.png"));
    struct stat info;
    // lstat, not stat, so a link at that name would not pass for the folder; 0700 leaves it to its
    // owner alone.
    ASSERT_EQ(::lstat((clean / ("clipray-" + uid)).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  {
    // Another user's trap: the usual name is a link to a folder of theirs.
    ::mkdir((planted / "theirs").c_str(), 0777);
    ASSERT_EQ(::symlink((planted / "theirs").c_str(), (planted / ("clipray-" + uid)).c_str()), 0);
    TemporaryFolderOverride temp(planted.path());
    const std::string path = DefaultFirstFramePath();
    ASSERT_FALSE(path.empty());
    // The function has to notice the link and choose another folder, so the path names neither the
    // link nor the folder it points to.
    EXPECT_EQ(path.find(planted / ("clipray-" + uid + "/")), std::string::npos) << path;
    EXPECT_EQ(path.find("theirs"), std::string::npos) << path;
    // Removes whichever folder the function made, so nothing outlives the test.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  }
}

}  // namespace
}  // namespace clipray
