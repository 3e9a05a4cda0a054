/*
 * Drives ConvertFile end to end with a shell script installed as mmpeg in an overridden program
 * folder. The script logs each command line to calls.txt and writes its target as a behaviour file
 * says, so each test sets what the encoder does. Tests then check the command lines, the result
 * folder, the messages and gauge seen by a recording interface, and that nothing is left under
 * TMPDIR. They cover sound extraction, frame rewriting into an AVI, the SWF builder, overwrite
 * questions, folder locks, cleanup of earlier runs, unusable paths and file modes. Every test
 * relies on SetUp pointing the program folder and TMPDIR at fresh folders.
 */
#include "convert/conversion_driver.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <utility>

#include "convert/file_checks.h"
#include "media/media_reader.h"
#include "platform/special_folders.h"
#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

// A stand-in encoder: records each command line in calls.txt and writes its
// target as the behaviour file asks ("wav", "flv", "swf": what it writes, the
// smallest FLV (one sound tag) or SWF (an empty movie) that passes as one;
// "zero": an empty-looking target; "hang": waits to be stopped; "keep-input":
// copies its video input beside itself as "input"; "full": says that the WAV
// could not be written, as the encoder does on a full disk; "real-flv": copies
// the FLV "real.flv" beside itself as its target).
const char* kFakeEncoder = R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s\n' "$*" >> "$dir/calls.txt"
input=; previous=
for last; do
  [ "$previous" = "-i" ] && [ -z "$input" ] && input=$last
  previous=$last
done
behaviour=$(cat "$dir/behaviour" 2>/dev/null)
case "$behaviour" in *keep-input*) cp "$input" "$dir/input" ;; esac
case "$last" in
  *.wav) case "$behaviour" in
      *full*) printf '%s: No space left on device\n' "$last" ;;
      *wav*) printf 'RIFFWAVE' > "$last" ;;
    esac ;;
  *.flv|*.swf)
    printf 'frame=    5 fps= 25 q=6.0\r'
    case "$behaviour" in *hang*) exec sleep 30;; esac
    case "$behaviour" in
      *real-flv*) cp "$dir/real.flv" "$last" ;;
      *zero*) printf '\000\000\000\000' > "$last" ;;
      *flv*|*swf*) case "$last" in
          *.swf) printf 'FWS\006\017\000\000\000\000\000\014\001\000\000\000' > "$last" ;;
          *) printf 'FLV\001\004\000\000\000\011\000\000\000\000\010\000\000\001\000\000\000\000\000\000\000\042\000\000\000\014' > "$last" ;;
        esac ;;
    esac ;;
esac
)";

// What the stand-in writes as an FLV.
const std::string kFakeFlv(
    "FLV\001\004\000\000\000\011\000\000\000\000\010\000\000\001"
    "\000\000\000\000\000\000\000\042\000\000\000\014",
    29);

// `text` with the private temporary folder of window 4711's run written "private".
std::string Masked(const std::string& text) {
  // The six characters differ on every run, so they are masked to compare command lines and
  // messages with fixed text; 4711 is the window id set in SetUp.
  static const std::regex privateFolder("clipray-work-4711-[A-Za-z0-9]{6}");
  return std::regex_replace(text, privateFolder, "private");
}

class ConversionDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // ConvertFile looks for mmpeg in the program folder, so this override makes every run use the
    // script; the chmod makes it executable.
    OverrideProgramFolder(program_.path());
    testing::WriteFile(program_ / "mmpeg", kFakeEncoder);
    ::chmod((program_ / "mmpeg").c_str(), 0755);
    // TMPDIR decides where the private folder is made, so TemporaryFiles can check that it is
    // removed. ResetToEnglish fixes the language of the expected messages.
    setenv("TMPDIR", temp_.path().c_str(), 1);
    texts_.ResetToEnglish();
    // The dots in "Holiday.2009.avi" show how names are made: the result folder is
    // Holiday_2009_avi_FLV, while the movie keeps Holiday.2009.flv.
    testing::WriteFile(source_.path() + "/Holiday.2009.avi", "RIFF");
    request_.sourcePath = source_.path() + "/Holiday.2009.avi";
    request_.route = SourceRoute::kDirect;
    request_.sourceWidth = 320;
    request_.sourceHeight = 240;
    // With 10 frames, the script's "frame=    5" line reads as 50%.
    request_.frameCount = 10;
    request_.format = OutputFormat::kFlv;
    request_.widthText = "320";
    request_.heightText = "240";
    request_.outputFolder = output_.path();
    // The window id starts every temporary name, as in 4711_001.flv.
    request_.windowId = "4711";
  }
  void TearDown() override {
    // Restored so that later tests see the real program folder and TMPDIR.
    OverrideProgramFolder("");
    unsetenv("TMPDIR");
  }

  void Behave(const std::string& behaviour) {
    testing::WriteFile(program_ / "behaviour", behaviour);
  }
  // The script logs "$*", its arguments without its own path, one run per line.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    std::ifstream in(program_ / "calls.txt");
    for (std::string line; std::getline(in, line);) calls.push_back(Masked(line));
    return calls;
  }
  // Only the top level of TMPDIR is listed; an empty list means the private folder went with
  // everything in it.
  std::vector<std::string> TemporaryFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp_.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  // Uses the fixture's interface; tests that need their own interface call ConvertFile directly.
  ConversionOutcome Convert() { return ConvertFile(request_, ui_, texts_); }

  testing::TempDir program_, temp_, source_, output_;
  LocalizedTexts texts_;
  ConversionRequest request_;
  testing::RecordingUserInterface ui_;
};

TEST_F(ConversionDriver, FlvWithoutSoundIsOneEncoderRunEndingInAn) {
  Behave("flv");
  request_.audioEnabled = false;
  ConversionOutcome outcome = Convert();
  EXPECT_EQ(outcome.ending, ConversionOutcome::Ending::kConverted);
  std::string mmpeg = program_ / "mmpeg";
  // The encoder writes into the private folder, masked as "private", under the window id and a run
  // number. The result folder then gets that file's content.
  std::string temp = temp_.path() + "/private/4711_001";
  // With sound off, the only encoder run carries -an and no WAV input.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"-qscale 6 -i " + request_.sourcePath +
                                               " -g 20 -an " + temp + ".flv"}));
  std::string work = output_ / "Holiday_2009_avi_FLV/";
  EXPECT_EQ(testing::ReadFile(work + "Holiday.2009.flv"), kFakeFlv);
  EXPECT_EQ(ui_.messages,
            (std::vector<std::string>{"The file Holiday.2009.flv has been successfully created."}));
  EXPECT_EQ(ui_.opened, (std::vector<std::string>{work}));
  EXPECT_EQ(ui_.hints, (std::vector<std::string>{"FLV encoding "}));
  EXPECT_EQ(ui_.gauge.back(), 50);  // frame 5 of 10
  EXPECT_TRUE(TemporaryFiles().empty());
  EXPECT_FALSE(ui_.gaugeVisible);
}

