/*
 * Tests LocalizedTexts, the table of interface texts looked up by key: the English defaults, the
 * fallback to the key itself, the blank rules applied to translated values, and ResetToEnglish.
 * The not-enough-space message embeds the folder from SpecialFolder("temp"), and the second test
 * shows that folder is fixed when the object is built, not when Get is called. Tests that change
 * TMPDIR must therefore do it before construction and restore it afterwards.
 */
#include "i18n/localized_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/special_folders.h"

namespace clipray {
namespace {

TEST(LocalizedTexts, EnglishDefaults) {
  LocalizedTexts texts;
  EXPECT_EQ(texts.Get("txtVideoSettings"), " Video Settings ");
  EXPECT_EQ(texts.Get("mnuHelp"), "Help...");
  EXPECT_EQ(texts.Get("infoPixels"), " pixels");
  // An unknown key returns its own name, so a missing entry shows its key rather than an empty
  // label.
  EXPECT_EQ(texts.Get("noSuchKey"), "noSuchKey");
  EXPECT_EQ(texts.Get("msgNotEnoughSpace"),
            "There was an error while converting the file. Probably not enough space in the "
            "temporary folder " +
                SpecialFolder("temp") + ". Conversion has been terminated.");
}

// The message is shown when the temporary folder may be the fault: it names that folder even
// when it does not exist.
TEST(LocalizedTexts, NotEnoughSpaceNamesAMissingTemporaryFolder) {
  const char* saved = std::getenv("TMPDIR");
  // The value is copied into a string because a later setenv may overwrite the memory getenv
  // returned.
  const std::string previous = saved ? saved : "";
  ::setenv("TMPDIR", "/nonexistent/clipray temp", 1);
  // Built while TMPDIR names the missing folder; TMPDIR is restored before Get, so the check below
  // proves the folder was taken at construction.
  const LocalizedTexts texts;
  if (saved) {
    ::setenv("TMPDIR", previous.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  // The folder is shown with a slash appended and its blank kept: "/nonexistent/clipray temp"
  // appears as "/nonexistent/clipray temp/".
  EXPECT_NE(texts.Get("msgNotEnoughSpace").find("temporary folder /nonexistent/clipray temp/. "),
            std::string::npos)
      << texts.Get("msgNotEnoughSpace");
}

TEST(LocalizedTexts, BlankRulesForTranslatedValues) {
  struct Case {
    const char* key;
    const char* value;
    const char* shown;
  };
  // Which blanks are added depends on the key itself, not its prefix: txtVideoSettings gets one on
  // each side, txtQuaitySize only after, infoPixels only before, txtPoor none, and mnuAbout gains
  // " CLIPRAY". An empty value stays empty.
  const Case cases[] = {
      {"txtVideoSettings", "Video", " Video "},
      {"txtOutputFolder", "Ausgabeordner", " Ausgabeordner "},
      {"txtQuaitySize", "Qualität:", "Qualität: "},
      {"infoFilename", "Dateiname:", "Dateiname: "},
      {"infoSWFsaving", "SWF speichern", "SWF speichern "},
      {"infoPixels", "Pixel", " Pixel"},
      {"infoFPS", "B/s", " B/s"},
      {"infoSeconds", "Sekunden", " Sekunden"},
      {"mnuAbout", "Über", "Über CLIPRAY"},
      {"mnuHelp", "Hilfe", "Hilfe"},
      {"msgNotEnoughSpace", "Zu wenig Platz.", "Zu wenig Platz."},
      {"txtPoor", "Schlecht", "Schlecht"},
      {"txtPoor", "", ""},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, so one case's translation cannot affect the next.
    LocalizedTexts texts;
    texts.SetTranslated(c.key, c.value);
    EXPECT_EQ(texts.Get(c.key), c.shown) << c.key;
  }
}

TEST(LocalizedTexts, ResetRestoresEnglishAndTheTemporaryFolder) {
  LocalizedTexts texts;
  texts.SetTranslated("msgNotEnoughSpace", "Zu wenig Platz.");
  texts.SetTranslated("unknownKey", "ignored");
  texts.ResetToEnglish();
  EXPECT_EQ(texts.Get("msgNotEnoughSpace"), LocalizedTexts::EnglishDefault("msgNotEnoughSpace"));
  // Reset puts the temporary folder back into the English message as well as restoring the text.
  EXPECT_NE(texts.Get("msgNotEnoughSpace").find(SpecialFolder("temp")), std::string::npos);
  // After the reset the unknown key still falls back to its own name.
  EXPECT_EQ(texts.Get("unknownKey"), "unknownKey");
}

TEST(LocalizedTexts, EveryKeyHasAnEnglishDefault) {
  // Keeps Keys() and the defaults table in step: a key listed without an English text fails here.
  for (std::string_view key : LocalizedTexts::Keys()) {
    EXPECT_FALSE(LocalizedTexts::EnglishDefault(key).empty()) << key;
  }
}

}  // namespace
}  // namespace clipray
