#include "i18n/languages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/special_folders.h"
#include "settings/settings.h"
#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::TempDir;
using testing::WriteFile;

// The ids of the visible items, in menu order, with the file names they got.
std::map<int, std::string> Visible(const LanguageMenu& menu) {
  std::map<int, std::string> visible;
  for (const LanguageItem& item : menu.Items()) {
    if (item.visible) visible[item.id] = fs::path(item.file).filename().string();
  }
  return visible;
}

TEST(LanguageMenu, TheTableInMenuOrder) {
  LanguageMenu menu;
  ASSERT_EQ(menu.Items().size(), 58u);
  EXPECT_EQ(menu.Items().front().name, "Afrikaans");
  EXPECT_EQ(menu.Items().back().name, "Zulu");
  EXPECT_EQ((Visible(menu)), (std::map<int, std::string>{{9, ""}}));
  struct Case {
    int id;
    const char* name;
    const char* caption;
  };
  const Case cases[] = {
      {7, "German", "German"},
      {23, "RhaetoRomanic", "Rhaeto-Romanic"},
      {60, "Scots_Gaelic", "Scots Gaelic"},
      {26, "Serbo_Croatian", "Serbo-Croatian"},
      {46, "Serbian", "Sorbian"},
      {36, "Slovenian", "Slovenian"},
  };
  for (const Case& c : cases) {
    const LanguageItem* item = menu.FindById(c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->name, c.name);
    EXPECT_EQ(item->caption, c.caption);
  }
  EXPECT_EQ(menu.FindById(0), nullptr);
  EXPECT_EQ(menu.FindById(-1), nullptr);
}

TEST(LanguageMenu, SearchLanguages) {
  struct File {
    const char* name;
    std::string text;
  };
  struct Case {
    const char* title;
    std::vector<File> files;
    std::map<int, std::string> visible;
  };
  const Case cases[] = {
      {"SecondLine",
       {{"CLIPRAY_Ger.txt", "[German]\npriLangId=7\n"}},
       {{7, "CLIPRAY_Ger.txt"}, {9, ""}}},
      {"CommentedOut", {{"CLIPRAY_Ger.txt", "[German]\n//priLangId=7\n"}}, {{9, ""}}},
      {"AfterOtherText", {{"CLIPRAY_Ger.txt", "x priLangId=16\npriLangId=7\n"}}, {{9, ""}}},
      {"TwoFilesOneIdLaterNameWins",
       {{"CLIPRAY_b.txt", "priLangId=7"}, {"clipray_A.txt", "priLangId=7"}},
       {{7, "CLIPRAY_b.txt"}, {9, ""}}},
      {"NameCaseDoesNotMatter",
       {{"clipray_de.TXT", "priLangId=7"},
        {"Clipray_Fr.Txt", "\xFF\xFEp\0r\0i\0L\0a\0n\0g\0I\0d\0=\0001\0002\0"s}},
       {{7, "clipray_de.TXT"}, {12, "Clipray_Fr.Txt"}, {9, ""}}},
      {"OtherNamesAreNotLanguageFiles",
       {{"CLIPRAY_000.tx_", "priLangId=7"},
        {"CLIPRAY_x.txt.bak", "priLangId=7"},
        {"other.txt", "priLangId=7"},
        {"CLIPRAYde.txt", "priLangId=7"}},
       {{9, ""}}},
      {"EnglishFileIsListed",
       {{"CLIPRAY_Eng.txt", "priLangId=9\ntxtPoor=Bad"}},
       {{9, "CLIPRAY_Eng.txt"}}},
      {"IdOutsideTheTable",
       {{"CLIPRAY_x.txt", "priLangId=99"}, {"CLIPRAY_y.txt", "priLangId=-1"}},
       {{9, ""}}},
      {"FifthLineTooLate", {{"CLIPRAY_It.txt", "a\nb\nc\nd\npriLangId=16"}}, {{9, ""}}},
      {"EmptyFile", {{"CLIPRAY_e.txt", ""}}, {{9, ""}}},
  };
  for (const Case& c : cases) {
    TempDir folder;
    for (const File& file : c.files) WriteFile(folder / file.name, file.text);
    LanguageMenu menu;
    menu.SearchLanguages(folder.path());
    EXPECT_EQ(Visible(menu), c.visible) << c.title;
  }
}