TEST_F(ConversionDriver, SoundIsExtractedAndEncodedWithTheChosenQuality) {
  struct Case {
    int audioQuality;
    bool stereo;
    std::string piece;
  };
  // Quality 0 to 2 set the sample rate and bitrate, while -1 leaves only the channel count; stereo
  // gives -ac 2 and mono -ac 1.
  const Case cases[] = {{0, true, "-ar 44100 -ab 128 -ac 2"},
                        {1, false, "-ar 22050 -ab 64 -ac 1"},
                        {2, true, "-ar 22050 -ab 32 -ac 2"},
                        {-1, false, "-ac 1"}};
  Behave("wav flv");
  for (const Case& c : cases) {
    // Removing the log and the result folder each round keeps Calls to this round and avoids an
    // overwrite question.
    fs::remove(program_ / "calls.txt");
    fs::remove_all(output_.path() + "/Holiday_2009_avi_FLV");
    request_.audioQuality = c.audioQuality;
    request_.stereo = c.stereo;
    request_.resize = true;
    // A resized 161 x 121 reaches the encoder as -s 160x120, because the size rules round both
    // sides.
    request_.widthText = "161";
    request_.heightText = "121";
    ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted);
    std::string temp = temp_.path() + "/private/4711_001";
    // Sound is extracted first into a WAV with -vn, and the encoding run takes that WAV as its
    // second input.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "-i " + request_.sourcePath + " -vn " + temp + ".wav",
                           "-qscale 6 -i " + request_.sourcePath + " -g 20 -s 160x120 -i " + temp +
                               ".wav " + c.piece + " " + temp + ".flv"}));
    EXPECT_TRUE(TemporaryFiles().empty());
  }
}

TEST_F(ConversionDriver, NoWavMeansNoSound) {
  Behave("flv");
  // Sound is on by default, so there are two runs. The WAV step writes nothing, and the encoding
  // still goes ahead without sound instead of failing.
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted);
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_NE(Calls()[1].find(" -an "), std::string::npos);
}

TEST_F(ConversionDriver, FailuresGiveOneMessageWithTheirCode) {
  struct Case {
    OutputFormat format;
    std::string link;
    std::string behaviour;
    int code;
    std::string message;
  };
  const std::string converting =
      ". There was an error while converting the file. Conversion has been terminated. (";
  const std::string temp = temp_.path() + "/private/4711_001";
  const std::string missing = ": No such file or directory)";
  const Case cases[] = {
      {OutputFormat::kFlv, "http://", "", 9,
       "Error 9" + converting + "cannot open " + temp + ".flv" + missing},
      {OutputFormat::kFlvPlayer, "http://", "zero", 9,
       "Error 9" + converting + temp + ".flv: not an FLV movie)"},
      {OutputFormat::kSwf, "http://", "", 8,
       "Error 8" + converting + "cannot open " + temp + ".swf" + missing},
      {OutputFormat::kSwf, "http://example.org/", "", 7,
       "Error 7" + converting + "cannot open " + temp + ".flv" + missing},
  };
  for (const Case& c : cases) {
    Behave(c.behaviour);
    request_.format = c.format;
    request_.linkUrl = c.link;
    // A fresh interface per case lets each failure be checked for one message and one error icon.
    testing::RecordingUserInterface ui;
    ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
    EXPECT_EQ(ErrorNumber(outcome.code), c.code);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(Masked(ui.messages[0]), c.message);
    EXPECT_EQ(ui.icons, (std::vector<MessageIcon>{MessageIcon::kError}));
    EXPECT_TRUE(TemporaryFiles().empty());
  }
}

TEST_F(ConversionDriver, StaleTemporaryFileOfAnEarlierRunIsNotTakenForOutput) {
  Behave("");  // the encoder fails and writes nothing
  // A file with the run's temporary name sits directly in TMPDIR, outside the private folder, and
  // must not be taken as the result.
  testing::WriteFile(temp_.path() + "/4711_001.flv", std::string(kFakeFlv));
  EXPECT_EQ(ErrorNumber(Convert().code), 9);
  EXPECT_FALSE(testing::Exists(output_ / "Holiday_2009_avi_FLV/Holiday.2009.flv"));
}

TEST_F(ConversionDriver, EncoderWritesTheLoopingSwfWithoutLink) {
  Behave("swf");
  request_.format = OutputFormat::kSwf;
  request_.audioEnabled = false;
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted);
  // Without a real link, the encoder's target is the .swf itself.
  EXPECT_NE(Calls()[0].find(temp_.path() + "/private/4711_001.swf"), std::string::npos);
  EXPECT_TRUE(testing::Exists(output_ / "Holiday_2009_avi_SWF/Holiday.2009.swf"));
}

TEST_F(ConversionDriver, SwfThatCannotBeBuiltIsErrorSixAndItsFlvGoes) {
  Behave("flv");  // the stand-in's FLV is no FLV the movie builder can read
  request_.format = OutputFormat::kSwf;
  request_.linkUrl = "http://example.org/";
  ConversionOutcome outcome = Convert();
  // With a link, the encoder makes an FLV and the program's own builder makes the SWF. The
  // script's FLV holds only a sound tag, so the builder fails and the FLV is removed with the
  // private folder.
  EXPECT_EQ(ErrorNumber(outcome.code), 6);
  // The message names the file and the cause.
  EXPECT_EQ(Masked(ui_.messages.at(0)),
            (std::string{"Error 6. Could not write the file to the output folder. "
                         "Check permissions or disk space. (" +
                         temp_.path() + "/private/4711_001.flv: the FLV has no video frames)"}));
  EXPECT_EQ(ui_.messages.size(), 1u);
  EXPECT_FALSE(testing::Exists(output_ / "Holiday_2009_avi_SWF/Holiday.2009.swf"));
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ConversionDriver, UnwritableOutputFolderIsErrorSix) {
  Behave("flv");
  // A plain file where the output folder should be fails with "Not a directory" before any encoder
  // run.
  testing::WriteFile(output_ / "not-a-folder", "");
  request_.outputFolder = output_ / "not-a-folder";
  ConversionOutcome outcome = Convert();
  EXPECT_EQ(ErrorNumber(outcome.code), 6);
  EXPECT_EQ(ui_.messages,
            (std::vector<std::string>{"Error 6. Could not write the file to the output folder. "
                                      "Check permissions or disk space. (" +
                                      output_.path() +
                                      "/not-a-folder/Holiday_2009_avi_FLV/: Not a directory)"}));
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ConversionDriver, SilentEndings) {
  Behave("flv");
  struct Case {
    std::string width;
    bool answerYes;
  };
  // An existing output answered No, and a width that is no number.
  testing::WriteFile(output_ / "Holiday_2009_avi_FLV", "");
  fs::remove(output_ / "Holiday_2009_avi_FLV");
  fs::create_directory(output_ / "Holiday_2009_avi_FLV");
  testing::WriteFile(output_ / "Holiday_2009_avi_FLV/Holiday.2009.flv", "mine");
  // The first case answers No to the overwrite question. The second answers Yes but its width is
  // not a number. Both end cancelled with no message, one question each, and no encoder run.
  for (const Case& c : {Case{"320", false}, Case{"abc", true}}) {
    request_.widthText = c.width;
    testing::RecordingUserInterface ui;
    ui.answerYes = c.answerYes;
    ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
    EXPECT_EQ(outcome.ending, ConversionOutcome::Ending::kCancelled);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(Calls().empty());
  }
  EXPECT_EQ(testing::ReadFile(output_ / "Holiday_2009_avi_FLV/Holiday.2009.flv"), "mine")
      << "the old output stays until a new one is complete";
}

