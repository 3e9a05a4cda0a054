// clipray-convert with the real encoder on samples made by ffmpeg, the outputs
// read back with ffprobe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "publish/test_pages.h"
#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

// Returns a followed by b; a is taken by value, so the caller's vector is unchanged.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ffmpeg lavfi inputs: a 2 s, 320x240, 25 fps test picture and a 2 s sine tone forced to two
// channels at 44.1 kHz, matching the "44100|2" that the sound checks expect.
const std::vector<std::string> kPicture{"-f", "lavfi", "-i",
                                        "testsrc=size=320x240:rate=25:duration=2"};
const std::vector<std::string> kStereoSound{
    "-f", "lavfi", "-i", "sine=duration=2:sample_rate=44100", "-ac", "2"};

// What ffprobe sees: one line "codec|type|width|height" or "codec|type|rate|channels" a
// stream, in sorted order (which stream comes first in a file is the muxer's choice).
std::string Streams(const std::string& file) {
  const std::string output =
      testing::RunProgram({"ffprobe", "-v", "error", "-show_entries",
                           "stream=codec_type,codec_name,width,height,sample_rate,channels", "-of",
                           "compact=p=0:nk=1", file})
          .output;
  std::vector<std::string> lines;
  std::istringstream in(output);
  // Each line gets its newline back before sorting, so the joined result ends in "\n", as every
  // expected string does.
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& line : lines) sorted += line;
  return sorted;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code overload makes a missing folder give an empty list instead of throwing, so "is
  // empty" also holds when the folder was never made.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The bytes of an SWF file's body, inflated when it is compressed.
std::string SwfBody(const std::string& file) {
  // A file that is not compressed, or is shorter than the 8-byte header, yields its bytes after
  // the header; a short file yields "".
  const std::string bytes = testing::ReadFile(file);
  if (bytes.size() < 8 || bytes[0] != 'C') return bytes.substr(std::min<size_t>(8, bytes.size()));
  // Bytes 4 to 7 hold the SWF length, little-endian, and it is used as the buffer size. bytes[7]
  // is widened before the 24-bit shift, so a top byte of 0x80 or more cannot overflow an int.
  uLongf size = static_cast<uint8_t>(bytes[4]) | static_cast<uint8_t>(bytes[5]) << 8 |
                static_cast<uint8_t>(bytes[6]) << 16 | static_cast<uLongf>(bytes[7]) << 24;
  std::string body(size, '\0');
  uLongf got = size;
  // uncompress writes at most got bytes and sets got to the amount inflated. Any zlib failure
  // gives "", so the searches in SwfBody's callers then fail.
  if (uncompress(reinterpret_cast<Bytef*>(body.data()), &got,
                 reinterpret_cast<const Bytef*>(bytes.data() + 8), bytes.size() - 8) != Z_OK) {
    return {};
  }
  // Trims the buffer to what was actually inflated.
  body.resize(got);
  return body;
}

class ConvertProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test in this fixture needs the built mmpeg beside the program, and skips otherwise.
    if (!testing::Exists(testing::ProgramDir() + "/mmpeg")) GTEST_SKIP() << "mmpeg is not built";
    // TMPDIR points at this folder, so TemporaryFiles can show what a run leaves behind.
    fs::create_directory(home_ / "tmp");
    source_ = media_ / "Clip One.avi";
    // The source is "Clip One.avi": the 2 s test picture as MPEG-4 with stereo 16-bit PCM. The
    // space in its name reaches every output path.
    testing::MakeMedia(Join(Join(kPicture, kStereoSound), {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}),
                       source_);
  }

  // Runs clipray-convert with its own home, settings and temporary folder.
  std::vector<std::string> Command(const std::vector<std::string>& args) {
    // argv[3] is the TMPDIR entry and argv[6] the output folder, which tests replace by index.
    std::vector<std::string> argv{"env",
                                  "HOME=" + home_.path(),
                                  "XDG_CONFIG_HOME=" + home_.path() + "/config",
                                  "TMPDIR=" + home_.path() + "/tmp",
                                  testing::ProgramDir() + "/clipray-convert",
                                  "--output-folder",
                                  output_.path()};
    return Join(argv, args);
  }
  testing::ProcessResult Convert(const std::vector<std::string>& args) {
    return testing::RunProgram(Command(args));
  }
  // The files left in the temporary folder, however deep; the private
  // folder that previews are made in may stay, but empty.
  std::vector<std::string> TemporaryFiles() {
    std::vector<std::string> names;
    std::error_code error;
    // increment(error) keeps an unreadable entry from throwing mid-walk.
    for (auto it = fs::recursive_directory_iterator(home_ / "tmp", error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (!it->is_directory()) names.push_back(it->path().lexically_relative(home_ / "tmp"));
    }
    return names;
  }

  // Each TempDir gives the fixture its own folder, so runs do not see each other's files.
  testing::TempDir home_, media_, output_;
  std::string source_;
};

