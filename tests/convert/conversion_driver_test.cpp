#include "convert/conversion_driver.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "platform/media_reader.h"
#include "platform/special_folders.h"
#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

// A stand-in encoder: records each command line in calls.txt and writes its
// target as the behaviour file asks ("wav", "flv", "swf": what it writes;
// "zero": an empty-looking target; "hang": waits to be stopped; "keep-input":
// copies its video input beside itself as "input").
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
  *.wav) case "$behaviour" in *wav*) printf 'RIFFWAVE' > "$last";; esac ;;
  *.flv|*.swf)
    printf 'frame=    5 fps= 25 q=6.0\r'
    case "$behaviour" in *hang*) exec sleep 30;; esac
    case "$behaviour" in
      *zero*) printf '\000\000\000\000' > "$last" ;;
      *flv*|*swf*) printf 'FLV\001 data' > "$last" ;;
    esac ;;
esac
)";

class ConversionDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    OverrideProgramFolder(program_.path());
    testing::WriteFile(program_ / "mmpeg", kFakeEncoder);
    ::chmod((program_ / "mmpeg").c_str(), 0755);
    setenv("TMPDIR", temp_.path().c_str(), 1);
    texts_.ResetToEnglish();
    testing::WriteFile(source_.path() + "/Holiday.2009.avi", "RIFF");
    request_.sourcePath = source_.path() + "/Holiday.2009.avi";
    request_.route = SourceRoute::Direct;
    request_.sourceWidth = 320;
    request_.sourceHeight = 240;
    request_.frameCount = 10;
    request_.format = OutputFormat::Flv;
    request_.widthText = "320";
    request_.heightText = "240";
    request_.outputFolder = output_.path();
    request_.windowId = "4711";
  }
  void TearDown() override {
    OverrideProgramFolder("");
    unsetenv("TMPDIR");
  }

  void Behave(const std::string& behaviour) {
    testing::WriteFile(program_ / "behaviour", behaviour);
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    std::ifstream in(program_ / "calls.txt");
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
  }
  std::vector<std::string> TemporaryFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp_.path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  ConversionOutcome Convert() { return AVIReCode(request_, ui_, texts_); }

  testing::TempDir program_, temp_, source_, output_;
  LocalizedTexts texts_;
  ConversionRequest request_;
  testing::RecordingUserInterface ui_;
};

TEST_F(ConversionDriver, FlvWithoutSoundIsOneEncoderRunEndingInAn) {
  Behave("flv");
  request_.audioEnabled = false;
  ConversionOutcome outcome = Convert();
  EXPECT_EQ(outcome.ending, ConversionOutcome::Ending::Converted);
  std::string mmpeg = program_ / "mmpeg";
  std::string temp = temp_.path() + "/4711_001";
  EXPECT_EQ(Calls(), (std::vector<std::string>{"-qscale 6 -i " + request_.sourcePath +
                                               " -g 20 -an " + temp + ".flv"}));
  std::string work = output_ / "Holiday_2009_avi_FLV/";
  EXPECT_EQ(testing::ReadFile(work + "Holiday.2009.flv"), "FLV\001 data");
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
  const Case cases[] = {{0, true, "-ar 44100 -ab 128 -ac 2"},
                        {1, false, "-ar 22050 -ab 64 -ac 1"},
                        {2, true, "-ar 22050 -ab 32 -ac 2"},
                        {-1, false, "-ac 1"}};
  Behave("wav flv");
  for (const Case& c : cases) {
    fs::remove(program_ / "calls.txt");
    fs::remove_all(output_.path() + "/Holiday_2009_avi_FLV");
    request_.audioQuality = c.audioQuality;
    request_.stereo = c.stereo;
    request_.resize = true;
    request_.widthText = "161";
    request_.heightText = "121";
    ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::Converted);
    std::string temp = temp_.path() + "/4711_001";
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "-i " + request_.sourcePath + " -vn " + temp + ".wav",
                           "-qscale 6 -i " + request_.sourcePath + " -g 20 -s 160x120 -i " + temp +
                               ".wav " + c.piece + " " + temp + ".flv"}));
    EXPECT_TRUE(TemporaryFiles().empty());
  }
}