TEST_F(ConversionDriver, OverwriteAnsweredYesReplacesTheOutput) {
  Behave("flv");
  fs::create_directory(output_ / "Holiday_2009_avi_FLV");
  testing::WriteFile(output_ / "Holiday_2009_avi_FLV/Holiday.2009.flv", "old");
  // ui_ answers Yes, so the old file gives way to what the script wrote.
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted);
  EXPECT_EQ(testing::ReadFile(output_ / "Holiday_2009_avi_FLV/Holiday.2009.flv"), kFakeFlv);
}

TEST_F(ConversionDriver, AbortDuringEncodingIsCodeThreeWithNothingLeft) {
  // "wav hang" lets the sound step finish, then the encoding run sleeps until it is stopped.
  Behave("wav hang");
  class Aborting : public testing::RecordingUserInterface {
    void SetGauge(int percent) override {
      RecordingUserInterface::SetGauge(percent);
      if (percent != 50) RequestStop();  // 50 is the sound step's fixed gauge
    }
  } ui;
  // A stop during encoding gives code 3 and the plain abort message, and the private folder is
  // removed although the encoder was still running.
  ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
  EXPECT_EQ(ErrorNumber(outcome.code), 3);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"File conversion has been aborted."}));
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ConversionDriver, MissingCodecIsReportedWithHelp) {
  // kCodecMissing stops before any encoder run. It shows an information message naming the codec,
  // offers help topic 2 and ends as kFailed.
  request_.route = SourceRoute::kCodecMissing;
  request_.codecName = "XVID";
  ConversionOutcome outcome = Convert();
  EXPECT_EQ(ui_.messages,
            (std::vector<std::string>{
                "The required video codec XVID for the file Holiday.2009.avi is not installed or "
                "cannot be located. Please install or re-install the required video codec and "
                "try again."}));
  EXPECT_EQ(ui_.icons, (std::vector<MessageIcon>{MessageIcon::kInformation}));
  EXPECT_EQ(ui_.helpTopics, (std::vector<int>{2}));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(outcome.ending, ConversionOutcome::Ending::kFailed);
}

// Uses a real raw-video AVI, so the program decodes the source itself and writes resized frames
// for the encoder.
class FrameTranscode : public ConversionDriver {
 protected:
  void SetUp() override {
    ConversionDriver::SetUp();
    request_.sourcePath = source_ / "raw.avi";
    // testsrc at 5 fps for 1 s gives the five frames set as frameCount.
    testing::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-t", "1", "-c:v",
                        "rawvideo", "-pix_fmt", "bgr24"},
                       request_.sourcePath);
    request_.route = SourceRoute::kFrameTranscode;
    request_.frameCount = 5;
    request_.frameRateRounded = 5;
    request_.audioEnabled = false;
    request_.resize = true;
    request_.widthText = "32";
    request_.heightText = "24";
  }
};

TEST_F(FrameTranscode, FramesAreRewrittenResizedIntoAnAviThatTheEncoderReads) {
  // keep-input copies the encoder's video input into the program folder, so the rewritten AVI can
  // be checked after the private folder is gone.
  Behave("flv keep-input");
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted);
  std::string temp = temp_.path() + "/private/4711_001";
  // The size piece is left out: the frames already have the chosen size.
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"-qscale 6 -i " + temp + ".avi -g 20 -an " + temp + ".flv"}));
  MediaReader rewritten;
  // The copy has the chosen 32x24 size and all five frames.
  ASSERT_TRUE(rewritten.Open(program_ / "input")) << rewritten.Error();
  EXPECT_EQ(rewritten.Width(), 32);
  EXPECT_EQ(rewritten.Height(), 24);
  EXPECT_EQ(rewritten.FrameCount(), 5);
  EXPECT_EQ(ui_.hints, (std::vector<std::string>{"Extracting video ", "FLV encoding "}));
  // The rewriting gauge climbs in quarters over the five frames before the encoding gauge begins.
  EXPECT_EQ(std::vector<int>(ui_.gauge.begin(), ui_.gauge.begin() + 6),
            (std::vector<int>{0, 0, 25, 50, 75, 100}));
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FrameTranscode, AbortWhileRewritingIsCodeThreeWithoutErrorPrefix) {
  Behave("flv");
  class Aborting : public testing::RecordingUserInterface {
    void SetGauge(int percent) override {
      RecordingUserInterface::SetGauge(percent);
      // 50 falls in the middle of rewriting, before any encoder run starts.
      if (percent == 50) RequestStop();
    }
  } ui;
  ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
  EXPECT_EQ(ErrorNumber(outcome.code), 3);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"File conversion has been aborted."}));
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FrameTranscode, UnreadableSourceIsCodeFour) {
  Behave("flv");
  // A RIFF header with nothing behind it cannot be decoded, and the reader's own words end the
  // code 4 message.
  testing::WriteFile(request_.sourcePath, "RIFF but nothing else");
  ConversionOutcome outcome = Convert();
  EXPECT_EQ(ErrorNumber(outcome.code), 4);
  EXPECT_EQ(ui_.messages,
            (std::vector<std::string>{"Error 4. There was an error while "
                                      "converting the file. Conversion has been "
                                      "terminated. (" +
                                      request_.sourcePath +
                                      ": Invalid data found when processing input)"}));
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FrameTranscode, SoundIsExtractedWhileTheFramesAreRewritten) {
  Behave("wav flv keep-input");
  request_.audioEnabled = true;
  request_.audioQuality = 0;
  request_.stereo = true;
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted);
  const std::string temp = temp_.path() + "/private/4711_001";
  // The sound comes from the source, and the pictures from the rewritten AVI.
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"-i " + request_.sourcePath + " -vn " + temp + ".wav",
                                      "-qscale 6 -i " + temp + ".avi -g 20 -i " + temp +
                                          ".wav -ar 44100 -ab 128 -ac 2 " + temp + ".flv"}));
  MediaReader rewritten;
  ASSERT_TRUE(rewritten.Open(program_ / "input")) << rewritten.Error();
  EXPECT_EQ(rewritten.FrameCount(), 5);
  EXPECT_TRUE(TemporaryFiles().empty());
}