// In a Turkish locale the lower case of "I" is not "i": names of files are
// compared by the ASCII rule, so CLIPRAY_Ger.txt is still German's file.
TEST(LanguageMenu, FindsTheFilesUnderATurkishLocale) {
  TempDir folder;
  WriteFile(folder / "CLIPRAY_Ger.txt", "[German]\npriLangId=7\n");
  WriteFile(folder / "CLIPRAY_ITA.TXT", "[Italian]\npriLangId=16\n");
  testing::ScopedLocale turkish("tr_TR.UTF-8");
  if (!turkish.Active()) GTEST_SKIP() << "no tr_TR.UTF-8 locale on this system";
  LanguageMenu menu;
  menu.SearchLanguages(folder.path());
  EXPECT_EQ(Visible(menu),
            (std::map<int, std::string>{{7, "CLIPRAY_Ger.txt"}, {16, "CLIPRAY_ITA.TXT"}, {9, ""}}));
  EXPECT_EQ(LanguageIdOfLocale("DE_DE.UTF-8"), 7);
  EXPECT_EQ(LanguageIdOfLocale("IT_IT"), 16);
}

TEST(LanguageMenu, UnusableFoldersAndFilesLeaveEnglish) {
  TempDir folder;
  fs::create_directories(folder / "CLIPRAY_dir.txt");
  WriteFile(folder / "CLIPRAY_huge.txt", "priLangId=7\n" + std::string(2 << 20, 'x'));
  ASSERT_EQ(::mkfifo((folder / "CLIPRAY_pipe.txt").c_str(), 0600), 0);
  LanguageMenu menu;
  menu.SearchLanguages(folder.path());
  menu.SearchLanguages(folder / "missing");
  menu.SearchLanguages("");
  EXPECT_EQ((Visible(menu)), (std::map<int, std::string>{{9, ""}}));
}

TEST(LanguageMenu, PopupRules) {
  TempDir folder;
  WriteFile(folder / "CLIPRAY_Ger.txt", "priLangId=7\n");
  LanguageMenu menu;
  menu.SearchLanguages(folder.path());
  struct Case {
    int active;
    int checked;
  };
  for (Case c : {Case{7, 7}, Case{9, 9}, Case{12, 9}, Case{0, 9}, Case{-1, 9}}) {
    EXPECT_EQ(menu.CheckedLanguage(c.active), c.checked) << c.active;
  }
  struct TranslateCase {
    int system;
    bool shown;
  };
  for (TranslateCase c : {TranslateCase{7, false}, TranslateCase{9, false}, TranslateCase{12, true},
                          TranslateCase{0, true}}) {
    EXPECT_EQ(menu.ShowTranslateCommand(c.system), c.shown) << c.system;
  }
}

