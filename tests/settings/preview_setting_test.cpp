// "PreviewInBrowser": on unless the user turned it off, and kept across runs;
// "Ruffle": public unless the user chose another way, kept the same way.
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings.h"
#include "support/test_support.h"

namespace clipray {
namespace {

using testing::ReadFile;
using testing::TempDir;

// With no settings files LoadSettings reports preview on; a save that keeps the default writes no
// PreviewInBrowser line, and a later load still reports on.
TEST(PreviewInBrowserSetting, IsOnUntilTurnedOffAndWrittenOnlyOnceChanged) {
  TempDir temp;
  SettingsPlaces places;
  places.userFile = temp / "config/CLIPRAY.conf";
  places.systemFile = temp / "etc/CLIPRAY.conf";
  // The second trust folder is never created, so the trust lines written while loading and saving
  // go to the first one only.
  places.trust = {temp / "trust/", temp / "no-system-trust/"};
  // The saved output folder has to exist, or loading would fall back to the default folder.
  std::filesystem::create_directories(temp / "out");
  EXPECT_TRUE(LoadSettings(places).previewInBrowser);

  // Fields run last folder, output folder, left, top, width, height, quality; previewInBrowser is
  // left as the struct sets it.
  SavedSettings saved{temp.path(), temp / "out", 1, 2, 3, 4, 50};
  SaveSettings(saved, places);
  EXPECT_EQ(ReadFile(places.userFile).find("PreviewInBrowser"), std::string::npos);
  EXPECT_TRUE(LoadSettings(places).previewInBrowser);

  struct Step {
    bool on;
    const char* line;
  };
  // Off, on, off: turning preview back on writes PreviewInBrowser=1 rather than dropping the line,
  // so a value once chosen stays written either way.
  for (const Step& step : {Step{false, "PreviewInBrowser=0\n"}, Step{true, "PreviewInBrowser=1\n"},
                           Step{false, "PreviewInBrowser=0\n"}}) {
    saved.previewInBrowser = step.on;
    SaveSettings(saved, places);
    EXPECT_NE(ReadFile(places.userFile).find(step.line), std::string::npos) << step.line;
    EXPECT_EQ(LoadSettings(places).previewInBrowser, step.on) << step.line;
  }
}

TEST(RuffleSetting, IsPublicUntilChangedAndWrittenOnlyOnceChanged) {
  TempDir temp;
  SettingsPlaces places;
  places.userFile = temp / "config/CLIPRAY.conf";
  places.systemFile = temp / "etc/CLIPRAY.conf";
  places.trust = {temp / "trust/", temp / "no-system-trust/"};
  std::filesystem::create_directories(temp / "out");
  EXPECT_EQ(LoadSettings(places).ruffle, RuffleMode::kPublic);

  SavedSettings saved{temp.path(), temp / "out", 1, 2, 3, 4, 50};
  SaveSettings(saved, places);
  EXPECT_EQ(ReadFile(places.userFile).find("Ruffle"), std::string::npos);

  struct Step {
    RuffleMode mode;
    const char* line;
  };
  // Returning to public still writes Ruffle=public rather than dropping the line.
  for (const Step& step :
       {Step{RuffleMode::kCopy, "Ruffle=copy\n"}, Step{RuffleMode::kNone, "Ruffle=none\n"},
        Step{RuffleMode::kPublic, "Ruffle=public\n"}}) {
    saved.ruffle = step.mode;
    SaveSettings(saved, places);
    EXPECT_NE(ReadFile(places.userFile).find(step.line), std::string::npos) << step.line;
    EXPECT_EQ(LoadSettings(places).ruffle, step.mode) << step.line;
  }

  // A value this version does not know counts as missing.
  testing::WriteFile(places.userFile, "[1.5]\nRuffle=everywhere\n");
  // The [1.5] header is needed because only that section is read; the unknown value then loads as
  // kPublic.
  EXPECT_EQ(LoadSettings(places).ruffle, RuffleMode::kPublic);
}

}  // namespace
}  // namespace clipray