// Side by side, both steps fail: the one that came first, one after the other, is told.
TEST_F(FrameTranscode, SoundNotWrittenIsToldBeforeFramesNotRead) {
  // "full" makes the sound step print the disk-full line and write no WAV, and the source cannot
  // be decoded either.
  Behave("full flv");
  request_.audioEnabled = true;
  testing::WriteFile(request_.sourcePath, "RIFF but nothing else");
  const ConversionOutcome outcome = Convert();
  EXPECT_EQ(ErrorNumber(outcome.code), 1);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_NE(ui_.messages[0].find(".wav: No space left on device)"), std::string::npos)
      << ui_.messages[0];
  EXPECT_EQ(Calls().size(), 1u) << "nothing is encoded without the sound";
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ConversionDriver, PlayerOutputGetsThePlayerItsLookAndATestPage) {
  Behave("flv");
  // The player and skin are copied from the program folder's Players. The first-frame picture is
  // copied under the movie's name as Holiday.2009.png.
  fs::create_directory(program_ / "Players");
  testing::WriteFile(program_ / "Players/player.swf", "FWS player");
  testing::WriteFile(program_ / "Players/skin3.swf", "FWS skin");
  testing::WriteFile(program_ / "Players/skin3.png", "PNG");
  testing::WriteFile(temp_ / "first_frame.png", "first");
  request_.format = OutputFormat::kFlvPlayer;
  request_.skinIndex = 3;
  request_.skinImagePath = program_ / "Players/skin3.png";
  request_.firstFramePicture = temp_ / "first_frame.png";
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted);
  std::string work = output_ / "Holiday_2009_avi_FLV_player/";
  for (const char* name : {"Holiday.2009.flv", "player.swf", "skin3.swf", "Holiday.2009.png"}) {
    EXPECT_TRUE(testing::Exists(work + name)) << name;
  }
  std::string page = testing::ReadFile(work + "Holiday.2009.html");
  EXPECT_NE(page.find("skin3.swf"), std::string::npos);
  EXPECT_NE(page.find("Holiday.2009.flv"), std::string::npos);
  // The folder is opened first, then the test page.
  EXPECT_EQ(ui_.opened, (std::vector<std::string>{work, work + "Holiday.2009.html"}));
}

TEST_F(ConversionDriver, SwfOutputGetsATestPageAndBareFlvNone) {
  // "swf flv" lets the script serve both the SWF run and the FLV run.
  Behave("swf flv");
  request_.audioEnabled = false;
  request_.format = OutputFormat::kSwf;
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted);
  std::string swfPage = output_ / "Holiday_2009_avi_SWF/Holiday.2009.html";
  EXPECT_NE(testing::ReadFile(swfPage).find("Holiday.2009.swf"), std::string::npos);
  EXPECT_EQ(ui_.opened.back(), swfPage);

  // The FLV result goes to a different folder, so no overwrite question is asked.
  request_.format = OutputFormat::kFlv;
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted);
  EXPECT_FALSE(testing::Exists(output_ / "Holiday_2009_avi_FLV/Holiday.2009.html"));
}

TEST_F(ConversionDriver, SecondConversionWhileOneRunsIsRefused) {
  Behave("flv");
  request_.audioEnabled = false;
  // "Convert Now" pressed again while the window processes events mid-run.
  class Impatient : public testing::RecordingUserInterface {
   public:
    // std::exchange clears pressAgain before calling it, so event processing inside the nested
    // ConvertFile does not press again.
    std::function<void()> pressAgain;
    void ProcessEvents() override {
      if (auto press = std::exchange(pressAgain, nullptr)) press();
    }
  } ui;
  ConversionOutcome second;
  ui.pressAgain = [&] { second = ConvertFile(request_, ui, texts_); };
  // The nested run is refused as cancelled, leaving one encoder run and one success message.
  EXPECT_EQ(ConvertFile(request_, ui, texts_).ending, ConversionOutcome::Ending::kConverted);
  EXPECT_EQ(second.ending, ConversionOutcome::Ending::kCancelled);
  EXPECT_EQ(Calls().size(), 1u);
  EXPECT_EQ(ui.messages.size(), 1u);
  // Once the first has ended, the next one runs.
  fs::remove_all(output_ / "Holiday_2009_avi_FLV");
  // Once the first run has ended, a new run is accepted.
  EXPECT_EQ(ConvertFile(request_, ui, texts_).ending, ConversionOutcome::Ending::kConverted);
}

TEST_F(ConversionDriver, NoRouteDoesNothing) {
  request_.route = SourceRoute::kNone;
  // kNone ends at once: cancelled, with no message and no folder made.
  EXPECT_EQ(Convert().ending, ConversionOutcome::Ending::kCancelled);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_TRUE(fs::is_empty(output_.path()));
}

TEST_F(ConversionDriver, OverwrittenOutputStaysWholeUntilTheNewOneIsComplete) {
  // An abort, a failure of the encoder and one of the SWF step each leave the
  // old outputs as they were, and are reported.
  struct Case {
    OutputFormat format;
    std::string link, behaviour;
    bool abort;
    int code;
  };
  // The cases are an abort during the hanging encoder (3), the encoder writing nothing for the
  // player format (9), and the SWF builder rejecting the script's FLV (6).
  const Case cases[] = {{OutputFormat::kFlv, "http://", "hang", true, 3},
                        {OutputFormat::kFlvPlayer, "http://", "", false, 9},
                        {OutputFormat::kSwf, "http://example.org/", "flv", false, 6}};
  request_.audioEnabled = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    Behave(c.behaviour);
    request_.format = c.format;
    request_.linkUrl = c.link;
    const std::string work =
        output_ / (c.format == OutputFormat::kFlv         ? "Holiday_2009_avi_FLV/"
                   : c.format == OutputFormat::kFlvPlayer ? "Holiday_2009_avi_FLV_player/"
                                                          : "Holiday_2009_avi_SWF/");
    const std::string movie =
        work + (c.format == OutputFormat::kSwf ? "Holiday.2009.swf" : "Holiday.2009.flv");
    fs::create_directories(work);
    testing::WriteFile(movie, "old movie");
    testing::WriteFile(work + "Holiday.2009.html", "old page");
    testing::WriteFile(work + "skin3.swf", "old look");
    class Aborting : public testing::RecordingUserInterface {
     public:
      // abort is public so each case can set it; when it is set, every gauge update asks to stop.
      bool abort = false;
      void SetGauge(int percent) override {
        RecordingUserInterface::SetGauge(percent);
        if (abort) RequestStop();
      }
    } ui;
    ui.abort = c.abort;
    ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
    EXPECT_EQ(ErrorNumber(outcome.code), c.code);
    EXPECT_EQ(outcome.ending, ConversionOutcome::Ending::kFailed);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(testing::ReadFile(movie), "old movie");
    EXPECT_EQ(testing::ReadFile(work + "Holiday.2009.html"), "old page");
    EXPECT_EQ(testing::ReadFile(work + "skin3.swf"), "old look");
    // Only the three old files remain, so nothing temporary or half-made is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(work), {}), 3) << "nothing else is left";
    EXPECT_TRUE(TemporaryFiles().empty());
  }
}

