#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

// Sets the umask for a test's length.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(ResultFileMode, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode) {
  testing::TempDir folder;
  testing::WriteFile(folder / "kept", "old");
  ::chmod((folder / "kept").c_str(), 0604);
  struct Case {
    mode_t umask, newMode;
  };
  for (const Case& c : {Case{022, 0644}, Case{027, 0640}, Case{077, 0600}}) {
    Umask mask(c.umask);
    EXPECT_EQ(ResultFileMode(folder / "new"), c.newMode) << std::oct << c.umask;
    EXPECT_EQ(ResultFileMode(folder / "kept"), 0604u);
    WriteFileAtomically(folder / "written", "x");
    EXPECT_EQ(ModeOf(folder / "written"), c.newMode);
    fs::remove(folder / "written");
    WriteFileAtomically(folder / "kept", "new");
    EXPECT_EQ(ModeOf(folder / "kept"), 0604u);
  }
}

TEST(OpenOwnRegularFile, RefusesLinksPipesFoldersAndOtherUsersFiles) {
  testing::TempDir folder;
  testing::WriteFile(folder / "mine", "mine");
  fs::create_symlink(folder / "mine", folder / "link");
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  fs::create_directory(folder / "folder");
  EXPECT_EQ(::read(OpenOwnRegularFile(folder / "mine").Get(), nullptr, 0), 0);
  struct Case {
    std::string name, cause;
  };
  std::vector<Case> cases{{"link", "Too many levels of symbolic links"},
                          {"pipe", "not a regular file"},
                          {"folder", "not a regular file"},
                          {"missing", "No such file or directory"}};
  if (::geteuid() == 0) {
    testing::WriteFile(folder / "theirs", "theirs");
    ASSERT_EQ(::chown((folder / "theirs").c_str(), 65534, 65534), 0);
    cases.push_back({"theirs", "belongs to another user"});
  }
  for (const Case& c : cases) {
    try {
      OpenOwnRegularFile(folder / c.name);
      ADD_FAILURE() << c.name << " was opened";
    } catch (const PlatformError& error) {
      EXPECT_NE(std::string(error.what()).find(c.cause), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(folder / c.name), std::string::npos);
    }
  }
}

TEST(PrivateFolder, IsMadeForThisUserAloneAndRemovedWithoutFollowingLinks) {
  testing::TempDir parent, elsewhere;
  testing::WriteFile(elsewhere / "keep", "keep");
  const std::string made = MakePrivateFolder(parent.path(), "work-");
  EXPECT_EQ(made.back(), '/');
  EXPECT_EQ(fs::path(made).parent_path().filename().string().substr(0, 5), "work-");
  EXPECT_EQ(ModeOf(made), 0700u);
  testing::WriteFile(made + "file", "x");
  fs::create_symlink(elsewhere.path(), made + "link");
  fs::create_directories(made + "inner/deeper");
  RemoveFolderTree(made);
  EXPECT_FALSE(fs::exists(made));
  EXPECT_EQ(testing::ReadFile(elsewhere / "keep"), "keep");

  try {
    MakePrivateFolder(parent / "missing", "work-");
    ADD_FAILURE() << "made in a missing folder";
  } catch (const PlatformError& error) {
    EXPECT_NE(std::string(error.what()).find(parent / "missing/: No such file or directory"),
              std::string::npos)
        << error.what();
  }
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNothingElse) {
  testing::TempDir folder;
  std::string path = folder / "settings.conf";
  testing::WriteFile(path, "old");
  WriteFileAtomically(path, "new contents");
  EXPECT_EQ(testing::ReadFile(path), "new contents");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(WriteFileAtomically, TheLongestNameAFolderHoldsWorks) {
  // The temporary name beside the file is short, whatever the file's own name.
  testing::TempDir folder;
  const std::string path = folder / std::string(255, 'n');
  WriteFileAtomically(path, "page");
  EXPECT_EQ(testing::ReadFile(path), "page");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST(CreateFileBeside, MakesAShortFixedLengthNameInTheSameFolder) {
  testing::TempDir folder;
  const FileBeside beside = CreateFileBeside(folder / std::string(200, 'n'));
  ASSERT_TRUE(beside.file.IsOpen());
  const std::string& made = beside.path;
  const std::string name = std::filesystem::path(made).filename().string();
  EXPECT_EQ(std::filesystem::path(made).parent_path(), folder.path());
  EXPECT_EQ(name.size(), 15u);
  EXPECT_TRUE(IsNameOfFileBeside(name));
  for (const char* other :
       {".clipray-12345", ".clipray-1234567", ".clipray-12345/", "x.clipray-1"}) {
    EXPECT_FALSE(IsNameOfFileBeside(other)) << other;
  }
}

TEST(WriteFileAtomically, FailureKeepsTheOldFileAndNamesThePath) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  testing::TempDir folder;
  std::string path = folder / "trust.cfg";
  testing::WriteFile(path, "old");
  ::chmod(folder.path().c_str(), 0555);
  try {
    WriteFileAtomically(path, "new");
    FAIL() << "expected an error";
  } catch (const PlatformError& error) {
    EXPECT_NE(std::string(error.what()).find(folder.path()), std::string::npos);
  }
  ::chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(testing::ReadFile(path), "old");
}

TEST(FileHasContent, JudgesByTheFirstFourBytes) {
  testing::TempDir folder;
  struct Case {
    std::string bytes;
    bool expected;
  };
  const Case cases[] = {{"FLV\x01", true},
                        {std::string(4, '\0'), false},
                        {std::string("\0\0\0\x01", 4), true},
                        {"abc", false},
                        {"", false}};
  for (const Case& c : cases) {
    testing::WriteFile(folder / "f", c.bytes);
    EXPECT_EQ(FileHasContent(folder / "f"), c.expected) << c.bytes.size();
  }
  EXPECT_FALSE(FileHasContent(folder / "missing"));
}

TEST(ReadWholeFile, MissingFileNamesTheFile) {
  try {
    ReadWholeFile("/no/such/file.flv");
    FAIL();
  } catch (const PlatformError& error) {
    EXPECT_STREQ(error.what(), "cannot open /no/such/file.flv: No such file or directory");
  }
}

}  // namespace
}  // namespace clipray
