// deploy/parallel/clipray-parallel as a user runs it over a list: every entry
// gets its own complete result and one JSON line, a second run redoes only the
// entries that failed, and a fresh run of the whole list skips them all and
// changes no byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class ParallelProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::Exists(testing::ProgramDir() + "/mmpeg")) GTEST_SKIP() << "mmpeg is not built";
    if (testing::RunProgram({"parallel", "--version"}).exitCode != 0) {
      GTEST_SKIP() << "GNU Parallel is not installed";
    }
    fs::create_directory(home_ / "tmp");
  }

  void Clip(const std::string& name, int width) {
    fs::create_directories(fs::path(media_ / name).parent_path());
    testing::MakeMedia(
        {"-f", "lavfi", "-i", "testsrc=size=" + std::to_string(width) + "x96:rate=25:duration=0.3",
         "-c:v", "mpeg4"},
        media_ / name);
  }

  // Runs the script on the list into `output_`, keeping its state in `state`.
  testing::ProcessResult Run(const std::string& state) {
    return testing::RunProgram({"env",
                                "-u",
                                "JOB_COMPLETION_INDEX",
                                "-u",
                                "SLURM_ARRAY_TASK_ID",
                                "HOME=" + home_.path(),
                                "TMPDIR=" + home_.path() + "/tmp",
                                testing::SourceDir() + "/deploy/parallel/clipray-parallel",
                                "--jobs",
                                "2",
                                "--retries",
                                "1",
                                "--state",
                                state,
                                "--program",
                                testing::ProgramDir() + "/clipray-convert",
                                media_ / "all.list",
                                output_.path(),
                                "--format",
                                "flv"});
  }

  // The JSON lines collected in `state`.
  static std::vector<nlohmann::json> Lines(const std::string& state) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(testing::ReadFile(state + "/results.jsonl"));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  // Every file in `folder` and below, with its bytes.
  static std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) files[entry.path()] = testing::ReadFile(entry.path());
    }
    return files;
  }

  testing::TempDir home_, media_, output_;
};

TEST_F(ParallelProgramTest, EveryEntryOnceAndOnlyFailuresAgain) {
  Clip("a.avi", 96);
  Clip("with space.avi", 112);
  Clip("sub/c.avi", 128);
  testing::WriteFile(media_ / "bad.avi", "not a video at all");
  testing::WriteFile(media_ / "all.list", "a.avi\nwith space.avi\n\nsub/c.avi\r\nbad.avi\n");
  const Strings names{"a.avi", "with space.avi", "sub/c.avi", "bad.avi"};
  const std::string state = media_ / "state";

  // A bad file fails its job and only its job.
  testing::ProcessResult first = Run(state);
  EXPECT_EQ(first.exitCode, 1) << first.output;
  std::vector<nlohmann::json> lines = Lines(state);
  ASSERT_EQ(lines.size(), names.size()) << first.output;
  std::set<std::string> movies;
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(lines[i]["file"], media_ / names[i]);
    EXPECT_EQ(lines[i]["ending"], i < 3 ? "converted" : "failed") << lines[i]["message"];
    EXPECT_EQ(lines[i]["retry"], false);
    if (i < 3) movies.insert(testing::ReadFile(lines[i]["output"]));
  }
  EXPECT_EQ(movies.size(), 3u) << "each source has a result of its own";
  const auto converted = Files(output_.path());

  // The same command again runs only the failed entry.
  Clip("bad.avi", 144);
  testing::ProcessResult second = Run(state);
  EXPECT_EQ(second.exitCode, 0) << second.output;
  const std::vector<nlohmann::json> again = Lines(state);
  ASSERT_EQ(again.size(), names.size());
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(again[i], lines[i]) << "ran again: " << names[i];
  EXPECT_EQ(again[3]["ending"], "converted") << again[3]["message"];
  auto all = Files(output_.path());
  for (const auto& [path, bytes] : converted) EXPECT_EQ(all[path], bytes) << path;

  // A fresh run of the whole list skips everything and changes nothing.
  testing::ProcessResult fresh = Run(media_ / "fresh");
  EXPECT_EQ(fresh.exitCode, 0) << fresh.output;
  const std::vector<nlohmann::json> skipped = Lines(media_ / "fresh");
  ASSERT_EQ(skipped.size(), names.size());
  for (const nlohmann::json& line : skipped) EXPECT_EQ(line["ending"], "skipped") << line;
  EXPECT_EQ(Files(output_.path()), all);
  for (const auto& entry : fs::recursive_directory_iterator(home_ / "tmp")) {
    EXPECT_TRUE(entry.is_directory()) << "left: " << entry.path();
  }
}

}  // namespace
}  // namespace clipray