TEST_F(ConversionDriver, OverwrittenPlayerOutputKeepsOnlyItsNewLook) {
  // skinIndex keeps its default here, so the skin3.swf of the older output is not part of the new
  // result and is removed.
  Behave("flv");
  request_.format = OutputFormat::kFlvPlayer;
  const std::string work = output_ / "Holiday_2009_avi_FLV_player/";
  fs::create_directories(work);
  testing::WriteFile(work + "Holiday.2009.flv", "old movie");
  testing::WriteFile(work + "skin3.swf", "old look");
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted);
  EXPECT_EQ(testing::ReadFile(work + "Holiday.2009.flv"), kFakeFlv);
  EXPECT_FALSE(testing::Exists(work + "skin3.swf"));
}

TEST_F(ConversionDriver, OutputNamesThatCannotTakeAFileAreNamedBeforeAnyEncoderRuns) {
  Behave("flv");
  struct Case {
    OutputFormat format;
    std::string blocked;  // made a folder (or a pipe) under the sub-folder
    bool pipe;
    std::string cause;
  };
  // A folder at the movie path, a folder at the page path and a FIFO at player.swf each block a
  // file the result needs.
  const Case cases[] = {
      {OutputFormat::kFlv, "Holiday_2009_avi_FLV/Holiday.2009.flv", false, "is a folder"},
      {OutputFormat::kSwf, "Holiday_2009_avi_SWF/Holiday.2009.html", false, "is a folder"},
      {OutputFormat::kFlvPlayer, "Holiday_2009_avi_FLV_player/player.swf", true,
       "not a regular file"},
  };
  for (const Case& c : cases) {
    request_.format = c.format;
    const std::string blocked = output_ / c.blocked;
    fs::create_directories(fs::path(blocked).parent_path());
    if (c.pipe) {
      ASSERT_EQ(::mkfifo(blocked.c_str(), 0600), 0);
    } else {
      fs::create_directories(blocked);
    }
    testing::RecordingUserInterface ui;
    ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
    EXPECT_EQ(ErrorNumber(outcome.code), 6);
    EXPECT_EQ(
        ui.messages,
        (std::vector<std::string>{"Error 6. Could not write the file to the output folder. Check "
                                  "permissions or disk space. (" +
                                  blocked + ": " + c.cause + ")"}));
    // The check comes before the overwrite question, so no question is asked.
    EXPECT_TRUE(ui.questions.empty());
  }
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ConversionDriver, SourceThatIsOneOfItsOutputsIsRefusedAndKept) {
  Behave("flv");
  // The source lies where its own output goes, reached through another spelling.
  const std::string work = output_ / "Holiday_2009_flv_FLV/";
  fs::create_directories(work);
  testing::WriteFile(work + "Holiday.2009.flv", "the source");
  request_.sourcePath =
      output_.path() + "/./Holiday_2009_flv_FLV/../Holiday_2009_flv_FLV/" + "Holiday.2009.flv";
  request_.format = OutputFormat::kFlv;
  ConversionOutcome outcome = Convert();
  EXPECT_EQ(ErrorNumber(outcome.code), 6);
  // The outcome itself carries the message checked here.
  EXPECT_EQ(outcome.message,
            "Error 6. Could not write the file to the output folder. Check permissions or disk "
            "space. (" +
                request_.sourcePath + ": the source is one of the outputs)");
  EXPECT_TRUE(ui_.questions.empty());
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(testing::ReadFile(work + "Holiday.2009.flv"), "the source");
}

TEST_F(ConversionDriver, UnreadableSourcesAreNamedWithTheirCause) {
  Behave("flv");
  ASSERT_EQ(::mkfifo((source_ / "pipe.avi").c_str(), 0600), 0);
  fs::create_directory(source_ / "folder.avi");
  // loop.avi points at itself, so opening it fails with too many links; the 300-byte name is over
  // the file system's name limit.
  fs::create_symlink("loop.avi", source_ / "loop.avi");
  struct Case {
    std::string path, cause;
  };
  std::vector<Case> cases{{source_ / "missing.avi", "No such file or directory"},
                          {source_ / "folder.avi", "is a folder"},
                          {source_ / "pipe.avi", "not a regular file"},
                          {"/dev/zero", "not a regular file"},
                          {source_ / "loop.avi", "Too many levels of symbolic links"},
                          {source_ / std::string(300, 'n'), "File name too long"}};
  if (::geteuid() != 0) {  // the superuser reads everything
    testing::WriteFile(source_ / "secret.avi", "RIFF");
    ::chmod((source_ / "secret.avi").c_str(), 0);
    cases.push_back({source_ / "secret.avi", "Permission denied"});
  }
  for (const Case& c : cases) {
    request_.sourcePath = c.path;
    testing::RecordingUserInterface ui;
    ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
    EXPECT_EQ(outcome.ending, ConversionOutcome::Ending::kFailed);
    // Every unreadable source gives code 22, and nothing is made in the output folder.
    EXPECT_EQ(ErrorNumber(outcome.code), 22);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Error 22: Could not open the video file (" +
                                                     c.path + ": " + c.cause + ")"}));
  }
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(fs::is_empty(output_.path()));
}