TEST_F(ConversionDriver, NoWavMeansNoSound) {
  Behave("flv");
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::Converted);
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
      ". There was an error while converting the file. Conversion has been terminated.";
  const Case cases[] = {
      {OutputFormat::Flv, "http://", "", 9, "Error 9" + converting},
      {OutputFormat::FlvPlayer, "http://", "zero", 9, "Error 9" + converting},
      {OutputFormat::Swf, "http://", "", 8, "Error 8" + converting},
      {OutputFormat::Swf, "http://example.org/", "", 7, "Error 7" + converting},
  };
  for (const Case& c : cases) {
    Behave(c.behaviour);
    request_.format = c.format;
    request_.linkUrl = c.link;
    testing::RecordingUserInterface ui;
    ConversionOutcome outcome = AVIReCode(request_, ui, texts_);
    EXPECT_EQ(outcome.code, c.code);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{c.message}));
    EXPECT_EQ(ui.icons, (std::vector<MessageIcon>{MessageIcon::Error}));
    EXPECT_TRUE(TemporaryFiles().empty());
  }
}

TEST_F(ConversionDriver, StaleTemporaryFileOfAnEarlierRunIsNotTakenForOutput) {
  Behave("");  // the encoder fails and writes nothing
  testing::WriteFile(temp_.path() + "/4711_001.flv", "FLV\001 stale");
  EXPECT_EQ(Convert().code, 9);
  EXPECT_FALSE(testing::Exists(output_ / "Holiday_2009_avi_FLV/Holiday.2009.flv"));
}

TEST_F(ConversionDriver, EncoderWritesTheLoopingSwfWithoutLink) {
  Behave("swf");
  request_.format = OutputFormat::Swf;
  request_.audioEnabled = false;
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::Converted);
  EXPECT_NE(Calls()[0].find(temp_.path() + "/4711_001.swf"), std::string::npos);
  EXPECT_TRUE(testing::Exists(output_ / "Holiday_2009_avi_SWF/Holiday.2009.swf"));
}

TEST_F(ConversionDriver, SwfThatCannotBeBuiltIsErrorSixAndItsFlvGoes) {
  Behave("flv");  // the stand-in's FLV is no FLV the movie builder can read
  request_.format = OutputFormat::Swf;
  request_.linkUrl = "http://example.org/";
  ConversionOutcome outcome = Convert();
  EXPECT_EQ(outcome.code, 6);
  EXPECT_EQ(ui_.messages,
            (std::vector<std::string>{"Error 6. Could not write the file to the output folder. "
                                      "Check permissions or disk space."}));
  EXPECT_FALSE(testing::Exists(output_ / "Holiday_2009_avi_SWF/Holiday.2009.swf"));
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ConversionDriver, UnwritableOutputFolderIsErrorSix) {
  Behave("flv");
  testing::WriteFile(output_ / "not-a-folder", "");
  request_.outputFolder = output_ / "not-a-folder";
  ConversionOutcome outcome = Convert();
  EXPECT_EQ(outcome.code, 6);
  EXPECT_EQ(ui_.messages,
            (std::vector<std::string>{"Error 6. Could not write the file to the output folder. "
                                      "Check permissions or disk space."}));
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
  for (const Case& c : {Case{"320", false}, Case{"abc", true}}) {
    request_.widthText = c.width;
    testing::RecordingUserInterface ui;
    ui.answerYes = c.answerYes;
    ConversionOutcome outcome = AVIReCode(request_, ui, texts_);
    EXPECT_EQ(outcome.ending, ConversionOutcome::Ending::Cancelled);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(Calls().empty());
  }
  EXPECT_FALSE(testing::Exists(output_ / "Holiday_2009_avi_FLV/Holiday.2009.flv"))
      << "Yes deletes the old output before the size is read";
}