TEST_F(ConvertProgramTest, FlvWithoutSound) {
  const testing::ProcessResult result = Convert({"--format", "flv", "--no-audio", source_});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("The file Clip One.flv has been successfully created."),
            std::string::npos)
      << result.output;
  // The result goes into a folder named from the source name, its extension and the format: "Clip
  // One_avi_FLV".
  EXPECT_EQ(FilesIn(output_ / "Clip One_avi_FLV"), (std::vector<std::string>{"Clip One.flv"}));
  EXPECT_EQ(Streams(output_ / "Clip One_avi_FLV/Clip One.flv"), "flv1|video|320|240\n");
  // A successful run must leave no file behind in its temporary folder.
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ConvertProgramTest, FlvWithEachAudioQualityAndChannels) {
  struct Case {
    std::vector<std::string> options;
    std::string sound;
  };
  const Case cases[] = {
      {{}, "mp3|audio|44100|2"},  // the inspection's choice for 44.1 kHz stereo
      {{"--audio-quality", "good", "--mono"}, "mp3|audio|22050|1"},
      {{"--audio-quality", "poor", "--stereo"}, "mp3|audio|22050|2"},
  };
  for (const Case& c : cases) {
    // Removes the previous case's result first, because the default answer for an existing file is
    // to ask.
    fs::remove_all(output_ / "Clip One_avi_FLV");
    const testing::ProcessResult result =
        Convert(Join(Join({"--format", "flv", "--size", "160x"}, c.options), {source_}));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(Streams(output_ / "Clip One_avi_FLV/Clip One.flv"),
              "flv1|video|160|120\n" + c.sound + "\n");
  }
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ConvertProgramTest, FlvWithPlayerGetsItsPageBeside) {
  // With no --format, the default FLV player is made; "--json" turns the report into JSON with an
  // "ending" field.
  const testing::ProcessResult result = Convert({"--skin", "0", "--json", source_});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find(R"("ending":"converted")"), std::string::npos) << result.output;
  const std::string folder = output_ / "Clip One_avi_FLV_player";
  const std::vector<std::string> files = FilesIn(folder);
  for (const char* name : {"Clip One.flv", "Clip One.html", "Clip One.png"}) {
    EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
  }
  // The page must refer to the video by its file name.
  EXPECT_NE(testing::ReadFile(folder + "/Clip One.html").find("Clip One.flv"), std::string::npos);
}

TEST_F(ConvertProgramTest, LoopingSwfWithoutLinkIsWrittenByTheEncoder) {
  const testing::ProcessResult result = Convert({"--format", "swf", "--no-audio", source_});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string swf = output_ / "Clip One_avi_SWF/Clip One.swf";
  EXPECT_EQ(Streams(swf), "flv1|video|320|240\n");
  // An SWF result comes with its own HTML page.
  EXPECT_TRUE(testing::Exists(output_ / "Clip One_avi_SWF/Clip One.html"));
}