TEST_F(ConversionDriver, SizesAndLinksTheMovieCannotHoldAreNamedBeforeEncoding) {
  Behave("flv swf");
  struct Case {
    OutputFormat format;
    std::string width, height, link;
    int code;
    std::string cause;
  };
  const Case cases[] = {
      {OutputFormat::kFlv, "1", "1", "http://", 9,
       "a picture of 0 x 0 pixels is too small: the movie needs at least 4 x 2"},
      {OutputFormat::kSwf, "320", "1", "http://", 8,
       "a picture of 320 x 0 pixels is too small: the movie needs at least 4 x 2"},
      {OutputFormat::kSwf, "320", "240", "http://" + std::string(65521, 'x'), 6,
       "the link of 65528 bytes is too long: an SWF movie holds at most 65527"},
  };
  for (const Case& c : cases) {
    request_.format = c.format;
    request_.widthText = c.width;
    request_.heightText = c.height;
    request_.linkUrl = c.link;
    testing::RecordingUserInterface ui;
    ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
    EXPECT_EQ(ErrorNumber(outcome.code), c.code);
    ASSERT_EQ(ui.messages.size(), 1u);
    // Only the cause in parentheses is matched, because the prefix differs by format and code.
    EXPECT_NE(ui.messages[0].find("(" + c.cause + ")"), std::string::npos) << ui.messages[0];
  }
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ConversionDriver, SoundThatCouldNotBeWrittenIsCodeOneWithTheEncodersWords) {
  Behave("full flv");
  // The sound step fails with the script's disk-full line; code 1 names TMPDIR, and the encoding
  // run never starts.
  ConversionOutcome outcome = Convert();
  EXPECT_EQ(ErrorNumber(outcome.code), 1);
  const std::string wav = temp_.path() + "/private/4711_001.wav";
  EXPECT_EQ(
      Masked(ui_.messages.at(0)),
      (std::string{"Error 1. There was an error while converting the file. Probably not enough "
                   "space in the temporary folder " +
                   temp_.path() + "/. Conversion has been terminated. (" + wav +
                   ": No space left on device)"}));
  EXPECT_EQ(Calls().size(), 1u) << "nothing is encoded without the sound";
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ConversionDriver, SecondConversionIntoTheSameFolderWaitsForTheFirst) {
  Behave("flv");
  request_.audioEnabled = false;
  fs::create_directory(output_ / "Holiday_2009_avi_FLV");
  // The optional lets the test drop the lock mid-run with reset and take it again with emplace.
  std::optional<FolderLock> other(std::in_place);
  ASSERT_TRUE(other->TryLock(output_ / "Holiday_2009_avi_FLV"));
  // The other conversion ends (and gives the lock back) while this one waits;
  // a second time the wait is stopped instead.
  class Waiting : public testing::RecordingUserInterface {
   public:
    std::function<void()> atWait;
    void ProcessEvents() override {
      // On the third event pass during the wait, atWait runs: it releases the test's lock in the
      // first run and requests a stop in the second.
      if (++eventsProcessed == 3 && atWait) atWait();
    }
  } ui;
  ui.atWait = [&] { other.reset(); };
  EXPECT_EQ(ConvertFile(request_, ui, texts_).ending, ConversionOutcome::Ending::kConverted);
  // At least three event passes show that the run waited for the lock.
  EXPECT_GE(ui.eventsProcessed, 3);

  // The first run left its output, so the second run asks its question before it starts waiting.
  other.emplace();
  ASSERT_TRUE(other->TryLock(output_ / "Holiday_2009_avi_FLV"));
  Waiting stopping;
  stopping.atWait = [&] { stopping.RequestStop(); };
  ConversionOutcome stopped = ConvertFile(request_, stopping, texts_);
  EXPECT_EQ(ErrorNumber(stopped.code), 3);
  // The output of the first is there: asked before the wait, not while the folder is held.
  EXPECT_EQ(stopping.questions.size(), 1u);
  EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(ConversionDriver, AWaitForAFolderEndsAtTheRequestsLimit) {
  Behave("flv");
  request_.audioEnabled = false;
  // lockWaitSeconds bounds how long a run waits for the folder.
  request_.lockWaitSeconds = 1;
  const std::string folder = output_ / "Holiday_2009_avi_FLV";
  fs::create_directory(folder);
  FolderLock other;
  ASSERT_TRUE(other.TryLock(folder));
  FolderLock third;
  // A second FolderLock in the same process is refused with EWOULDBLOCK as well, so the lock is
  // held per lock object and not per process.
  EXPECT_FALSE(third.TryLock(folder));
  EXPECT_EQ(third.LastError(), EWOULDBLOCK);
  testing::RecordingUserInterface ui;
  const ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
  EXPECT_EQ(outcome.ending, ConversionOutcome::Ending::kFailed);
  EXPECT_EQ(ErrorNumber(outcome.code), 6);
  // The message names the folder, the limit, the holder's pid (this process) and the lock error.
  EXPECT_NE(outcome.message.find(folder +
                                 "/: its lock was not granted within 1 s, another "
                                 "conversion (process " +
                                 std::to_string(::getpid()) +
                                 ") holds it: " + std::strerror(EWOULDBLOCK) + ")"),
            std::string::npos)
      << outcome.message;
  EXPECT_TRUE(Calls().empty()) << "nothing is encoded without the folder";
  // The folder existed before the run, so the failed run leaves it in place.
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(ConversionDriver, TemporaryFilesOfRunsThatAreGoneAreRemoved) {
  Behave("flv");
  request_.audioEnabled = false;
  // 4194305 is beyond the largest process id Linux gives.
  const std::string gone = "4194305_001.wav", goneJob = "4194305-2_001.flv";
  // The name with this process's pid belongs to a live run and must stay; "notes_001.flv" does not
  // follow the naming and stays too.
  const std::string running = std::to_string(::getpid()) + "-7_001.avi";
  for (const std::string& name : {gone, goneJob, running, std::string("notes_001.flv")}) {
    testing::WriteFile(temp_ / name, "x");
  }
  // Private folders of runs: one gone (with a link that must not be followed), one running.
  const std::string goneFolder = temp_ / "clipray-work-4194305-1-AbC123";
  const std::string runningFolder = "clipray-work-" + std::to_string(::getpid()) + "-7-XyZ789";
  fs::create_directories(goneFolder);
  testing::WriteFile(goneFolder + "/4194305-1_001.wav", "x");
  // The symlink in the gone folder points at the source folder, and removal must unlink it without
  // descending into it.
  fs::create_symlink(source_.path(), goneFolder + "/elsewhere");
  fs::create_directories(temp_ / runningFolder);
  // Previews in the private folder: of a process that is gone, and one being
  // written (a short name) now and one left a while ago.
  const std::string preview = temp_ / ("clipray-" + std::to_string(::geteuid()));
  fs::create_directory(preview);
  for (const char* name : {"convert-4194305-1.png", ".clipray-AbC123", ".clipray-XyZ789"}) {
    testing::WriteFile(preview + "/" + name, "x");
  }
  fs::last_write_time(preview + "/.clipray-AbC123",
                      fs::file_time_type::clock::now() - std::chrono::minutes(5));
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted);
  std::vector<std::string> left = TemporaryFiles();
  std::sort(left.begin(), left.end());
  // Left after the run are the live run's file, the preview folder, the live private folder and
  // the unrelated file.
  EXPECT_EQ(left, (std::vector<std::string>{running, fs::path(preview).filename().string(),
                                            runningFolder, "notes_001.flv"}));
  EXPECT_TRUE(testing::Exists(request_.sourcePath)) << "nothing is removed through a link";
  EXPECT_EQ(fs::directory_iterator(preview)->path().filename(), ".clipray-XyZ789");
  EXPECT_EQ(std::distance(fs::directory_iterator(preview), {}), 1);
}

TEST_F(ConversionDriver, LongestSourceNamesWork) {
  // Every temporary name in the output folder is short: a source name as long
  // as the file system allows still gives its movie and page.
  Behave("swf");
  request_.audioEnabled = false;
  request_.format = OutputFormat::kSwf;
  // 246 bytes plus ".avi" make 250. The folder "..._avi_SWF" takes 254 bytes and the page 251,
  // each within a 255-byte name.
  const std::string name = std::string(246, 'n') + ".avi";
  request_.sourcePath = source_ / name;
  testing::WriteFile(request_.sourcePath, "RIFF");
  ConversionOutcome outcome = Convert();
  ASSERT_EQ(outcome.ending, ConversionOutcome::Ending::kConverted) << outcome.message;
  const std::string work = output_ / (std::string(246, 'n') + "_avi_SWF/");
  EXPECT_TRUE(testing::Exists(work + std::string(246, 'n') + ".swf"));
  EXPECT_TRUE(testing::Exists(work + std::string(246, 'n') + ".html"));
}

TEST_F(ConversionDriver, StopWhileTheSwfIsBuiltIsCodeThreeWithNothingLeft) {
  // A real two-second FLV, copied by the script as its output, gives the SWF builder frames to
  // work on.
  testing::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "2", "-c:v", "flv1"},
                     program_ / "real.flv");
  Behave("real-flv");
  request_.audioEnabled = false;
  request_.format = OutputFormat::kSwf;
  request_.linkUrl = "http://example.org/";
  request_.widthText = "64";
  request_.heightText = "48";
  class Stopping : public testing::RecordingUserInterface {
    void SetGaugeHint(const std::string& hint) override {
      RecordingUserInterface::SetGaugeHint(hint);
      // The stop comes just as the SWF step sets its gauge hint.
      if (hint == "SWF stream creation ") RequestStop();
    }
  } ui;
  ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
  EXPECT_EQ(ErrorNumber(outcome.code), 3);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"File conversion has been aborted."}));
  EXPECT_FALSE(fs::exists(output_ / "Holiday_2009_avi_SWF")) << "the folder it made goes";
  EXPECT_TRUE(TemporaryFiles().empty());

  // Not stopped, the same movie is built.
  testing::RecordingUserInterface calm;
  EXPECT_EQ(ConvertFile(request_, calm, texts_).ending, ConversionOutcome::Ending::kConverted);
  // Left to finish, the built movie starts with "CWS", a compressed SWF.
  EXPECT_EQ(testing::ReadFile(output_ / "Holiday_2009_avi_SWF/Holiday.2009.swf").substr(0, 3),
            "CWS");
}

