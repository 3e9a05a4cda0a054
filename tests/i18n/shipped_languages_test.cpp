// The language files and the template that the build puts into the program's
// folder, read by the same code as at run time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "i18n/language_file.h"
#include "i18n/languages.h"
#include "i18n/localized_texts.h"
#include "i18n/translation_invitation.h"
#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

// The shipped files are read from the build's program folder, so these tests need the build to
// have copied them there.
std::string ShippedFolder() { return testing::ProgramDir() + "/Languages/"; }

// Collects the markers grouped by kind rather than by position, so comparing two results checks
// how many of each marker occur but not their order; "%2 of %1" and "%1 of %2" compare equal.
std::vector<std::string> Placeholders(const std::string& text) {
  std::vector<std::string> found;
  for (const char* marker : {"%1", "%2", "%f"}) {
    // Searching again from at + 2 skips the two-character marker just found, so "%1%1" counts
    // twice.
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 2)) {
      found.push_back(marker);
    }
  }
  return found;
}

TEST(ShippedLanguages, TheSearchFindsEveryShippedLanguage) {
  LanguageMenu menu;
  menu.SearchLanguages(ShippedFolder());
  std::vector<std::string> visible;
  for (const LanguageItem& item : menu.Items()) {
    if (item.visible) visible.push_back(item.name);
  }
  // Each of these eight must be listed and visible; any further languages are also allowed.
  for (const char* name :
       {"German", "French", "Spanish", "Russian", "Italian", "Portuguese", "Dutch", "Polish"}) {
    EXPECT_NE(std::find(visible.begin(), visible.end(), name), visible.end()) << name;
  }
}

TEST(ShippedLanguages, EveryFileIsCompleteWithTheEnglishPlaceholders) {
  LanguageMenu menu;
  menu.SearchLanguages(ShippedFolder());
  int checked = 0;
  for (const LanguageItem& item : menu.Items()) {
    // Only visible languages other than English are checked.
    if (!item.visible || item.id == kEnglishLanguage) continue;
    ++checked;
    // The file name is CLIPRAY_ plus the first three letters of the language name, so German must
    // be CLIPRAY_Ger.txt.
    EXPECT_EQ(fs::path(item.file).filename(), "CLIPRAY_" + item.name.substr(0, 3) + ".txt");
    const LanguageFile file = LanguageFile::Parse(*ReadLanguageFile(item.file));
    LocalizedTexts texts;
    LoadLanguageTexts(item.id, menu, texts);
    for (std::string_view key : LocalizedTexts::Keys()) {
      const std::string value = file.Translate(key);
      SCOPED_TRACE(item.name + ": " + std::string(key));
      // Translate gives back the key itself for a missing or empty entry, so a value equal to the
      // key means untranslated.
      EXPECT_NE(value, key) << "missing or empty";
      EXPECT_FALSE(value.empty());
      // Padding comes from SetTranslated's blank rules, so a blank stored in the file would be
      // shown doubled.
      EXPECT_NE(value.front(), ' ') << "the blank rules add the blanks";
      EXPECT_NE(value.back(), ' ') << "the blank rules add the blanks";
      // The translation must hold the same number of each placeholder as the English text, so
      // every substitution still finds its marker.
      EXPECT_EQ(Placeholders(value), Placeholders(LocalizedTexts::EnglishDefault(key)));
      LocalizedTexts one;
      one.SetTranslated(key, value);
      // Loading the whole language must give exactly what a single SetTranslated of the same value
      // gives, so LoadLanguageTexts applies the same blank rules.
      EXPECT_EQ(texts.Get(key), one.Get(key)) << "applied by LoadLanguageTexts";
    }
    // The first line must name the language exactly as the menu item does.
    EXPECT_EQ(DecodeTextLines(*ReadLanguageFile(item.file)).front(),
              "[CLIPRAY 1.5 - " + item.name + "]");
  }
  // At least the eight languages listed above, so a search that finds nothing cannot pass.
  EXPECT_GE(checked, 8);
}

TEST(ShippedLanguages, TheTemplateHoldsEveryKeyWithItsEnglishText) {
  const std::string path = ShippedFolder() + kTranslationTemplate;
  ASSERT_TRUE(testing::Exists(path));
  const std::vector<std::string> lines = DecodeTextLines(*ReadLanguageFile(path));
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.front().starts_with("[") && lines.front().ends_with("]"));

  // Its keys in the order of the program's table, each once.
  std::vector<std::string> keys;
  // Starts at 1 to skip the bracketed title; blank and "//" lines hold no key, and the key is the
  // text before the first '='.
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line.starts_with("//")) continue;
    keys.push_back(line.substr(0, line.find('=')));
  }
  const std::vector<std::string_view> tableKeys = LocalizedTexts::Keys();
  const std::vector<std::string> expected(tableKeys.begin(), tableKeys.end());
  EXPECT_EQ(keys, expected);

  // Its values are the English texts before the blank rules.
  const LanguageFile file = LanguageFile::Parse(*ReadLanguageFile(path));
  for (std::string_view key : LocalizedTexts::Keys()) {
    // These two are skipped because their shown English adds text the template lacks: the program
    // name and the temporary folder; the About value is checked raw below.
    if (key == "mnuAbout" || key == "msgNotEnoughSpace") continue;
    LocalizedTexts texts;
    // Sending the template's value through the blank rules must give the English default, so the
    // template holds unpadded texts.
    texts.SetTranslated(key, file.Translate(key));
    EXPECT_EQ(texts.Get(key), LocalizedTexts::EnglishDefault(key)) << key;
  }
  EXPECT_EQ(file.Translate("mnuAbout"), "About");
}

TEST(ShippedLanguages, AFilePreparedFromTheTemplateIsCompleteOnceActivated) {
  testing::TempDir folder;
  fs::copy_file(ShippedFolder() + kTranslationTemplate, folder / kTranslationTemplate);
  LanguageMenu menu;
  LocalizedTexts texts;
  std::optional<TranslationInvitation> invitation =
      PrepareTranslation(19, menu, texts, folder.path() + "/");
  ASSERT_EQ(invitation->path, folder / "CLIPRAY_Dut.txt");
  std::vector<std::string> lines = DecodeTextLines(testing::ReadFile(invitation->path));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[CLIPRAY 1.5 - Dutch]");
  // The prepared file's id line is commented out, so the language stays hidden until the user
  // edits it.
  EXPECT_EQ(lines[1], "//priLangId=19  <--Remove leading double-slash to activate this file");
  // No "////" maintainer notes from the template may reach the user's copy.
  for (const std::string& line : lines) EXPECT_EQ(line.find("////"), std::string::npos);

  // Does what the hint asks: removes the leading double slash.
  lines[1].erase(0, 2);
  std::string activated;
  for (const std::string& line : lines) activated += line + "\n";
  testing::WriteFile(invitation->path, activated);
  menu.SearchLanguages(folder.path());
  // Only after activation does the search list the language as visible.
  ASSERT_TRUE(menu.FindById(19)->visible);
  LoadLanguageTexts(19, menu, texts);
  for (std::string_view key : LocalizedTexts::Keys()) {
    if (key == "mnuAbout" || key == "msgNotEnoughSpace") continue;
    // The untranslated copy still holds the template's English, so the loaded texts must equal the
    // defaults.
    EXPECT_EQ(texts.Get(key), LocalizedTexts::EnglishDefault(key)) << key;
  }
}

}  // namespace
}  // namespace clipray