// --ruffle: the page's script line in its head (the rest is the page of
// "none", byte for byte), and Ruffle's files beside it only for "copy". An
// output without a page gets no Ruffle.
TEST_F(ConvertProgramTest, EachRuffleModeWritesItsPageAndCopiesRuffleOnlyForCopy) {
  struct Case {
    const char* mode;
    RuffleMode ruffle;
    const char* format;
    bool copied;
  };
  const Case cases[] = {
      {"public", RuffleMode::kPublic, "swf", false},
      {"copy", RuffleMode::kCopy, "swf", true},
      {"none", RuffleMode::kNone, "swf", false},
      {"copy", RuffleMode::kCopy, "flv", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.format);
    const std::string folder =
        output_ / (std::string("Clip One_avi_") + (c.format == std::string("swf") ? "SWF" : "FLV"));
    // Each case starts from an empty folder, so a Ruffle copy from an earlier case cannot count
    // toward this one.
    fs::remove_all(folder);
    const testing::ProcessResult result = Convert(
        {"--format", c.format, "--no-audio", "--size", "160x", "--ruffle", c.mode, source_});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Ruffle's files are copied only in "copy" mode and only for a format with a page, so the flv
    // case must find none.
    EXPECT_EQ(fs::exists(folder + "/ruffle/ruffle.js"), c.copied);
    if (c.format != std::string("swf")) continue;
    const std::string swf = folder + "/Clip One.swf";
    // The whole page must match BuildSwfPage, and the script element must sit just before </head>,
    // after the charset line. The line breaks are CRLF, and "none" has no script line at all.
    EXPECT_EQ(testing::ReadFile(folder + "/Clip One.html"),
              BuildSwfPage(swf, "160", "120", 0, c.ruffle));
    EXPECT_NE(
        testing::ReadFile(folder + "/Clip One.html")
            .find("</title>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
                  "charset=utf-8\">\r\n" +
                  (c.ruffle == RuffleMode::kNone ? "" : RuffleScriptElement(c.ruffle) + "\r\n") +
                  "</head>"),
        std::string::npos);
  }
}

TEST_F(ConvertProgramTest, SwfWithLinkIsBuiltWithItsButton) {
  const testing::ProcessResult result =
      Convert({"--format", "swf", "--link", "https://example.org/clip", source_});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string folder = output_ / "Clip One_avi_SWF";
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"Clip One.html", "Clip One.swf"}));
  const std::string swf = folder + "/Clip One.swf";
  // "CWS" marks a compressed SWF, so SwfBody has to inflate it before the link can be found.
  EXPECT_EQ(testing::ReadFile(swf).substr(0, 3), "CWS");
  EXPECT_NE(Streams(swf).find("flv1|video|320|240"), std::string::npos) << Streams(swf);
  EXPECT_NE(SwfBody(swf).find("https://example.org/clip"), std::string::npos);
  // The intermediate FLV the movie is built from must be gone after the run.
  EXPECT_TRUE(TemporaryFiles().empty()) << "the FLV the movie was built from is deleted";
}

