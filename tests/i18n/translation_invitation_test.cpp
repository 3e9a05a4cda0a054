/*
 * Tests PrepareTranslation, which for a language id writes a copy of the template named CLIPRAY_
 * plus three letters of the language name into the given folder and returns the dialog's caption,
 * text and the path to show. The fixture gives each test a fresh folder holding a small CR LF
 * template with a note line, the commented id line, a comment and two entries. The tests cover an
 * existing file, a missing or empty template, a link at the target name and ids outside the table.
 * The caption and text come from the active LocalizedTexts.
 */
#include "i18n/translation_invitation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "i18n/language_file.h"
#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;
using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The txtPoor line carries a "////" note, so the prepared copy is expected to lose that whole
// line.
const char kTemplate[] =
    "[CLIPRAY 1.5 - Language file template]\r\n"
    "//// a note for maintainers\r\n"
    "//priLangId=XX\r\n"
    "// How to translate\r\n"
    "txtPoor=Poor //// with a note\r\n"
    "txtBest=Best\r\n";

class TranslationInvitationTest : public ::testing::Test {
 protected:
  // Every test starts with this template in its own temporary folder.
  TranslationInvitationTest() { WriteFile(folder_ / kTranslationTemplate, kTemplate); }
  std::optional<TranslationInvitation> Prepare(int language) {
    // The folder is passed with a trailing slash.
    return PrepareTranslation(language, menu_, texts_, folder_.path() + "/");
  }
  TempDir folder_;
  LanguageMenu menu_;
  LocalizedTexts texts_;
};

TEST_F(TranslationInvitationTest, AGermanUserGetsCliprayGer) {
  // Language 7 is German.
  std::optional<TranslationInvitation> invitation = Prepare(7);
  ASSERT_TRUE(invitation);
  EXPECT_EQ(invitation->caption, "Translate me to German!");
  EXPECT_EQ(invitation->text,
            "Currently there is no German translation of this program, but you can translate it "
            "by yourself, it is not very hard. You can edit the file:");
  EXPECT_EQ(invitation->path, folder_ / "CLIPRAY_Ger.txt");
  // Traced: the title takes the language name, both lines with "////" are dropped, "XX" becomes 7
  // followed by the activation hint, "// How to translate" is kept, and CR LF turns into LF.
  EXPECT_EQ(ReadFile(folder_ / "CLIPRAY_Ger.txt"),
            "[CLIPRAY 1.5 - German]\n"
            "//priLangId=7  <--Remove leading double-slash to activate this file\n"
            "// How to translate\n"
            "txtBest=Best\n");
  // Still inactive until the user removes the slashes.
  LanguageMenu searched;
  searched.SearchLanguages(folder_.path());
  // Still commented out, so the search finds the file but keeps German hidden.
  EXPECT_FALSE(searched.FindById(7)->visible);
  // Once activated, the language search lists it.
  std::string text = ReadFile(folder_ / "CLIPRAY_Ger.txt");
  // Deletes the two slashes in front of priLangId, as a user would.
  WriteFile(folder_ / "CLIPRAY_Ger.txt", text.replace(text.find("//priLangId"), 2, ""));
  searched.SearchLanguages(folder_.path());
  EXPECT_TRUE(searched.FindById(7)->visible);
}

// The file name uses only three letters of the language name, so two languages can map to one
// file; the second call reuses the file already there without rewriting it.
TEST_F(TranslationInvitationTest, NamesSharingThreeLettersShareAFile) {
  struct Case {
    int first, second;
    const char* file;
    const char* title;
  };
  const Case cases[] = {
      {27, 36, "CLIPRAY_Slo.txt", "[CLIPRAY 1.5 - Slovak]"},
      {26, 46, "CLIPRAY_Ser.txt", "[CLIPRAY 1.5 - Serbo_Croatian]"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Prepare(c.first)->path, folder_ / c.file);
    std::optional<TranslationInvitation> second = Prepare(c.second);
    EXPECT_EQ(second->path, folder_ / c.file) << c.file;
    EXPECT_EQ(DecodeTextLines(ReadFile(folder_ / c.file)).front(), c.title)
        << "the second user is shown the first one's file";
  }
}

