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

TEST(SpecialFolder, TemporaryFolderEndsInExactlyOneSlash) {
  testing::TempDir temp;
  EnvironmentOverride tmpdir("TMPDIR", temp.path() + "/");
  EXPECT_EQ(SpecialFolder("temp"), temp.path() + "/");
  EnvironmentOverride plain("TMPDIR", temp.path());
  EXPECT_EQ(SpecialFolder("temp"), temp.path() + "/");
}

TEST(SpecialFolder, MissingTemporaryFolderGivesEmptyText) {
  EnvironmentOverride tmpdir("TMPDIR", "/no/such/folder");
  EXPECT_EQ(SpecialFolder("temp"), "");
}

TEST(SpecialFolder, FixedNames) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"win", "/"},  {"sys32", ""},                    // "/System32/" does not exist here
      {"sys64", ""}, {"unknown", "/"}, {"Temp", "/"},  // names are case-sensitive
  };
  for (const Case& c : cases) EXPECT_EQ(SpecialFolder(c.name), c.expected) << c.name;
}

TEST(SpecialFolder, SystemFolderIsTheProgramFolder) {
  testing::TempDir folder;
  OverrideProgramFolder(folder.path());
  EXPECT_EQ(SpecialFolder("sys"), folder.path() + "/");
  OverrideProgramFolder("");
}

TEST(SpecialFolder, PicturesFollowTheUserDirsFile) {
  testing::TempDir home;
  std::filesystem::create_directories(home / "Bilder");
  std::filesystem::create_directories(home / ".config");
  testing::WriteFile(home / ".config/user-dirs.dirs",
                     "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EnvironmentOverride homeVar("HOME", home.path());
  EnvironmentOverride config("XDG_CONFIG_HOME", home / ".config");
  EXPECT_EQ(SpecialFolder("mypictures"), home / "Bilder/");
  EXPECT_EQ(SpecialFolder("mydocuments"), "");  // ~/Documents does not exist
}

TEST(ExistingAbsolutePath, ExistingPathsBecomeAbsoluteMissingOnesEmpty) {
  testing::TempDir folder;
  testing::WriteFile(folder / "clip one.avi", "x");
  EXPECT_EQ(ExistingAbsolutePath(folder / "clip one.avi"), folder / "clip one.avi");
  EXPECT_EQ(ExistingAbsolutePath(folder.path() + "/"), folder.path() + "/");
  EXPECT_EQ(ExistingAbsolutePath(folder / "missing.avi"), "");
  EXPECT_EQ(ExistingAbsolutePath(""), "");
}

}  // namespace
}  // namespace clipray