TEST_F(ConversionDriver, ResultFolderThatIsALinkIsRefusedAndNothingIsDoneThrough) {
  Behave("flv");
  testing::TempDir elsewhere;
  // The two files in the link's target must survive untouched.
  testing::WriteFile(elsewhere / "skin3.swf", "someone's look");
  testing::WriteFile(elsewhere / ".clipray-AbC123", "someone's file");
  for (OutputFormat format : {OutputFormat::kFlv, OutputFormat::kFlvPlayer}) {
    request_.format = format;
    const std::string link =
        output_ /
        (format == OutputFormat::kFlv ? "Holiday_2009_avi_FLV" : "Holiday_2009_avi_FLV_player");
    // The result folder's own name is a symlink to the other folder.
    fs::create_symlink(elsewhere.path(), link);
    testing::RecordingUserInterface ui;
    ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
    EXPECT_EQ(ErrorNumber(outcome.code), 6);
    EXPECT_EQ(ui.messages,
              (std::vector<std::string>{
                  "Error 6. Could not write the file to the output folder. Check "
                  "permissions or disk space. (" +
                  link + ": is a symbolic link; results are not written through links)"}));
  }
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), {}), 2);
  EXPECT_EQ(testing::ReadFile(elsewhere / "skin3.swf"), "someone's look");
}

// The player files of a program folder, for the player output.
void AddPlayers(const std::string& program) {
  // These are the Players files that the player format copies into each result.
  fs::create_directory(program + "/Players");
  testing::WriteFile(program + "/Players/player.swf", "FWS player");
  testing::WriteFile(program + "/Players/skin3.swf", "FWS skin");
}

TEST_F(ConversionDriver, EveryFileIsWrittenAndTheFolderFreeWhileTheSuccessMessageWaits) {
  Behave("flv");
  AddPlayers(program_.path());
  request_.format = OutputFormat::kFlvPlayer;
  request_.skinIndex = 3;
  request_.skinImagePath = program_ / "Players/skin3.png";
  const std::string work = output_ / "Holiday_2009_avi_FLV_player/";
  // The window's message box waits for OK; meanwhile another run may take the folder.
  class Waiting : public testing::RecordingUserInterface {
   public:
    std::string work;
    bool folderFree = false;
    std::vector<std::string> filesSeen;
    // During the success message the test tries the folder lock and lists the folder, so every
    // file must already be written and the lock released.
    void ShowMessage(const std::string& text, MessageIcon icon) override {
      RecordingUserInterface::ShowMessage(text, icon);
      FolderLock other;
      folderFree = other.TryLock(work);
      for (const auto& entry : fs::directory_iterator(work)) {
        filesSeen.push_back(entry.path().filename().string());
      }
      std::sort(filesSeen.begin(), filesSeen.end());
    }
  } ui;
  ui.work = work;
  ASSERT_EQ(ConvertFile(request_, ui, texts_).ending, ConversionOutcome::Ending::kConverted);
  EXPECT_TRUE(ui.folderFree);
  EXPECT_EQ(ui.filesSeen, (std::vector<std::string>{"Holiday.2009.flv", "Holiday.2009.html",
                                                    "player.swf", "skin3.swf"}));
  EXPECT_EQ(ui.opened, (std::vector<std::string>{work, work + "Holiday.2009.html"}));
}

TEST_F(ConversionDriver, TheFolderIsFreeWhileTheOverwriteQuestionWaits) {
  Behave("flv");
  const std::string work = output_ / "Holiday_2009_avi_FLV";
  fs::create_directory(work);
  testing::WriteFile(work + "/Holiday.2009.flv", "old");
  class Asking : public testing::RecordingUserInterface {
   public:
    std::string work;
    bool folderFree = false;
    // The lock is tried while the question is open, so the run must not hold the folder while it
    // waits for an answer.
    bool AskYesNo(const std::string& text) override {
      FolderLock other;
      folderFree = other.TryLock(work);
      return RecordingUserInterface::AskYesNo(text);
    }
  } ui;
  ui.work = work;
  ASSERT_EQ(ConvertFile(request_, ui, texts_).ending, ConversionOutcome::Ending::kConverted);
  EXPECT_EQ(ui.questions.size(), 1u);
  EXPECT_TRUE(ui.folderFree);
}

TEST_F(ConversionDriver, StopJustAfterTheMovieIsInPlaceTakesANewResultBack) {
  Behave("flv");
  request_.audioEnabled = false;
  request_.format = OutputFormat::kFlvPlayer;
  const std::string work = output_ / "Holiday_2009_avi_FLV_player/";
  // The gauge is hidden once the movie is in place: the stop comes right then.
  class Stopping : public testing::RecordingUserInterface {
    void ShowGauge(bool visible) override {
      RecordingUserInterface::ShowGauge(visible);
      if (!visible) RequestStop();
    }
  };
  Stopping ui;
  ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
  // With no older output the stop still counts: the run fails with code 3, the new folder is
  // removed and nothing is opened.
  EXPECT_EQ(outcome.ending, ConversionOutcome::Ending::kFailed);
  EXPECT_EQ(ErrorNumber(outcome.code), 3);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"File conversion has been aborted."}));
  EXPECT_TRUE(ui.opened.empty());
  EXPECT_FALSE(fs::exists(work)) << "nothing of the stopped result stays";

  // Over an older output, which is gone once the movie is in place, the new one stands.
  fs::create_directories(work);
  testing::WriteFile(work + "Holiday.2009.flv", "old");
  // Here the old movie is already replaced when the stop arrives, so the run finishes and reports
  // success.
  Stopping late;
  outcome = ConvertFile(request_, late, texts_);
  EXPECT_EQ(outcome.ending, ConversionOutcome::Ending::kConverted);
  EXPECT_EQ(late.messages.size(), 1u);
  EXPECT_EQ(testing::ReadFile(work + "Holiday.2009.flv"), kFakeFlv);
  EXPECT_TRUE(testing::Exists(work + "Holiday.2009.html"));
}

