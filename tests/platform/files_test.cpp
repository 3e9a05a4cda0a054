#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"

namespace clipray {
namespace {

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
  int fd = -1;
  const std::string made = CreateFileBeside(folder / std::string(200, 'n'), fd);
  ASSERT_GE(fd, 0);
  ::close(fd);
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
