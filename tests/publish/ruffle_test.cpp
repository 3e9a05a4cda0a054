// How the pages bring Ruffle: the pinned public address and the copy beside
// the page.
#include "publish/ruffle.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The address Ruffle's documentation gives for its npm package, with the
// version that npm installs and the program ships.
TEST(Ruffle, ThePublicAddressIsPinnedToTheShippedVersion) {
  const std::string package =
      ReadFile(std::string(CLIPRAY_NODE_MODULES) + "/@ruffle-rs/ruffle/package.json");
  EXPECT_NE(package.find("\"version\":\"" + std::string(RuffleVersion()) + "\""), std::string::npos)
      << package;
  EXPECT_EQ(RufflePublicAddress(),
            "https://unpkg.com/@ruffle-rs/ruffle@" + std::string(RuffleVersion()) + "/ruffle.js");
  EXPECT_EQ(RuffleScriptElement(RuffleMode::kPublic),
            "<script src=\"" + RufflePublicAddress() + "\" integrity=\"" +
                std::string(RufflePublicIntegrity()) + "\" crossorigin=\"anonymous\"></script>");
  EXPECT_EQ(RuffleScriptElement(RuffleMode::kCopy), "<script src=\"ruffle/ruffle.js\"></script>");
}

// Browsers run the public ruffle.js only when its hash is the one the page
// names: that of the ruffle.js the program ships.
TEST(Ruffle, TheIntegrityValueIsThatOfTheShippedRuffle) {
  const std::string shipped = testing::ProgramDir() + "/Players/ruffle/ruffle.js";
  ASSERT_TRUE(fs::exists(shipped));
  testing::ProcessResult hashed =
      testing::RunProgram({"node", "-e",
                           "const crypto = require('crypto'), fs = require('fs');"
                           "process.stdout.write('sha384-' + crypto.createHash('sha384')"
                           ".update(fs.readFileSync(process.argv[1])).digest('base64'))",
                           shipped});
  ASSERT_EQ(hashed.exitCode, 0) << hashed.output;
  EXPECT_EQ(RufflePublicIntegrity(), hashed.output);
}

TEST(Ruffle, CopyTakesWhatABrowserLoadsAndTheLicences) {
  TempDir runtime, work;
  WriteFile(runtime / "ruffle.js", "main");
  WriteFile(runtime / "core.ruffle.abc.js", "chunk");
  WriteFile(runtime / "0123.wasm", std::string(100000, 'w'));
  WriteFile(runtime / "LICENSE_MIT", "mit");
  WriteFile(runtime / "ruffle.js.map", "map");
  WriteFile(runtime / "README.md", "readme");
  WriteFile(runtime / "package.json", "{}");
  fs::create_directory(runtime / "sub");
  WriteFile(work / "ruffle/ruffle.js", "an older runtime");

  EXPECT_TRUE(CopyRuffle(runtime.path(), work.path()));
  EXPECT_EQ(Names(work / "ruffle"), (std::vector<std::string>{"0123.wasm", "LICENSE_MIT",
                                                              "core.ruffle.abc.js", "ruffle.js"}));
  for (const std::string& name : Names(work / "ruffle")) {
    EXPECT_EQ(ReadFile(work / ("ruffle/" + name)), ReadFile(runtime / name)) << name;
  }
}

ino_t Inode(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(::stat(file.c_str(), &status), 0) << file;
  return status.st_ino;
}

// A batch's results in one output folder: each folder holds the whole runtime,
// and the disk holds it once. A folder with a changed file, or an older runtime,
// is not linked to.
TEST(Ruffle, ResultsInOneFolderShareOneCopy) {
  TempDir runtime, output;
  WriteFile(runtime / "ruffle.js", "main");
  WriteFile(runtime / "0123.wasm", std::string(100000, 'w'));
  fs::create_directories(output / "old/ruffle");
  WriteFile(output / "old/ruffle/ruffle.js", "an older runtime");
  WriteFile(output / "old/ruffle/0123.wasm", std::string(100000, 'x'));
  const std::vector<std::string> folders = {"a_avi_FLV_player", "b_mp4_SWF", "c_avi_FLV_player/"};
  for (const std::string& folder : folders) {
    EXPECT_TRUE(CopyRuffle(runtime.path(), output / folder)) << folder;
  }
  for (const char* name : {"ruffle.js", "0123.wasm"}) {
    const fs::path first = output / (folders[0] + "/ruffle/" + name);
    EXPECT_EQ(fs::hard_link_count(first), folders.size()) << name;
    for (const std::string& folder : folders) {
      const fs::path file = output / (folder + "/ruffle/" + name);
      EXPECT_EQ(ReadFile(file), ReadFile(runtime / name)) << file;
      EXPECT_EQ(Inode(file), Inode(first)) << file;
    }
    EXPECT_NE(Inode(output / ("old/ruffle/" + std::string(name))), Inode(first)) << name;
    EXPECT_NE(Inode(runtime / name), Inode(first)) << name;
  }
  // Made again, a folder keeps sharing; nothing is left beside the files.
  EXPECT_TRUE(CopyRuffle(runtime.path(), output / folders[1]));
  EXPECT_EQ(Names(output / (folders[1] + "/ruffle")),
            (std::vector<std::string>{"0123.wasm", "ruffle.js"}));
  EXPECT_EQ(fs::hard_link_count(output / (folders[1] + "/ruffle/0123.wasm")), folders.size());
}

TEST(Ruffle, NoRuntimeNoCopy) {
  TempDir runtime, work;
  WriteFile(runtime / "core.ruffle.abc.js", "chunk");
  EXPECT_FALSE(CopyRuffle(runtime.path(), work.path()));
  EXPECT_FALSE(CopyRuffle(runtime / "missing", work.path()));
  EXPECT_FALSE(fs::exists(work / "ruffle"));
}

TEST(Ruffle, AFolderThatCannotBeMadeIsReported) {
  TempDir runtime, work;
  WriteFile(runtime / "ruffle.js", "main");
  WriteFile(work / "ruffle", "a file where the folder would go");
  EXPECT_FALSE(CopyRuffle(runtime.path(), work.path()));
  EXPECT_EQ(ReadFile(work / "ruffle"), "a file where the folder would go");
}

}  // namespace
}  // namespace clipray