TEST_F(ConvertProgramTest, RawAviGoesThroughRewrittenFrames) {
  const std::string raw = media_ / "raw.avi";
  // Uncompressed bgr24 frames, resized here to 160x120 on their way to FLV.
  testing::MakeMedia(Join(kPicture, {"-c:v", "rawvideo", "-pix_fmt", "bgr24"}), raw);
  const testing::ProcessResult result = Convert({"--format", "flv", "--size", "160x120", raw});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(Streams(output_ / "raw_avi_FLV/raw.flv"), "flv1|video|160|120\n");
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ConvertProgramTest, MissingCodecIsNamed) {
  const std::string made = media_ / "made.avi";
  testing::MakeMedia(Join(kPicture, {"-c:v", "mpeg4", "-vtag", "FMP4"}), made);
  std::string bytes = testing::ReadFile(made);
  // Renames the FMP4 codec tag everywhere in the file, so the source asks for a codec called ZZZZ
  // that has no decoder.
  for (size_t at = 0; (at = bytes.find("FMP4", at)) != std::string::npos;)
    bytes.replace(at, 4, "ZZZZ");
  testing::WriteFile(media_ / "odd.avi", bytes);
  const testing::ProcessResult result = Convert({media_ / "odd.avi"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find("The required video codec ZZZZ for the file odd.avi is not "
                               "installed"),
            std::string::npos)
      << result.output;
  // A failure must leave the output folder empty, without even the result folder.
  EXPECT_TRUE(FilesIn(output_.path()).empty());
}

TEST_F(ConvertProgramTest, UnwritableOutputFolderIsErrorSix) {
  // A regular file takes the name of the result folder, so the folder cannot be made.
  testing::WriteFile(output_ / "Clip One_avi_FLV", "a file where the folder would go");
  const testing::ProcessResult result = Convert({"--format", "flv", source_});
  EXPECT_EQ(result.exitCode, 1) << "a file where the folder goes stays there";
  EXPECT_NE(result.output.find("Error 6. Could not write the file to the output folder. Check "
                               "permissions or disk space."),
            std::string::npos)
      << result.output;
}

TEST_F(ConvertProgramTest, MessagesFollowTheChosenLanguage) {
  fs::create_directories(home_ / "config/Tervasto");
  // The settings file is read from XDG_CONFIG_HOME. Language=7 must turn the same error 6 into
  // German.
  testing::WriteFile(home_ / "config/Tervasto/CLIPRAY.conf", "[1.5]\nLanguage=7\n");
  testing::WriteFile(output_ / "Clip One_avi_FLV", "a file where the folder would go");
  const testing::ProcessResult result = Convert({"--format", "flv", source_});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find("Fehler 6. Die Datei konnte nicht in den Ausgabeordner "
                               "geschrieben werden."),
            std::string::npos)
      << result.output;
}

TEST_F(ConvertProgramTest, OverwriteAnswers) {
  fs::create_directory(output_ / "Clip One_avi_FLV");
  const std::string flv = output_ / "Clip One_avi_FLV/Clip One.flv";
  testing::WriteFile(flv, "mine");
  // With --no-overwrite, the existing file keeps its bytes and the skip still exits with 0.
  testing::ProcessResult result = Convert({"--format", "flv", "--no-overwrite", source_});
  EXPECT_EQ(result.exitCode, 0) << "a skip is no failure: " << result.output;
  EXPECT_EQ(testing::ReadFile(flv), "mine");
  result = Convert({"--format", "flv", "--overwrite", source_});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // After --overwrite, the file starts with the FLV signature instead of "mine".
  EXPECT_EQ(testing::ReadFile(flv).substr(0, 3), "FLV");
}

TEST_F(ConvertProgramTest, UsageErrorsTouchNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--size", "abcx120", source_},
        std::vector<std::string>{"--quality", "high", source_}}) {
    // A bad --size or --quality is a usage error, exit code 2, found before any file is touched.
    EXPECT_EQ(Convert(args).exitCode, 2);
  }
  EXPECT_TRUE(FilesIn(output_.path()).empty());
}

TEST_F(ConvertProgramTest, SeveralJobsAtOnceKeepTheirOwnFiles) {
  // Three copies of one source, converted with three jobs at a time, must each end up in their own
  // folder.
  std::vector<std::string> args{"--format", "flv", "--jobs", "3", "--json"};
  for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
    fs::copy_file(source_, media_ / name);
    args.push_back(media_ / name);
  }
  const testing::ProcessResult result = Convert(args);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  for (const char* name : {"a", "b", "c"}) {
    const std::string flv = output_.path() + "/" + name + "_avi_FLV/" + name + ".flv";
    EXPECT_EQ(Streams(flv), "flv1|video|320|240\nmp3|audio|44100|2\n") << name;
  }
  EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ConvertProgramTest, InterruptStopsTheEncoderAndLeavesNothing) {
  const std::string longer = media_ / "long.avi";
  // A 120 s 640x480 source at high quality, so the encoder is still running when the signal
  // arrives.
  testing::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=120", "-c:v",
                      "mpeg4", "-q:v", "2"},
                     longer);
  const std::vector<std::string> argv = Command({"--format", "flv", longer});
  // The program is forked directly instead of going through RunProgram, so that the test can
  // signal the child while it runs.
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> raw;
    // execvp takes char* const*; the strings in argv outlive the exec in the child.
    for (const std::string& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
    raw.push_back(nullptr);
    ::execvp(raw[0], raw.data());
    ::_exit(127);
  }
  // Interrupt once the encoder has written part of its file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 50 ms, for up to 60 s, until an .flv appears anywhere in the temporary folder,
  // then lets the encoder write for 300 ms more.
  while (std::chrono::steady_clock::now() < deadline) {
    bool started = false;
    for (const std::string& name : TemporaryFiles()) started |= name.ends_with(".flv");
    if (started) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(child, SIGINT);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Exit code 130 is 128 plus SIGINT's number 2, reported through a normal exit instead of death
  // by the signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_TRUE(TemporaryFiles().empty());
  // Neither the partial temporary file nor the result folder may remain.
  EXPECT_FALSE(fs::exists(output_ / "long_avi_FLV"));
  // No encoder of ours goes on running.
  EXPECT_NE(testing::RunProgram({"pgrep", "-f", home_.path() + "/tmp"}).exitCode, 0);
}

