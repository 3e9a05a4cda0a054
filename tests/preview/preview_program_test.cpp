// clipray-convert --preview as people run it: it prints the addresses, serves
// until Ctrl+C, and the movies of real conversions play through it in
// headless Chromium with the Ruffle runtime.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "platform/special_folders.h"
#include "publish/player_deployment.h"
#include "publish/ruffle.h"
#include "publish/test_pages.h"
#include "request/conversion_request.h"
#include "support/test_support.h"
#include "swf/movie/swf_tag_reader.h"

extern char** environ;

namespace clipray {
namespace {

namespace fs = std::filesystem;
using testing::MakeMedia;
using testing::ProcessResult;
using testing::RecordingUserInterface;
using testing::RunProgram;
using testing::TempDir;

std::string Convert() { return testing::ProgramDir() + "/clipray-convert"; }

// clipray-convert --preview running in the background, its standard output
// read line by line.
class PreviewProcess {
 public:
  explicit PreviewProcess(const std::string& folder) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    std::vector<std::string> argv{Convert(), "--preview", folder, "--no-open"};
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    output_ = ends[0];
  }
  ~PreviewProcess() {
    if (pid_ > 0) Interrupt();
    if (output_ >= 0) ::close(output_);
  }

  // The next line of standard output, or nothing at its end.
  std::optional<std::string> ReadLine() {
    std::string line;
    char c;
    while (::read(output_, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return std::nullopt;
  }

  // Ctrl+C; the exit status.
  int Interrupt() {
    ::kill(pid_, SIGINT);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

TEST(PreviewProgram, PrintsTheAddressesServesThePagesAndStopsOnCtrlC) {
  TempDir folder;
  const std::string page = "<html>\r\n<head>\r\n</head>\r\n<body>b</body>\r\n</html>\r\n";
  testing::WriteFile(folder / "b.html", page);
  testing::WriteFile(folder / "a b.html", page);
  testing::WriteFile(folder / "clip.flv", "FLV");
  PreviewProcess preview(folder.path());
  std::optional<std::string> first = preview.ReadLine(), second = preview.ReadLine();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->rfind("http://127.0.0.1:", 0), 0u) << *first;
  EXPECT_NE(first->find("/a%20b.html"), std::string::npos) << *first;
  EXPECT_NE(second->find("/b.html"), std::string::npos) << *second;

  ProcessResult fetched = RunProgram({"curl", "-sS", *second});
  if (fetched.exitCode != 127) {  // curl may be missing
    EXPECT_EQ(fetched.exitCode, 0) << fetched.output;
    EXPECT_NE(fetched.output.find("/.ruffle/ruffle.js\"></script></head>"), std::string::npos)
        << fetched.output;
  }
  EXPECT_EQ(testing::ReadFile(folder / "b.html"), page);
  EXPECT_EQ(preview.Interrupt(), 0);
}

// An address of the preview: its port and the path after the host.
struct PreviewAddress {
  uint16_t port = 0;
  std::string path;
};

PreviewAddress ReadAddress(const std::string& url) {
  const std::string prefix = "http://127.0.0.1:";
  PreviewAddress address;
  if (url.rfind(prefix, 0) != 0) return address;
  const size_t slash = url.find('/', prefix.size());
  address.port = static_cast<uint16_t>(std::stoi(url.substr(prefix.size(), slash)));
  address.path = url.substr(slash);
  return address;
}

int ConnectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// GETs `path`; the whole answer, or with `dropAfter` only that many bytes
// before the connection is reset, as a browser drops a download.
std::string Fetch(uint16_t port, const std::string& path, size_t dropAfter = SIZE_MAX) {
  const int fd = ConnectTo(port);
  if (fd < 0) return "";
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string received;
  char buffer[65536];
  ssize_t got;
  while (received.size() < dropAfter && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
    received.append(buffer, static_cast<size_t>(got));
  }
  if (dropAfter != SIZE_MAX) {
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  ::close(fd);
  return received;
}

// A browser stopping a page, seeking in the FLV or reloading drops downloads
// part way: the preview serves on and answers the next request.
TEST(PreviewProgram, SurvivesDroppedDownloadsAndAnswersTheNextRequest) {
  TempDir folder;
  testing::WriteFile(folder / "clip.html", "<html><head></head><body></body></html>");
  testing::WriteFile(folder / "clip.flv", std::string(48 << 20, 'v'));
  PreviewProcess preview(folder.path());
  std::optional<std::string> url = preview.ReadLine();
  ASSERT_TRUE(url);
  const PreviewAddress page = ReadAddress(*url);
  ASSERT_NE(page.port, 0);
  const std::string movie = page.path.substr(0, page.path.rfind('/') + 1) + "clip.flv";
  for (int drop = 0; drop < 10; ++drop) Fetch(page.port, movie, 4096);
  const std::string answer = Fetch(page.port, page.path);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK", 0), 0u) << answer.substr(0, 200);
  EXPECT_EQ(preview.Interrupt(), 0);
}

// A page that loads Ruffle from its public address is previewed with the
// preview's own copy: nothing the browser loads by itself leaves the machine.
TEST(PreviewProgram, PublicPagesArePreviewedWithTheLocalRuffleOnly) {
  TempDir folder;
  testing::WriteFile(folder / "clip.swf", "CWS");
  testing::WriteFile(folder / "clip.flv", "FLV");
  testing::WriteFile(folder / "clip.html",
                     BuildSwfPage(folder / "clip.swf", "160", "120", 0, RuffleMode::kPublic));
  testing::WriteFile(folder / "player.html", BuildPlayerPage(folder / "clip.flv", "160", "120", 20,
                                                             "skin3.swf", "", RuffleMode::kPublic));
  for (const char* name : {"clip.html", "player.html"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(testing::ReadFile(folder / name).find(RufflePublicAddress()), std::string::npos);
    PreviewProcess preview(folder / name);
    std::optional<std::string> url = preview.ReadLine();
    ASSERT_TRUE(url);
    const PreviewAddress address = ReadAddress(*url);
    std::string served = Fetch(address.port, address.path);
    ASSERT_EQ(served.rfind("HTTP/1.1 200 OK", 0), 0u) << served.substr(0, 200);
    // What the page shows as text (the code to copy in its box) is no address
    // the browser loads, nor are links, which wait for a click, and the
    // plug-in download addresses that only the long gone Flash plug-in read.
    const size_t box = served.find("<textarea");
    ASSERT_NE(box, std::string::npos);
    served.erase(box, served.find("</textarea>") - box);
    for (const std::string attribute : {"src=\"", "data=\"", "<link href=\"", "url("}) {
      for (size_t at = served.find(attribute); at != std::string::npos;
           at = served.find(attribute, at + 1)) {
        const std::string value = served.substr(at + attribute.size(), 40);
        EXPECT_TRUE(value.rfind("http:", 0) != 0 && value.rfind("https:", 0) != 0 &&
                    value.rfind("//", 0) != 0)
            << attribute << value;
      }
    }
    EXPECT_EQ(served.find("unpkg.com"), std::string::npos);
    EXPECT_EQ(preview.Interrupt(), 0);
  }
}

TEST(PreviewProgram, RefusesWhatItCannotServe) {
  TempDir folder;
  testing::WriteFile(folder / "clip.flv", "FLV");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* said;
  };
  const Case cases[] = {
      {{"--preview"}, 2, "--preview needs a folder"},
      {{"--preview", folder.path(), folder.path()}, 2, "--preview takes one folder"},
      {{"--preview", "--open-wide", folder.path()}, 2, "unknown option: --open-wide"},
      {{"--preview", folder / "nothing"}, 1, "is not a folder"},
      {{"--preview", folder / "clip.flv"}, 1, "is not a folder"},
      {{"--preview", folder.path()}, 1, "holds no test page (.html) to preview"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{Convert()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult result = RunProgram(argv);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
  }
}

// --- The movies play -------------------------------------------------------

bool BrowserTestsCanRun(std::string& missing) {
  if (!fs::exists("/usr/bin/chromium")) missing = "/usr/bin/chromium";
  if (!fs::exists(std::string(CLIPRAY_NODE_MODULES) + "/playwright-core")) {
    missing = "playwright-core (npm ci)";
  }
  if (!fs::exists(testing::ProgramDir() + "/Players/ruffle/ruffle.js")) missing = "Ruffle";
  return missing.empty();
}

bool HaveEncoder() { return fs::exists(testing::ProgramDir() + "/mmpeg"); }
bool HavePlayer() { return fs::exists(testing::ProgramDir() + "/Players/player.swf"); }

// The folder of the one test page under `root`, or empty.
std::string FolderOfPage(const std::string& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() == ".html") return entry.path().parent_path().string();
  }
  return "";
}

// A sample with a moving picture and a tone, as people convert them.
std::string MakeSample(const TempDir& work) {
  const std::string sample = work / "sample.avi";
  MakeMedia(
      {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15", "-f", "lavfi", "-i",
       "sine=frequency=440:sample_rate=22050", "-t", "6", "-c:v", "mjpeg", "-c:a", "pcm_s16le"},
      sample);
  return sample;
}

// The FLV the encoder would write, made with the ffmpeg program while our
// encoder is not built.
std::string MakeFlv(const std::string& folder, const std::string& name) {
  const std::string flv = folder + "/" + name;
  MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=22050", "-t", "6", "-c:v", "flv1", "-c:a",
             "libmp3lame", "-ar", "22050"},
            flv);
  return flv;
}

std::string RuffleFolder() { return testing::ProgramDir() + "/Players/ruffle"; }

// A converted "SWF with link" folder whose page brings Ruffle as `ruffle`
// says: by the whole conversion when the encoder is built, else by the SWF
// output step on an FLV and the page writer.
std::string MakeSwfWithLink(const TempDir& work, RuffleMode ruffle = RuffleMode::kPublic) {
  const std::string mode(RuffleModeName(ruffle));
  if (HaveEncoder()) {
    // The conversion makes its sub-folder in an output folder that exists.
    fs::create_directory(work / "out");
    ProcessResult converted =
        RunProgram({Convert(), "--format", "swf", "--link", "https://example.com/", "--ruffle",
                    mode, "--output-folder", work / "out", "--overwrite", MakeSample(work)});
    EXPECT_EQ(converted.exitCode, 0) << converted.output;
    return FolderOfPage(work / "out");
  }
  fs::create_directory(work / "out");
  const std::string flv = MakeFlv(work.path(), "sample.flv");
  const std::string swf = work / "out/sample.swf";
  ProcessResult built =
      RunProgram({Convert(), "swf-from-flv", flv, swf, "--link", "https://example.com/"});
  EXPECT_EQ(built.exitCode, 0) << built.output;
  RecordingUserInterface ui;
  if (ruffle == RuffleMode::kCopy) {
    EXPECT_TRUE(CopyRuffle(RuffleFolder(), work / "out"));
  }
  WriteSwfTestPage(swf, "160", "120", 0, ui, ruffle);
  return work / "out";
}

// A converted "FLV+player" folder with a look, made the same two ways.
std::string MakeFlvPlayer(const TempDir& work, RuffleMode ruffle = RuffleMode::kPublic) {
  const std::string mode(RuffleModeName(ruffle));
  if (HaveEncoder()) {
    fs::create_directory(work / "out");
    ProcessResult converted =
        RunProgram({Convert(), "--format", "flv-player", "--skin", "3", "--ruffle", mode,
                    "--output-folder", work / "out", "--overwrite", MakeSample(work)});
    EXPECT_EQ(converted.exitCode, 0) << converted.output;
    return FolderOfPage(work / "out");
  }
  fs::create_directory(work / "out");
  const std::string flv = MakeFlv(work / "out", "sample.flv");
  MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120", "-frames:v", "1"},
            work / "first_frame.png");
  ConversionRequest request;
  request.format = OutputFormat::kFlvPlayer;
  request.skinIndex = 3;
  request.skinImagePath = testing::ProgramDir() + "/Players/skin3.png";
  request.firstFramePicture = work / "first_frame.png";
  ConversionPaths paths;
  paths.workFolder = work / "out/";
  paths.outputFile = flv;
  OverrideProgramFolder(testing::ProgramDir());
  DeployedPlayer deployed = DeployPlayer(request, paths);
  OverrideProgramFolder("");
  RecordingUserInterface ui;
  if (ruffle == RuffleMode::kCopy) {
    EXPECT_TRUE(CopyRuffle(RuffleFolder(), work / "out"));
  }
  WritePlayerTestPage(flv, "160", "120", 20, deployed.skinName, deployed.pictureName, ui, ruffle);
  return work / "out";
}

fs::path ScreenshotFolder() {
  const fs::path shots = fs::path(testing::ProgramDir()).parent_path() / "screenshots";
  fs::create_directories(shots);
  return shots;
}

// Runs play_check.js on `address` with `options`; the last picture goes to
// build/screenshots/.
void ExpectPlayCheck(const std::string& address, const std::string& kind,
                     const std::string& screenshot, const std::vector<std::string>& options) {
  TempDir home;
  std::vector<std::string> argv = {"timeout",
                                   "180",
                                   "env",
                                   "HOME=" + home.path(),
                                   std::string("NODE_PATH=") + CLIPRAY_NODE_MODULES,
                                   "node",
                                   testing::SourceDir() + "/tests/preview/play_check.js",
                                   address,
                                   (ScreenshotFolder() / screenshot).string(),
                                   kind};
  argv.insert(argv.end(), options.begin(), options.end());
  ProcessResult checked = RunProgram(argv);
  EXPECT_EQ(checked.exitCode, 0) << checked.output;
  EXPECT_NE(checked.output.find("\"played\":true"), std::string::npos) << checked.output;
}

// Serves `folder` with clipray-convert --preview and lets the browser check
// that the movie plays; the last picture goes to build/screenshots/.
void ExpectPlays(const std::string& folder, const std::string& kind,
                 const std::string& screenshot) {
  ASSERT_FALSE(folder.empty());
  std::map<std::string, std::string> before;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) before[entry.path().string()] = testing::ReadFile(entry.path());
  }
  PreviewProcess preview(folder);
  std::optional<std::string> url = preview.ReadLine();
  ASSERT_TRUE(url);
  ExpectPlayCheck(*url, kind, screenshot, {});
  EXPECT_EQ(preview.Interrupt(), 0);
  // Serving changed nothing in the folder.
  for (const auto& [path, bytes] : before) {
    EXPECT_EQ(testing::ReadFile(path), bytes) << path;
  }
}