TEST_F(ConversionDriver, OverwriteAnsweredYesReplacesTheOutput) {
  Behave("flv");
  fs::create_directory(output_ / "Holiday_2009_avi_FLV");
  testing::WriteFile(output_ / "Holiday_2009_avi_FLV/Holiday.2009.flv", "old");
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::Converted);
  EXPECT_EQ(testing::ReadFile(output_ / "Holiday_2009_avi_FLV/Holiday.2009.flv"), "FLV\001 data");
}

TEST_F(ConversionDriver, AbortDuringEncodingIsCodeThreeWithNothingLeft) {
  Behave("wav hang");
  class Aborting : public testing::RecordingUserInterface {
    void SetGauge(int percent) override {
      RecordingUserInterface::SetGauge(percent);
      if (percent != 50) RequestStop();  // 50 is the sound step's fixed gauge
    }
  } ui;
  ConversionOutcome outcome = AVIReCode(request_, ui, texts_);
  EXPECT_EQ(outcome.code, 3);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"File conversion has been aborted."}));
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ConversionDriver, MissingCodecIsReportedWithHelp) {
  request_.route = SourceRoute::CodecMissing;
  request_.codecName = "XVID";
  ConversionOutcome outcome = Convert();
  EXPECT_EQ(ui_.messages,
            (std::vector<std::string>{
                "The required video codec XVID for the file Holiday.2009.avi is not installed or "
                "cannot be located. Please install or re-install the required video codec and "
                "try again."}));
  EXPECT_EQ(ui_.icons, (std::vector<MessageIcon>{MessageIcon::Information}));
  EXPECT_EQ(ui_.helpTopics, (std::vector<int>{2}));
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(outcome.ending, ConversionOutcome::Ending::Failed);
}

class FrameTranscode : public ConversionDriver {
 protected:
  void SetUp() override {
    ConversionDriver::SetUp();
    request_.sourcePath = source_ / "raw.avi";
    testing::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-t", "1", "-c:v",
                        "rawvideo", "-pix_fmt", "bgr24"},
                       request_.sourcePath);
    request_.route = SourceRoute::FrameTranscode;
    request_.frameCount = 5;
    request_.frameRateRounded = 5;
    request_.audioEnabled = false;
    request_.resize = true;
    request_.widthText = "32";
    request_.heightText = "24";
  }
};