TEST(Languages, LocaleNamesGiveTableIds) {
  struct Case {
    const char* locale;
    int id;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", 7},
      {"de_AT@euro", 7},
      {"fr", 12},
      {"pt_BR.UTF-8", 22},
      {"ru_RU.KOI8-R", 25},
      {"es_MX", 10},
      {"en_GB.UTF-8", 9},
      {"C", 9},
      {"C.UTF-8", 9},
      {"POSIX", 9},
      {"", 9},
      {"gd_GB", 60},
      {"sk_SK", 27},
      {"sl_SI", 36},
      {"sr_RS@latin", 26},
      {"hr_HR", 26},
      {"hsb_DE", 46},
      {"nb_NO", 20},
      {"he_IL", 13},
      {"iw_IL", 13},
      {"zh_CN.GB18030", 4},
      {"hi_IN", 0},
      {"tlh", 0},
      {"DE_de", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageIdOfLocale(c.locale), c.id) << c.locale;
}

TEST(Languages, SystemLanguageFollowsTheMessagesLocale) {
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::string> saved;
  for (const char* name : names) {
    if (const char* value = std::getenv(name)) saved[name] = value;
  }
  ::unsetenv("LC_ALL");
  ::setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  ::setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(SystemLanguageFromLocale(), 12);
  ::setenv("LC_ALL", "it_IT", 1);
  EXPECT_EQ(SystemLanguageFromLocale(), 16);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  EXPECT_EQ(SystemLanguageFromLocale(), 7);
  ::unsetenv("LANG");
  EXPECT_EQ(SystemLanguageFromLocale(), 9);
  for (const char* name : names) {
    if (saved.count(name)) {
      ::setenv(name, saved[name].c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
}

class SetLanguageTest : public ::testing::Test {
 protected:
  SetLanguageTest() {
    WriteFile(folder_ / "CLIPRAY_Ger.txt",
              "[CLIPRAY 1.5 - German]\npriLangId=7\n// comment\n\ntxtPoor=Schlecht\ntxtBest=\n"
              "txtVideoSettings=Video\ninfoPixels=Pixel\nmnuAbout=Über\n"
              "msgNotEnoughSpace=Zu wenig Platz.\n");
    WriteFile(folder_ / "CLIPRAY_Eng.txt", "priLangId=9\ntxtPoor=Bad\n");
    menu_.SearchLanguages(folder_.path());
  }
  TempDir folder_;
  LanguageMenu menu_;
  LocalizedTexts texts_;
};

TEST_F(SetLanguageTest, AppliesTheFileWithTheBlankRules) {
  LoadLanguageTexts(7, menu_, texts_);
  EXPECT_EQ(texts_.Get("txtPoor"), "Schlecht");
  EXPECT_EQ(texts_.Get("txtBest"), "txtBest");
  EXPECT_EQ(texts_.Get("txtVideoSettings"), " Video ");
  EXPECT_EQ(texts_.Get("infoPixels"), " Pixel");
  EXPECT_EQ(texts_.Get("mnuAbout"), "Über CLIPRAY");
  EXPECT_EQ(texts_.Get("msgNotEnoughSpace"), "Zu wenig Platz.");
  EXPECT_EQ(texts_.Get("txtStereo"), "txtStereo") << "a missing key shows its name";
  EXPECT_EQ(texts_.Get("infoFilename"), "infoFilename ");
}

TEST_F(SetLanguageTest, TextsTheProgramAddedStayEnglishWhereAnOlderFileLacksThem) {
  LoadLanguageTexts(7, menu_, texts_);
  EXPECT_EQ(texts_.Get("txtFLV"), "FLV");
  EXPECT_EQ(texts_.Get("txtSWF"), "SWF");
  EXPECT_EQ(texts_.Get("txtAudioGood"), "Good (22,050 kHz; 64 KB/s)");
  EXPECT_EQ(texts_.Get("txtColumnSize"), "Size");
  EXPECT_EQ(texts_.Get("txtCouldNotPreview"), "Could not preview");
  // The classic texts it lacks still show their names.
  EXPECT_EQ(texts_.Get("txtStereo"), "txtStereo");
  for (std::string_view key : {"txtFLV", "mnuPreviewLastOutput", "txtColumnName"}) {
    EXPECT_TRUE(LocalizedTexts::AddedByProgram(key)) << key;
  }
  for (std::string_view key : {"txtPoor", "msgNoFileSelected", "btnSelectFolder"}) {
    EXPECT_FALSE(LocalizedTexts::AddedByProgram(key)) << key;
  }
}

TEST_F(SetLanguageTest, EnglishRestoresEveryTextWithTheTemporaryFolder) {
  LoadLanguageTexts(7, menu_, texts_);
  LoadLanguageTexts(9, menu_, texts_);
  for (std::string_view key : LocalizedTexts::Keys()) {
    EXPECT_EQ(texts_.Get(key), LocalizedTexts::EnglishDefault(key)) << key;
  }
  EXPECT_NE(texts_.Get("msgNotEnoughSpace").find(SpecialFolder("temp")), std::string::npos);
}

TEST_F(SetLanguageTest, AFileWithTheEnglishIdIsNeverLoaded) {
  EXPECT_TRUE(menu_.FindById(9)->visible);
  LoadLanguageTexts(9, menu_, texts_);
  EXPECT_EQ(texts_.Get("txtPoor"), "Poor");
}

TEST_F(SetLanguageTest, LanguagesWithoutAFileStayEnglish) {
  LoadLanguageTexts(12, menu_, texts_);  // French: no file
  EXPECT_EQ(texts_.Get("txtPoor"), "Poor");
  LoadLanguageTexts(0, menu_, texts_);
  EXPECT_EQ(texts_.Get("txtPoor"), "Poor");
  fs::remove(folder_ / "CLIPRAY_Ger.txt");  // gone since the search
  LoadLanguageTexts(7, menu_, texts_);
  EXPECT_EQ(texts_.Get("txtPoor"), "Poor");
}

TEST_F(SetLanguageTest, TheInstallersGermanOnAFirstRun) {
  TempDir settings;
  SettingsPlaces places{settings / "user.conf", settings / "system.conf", {}};
  WriteFile(places.systemFile, "[1.5]\nStrLanguage=LNG07\n");
  const int active = StoredInterfaceLanguage(places);
  EXPECT_EQ(active, 7);
  LoadLanguageTexts(active, menu_, texts_);
  EXPECT_EQ(texts_.Get("txtPoor"), "Schlecht");
  EXPECT_EQ(testing::ReadFile(places.userFile), "[1.5]\nLanguage=7\n");
  // Choosing English from the menu stores 9 and brings every English text back.
  LoadLanguageTexts(ChooseLanguage(9, places), menu_, texts_);
  EXPECT_EQ(texts_.Get("txtPoor"), "Poor");
  EXPECT_EQ(testing::ReadFile(places.userFile), "[1.5]\nLanguage=9\n");
}

}  // namespace
}  // namespace clipray