TEST_F(ConversionDriver, TemporaryFolderThatCannotBeUsedIsNamedWithItsCause) {
  Behave("wav flv");
  // TMPDIR is set in turn to a missing folder, to a file, and, when not root, to a folder without
  // write permission.
  testing::WriteFile(temp_ / "a-file", "");
  fs::create_directory(temp_ / "read-only");
  ::chmod((temp_ / "read-only").c_str(), 0500);
  struct Case {
    std::string tmpdir, cause;
  };
  std::vector<Case> cases{
      {temp_ / "missing", "temporary folder " + temp_ / "missing" + ": No such file or directory"},
      {temp_ / "a-file", "temporary folder " + temp_ / "a-file" + ": not a folder"}};
  if (::geteuid() != 0) {  // the superuser writes everywhere
    cases.push_back({temp_ / "read-only", temp_ / "read-only/: Permission denied"});
  }
  for (const Case& c : cases) {
    setenv("TMPDIR", c.tmpdir.c_str(), 1);
    testing::RecordingUserInterface ui;
    ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
    EXPECT_EQ(ErrorNumber(outcome.code), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("(" + c.cause + ")"), std::string::npos) << ui.messages[0];
    EXPECT_FALSE(testing::Exists(output_ / "Holiday_2009_avi_FLV")) << "the folder it made goes";
  }
  EXPECT_TRUE(Calls().empty());
}

// Every file of every result folder gets the mode of a new file under the
// umask, whatever the format and the link; a replaced movie keeps its own.
TEST_F(ConversionDriver, ResultFilesHaveTheModeOfTheUmask) {
  // A real one-second FLV gives the SWF built for a link its frames.
  testing::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "1", "-c:v", "flv1"},
                     program_ / "real.flv");
  AddPlayers(program_.path());
  request_.audioEnabled = false;
  request_.widthText = "64";
  request_.heightText = "48";
  request_.skinIndex = 3;
  request_.skinImagePath = program_ / "Players/skin3.png";
  struct Case {
    OutputFormat format;
    std::string link, behaviour, folder, movie;
  };
  const Case cases[] = {
      {OutputFormat::kFlv, "http://", "real-flv", "Holiday_2009_avi_FLV", "Holiday.2009.flv"},
      {OutputFormat::kFlvPlayer, "http://", "real-flv", "Holiday_2009_avi_FLV_player",
       "Holiday.2009.flv"},
      {OutputFormat::kSwf, "http://", "swf", "Holiday_2009_avi_SWF", "Holiday.2009.swf"},
      {OutputFormat::kSwf, "http://example.org/", "real-flv", "Holiday_2009_avi_SWF",
       "Holiday.2009.swf"},
  };
  // umask returns the previous mask, which is restored after the loops.
  const mode_t old = ::umask(022);
  for (mode_t mask : {mode_t{022}, mode_t{027}}) {
    ::umask(mask);
    // Umask 022 gives 0644 and 027 gives 0640.
    const mode_t expected = 0666 & ~mask;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.folder + " " + c.link + " umask " + std::to_string(mask));
      Behave(c.behaviour);
      request_.format = c.format;
      request_.linkUrl = c.link;
      fs::remove_all(output_ / c.folder);
      ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted) << ui_.messages.back();
      for (const auto& entry : fs::directory_iterator(output_ / c.folder)) {
        EXPECT_EQ(entry.status().permissions(), static_cast<fs::perms>(expected)) << entry.path();
      }
      // Made again over itself, the movie keeps the mode it was given.
      ::chmod((output_ / (c.folder + "/" + c.movie)).c_str(), 0604);
      ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::kConverted);
      EXPECT_EQ(fs::status(output_ / (c.folder + "/" + c.movie)).permissions(),
                static_cast<fs::perms>(0604));
    }
  }
  ::umask(old);
}

// A tmpfs of ten pages as the output folder, with nine taken: the movie fits,
// the page (or the player) does not; with all ten taken, the SWF being built
// does not, and is named as the output rather than by its hidden name.
TEST_F(ConversionDriver, FullDiskAfterTheMovieIsAWriteFailureNamingTheFile) {
  // Only the superuser may mount a file system.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs the superuser";
  testing::TempDir disk;
  // 40k is ten 4096-byte pages, and the filler takes 9 or 10 of them.
  if (::system(("mount -t tmpfs -o size=40k tmpfs '" + disk.path() + "'").c_str()) != 0) {
    GTEST_SKIP() << "tmpfs cannot be mounted here";
  }
  AddPlayers(program_.path());
  request_.outputFolder = disk.path();
  request_.audioEnabled = false;
  testing::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "1", "-c:v", "flv1"},
                     program_ / "real.flv");
  request_.widthText = "64";
  request_.heightText = "48";
  struct Case {
    OutputFormat format;
    std::string link, behaviour, folder, failedFile;
    int pagesTaken;
  };
  // With nine pages taken, the movie fits but the page or player.swf does not. With ten taken, the
  // SWF built from the FLV fails.
  const Case cases[] = {
      {OutputFormat::kSwf, "http://", "swf", "Holiday_2009_avi_SWF/", "Holiday.2009.html", 9},
      {OutputFormat::kFlvPlayer, "http://", "flv", "Holiday_2009_avi_FLV_player/", "player.swf", 9},
      {OutputFormat::kSwf, "http://example.org/", "real-flv", "Holiday_2009_avi_SWF/",
       "Holiday.2009.swf", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    for (const auto& entry : fs::directory_iterator(disk.path())) fs::remove_all(entry.path());
    testing::WriteFile(disk / "filler", std::string(c.pagesTaken * 4096, 'f'));
    Behave(c.behaviour);
    request_.format = c.format;
    request_.linkUrl = c.link;
    testing::RecordingUserInterface ui;
    ConversionOutcome outcome = ConvertFile(request_, ui, texts_);
    EXPECT_EQ(outcome.ending, ConversionOutcome::Ending::kFailed);
    EXPECT_EQ(ErrorNumber(outcome.code), 6);
    ASSERT_EQ(ui.messages.size(), 1u) << "no success before the failure";
    EXPECT_NE(ui.messages[0].find(disk / c.folder + c.failedFile + ": No space left on device"),
              std::string::npos)
        << ui.messages[0];
    // The hidden name of a file being written never appears in the message.
    EXPECT_EQ(ui.messages[0].find(".clipray-"), std::string::npos) << ui.messages[0];
    EXPECT_TRUE(ui.opened.empty());
  }
  // Unmounted so the temporary folder can be removed.
  EXPECT_EQ(::system(("umount '" + disk.path() + "'").c_str()), 0);
}

}  // namespace
}  // namespace clipray