TEST_F(ConvertProgramTest, FullTemporaryFolderIsAnErrorNotASuccess) {
  // A 64 KiB file system as the temporary folder, in a mount namespace of our own,
  // and a clip whose video alone does not fit into it.
  const std::string tmp = home_ / "tmp";
  source_ = media_ / "Longer Clip.avi";
  testing::MakeMedia(Join({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=8"},
                          Join(kStereoSound, {"-c:v", "mpeg4", "-c:a", "pcm_s16le"})),
                     source_);
  // unshare -r -m gives the shell a user and mount namespace of its own. "$0" is the tmp path
  // after the script, and "$@" is the command that exec runs on top of the mount. A failed mount
  // exits with 99.
  std::vector<std::string> argv{"unshare",
                                "-r",
                                "-m",
                                "sh",
                                "-c",
                                "mount -t tmpfs -o size=64k none \"$0\" || exit 99; "
                                "exec \"$@\"",
                                tmp};
  const testing::ProcessResult result =
      testing::RunProgram(Join(argv, Command({"--format", "flv", source_})));
  // Without user namespaces, unshare fails or the mount exits with 99, so the test skips instead
  // of failing.
  if (result.exitCode == 99 || result.output.find("unshare:") != std::string::npos) {
    GTEST_SKIP() << "no private mount namespace here: " << result.output;
  }
  // A full temporary folder must end with 75, not success, and report error 1 or 9.
  EXPECT_EQ(result.exitCode, 75) << "a retry may help: " << result.output;
  EXPECT_TRUE(result.output.find("Error 1. ") != std::string::npos ||
              result.output.find("Error 9. ") != std::string::npos)
      << result.output;
  EXPECT_TRUE(FilesIn(output_ / "Longer Clip_avi_FLV").empty());
}

// Every file and folder of every result gets the mode of a new one under the
// user's umask, whatever the format, the link and the Ruffle copy.
TEST_F(ConvertProgramTest, ResultFilesHaveTheModeOfTheUmask) {
  struct Case {
    std::vector<std::string> options;
    std::string folder;
  };
  const Case cases[] = {
      {{"--format", "flv"}, "Clip One_avi_FLV"},
      {{"--format", "flv-player", "--ruffle", "copy"}, "Clip One_avi_FLV_player"},
      {{"--format", "swf"}, "Clip One_avi_SWF"},
      {{"--format", "swf", "--link", "http://example.org/", "--ruffle", "copy"},
       "Clip One_avi_SWF"},
  };
  for (const std::string mask : {"022", "027"}) {
    // The expected modes are the umask applied to 0666 for files and 0777 for folders: umask 022
    // gives 0644 and 0755, and umask 027 gives 0640 and 0750.
    const auto fileMode = static_cast<fs::perms>(0666 & ~std::stoi(mask, nullptr, 8));
    const auto folderMode = static_cast<fs::perms>(0777 & ~std::stoi(mask, nullptr, 8));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.folder + " umask " + mask);
      fs::remove_all(output_ / c.folder);
      // The shell sets the umask and then execs the command; "sh" fills $0, so "$@" is exactly the
      // command.
      const testing::ProcessResult result = testing::RunProgram(
          Join({"sh", "-c", "umask " + mask + " && exec \"$@\"", "sh"},
               Command(Join(Join(c.options, {"--size", "160x", "--overwrite"}), {source_}))));
      ASSERT_EQ(result.exitCode, 0) << result.output;
      EXPECT_EQ(fs::status(output_ / c.folder).permissions(), folderMode);
      int files = 0;
      for (const auto& entry : fs::recursive_directory_iterator(output_ / c.folder)) {
        EXPECT_EQ(entry.status().permissions(), entry.is_directory() ? folderMode : fileMode)
            << entry.path();
        // Counts regular files, so a folder walked with nothing in it fails the check that
        // follows.
        files += entry.is_regular_file();
      }
      EXPECT_GE(files, 1);
    }
  }
}