TEST_F(FrameTranscode, FramesAreRewrittenResizedIntoAnAviThatTheEncoderReads) {
  Behave("flv keep-input");
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::Converted);
  std::string temp = temp_.path() + "/4711_001";
  // The size piece is left out: the frames already have the chosen size.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"-qscale 6 -i " + temp + ".avi -g 20 -an " +
                                               temp + ".flv"}));
  MediaReader rewritten;
  ASSERT_TRUE(rewritten.Open(program_ / "input")) << rewritten.Error();
  EXPECT_EQ(rewritten.Width(), 32);
  EXPECT_EQ(rewritten.Height(), 24);
  EXPECT_EQ(rewritten.FrameCount(), 5);
  EXPECT_EQ(ui_.hints, (std::vector<std::string>{"Extracting video ", "FLV encoding "}));
  EXPECT_EQ(std::vector<int>(ui_.gauge.begin(), ui_.gauge.begin() + 6),
            (std::vector<int>{0, 0, 25, 50, 75, 100}));
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FrameTranscode, AbortWhileRewritingIsCodeThreeWithoutErrorPrefix) {
  Behave("flv");
  class Aborting : public testing::RecordingUserInterface {
    void SetGauge(int percent) override {
      RecordingUserInterface::SetGauge(percent);
      if (percent == 50) RequestStop();
    }
  } ui;
  ConversionOutcome outcome = AVIReCode(request_, ui, texts_);
  EXPECT_EQ(outcome.code, 3);
  EXPECT_EQ(ui.messages, (std::vector<std::string>{"File conversion has been aborted."}));
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(FrameTranscode, UnreadableSourceIsCodeFour) {
  Behave("flv");
  testing::WriteFile(request_.sourcePath, "RIFF but nothing else");
  ConversionOutcome outcome = Convert();
  EXPECT_EQ(outcome.code, 4);
  EXPECT_EQ(ui_.messages, (std::vector<std::string>{"Error 4. There was an error while "
                                                    "converting the file. Conversion has been "
                                                    "terminated."}));
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ConversionDriver, PlayerOutputGetsThePlayerItsLookAndATestPage) {
  Behave("flv");
  fs::create_directory(program_ / "Players");
  testing::WriteFile(program_ / "Players/player.swf", "FWS player");
  testing::WriteFile(program_ / "Players/skin3.swf", "FWS skin");
  testing::WriteFile(program_ / "Players/skin3.png", "PNG");
  testing::WriteFile(temp_ / "first_frame.png", "first");
  request_.format = OutputFormat::FlvPlayer;
  request_.skinIndex = 3;
  request_.skinImagePath = program_ / "Players/skin3.png";
  request_.firstFramePicture = temp_ / "first_frame.png";
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::Converted);
  std::string work = output_ / "Holiday_2009_avi_FLV_player/";
  for (const char* name : {"Holiday.2009.flv", "player.swf", "skin3.swf", "Holiday.2009.png"}) {
    EXPECT_TRUE(testing::Exists(work + name)) << name;
  }
  std::string page = testing::ReadFile(work + "Holiday.2009.html");
  EXPECT_NE(page.find("skin3.swf"), std::string::npos);
  EXPECT_NE(page.find("Holiday.2009.flv"), std::string::npos);
  EXPECT_EQ(ui_.opened, (std::vector<std::string>{work, work + "Holiday.2009.html"}));
}

TEST_F(ConversionDriver, SwfOutputGetsATestPageAndBareFlvNone) {
  Behave("swf flv");
  request_.audioEnabled = false;
  request_.format = OutputFormat::Swf;
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::Converted);
  std::string swfPage = output_ / "Holiday_2009_avi_SWF/Holiday.2009.html";
  EXPECT_NE(testing::ReadFile(swfPage).find("Holiday.2009.swf"), std::string::npos);
  EXPECT_EQ(ui_.opened.back(), swfPage);

  request_.format = OutputFormat::Flv;
  ASSERT_EQ(Convert().ending, ConversionOutcome::Ending::Converted);
  EXPECT_FALSE(testing::Exists(output_ / "Holiday_2009_avi_FLV/Holiday.2009.html"));
}

TEST_F(ConversionDriver, SecondConversionWhileOneRunsIsRefused) {
  Behave("flv");
  request_.audioEnabled = false;
  // "Convert Now" pressed again while the window processes events mid-run.
  class Impatient : public testing::RecordingUserInterface {
   public:
    std::function<void()> pressAgain;
    void ProcessEvents() override {
      if (auto press = std::exchange(pressAgain, nullptr)) press();
    }
  } ui;
  ConversionOutcome second;
  ui.pressAgain = [&] { second = AVIReCode(request_, ui, texts_); };
  EXPECT_EQ(AVIReCode(request_, ui, texts_).ending, ConversionOutcome::Ending::Converted);
  EXPECT_EQ(second.ending, ConversionOutcome::Ending::Cancelled);
  EXPECT_EQ(Calls().size(), 1u);
  EXPECT_EQ(ui.messages.size(), 1u);
  // Once the first has ended, the next one runs.
  fs::remove_all(output_ / "Holiday_2009_avi_FLV");
  EXPECT_EQ(AVIReCode(request_, ui, texts_).ending, ConversionOutcome::Ending::Converted);
}

TEST_F(ConversionDriver, NoRouteDoesNothing) {
  request_.route = SourceRoute::None;
  EXPECT_EQ(Convert().ending, ConversionOutcome::Ending::Cancelled);
  EXPECT_TRUE(ui_.messages.empty());
  EXPECT_TRUE(fs::is_empty(output_.path()));
}

}  // namespace
}  // namespace clipray