// Language 60's name keeps its underscore in caption and text, and its file takes the first three
// letters, "Sco".
TEST_F(TranslationInvitationTest, TheItemNameNotTheCaption) {
  std::optional<TranslationInvitation> invitation = Prepare(60);
  EXPECT_EQ(invitation->caption, "Translate me to Scots_Gaelic!");
  EXPECT_NE(invitation->text.find(" Scots_Gaelic "), std::string::npos);
  EXPECT_EQ(invitation->path, folder_ / "CLIPRAY_Sco.txt");
  EXPECT_EQ(DecodeTextLines(ReadFile(invitation->path))[1],
            "//priLangId=60  <--Remove leading double-slash to activate this file");
}

// A file already at the target path is never overwritten; the same path is returned, so the user's
// work survives a second run.
TEST_F(TranslationInvitationTest, ASecondRunKeepsTheUsersEdits) {
  Prepare(7);
  WriteFile(folder_ / "CLIPRAY_Ger.txt", "[CLIPRAY 1.5 - German]\npriLangId=7\ntxtPoor=Schlecht\n");
  EXPECT_EQ(Prepare(7)->path, folder_ / "CLIPRAY_Ger.txt");
  EXPECT_EQ(ReadFile(folder_ / "CLIPRAY_Ger.txt"),
            "[CLIPRAY 1.5 - German]\npriLangId=7\ntxtPoor=Schlecht\n");
}

// Without a template nothing is written, and the template's own path is returned for the dialog to
// show.
TEST_F(TranslationInvitationTest, WithoutATemplateTheTemplatesPathIsShown) {
  fs::remove(folder_ / kTranslationTemplate);
  std::optional<TranslationInvitation> invitation = Prepare(7);
  ASSERT_TRUE(invitation);
  EXPECT_EQ(invitation->path, folder_ / kTranslationTemplate);
  EXPECT_FALSE(Exists(folder_ / "CLIPRAY_Ger.txt"));
}

// A template made only of "////" lines leaves nothing to write, so no file is created and the
// template path is returned.
TEST_F(TranslationInvitationTest, ATemplateOfNotesOnlyPreparesNothing) {
  WriteFile(folder_ / kTranslationTemplate, "//// only\r\n//// notes\r\n");
  EXPECT_EQ(Prepare(7)->path, folder_ / kTranslationTemplate);
  EXPECT_FALSE(Exists(folder_ / "CLIPRAY_Ger.txt"));
}

TEST_F(TranslationInvitationTest, ALinkInTheWayIsNotFollowed) {
  // A dangling link where the new file goes: nothing is created through it,
  // and the template's path is shown.
  fs::create_symlink(folder_ / "elsewhere/none", folder_ / "CLIPRAY_Fre.txt");
  // Language 12 is French; the link's target must not be created through the link.
  EXPECT_EQ(Prepare(12)->path, folder_ / kTranslationTemplate);
  EXPECT_FALSE(Exists(folder_ / "elsewhere/none"));
}

TEST_F(TranslationInvitationTest, ALanguageOutsideTheTableGetsNothing) {
  // Ids 0 and 57 give no invitation at all.
  EXPECT_FALSE(Prepare(0));
  EXPECT_FALSE(Prepare(57));
  // Nothing is written under a name with an empty three-letter part.
  EXPECT_FALSE(Exists(folder_ / "CLIPRAY_.txt"));
}

TEST_F(TranslationInvitationTest, TheDialogSpeaksTheActiveLanguage) {
  // The caption comes from the active texts, with %f replaced by the language name.
  texts_.SetTranslated("txtTranslateCaption", "Übersetzen Sie mich: %f!");
  EXPECT_EQ(Prepare(12)->caption, "Übersetzen Sie mich: French!");
}

}  // namespace
}  // namespace clipray
