/*
 * Tests which interface language is active at start-up, and which texts and menu check come with
 * it. Each case writes optional user and system settings files into a temporary folder and sets
 * LC_ALL. It then loads the language files from the program folder. The cases show that a user's
 * Language entry wins, then the system file's StrLanguage entry, then the locale's language if a
 * file exists for it, and otherwise 9.
 */
#include "settings/interface_language.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    const char* locale;
    int active;
    const char* poor;
  };
  const Case cases[] = {
      {"FirstRun", std::nullopt, std::nullopt, "C", 9, "Poor"},
      {"ChosenFrench", "[1.5]\nLanguage=12\n", std::nullopt, "C", 12, "Faible"},
      {"InstallerGerman", std::nullopt, "[1.5]\nStrLanguage=LNG07\n", "C", 7, "Niedrig"},
      {"NoFileForCzech", "[1.5]\nLanguage=5\n", std::nullopt, "C", 5, "Poor"},
      // Nothing chosen or set up: the locale's language, when a file speaks it.
      {"GermanLocale", std::nullopt, std::nullopt, "de_DE.UTF-8", 7, "Niedrig"},
      {"GermanLocaleChoseEnglish", "[1.5]\nLanguage=9\n", std::nullopt, "de_DE.UTF-8", 9, "Poor"},
      {"InstallerBeforeLocale", std::nullopt, "[1.5]\nStrLanguage=LNG12\n", "de_DE", 12, "Faible"},
      {"CzechLocaleWithoutFile", std::nullopt, std::nullopt, "cs_CZ.UTF-8", 9, "Poor"},
  };
  // LC_ALL is changed for the whole process, so its earlier value is saved here and restored after
  // the loop.
  const char* saved = std::getenv("LC_ALL");
  const std::optional<std::string> savedLocale =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  for (const Case& c : cases) {
    // LC_ALL takes precedence over every other locale variable, so it alone decides the locale in
    // each case.
    setenv("LC_ALL", c.locale, 1);
    TempDir folder;
    SettingsPlaces places{folder / "user.conf", folder / "system.conf", {}};
    if (c.user) WriteFile(places.userFile, *c.user);
    if (c.system) WriteFile(places.systemFile, *c.system);
    InterfaceLanguage language =
        StartInterfaceLanguage(places, testing::ProgramDir() + "/Languages/");
    EXPECT_EQ(language.active, c.active) << c.title;
    EXPECT_EQ(language.texts.Get("txtPoor"), c.poor) << c.title;
    // The menu can only check a language that has a file, so active 5 shows 9 checked.
    EXPECT_EQ(language.menu.CheckedLanguage(language.active), c.active == 5 ? 9 : c.active)
        << c.title;
    // The locale's choice is no choice of the user's: nothing is written.
    if (!c.user && !c.system) {
      EXPECT_FALSE(testing::Exists(places.userFile)) << c.title;
    }
  }
  // Unsetting LC_ALL when it was never set leaves the environment as it was before the test.
  if (savedLocale)
    setenv("LC_ALL", savedLocale->c_str(), 1);
  else
    unsetenv("LC_ALL");
}

}  // namespace
}  // namespace clipray
