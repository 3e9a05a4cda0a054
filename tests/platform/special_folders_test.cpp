#include "platform/special_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "support/test_support.h"

namespace clipray {
namespace {

class EnvironmentOverride {
 public:
  EnvironmentOverride(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    if (old) old_ = old;
    had_ = old != nullptr;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentOverride() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(GetDir, TemporaryFolderEndsInExactlyOneSlash) {
  testing::TempDir temp;
  EnvironmentOverride tmpdir("TMPDIR", temp.path() + "/");
  EXPECT_EQ(GetDir("temp"), temp.path() + "/");
  EnvironmentOverride plain("TMPDIR", temp.path());
  EXPECT_EQ(GetDir("temp"), temp.path() + "/");
}

TEST(GetDir, MissingTemporaryFolderGivesEmptyText) {
  EnvironmentOverride tmpdir("TMPDIR", "/no/such/folder");
  EXPECT_EQ(GetDir("temp"), "");
}

TEST(GetDir, FixedNames) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"win", "/"},  {"sys32", ""},                    // "/System32/" does not exist here
      {"sys64", ""}, {"unknown", "/"}, {"Temp", "/"},  // names are case-sensitive
  };
  for (const Case& c : cases) EXPECT_EQ(GetDir(c.name), c.expected) << c.name;
}

TEST(GetDir, SystemFolderIsTheProgramFolder) {
  testing::TempDir folder;
  OverrideProgramFolder(folder.path());
  EXPECT_EQ(GetDir("sys"), folder.path() + "/");
  OverrideProgramFolder("");
}

TEST(GetDir, PicturesFollowTheUserDirsFile) {
  testing::TempDir home;
  std::filesystem::create_directories(home / "Bilder");
  std::filesystem::create_directories(home / ".config");
  testing::WriteFile(home / ".config/user-dirs.dirs",
                     "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EnvironmentOverride homeVar("HOME", home.path());
  EnvironmentOverride config("XDG_CONFIG_HOME", home / ".config");
  EXPECT_EQ(GetDir("mypictures"), home / "Bilder/");
  EXPECT_EQ(GetDir("mydocuments"), "");  // ~/Documents does not exist
}

TEST(GetShortFileName, ExistingPathsBecomeAbsoluteMissingOnesEmpty) {
  testing::TempDir folder;
  testing::WriteFile(folder / "clip one.avi", "x");
  EXPECT_EQ(GetShortFileName(folder / "clip one.avi"), folder / "clip one.avi");
  EXPECT_EQ(GetShortName(folder.path() + "/"), folder.path() + "/");
  EXPECT_EQ(GetShortFileName(folder / "missing.avi"), "");
  EXPECT_EQ(GetShortFileName(""), "");
}

}  // namespace
}  // namespace clipray
