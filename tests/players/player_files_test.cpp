// The files the build makes for the program's Players/ folder, read back by an independent
// SWF parser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "media/image.h"
#include "players/look_picture.h"
#include "players/looks.h"
#include "players/one_frame_movie.h"
#include "support/test_support.h"
#include "swf/format/control_tags.h"
#include "swf/format/script_actions.h"

namespace clipray::players {
namespace {

using testing::ProcessResult;
using testing::RunProgram;
using testing::TempDir;

// Every look's name; each one names a .swf and a .png that the generator writes into Players/.
std::vector<std::string> MovieNames() {
  std::vector<std::string> names;
  for (const Look& look : Looks()) names.push_back(look.name);
  return names;
}

// Reads up to `count` bytes from the start of the file. The string is cut to what was actually
// read, so a short or missing file yields fewer bytes and fails a comparison instead of matching
// trailing zero bytes.
std::string Head(const std::string& path, size_t count) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(count, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

// Runs web/check_swf.mjs under node, with the node modules folder as its first argument and the
// files after it. The checker's exit code and printed output come back in the result.
ProcessResult CheckSwf(const std::vector<std::string>& files) {
  std::vector<std::string> argv = {"node", std::string(CLIPRAY_SOURCE_DIR) + "/web/check_swf.mjs",
                                   CLIPRAY_NODE_MODULES};
  argv.insert(argv.end(), files.begin(), files.end());
  return RunProgram(argv);
}

TEST(PlayerFiles, TheGeneratorWritesEveryMovieAndPicture) {
  TempDir folder;
  // The generator runs as a separate program into a fresh folder, so the test sees only what that
  // run wrote.
  ProcessResult result = RunProgram({CLIPRAY_MAKE_PLAYERS, folder / "Players"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::vector<std::string> movies;
  for (const std::string& name : MovieNames()) {
    SCOPED_TRACE(name);
    std::string movie = folder / ("Players/" + name + ".swf");
    // Compressed SWF 8.
    EXPECT_EQ(Head(movie, 4), std::string("CWS\x08", 4));
    movies.push_back(movie);
    RgbImage picture = LoadPng(folder / ("Players/" + name + ".png"));
    EXPECT_EQ(picture.width, kPictureWidth);
    EXPECT_EQ(picture.height, kPictureHeight);
  }
  // The plain player sorts first in the chooser.
  std::vector<std::string> pictures;
  // Only .png files are collected and their names sorted, so the count is of pictures alone and
  // front() is the alphabetically first name.
  for (const auto& entry : std::filesystem::directory_iterator(folder / "Players")) {
    if (entry.path().extension() == ".png") pictures.push_back(entry.path().filename());
  }
  std::sort(pictures.begin(), pictures.end());
  ASSERT_EQ(pictures.size(), 15u);
  EXPECT_EQ(pictures.front(), "player.png");

  // All movies go to the checker in one run; a nonzero exit code fails the test and shows the
  // checker's output.
  ProcessResult check = CheckSwf(movies);
  EXPECT_EQ(check.exitCode, 0) << check.output;
  // The checker's report for the first movie must name it with version 8 and one frame. The text
  // is matched exactly, so the order of the fields matters.
  EXPECT_NE(check.output.find(R"("file":")" + movies.front() + R"(","version":8,"frameCount":1)"),
            std::string::npos)
      << check.output;
}

// Checks the files the build itself placed under CLIPRAY_PROGRAM_DIR, not the output of a fresh
// generator run.
TEST(PlayerFiles, TheBuildPutsThemInTheProgramsFolder) {
  for (const std::string& name : MovieNames()) {
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(CLIPRAY_PROGRAM_DIR) + "/Players/" +
                                                 name + ".swf"))
        << name;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(CLIPRAY_PROGRAM_DIR) + "/Players/" +
                                                 name + ".png"))
        << name;
  }
}

// A StoreRegister whose payload is a GotoFrame's two bytes: one more than its field.
class OversizedStoreRegister : public Action {
 public:
  OversizedStoreRegister() : Action(ActionCode::kStoreRegister) {}

 protected:
  // The payload is exactly the two bytes PutUInt16 writes; the value written plays no part in the
  // case.
  void WritePayload(BitWriter& writer) const override { writer.PutUInt16(1); }
};

// The checker itself must notice a broken action list, or its silence proves nothing.
TEST(PlayerFiles, TheCheckerNoticesBrokenActions) {
  // Each case names the fault, fills the DoAction tag's action list with it, and gives a piece of
  // text the checker must print.
  struct Case {
    const char* what;
    std::function<void(ActionList&)> fill;
    const char* complaint;
  };
  const Case cases[] = {
      {"branch into a record",
       [](ActionList& list) {
         // An If whose offset of 1 lands one byte into the push that follows, not on a record
         // boundary.
         list.Append<IfAction>(1);
         list.Append<PushAction>(std::vector<PushValue>{PushValue::Number(1)});
       },
       "inside a record"},
      {"bytes a record does not account for",
       [](ActionList& list) { list.Append<OversizedStoreRegister>(); }, "more than its fields"},
  };
  // A fresh folder and movie for each case, so one broken list never carries into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    OneFrameMovie movie(100, 100, 12, 0);
    auto action = std::make_unique<DoActionTag>();
    c.fill(action->Actions());
    movie.Add(std::move(action));
    movie.Save(folder / "broken.swf");
    ProcessResult check = CheckSwf({folder / "broken.swf"});
    // Exit code 1 alone is not enough: the complaint must also name the fault, or the checker
    // could be failing for another reason.
    EXPECT_EQ(check.exitCode, 1) << check.output;
    EXPECT_NE(check.output.find(c.complaint), std::string::npos) << check.output;
  }
}

}  // namespace
}  // namespace clipray::players