TEST(PreviewInBrowser, SwfWithLinkPlays) {
  std::string missing;
  if (!BrowserTestsCanRun(missing)) GTEST_SKIP() << "missing " << missing;
  TempDir work;
  ExpectPlays(MakeSwfWithLink(work), "swf", "preview-swf-with-link.png");
}

TEST(PreviewInBrowser, FlvWithPlayerPlays) {
  std::string missing;
  if (!BrowserTestsCanRun(missing)) GTEST_SKIP() << "missing " << missing;
  if (!HavePlayer()) GTEST_SKIP() << "the player movie is not built";
  TempDir work;
  ExpectPlays(MakeFlvPlayer(work), "player", "preview-flv-player.png");
}

// Every way of bringing Ruffle plays in the preview, offline: the copy as it
// is, the public address through the preview's own copy, none as before.
TEST(PreviewInBrowser, EveryRuffleModePlaysOffline) {
  std::string missing;
  if (!BrowserTestsCanRun(missing)) GTEST_SKIP() << "missing " << missing;
  for (RuffleMode mode : {RuffleMode::kPublic, RuffleMode::kCopy, RuffleMode::kNone}) {
    const std::string name(RuffleModeName(mode));
    SCOPED_TRACE(name);
    TempDir work;
    ExpectPlays(MakeSwfWithLink(work, mode), "swf", "preview-ruffle-" + name + ".png");
  }
}

