/*
 * Checks which language StartInterfaceLanguage starts in, given a user settings file, a system
 * settings file or neither, with the language files shipped beside the test program. It also
 * checks that the texts and the checked menu item follow from that language. Each case writes its
 * files into a fresh temporary folder.
 */
#include "app/interface_language.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/test_support.h"

namespace clipray {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(InterfaceLanguage, StartsInTheStoredLanguageFromTheShippedFiles) {
  struct Case {
    const char* title;
    std::optional<std::string> user, system;
    int active;
    const char* poor;
  };
  const Case cases[] = {
      {"FirstRun", std::nullopt, std::nullopt, 9, "Poor"},
      {"ChosenFrench", "[1.5]\nLanguage=12\n", std::nullopt, 12, "Faible"},
      {"InstallerGerman", std::nullopt, "[1.5]\nStrLanguage=LNG07\n", 7, "Niedrig"},
      {"NoFileForCzech", "[1.5]\nLanguage=5\n", std::nullopt, 5, "Poor"},
  };
  for (const Case& c : cases) {
    TempDir folder;
    SettingsPlaces places{folder / "user.conf", folder / "system.conf", {}};
    if (c.user) WriteFile(places.userFile, *c.user);
    if (c.system) WriteFile(places.systemFile, *c.system);
    InterfaceLanguage language =
        StartInterfaceLanguage(places, testing::ProgramDir() + "/Languages/");
    EXPECT_EQ(language.active, c.active) << c.title;
    EXPECT_EQ(language.texts.Get("txtPoor"), c.poor) << c.title;
    // For language 5 the texts stay English, and the menu is expected to check item 9, the same
    // item a first run checks.
    EXPECT_EQ(language.menu.CheckedLanguage(language.active), c.active == 5 ? 9 : c.active)
        << c.title;
  }
}

}  // namespace
}  // namespace clipray