TEST_F(ConvertProgramTest, TemporaryFolderThatCannotBeUsedIsNamedWithItsCause) {
  testing::WriteFile(home_ / "a-file", "");
  struct Case {
    std::string tmpdir, cause;
  };
  const Case cases[] = {
      {home_ / "missing", "temporary folder " + home_ / "missing" + ": No such file or directory"},
      {home_ / "a-file", "temporary folder " + home_ / "a-file" + ": not a folder"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = Command({"--format", "flv", source_});
    // Replaces the TMPDIR entry with a missing path, then with a regular file.
    command[3] = "TMPDIR=" + c.tmpdir;
    const testing::ProcessResult result = testing::RunProgram(command);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("Error 1. "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("(" + c.cause + ")"), std::string::npos) << result.output;
    // The temporary folder's problem is reported as error 1 with its cause in brackets, and error
    // 23 must not be reported.
    EXPECT_EQ(result.output.find("Error 23"), std::string::npos) << result.output;
    EXPECT_TRUE(FilesIn(output_.path()).empty());
  }
}

TEST_F(ConvertProgramTest, SourcesThatCannotBeDecodedAreNamedWithTheCause) {
  testing::MakeMedia(Join(kPicture, {"-c:v", "mpeg4"}), media_ / "whole.mp4");
  const std::string whole = testing::ReadFile(media_ / "whole.mp4");
  // The first third of a valid MP4, then 100000 zero bytes, then a WAV with no picture: three
  // sources the program cannot decode.
  testing::WriteFile(media_ / "truncated.mp4", whole.substr(0, whole.size() / 3));
  testing::WriteFile(media_ / "zeros.mp4", std::string(100000, '\0'));
  testing::MakeMedia(kStereoSound, media_ / "sound only.wav");
  // An AVI of uncompressed frames whose headers declare 16000 x 16000 pixels.
  testing::MakeMedia({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-c:v",
                      "rawvideo", "-pix_fmt", "bgr24"},
                     media_ / "raw.avi");
  std::string huge = testing::ReadFile(media_ / "raw.avi");
  const uint32_t side = 16000;
  // The AVI main header's width and height follow its 8-byte chunk head and 32 bytes of earlier
  // fields. In the format chunk they follow the chunk head and the 4-byte header size. Both are
  // set to 16000.
  for (const auto& [chunk, offset] : {std::pair{"avih", 8 + 32}, std::pair{"strf", 8 + 4}}) {
    const size_t at = huge.find(chunk);
    ASSERT_NE(at, std::string::npos) << chunk;
    std::memcpy(&huge[at + offset], &side, 4);
    std::memcpy(&huge[at + offset + 4], &side, 4);
  }
  testing::WriteFile(media_ / "huge.avi", huge);
  const std::string folder = output_ / "failures";
  for (const std::string name : {"truncated.mp4", "zeros.mp4", "sound only.wav", "huge.avi"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> command = Command({"--format", "flv", media_ / name});
    // Replaces the output folder argument with a folder that does not exist yet.
    command[6] = folder;
    const testing::ProcessResult result = testing::RunProgram(command);
    EXPECT_EQ(result.exitCode, 1);
    const std::string path = media_ / name;
    // The cause is expected as "(path: cause)". The ')' must come more than 4 characters past the
    // name, so the text after ": " is not empty.
    const size_t named = result.output.find(std::string("(").append(path).append(": "));
    ASSERT_NE(named, std::string::npos) << result.output;
    EXPECT_GT(result.output.find(')', named), named + path.size() + 4)
        << "a cause follows the name: " << result.output;
  }
  // An output folder made only for failed runs must be removed again.
  EXPECT_FALSE(fs::exists(folder)) << "the output folder made for failures alone goes";
}

// A run whose result folder another conversion holds says whom it waits for,
// and Ctrl+C stops the wait.
TEST_F(ConvertProgramTest, WaitForAnotherConversionsFolderIsToldAndCanBeStopped) {
  const std::string work = output_ / "Clip One_avi_FLV";
  fs::create_directory(work);
  // O_CLOEXEC keeps the descriptor, and so the lock, from passing into the program that the child
  // execs.
  const int held = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The exclusive flock on the result folder makes the program wait for its holder, this test
  // process.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::string log = home_ / "log.txt";
  const std::vector<std::string> argv = Command({"--format", "flv", source_});
  const pid_t child = ::fork();
  if (child == 0) {
    // The child's stdout and stderr go to a file that the parent reads while the child still runs.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> raw;
    for (const std::string& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
    raw.push_back(nullptr);
    ::execvp(raw[0], raw.data());
    ::_exit(127);
  }
  // The expected message names the folder and the holder's process id, which is this test's own.
  const std::string told = work + "/: waiting for another conversion into this folder (process " +
                           std::to_string(::getpid()) + ") to end (Press Ctrl+C to abort)";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Waits, for up to 60 s, until the waiting message appears, then interrupts the wait.
  while (std::chrono::steady_clock::now() < deadline &&
         testing::ReadFile(log).find(told) == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(child, SIGINT);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(held);
  const std::string output = testing::ReadFile(log);
  EXPECT_NE(output.find(told), std::string::npos) << output;
  ASSERT_TRUE(WIFEXITED(status));
  // Interrupting the wait ends like any interrupt, with 130 and the abort message.
  EXPECT_EQ(WEXITSTATUS(status), 130) << output;
  EXPECT_NE(output.find("File conversion has been aborted."), std::string::npos) << output;
}

// With --lock-timeout, a result folder that stays held ends the wait with a failure a retry
// may mend, naming the folder and its holder; the folder and what it holds stay.
TEST_F(ConvertProgramTest, LockTimeoutEndsAWaitForAHeldFolder) {
  const std::string work = output_ / "Clip One_avi_FLV";
  fs::create_directory(work);
  testing::WriteFile(work + "/notes.txt", "the holder's");
  const int held = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // With --lock-timeout 1, the wait for the held folder gives up after a second.
  const testing::ProcessResult result =
      Convert({"--format", "flv", "--json", "--lock-timeout", "1", source_});
  ::close(held);
  EXPECT_EQ(result.exitCode, 75) << result.output;
  // The JSON report starts at the first '{' in the output.
  const nlohmann::json line = nlohmann::json::parse(result.output.substr(result.output.find('{')));
  EXPECT_EQ(line["ending"], "failed");
  EXPECT_EQ(line["retry"], true);
  const std::string message = line["message"];
  EXPECT_NE(message.find(work +
                         "/: its lock was not granted within 1 s, another conversion "
                         "(process " +
                         std::to_string(::getpid()) + ") holds it"),
            std::string::npos)
      << message;
  // Neither the holder's file nor a new result may be written when the lock times out.
  EXPECT_EQ(testing::ReadFile(work + "/notes.txt"), "the holder's");
  EXPECT_FALSE(fs::exists(work + "/Clip One.flv"));
  // A value that is no number of seconds is a usage error.
  EXPECT_EQ(Convert({"--lock-timeout", "-1", source_}).exitCode, 2);
}

}  // namespace
}  // namespace clipray
