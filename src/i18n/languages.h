// The interface languages: the table of languages with their ids, the search
// for installed language files, the choice of the user's own language from
// the locale, and applying a language to the localized texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "i18n/localized_texts.h"

namespace clipray {

constexpr int kEnglishLanguage = 9;

// One item of the "Select language" submenu.
struct LanguageItem {
  std::string name;     // "Scots_Gaelic": names the file the translation invitation prepares
  std::string caption;  // "Scots Gaelic": shown in the menu
  int id = 0;           // the item's tag
  bool visible = false;
  std::string file;  // full path of its language file, when one was found (the item's hint)
};

// The submenu's language items in menu order; only English is visible until
// SearchLanguages finds files for the others.
class LanguageMenu {
 public:
  LanguageMenu();

  // Looks at every "CLIPRAY_*.txt" of `languagesFolder` (letter case not
  // minding, in name order not minding case) and makes the language that its
  // identification line names visible, with the file's path; for two files
  // of one language the later name wins. Unreadable files, files without an
  // identification line and ids outside the table are passed over; a missing
  // folder leaves English alone.
  void SearchLanguages(const std::string& languagesFolder);

  const std::vector<LanguageItem>& Items() const { return items_; }

  // The first item with `id`, visible or not; null when the table has none.
  const LanguageItem* FindById(int id) const;

  // The id of the item to show checked when the submenu opens: the active
  // language when its item is visible, else English.
  int CheckedLanguage(int activeLanguage) const;

  // Whether "Translate to your language..." and its separator show: only when
  // no visible item is the user's own language.
  bool ShowTranslateCommand(int systemLanguage) const;

  // `id` when a language file for it was found, else English: the language a
  // user's locale chooses when no language was chosen or set up.
  int InstalledOrEnglish(int id) const;

 private:
  std::vector<LanguageItem> items_;
};

// The data folder (DataFolder) followed by "Languages/".
std::string LanguagesFolder();

// The table id of a locale name such as "de_DE.UTF-8" or "pt_BR"; "C",
// "POSIX" and an empty name are English; a language outside the table is 0.
int LanguageIdOfLocale(std::string_view locale);

// The ISO 639 code of a language id ("de" for 7), empty for an id outside the table.
std::string LanguageCode(int id);

// The language of the user's messages locale (LC_ALL, else LC_MESSAGES, else
// LANG).
int SystemLanguageFromLocale();

// Sets every text to its English default, then, unless `activeLanguage` is
// English, to the values of the language file of its item (when that file
// still exists and can be read) with the blank rules of the texts. A text the
// program added that the file lacks stays English; other missing texts show
// their key.
void LoadLanguageTexts(int activeLanguage, const LanguageMenu& menu, LocalizedTexts& texts);

}  // namespace clipray
