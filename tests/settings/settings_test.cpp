/*
 * Exercises the settings module in a private temporary home: LoadSettings restores the folders,
 * window placement and quality from the user file with fallbacks, SaveSettings rewrites that file
 * whole and lists the output folder in the trust file, and StoredInterfaceLanguage, StoreLanguage
 * and ChooseLanguage keep the interface language, falling back to the system file's StrLanguage.
 * The SettingsTest fixture redirects HOME and XDG_CONFIG_HOME and fills SettingsPlaces with
 * temporary paths, so its tests touch no real configuration. Damaged, unreadable and unwritable
 * files, a filling disk and a symbolic link in place of the file are each covered.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  // Remembers any earlier value so the destructor can put it back, or unset the variable when
  // there was none; the third argument 1 overwrites an existing value.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Not owned: the name must outlive the object, as the string literals used here do.
  const char* name_;
  std::optional<std::string> old_;
};

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    // The user's videos folder, named as a German desktop names it.
    fs::create_directories(temp_ / "home/.config");
    fs::create_directories(temp_ / "home/Filme");
    // The file keeps $HOME literally; the expected home/Filme/ results show it is resolved against
    // the HOME that home_ set before this body ran.
    WriteFile(temp_ / "home/.config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    places_.userFile = temp_ / "config/Tervasto/CLIPRAY.conf";
    places_.systemFile = temp_ / "etc/Tervasto/CLIPRAY.conf";
    places_.trust = {temp_ / "trust/", temp_ / "no-system-trust/"};
    fs::create_directories(temp_ / "videos");
    fs::create_directories(temp_ / "out");
  }
  void WriteUser(const std::string& text) {
    fs::create_directories(fs::path(places_.userFile).parent_path());
    WriteFile(places_.userFile, text);
  }
  void WriteSystem(const std::string& text) {
    fs::create_directories(fs::path(places_.systemFile).parent_path());
    WriteFile(places_.systemFile, text);
  }
  // The trust file in the first of places_.trust, the only one of the two folders that is ever
  // created.
  std::string TrustFile() { return ReadFile(temp_ / "trust/CLIPRAY.cfg"); }

  // temp_ is declared before home_ and config_, so the folder exists when they set HOME and
  // XDG_CONFIG_HOME, and they are restored before it is removed.
  TempDir temp_;
  ScopedVariable home_{"HOME", temp_ / "home"};
  ScopedVariable config_{"XDG_CONFIG_HOME", temp_ / "home/.config"};
  SettingsPlaces places_;
};

// With no files at all both folders fall back to the videos folder with a trailing slash,
// placement stays unknown and quality is 90; loading already lists that folder in the trust file
// yet writes no settings file.
TEST_F(SettingsTest, FirstRunStartsInTheUsersVideosFolder) {
  RestoredSettings restored = LoadSettings(places_);
  const std::string programFolder = temp_ / "home/Filme/";
  EXPECT_EQ(DefaultUserFolder(), programFolder);
  EXPECT_EQ(restored.lastFolder, programFolder);
  EXPECT_EQ(restored.outputFolder, programFolder);
  EXPECT_FALSE(restored.outputFolderSaved);
  EXPECT_EQ(restored.left, std::nullopt);
  EXPECT_EQ(restored.width, std::nullopt);
  EXPECT_EQ(restored.quality, 90);
  EXPECT_EQ(restored.trustError, "");
  EXPECT_EQ(TrustFile(), programFolder + "\r\n");
  EXPECT_FALSE(Exists(places_.userFile)) << "reading creates nothing";
}

TEST_F(SettingsTest, RestoresWhatWasSaved) {
  // Arguments in order: last folder, output folder, left, top, width, height, quality.
  SavedSettings saved{temp_ / "videos", temp_ / "out", 10, -20, 900, 700, 42};
  SaveSettings(saved, places_);
  RestoredSettings restored = LoadSettings(places_);
  EXPECT_EQ(restored.lastFolder, temp_ / "videos");
  EXPECT_EQ(restored.outputFolder, temp_ / "out");
  EXPECT_EQ(restored.left, 10);
  EXPECT_EQ(restored.top, -20);
  EXPECT_EQ(restored.width, 900);
  EXPECT_EQ(restored.height, 700);
  EXPECT_EQ(restored.quality, 42);
  EXPECT_EQ(TrustFile(), temp_ / "out" + "\r\n");
  // Exactly one [1.5] section in a fixed key order, with no Language line since none was stored.
  EXPECT_EQ(ReadFile(places_.userFile), "[1.5]\nLastDir=" + temp_ / "videos" +
                                            "\nOutputFolder=" + temp_ / "out" +
                                            "\nL=10\nT=-20\nW=900\nH=700\nSWF_Q=42\n");
}

TEST_F(SettingsTest, DeletedFoldersFallBackToTheVideosFolderElseHome) {
  SaveSettings({temp_ / "videos", temp_ / "out", 0, 0, 800, 600, 90}, places_);
  EXPECT_TRUE(LoadSettings(places_).outputFolderSaved);
  fs::remove(temp_ / "out");
  fs::remove(temp_ / "videos");
  // Once the output folder is gone it falls back and outputFolderSaved turns false, while the
  // placement values are still restored.
  RestoredSettings restored = LoadSettings(places_);
  EXPECT_EQ(restored.outputFolder, temp_ / "home/Filme/");
  EXPECT_FALSE(restored.outputFolderSaved);
  EXPECT_EQ(restored.lastFolder, temp_ / "home/Filme/");
  EXPECT_EQ(restored.width, 800);
  // Without a videos folder, the home folder.
  fs::remove(temp_ / "home/Filme");
  // The fallback still ends in a slash: home/ once home/Filme is gone too.
  EXPECT_EQ(LoadSettings(places_).outputFolder, temp_ / "home/");
  EXPECT_EQ(LoadSettings(places_).lastFolder, temp_ / "home/");
}

// Placement is read in the order L, T, W, H, SWF_Q and stops at the first missing or invalid
// value, leaving it and every later value unset and quality at 90: with W missing, H=7 and
// SWF_Q=50 are both dropped.
TEST_F(SettingsTest, TheFirstMissingPlacementValueEndsTheStep) {
  struct Case {
    const char* title;
    std::string file;
    std::optional<int> left, top, width, height;
    int quality;
  };
  // Quality counts only within range: 0 and 101 give the default 90, while 1 is kept.
  const Case cases[] = {
      {"LeftAndTopWithoutWidth", "[1.5]\nL=5\nT=6\nH=7\nSWF_Q=50\n", 5, 6, std::nullopt,
       std::nullopt, 90},
      {"AllPresent", "[1.5]\nL=5\nT=6\nW=7\nH=8\nSWF_Q=50\n", 5, 6, 7, 8, 50},
      {"QualityMissing", "[1.5]\nL=5\nT=6\nW=7\nH=8\n", 5, 6, 7, 8, 90},
      {"LeftNotAnInteger", "[1.5]\nL=left\nT=6\nW=7\nH=8\nSWF_Q=50\n", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, 90},
      {"QualityOutOfRange", "[1.5]\nL=5\nT=6\nW=7\nH=8\nSWF_Q=101\n", 5, 6, 7, 8, 90},
      {"QualityZero", "[1.5]\nL=5\nT=6\nW=7\nH=8\nSWF_Q=0\n", 5, 6, 7, 8, 90},
      {"QualityOne", "[1.5]\nL=5\nT=6\nW=7\nH=8\nSWF_Q=1\n", 5, 6, 7, 8, 1},
  };
  for (const Case& c : cases) {
    WriteUser(c.file);
    RestoredSettings restored = LoadSettings(places_);
    EXPECT_EQ(restored.left, c.left) << c.title;
    EXPECT_EQ(restored.top, c.top) << c.title;
    EXPECT_EQ(restored.width, c.width) << c.title;
    EXPECT_EQ(restored.height, c.height) << c.title;
    EXPECT_EQ(restored.quality, c.quality) << c.title;
  }
}

TEST_F(SettingsTest, ACorruptFileIsReadAsFarAsItIsValidAndSavedClean) {
  struct Case {
    const char* title;
    std::string file;
    std::optional<int> left;
    int language;  // what StoredInterfaceLanguage then chooses
  };
  // 3 << 20 is 3,145,728 bytes of 'x' on one line; L and Language before it still read, and W=1
  // after it never counts because T is missing.
  const std::string huge = "[1.5]\nL=3\nLanguage=12\n" + std::string(3 << 20, 'x') + "\nW=1\n";
  // In WrongTypes an empty LastDir= counts as missing, so the last folder falls back as well.
  const Case cases[] = {
      {"Empty", "", std::nullopt, 9},
      {"Garbage", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s, std::nullopt, 9},
      {"WrongTypes", "[1.5]\nL=here\nLanguage=German\nLastDir=\n", std::nullopt, 9},
      {"PartlyBinary", "[1.5]\nL=4\n\xff\xfe\0\0garbage\nLanguage=7\n"s, 4, 7},
      {"Huge", huge, 3, 12},
  };
  for (const Case& c : cases) {
    WriteUser(c.file);
    RestoredSettings restored = LoadSettings(places_);
    EXPECT_EQ(restored.left, c.left) << c.title;
    // No case has valid L, T and W together, so width is unset every time.
    EXPECT_EQ(restored.width, std::nullopt) << c.title;
    EXPECT_EQ(restored.lastFolder, DefaultUserFolder()) << c.title;
    EXPECT_EQ(restored.quality, 90) << c.title;
    EXPECT_EQ(StoredInterfaceLanguage(places_), c.language) << c.title;

    SaveSettings({temp_ / "videos", temp_ / "out", 1, 2, 3, 4, 5}, places_);
    std::string expected = "[1.5]\nLastDir=" + temp_ / "videos" +
                           "\nOutputFolder=" + temp_ / "out" + "\nL=1\nT=2\nW=3\nH=4\nSWF_Q=5\n";
    // Cases whose language fell back to 9 had no valid Language value and get no Language line; a
    // valid one is carried into the clean file.
    if (c.language != 9) expected += "Language=" + std::to_string(c.language) + "\n";
    EXPECT_EQ(ReadFile(places_.userFile), expected) << c.title;
  }
}

TEST_F(SettingsTest, SavingKeepsTheStoredLanguageAndLeavesNoTemporaryFiles) {
  StoreLanguage(12, places_);
  SaveSettings({temp_ / "videos", temp_ / "out", 1, 2, 3, 4, 5}, places_);
  EXPECT_EQ(StoredInterfaceLanguage(places_), 12);
  int files = 0;
  // Only CLIPRAY.conf may remain: whatever the save writes on the way, no other file stays.
  for (const auto& entry : fs::directory_iterator(fs::path(places_.userFile).parent_path())) {
    EXPECT_EQ(entry.path().filename(), "CLIPRAY.conf");
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(SettingsTest, AFileThatCannotBeReadIsNotSavedOver) {
  // A folder, or a named pipe that would block a reader, where the file should be.
  const std::function<void(const std::string&)> makers[] = {
      [](const std::string& path) { fs::create_directories(path); },
      [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
  };
  for (const auto& make : makers) {
    // Each maker starts from an empty settings folder.
    fs::remove_all(fs::path(places_.userFile).parent_path());
    fs::create_directories(fs::path(places_.userFile).parent_path());
    make(places_.userFile);
    // symlink_status records what the entry is without following it, to compare after the failed
    // save.
    const fs::file_type type = fs::symlink_status(places_.userFile).type();
    // Loading falls back to defaults instead of blocking on the pipe or failing on the folder;
    // saving throws SettingsError rather than replacing the entry, and the stored language reads
    // as 9.
    RestoredSettings restored = LoadSettings(places_);
    EXPECT_EQ(restored.quality, 90);
    EXPECT_EQ(restored.outputFolder, DefaultUserFolder());
    EXPECT_THROW(SaveSettings({temp_ / "videos", temp_ / "out", 1, 2, 3, 4, 5}, places_),
                 SettingsError);
    EXPECT_EQ(fs::symlink_status(places_.userFile).type(), type) << "left as it was";
    EXPECT_EQ(StoredInterfaceLanguage(places_), 9);
  }
}

TEST_F(SettingsTest, AFailedSaveRaisesAndKeepsNothingHalfWritten) {
  // A plain file where the config folder belongs makes creating the settings folder fail.
  WriteFile(temp_ / "config", "a file where the settings folder should be");
  EXPECT_THROW(SaveSettings({"/a", "/b", 1, 2, 3, 4, 5}, places_), SettingsError);
  EXPECT_EQ(ReadFile(temp_ / "config"), "a file where the settings folder should be");
  // The choice of a language still holds for the run.
  EXPECT_EQ(ChooseLanguage(7, places_), 7);
}

TEST_F(SettingsTest, AFullDiskKeepsThePreviousSettings) {
  SaveSettings({temp_ / "videos", temp_ / "out", 1, 2, 3, 4, 5}, places_);
  const std::string before = ReadFile(places_.userFile);
  // A file size limit makes the write fail part way, as a full disk would.
  struct rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ is ignored so that passing the 16-byte limit, far below any settings text, makes the
  // write return an error instead of ending the process; limit and handler are restored before the
  // checks.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = saved;
  tiny.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  EXPECT_THROW(SaveSettings({temp_ / "videos", temp_ / "out", 9, 9, 9, 9, 9}, places_),
               SettingsError);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(ReadFile(places_.userFile), before);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(places_.userFile).parent_path())) {
    EXPECT_EQ(entry.path().filename(), "CLIPRAY.conf") << "no half-written file is left";
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(SettingsTest, SavingThroughASymbolicLinkKeepsTheLink) {
  fs::create_directories(temp_ / "dotfiles");
  fs::create_directories(fs::path(places_.userFile).parent_path());
  WriteFile(temp_ / "dotfiles/clipray.conf", "[1.5]\nLanguage=16\n");
  fs::create_symlink(temp_ / "dotfiles/clipray.conf", places_.userFile);
  // Saving writes through the link into its target, keeps the link itself and keeps the target's
  // Language=16.
  SaveSettings({temp_ / "videos", temp_ / "out", 1, 2, 3, 4, 5}, places_);
  EXPECT_TRUE(fs::is_symlink(places_.userFile));
  EXPECT_NE(ReadFile(temp_ / "dotfiles/clipray.conf").find("Language=16\n"), std::string::npos);
}

TEST_F(SettingsTest, TheInterfaceLanguage) {
  struct Case {
    const char* title;
    std::optional<std::string> user, system;
    int active;
    std::optional<int> storedAfter;
  };
  // A usable user Language wins; otherwise the system StrLanguage is read as a number from its
  // fourth character on ('LNG07ENU' and 'abc 7' give 7) and stored in the user file; zero, a sign,
  // no digits or too short a value give 9 and store nothing. A stored 0 stays in the file but is
  // not used.
  const Case cases[] = {
      {"Nothing", std::nullopt, std::nullopt, 9, std::nullopt},
      {"UserChoice", "[1.5]\nLanguage=12\n", "[1.5]\nStrLanguage=xxx07\n", 12, 12},
      {"InstallerGerman", std::nullopt, "[1.5]\nStrLanguage=LNG07ENU\n", 7, 7},
      {"InstallerDigitsWithBlank", std::nullopt, "[1.5]\nStrLanguage=abc 7\n", 7, 7},
      {"InstallerZero", std::nullopt, "[1.5]\nStrLanguage=abc00\n", 9, std::nullopt},
      {"InstallerNoDigits", std::nullopt, "[1.5]\nStrLanguage=abcdef\n", 9, std::nullopt},
      {"InstallerSign", std::nullopt, "[1.5]\nStrLanguage=abc-1\n", 9, std::nullopt},
      {"InstallerTooShort", std::nullopt, "[1.5]\nStrLanguage=abc\n", 9, std::nullopt},
      {"StoredZero", "[1.5]\nLanguage=0\n", "[1.5]\nStrLanguage=xxx07\n", 9, 0},
      {"UnusableUserValue", "[1.5]\nLanguage=de\n", "[1.5]\nStrLanguage=xxx16\n", 16, 16},
  };
  for (const Case& c : cases) {
    fs::remove(places_.userFile);
    fs::remove(places_.systemFile);
    if (c.user) WriteUser(*c.user);
    if (c.system) WriteSystem(*c.system);
    EXPECT_EQ(StoredInterfaceLanguage(places_), c.active) << c.title;
    std::optional<int> stored;
    if (Exists(places_.userFile)) {
      std::string text = ReadFile(places_.userFile);
      size_t at = text.find("Language=");
      // stoi reads the digits after 'Language=' and stops at the line end.
      if (at != std::string::npos) stored = std::stoi(text.substr(at + 9));
    }
    EXPECT_EQ(stored, c.storedAfter) << c.title;
  }
}

TEST_F(SettingsTest, ChoosingALanguageStoresIt) {
  WriteSystem("[1.5]\nStrLanguage=xxx07\n");
  EXPECT_EQ(ChooseLanguage(12, places_), 12);
  EXPECT_EQ(StoredInterfaceLanguage(places_), 12);
  // Choosing 9 still writes Language=9, and the file holds only that line under [1.5]; the system
  // value 07 never appears.
  EXPECT_EQ(ChooseLanguage(9, places_), 9);
  EXPECT_EQ(ReadFile(places_.userFile), "[1.5]\nLanguage=9\n");
}

// Not a fixture test, so the variable is saved and restored by hand; only an absolute
// XDG_CONFIG_HOME is followed, a relative one falls back to $HOME/.config, and the system file
// path is fixed.
TEST(DefaultSettingsPlaces, FollowTheXdgConfigFolder) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(DefaultSettingsPlaces().userFile, "/somewhere/config/Tervasto/CLIPRAY.conf");
  ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  EXPECT_EQ(DefaultSettingsPlaces().userFile,
            std::string(std::getenv("HOME")) + "/.config/Tervasto/CLIPRAY.conf");
  if (old) {
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_EQ(DefaultSettingsPlaces().systemFile, "/etc/xdg/Tervasto/CLIPRAY.conf");
}

}  // namespace
}  // namespace clipray