std::string PageIn(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".html") return entry.path().filename().string();
  }
  return "";
}

// The folder's own copy of Ruffle: what a browser loads and the licences.
std::vector<std::string> CopiedRuffle(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder + "/ruffle", error)) {
    EXPECT_EQ(testing::ReadFile(entry.path().string()),
              testing::ReadFile(RuffleFolder() + "/" + entry.path().filename().string()));
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ShippedRuffle() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(RuffleFolder())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The pages as they are written play on any web server, with nothing added:
// the copy mode's folder from a plain static server; the public mode's page
// with Ruffle's public address answered by the test (there is no internet).
TEST(PagesInBrowser, PlayAsWrittenWithRuffleCopiedOrFromItsPublicAddress) {
  std::string missing;
  if (!BrowserTestsCanRun(missing)) GTEST_SKIP() << "missing " << missing;
  const std::string publicFolder = RufflePublicAddress().substr(
      0, RufflePublicAddress().size() - std::string("ruffle.js").size());
  struct Case {
    RuffleMode mode;
    bool swf;
  };
  for (const Case& c : {Case{RuffleMode::kCopy, true}, Case{RuffleMode::kCopy, false},
                        Case{RuffleMode::kPublic, true}, Case{RuffleMode::kPublic, false}}) {
    if (!c.swf && !HavePlayer()) continue;
    const std::string name = std::string(RuffleModeName(c.mode)) + (c.swf ? "-swf" : "-player");
    SCOPED_TRACE(name);
    TempDir work;
    const std::string folder = c.swf ? MakeSwfWithLink(work, c.mode) : MakeFlvPlayer(work, c.mode);
    ASSERT_FALSE(folder.empty());
    const std::string page = PageIn(folder);
    const std::string written = testing::ReadFile(folder + "/" + page);
    EXPECT_NE(written.find(RuffleScriptElement(c.mode) + "\r\n</head>"), std::string::npos);
    std::vector<std::string> options = {"--serve", folder};
    if (c.mode == RuffleMode::kCopy) {
      EXPECT_EQ(CopiedRuffle(folder), ShippedRuffle());
    } else {
      EXPECT_FALSE(fs::exists(folder + "/ruffle"));
      options.insert(options.end(), {"--answer", publicFolder + "=" + RuffleFolder()});
    }
    ExpectPlayCheck(page, c.swf ? "swf" : "player", "page-ruffle-" + name + ".png", options);
  }
}

// The first byte of each video tag's data, read by hand from the FLV.
std::string VideoTagTypeBytes(const std::string& flv) {
  std::string bytes;
  for (size_t at = 13; at + 11 < flv.size();) {
    const size_t size = static_cast<uint8_t>(flv[at + 1]) << 16 |
                        static_cast<uint8_t>(flv[at + 2]) << 8 | static_cast<uint8_t>(flv[at + 3]);
    if (flv[at] == 9 && size > 0) bytes += flv[at + 11];
    at += 11 + size + 4;
  }
  return bytes;
}

// Screen video keeps each frame's own frame type: the picture changes between
// key frames (one every ten frames, two seconds here) and Ruffle reports nothing.
TEST(PagesInBrowser, ScreenVideoPlaysBetweenKeyFrames) {
  std::string missing;
  if (!BrowserTestsCanRun(missing)) GTEST_SKIP() << "missing " << missing;
  TempDir work;
  const std::string flv = work / "screen.flv";
  MakeMedia({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=5", "-t", "8", "-c:v", "flashsv", "-g",
             "10"},
            flv);
  fs::create_directory(work / "out");
  const std::string swf = work / "out/screen.swf";
  ProcessResult built = RunProgram({Convert(), "swf-from-flv", flv, swf, "--no-sound"});
  ASSERT_EQ(built.exitCode, 0) << built.output;

  const std::string types = VideoTagTypeBytes(testing::ReadFile(flv));
  ASSERT_EQ(types.size(), 40u);
  EXPECT_EQ(types[0], 0x13);
  EXPECT_EQ(types[1], 0x23);
  std::string leading;
  for (const testing::SwfTag& tag : testing::ReadSwf(testing::ReadFile(swf)).tags) {
    if (tag.code == 61 && tag.body.size() > 4) leading += tag.body[4];
  }
  EXPECT_EQ(testing::HexOfBytes(leading), testing::HexOfBytes(types));

  RecordingUserInterface ui;
  ASSERT_TRUE(CopyRuffle(RuffleFolder(), work / "out"));
  WriteSwfTestPage(swf, "160", "120", 0, ui, RuffleMode::kCopy);
  // Pictures 0.4 s apart differ within a key frame's two seconds only when
  // the inter frames are shown.
  ExpectPlayCheck("screen.html", "swf", "screen-video.png",
                  {"--serve", work / "out", "--pictures", "4"});
}

}  // namespace
}  // namespace clipray
