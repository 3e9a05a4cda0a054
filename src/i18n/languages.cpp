/*
 * Builds the language submenu from a fixed table and matches it against the installed language
 * files and the user's locale. LanguageMenu starts from kLanguages with only English visible.
 * SearchLanguages reads each candidate file's identification line and attaches that file to the
 * item with the same id. The locale functions map ISO 639 codes to table ids, and
 * LoadLanguageTexts takes the file path from the menu to fill LocalizedTexts. For that reason
 * SearchLanguages must run before any language other than English can load.
 */
#include "i18n/languages.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "i18n/language_file.h"
#include "platform/special_folders.h"
#include "platform/text_encoding.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

struct Language {
  std::string_view name;
  std::string_view caption;
  int id;
  // ISO 639 codes of the locales that speak it, blank-separated.
  std::string_view codes;
};

// In menu order. The ids are the platform-neutral numbers the settings and
// language files use; "Serbian" (46) is in fact Sorbian, hence its caption.
constexpr std::array kLanguages = {
    Language{"Afrikaans", "Afrikaans", 54, "af"},
    Language{"Albanian", "Albanian", 28, "sq"},
    Language{"Arabic", "Arabic", 1, "ar"},
    Language{"Basque", "Basque", 45, "eu"},
    Language{"Bulgarian", "Bulgarian", 2, "bg"},
    Language{"Byelorussian", "Byelorussian", 35, "be"},
    Language{"Catalan", "Catalan", 3, "ca"},
    Language{"Chinese", "Chinese", 4, "zh"},
    Language{"Czech", "Czech", 5, "cs"},
    Language{"Danish", "Danish", 6, "da"},
    Language{"Dutch", "Dutch", 19, "nl"},
    Language{"English", "English", 9, "en"},
    Language{"Estonian", "Estonian", 37, "et"},
    Language{"Faeroese", "Faeroese", 56, "fo"},
    Language{"Farsi", "Farsi", 41, "fa"},
    Language{"Finnish", "Finnish", 11, "fi"},
    Language{"French", "French", 12, "fr"},
    Language{"German", "German", 7, "de"},
    Language{"Greek", "Greek", 8, "el"},
    Language{"Hebrew", "Hebrew", 13, "he iw"},
    Language{"Hungarian", "Hungarian", 14, "hu"},
    Language{"Icelandic", "Icelandic", 15, "is"},
    Language{"Indonesian", "Indonesian", 33, "id in"},
    Language{"Italian", "Italian", 16, "it"},
    Language{"Japanese", "Japanese", 17, "ja"},
    Language{"Kampuchean", "Kampuchean", 44, "km"},
    Language{"Korean", "Korean", 18, "ko"},
    Language{"Laotian", "Laotian", 43, "lo"},
    Language{"Latvian", "Latvian", 38, "lv"},
    Language{"Lithuanian", "Lithuanian", 39, "lt"},
    Language{"Macedonian", "Macedonian", 47, "mk"},
    Language{"Maltese", "Maltese", 58, "mt"},
    Language{"Maori", "Maori", 40, "mi"},
    Language{"Norwegian", "Norwegian", 20, "no nb nn"},
    Language{"Polish", "Polish", 21, "pl"},
    Language{"Portuguese", "Portuguese", 22, "pt"},
    Language{"RhaetoRomanic", "Rhaeto-Romanic", 23, "rm"},
    Language{"Romanian", "Romanian", 24, "ro mo"},
    Language{"Russian", "Russian", 25, "ru"},
    Language{"Sami", "Sami", 59, "se sma smj smn sms"},
    Language{"Scots_Gaelic", "Scots Gaelic", 60, "gd"},
    Language{"Serbo_Croatian", "Serbo-Croatian", 26, "hr sr bs sh"},
    Language{"Slovak", "Slovak", 27, "sk"},
    Language{"Slovenian", "Slovenian", 36, "sl"},
    Language{"Serbian", "Sorbian", 46, "hsb dsb wen"},
    Language{"Spanish", "Spanish", 10, "es"},
    Language{"Sutu", "Sutu", 48, "st"},
    Language{"Swedish", "Swedish", 29, "sv"},
    Language{"Thai", "Thai", 30, "th"},
    Language{"Tsonga", "Tsonga", 49, "ts"},
    Language{"Tswana", "Tswana", 50, "tn"},
    Language{"Turkish", "Turkish", 31, "tr"},
    Language{"Ukrainian", "Ukrainian", 34, "uk"},
    Language{"Urdu", "Urdu", 32, "ur"},
    Language{"Venda", "Venda", 51, "ve"},
    Language{"Vietnamese", "Vietnamese", 42, "vi"},
    Language{"Xhosa", "Xhosa", 52, "xh"},
    Language{"Zulu", "Zulu", 53, "zu"},
};

// The minimum of 12 characters makes sure "clipray_" (8) and ".txt" (4) cannot overlap;
// "clipray_.txt" itself qualifies with nothing between them.
bool IsLanguageFileName(const std::string& name) {
  std::string lower = AsciiLowercase(name);
  return lower.size() >= 12 && lower.starts_with("clipray_") && lower.ends_with(".txt");
}

// Compares whole blank-separated words, so "sm" does not match inside "se sma smj smn sms". The
// last word has no blank after it, so npos uses up the rest.
bool HasCode(std::string_view codes, std::string_view code) {
  while (!codes.empty()) {
    size_t blank = codes.find(' ');
    if (codes.substr(0, blank) == code) return true;
    codes.remove_prefix(blank == std::string_view::npos ? codes.size() : blank + 1);
  }
  return false;
}

}  // namespace

LanguageMenu::LanguageMenu() {
  for (const Language& language : kLanguages) {
    // English starts out visible and without a file, so the menu can offer it before any search
    // and LoadLanguageTexts keeps the built-in texts for it.
    items_.push_back({std::string(language.name),
                      std::string(language.caption),
                      language.id,
                      language.id == kEnglishLanguage,
                      {}});
  }
}

void LanguageMenu::SearchLanguages(const std::string& languagesFolder) {
  std::vector<fs::path> files;
  std::error_code error;
  // A missing or unreadable folder sets error and ends the loop without throwing. An error partway
  // through the listing keeps the names found so far.
  for (fs::directory_iterator it(languagesFolder, error), end; !error && it != end;
       it.increment(error)) {
    if (IsLanguageFileName(it->path().filename().string())) files.push_back(it->path());
  }
  // Sorts by lowercase name and uses the exact name as a tie-break, so the order is strict and
  // repeats from run to run. Because later files overwrite earlier ones, "clipray_de.txt" sorts
  // before "CLIPRAY_German.txt" and the German one wins when both carry the same id.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    std::string lowerA = AsciiLowercase(a.filename().string()),
                lowerB = AsciiLowercase(b.filename().string());
    return lowerA != lowerB ? lowerA < lowerB : a.filename() < b.filename();
  });
  for (const fs::path& path : files) {
    std::optional<std::string> bytes = ReadLanguageFile(path.string());
    if (!bytes) continue;
    std::optional<int> id = LanguageFileId(DecodeTextLines(*bytes));
    // An empty optional compares unequal to every id, so a file without an identification line
    // matches no item. An id of 0 or any number not in the table also finds nothing.
    auto item = std::find_if(items_.begin(), items_.end(),
                             [&](const LanguageItem& candidate) { return id == candidate.id; });
    if (item == items_.end()) continue;
    item->visible = true;
    item->file = path.string();
  }
}

const LanguageItem* LanguageMenu::FindById(int id) const {
  auto found = std::find_if(items_.begin(), items_.end(),
                            [&](const LanguageItem& item) { return item.id == id; });
  return found == items_.end() ? nullptr : &*found;
}

int LanguageMenu::CheckedLanguage(int activeLanguage) const {
  const LanguageItem* item = FindById(activeLanguage);
  return item && item->visible ? activeLanguage : kEnglishLanguage;
}

// An unknown locale gives 0, which finds no item, so the command shows. English is visible from
// the start, so an English user does not see it.
bool LanguageMenu::ShowTranslateCommand(int systemLanguage) const {
  const LanguageItem* item = FindById(systemLanguage);
  return !(item && item->visible);
}

std::string LanguagesFolder() {
  std::string folder = DataFolder();
  // An empty DataFolder gives "/Languages/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder + "Languages/";
}

int LanguageIdOfLocale(std::string_view locale) {
  // Keeps only the language part before the territory, codeset or modifier: "pt_BR" gives "pt",
  // "sr@latin" gives "sr" and "en-US" gives "en". A name with none of these separators is used
  // whole.
  std::string code = AsciiLowercase(locale.substr(0, locale.find_first_of("_.@-")));
  if (code.empty() || code == "c" || code == "posix") return kEnglishLanguage;
  for (const Language& language : kLanguages) {
    // The first row that lists the code wins, so "sr" maps to Serbo_Croatian (26) and not to the
    // Sorbian row.
    if (HasCode(language.codes, code)) return language.id;
  }
  return 0;
}

int SystemLanguageFromLocale() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first variable that is set and non-empty decides, even when its language is not in the
    // table; that case gives 0 instead of falling through to the next variable.
    if (value && *value) return LanguageIdOfLocale(value);
  }
  return kEnglishLanguage;
}

void LoadLanguageTexts(int activeLanguage, const LanguageMenu& menu, LocalizedTexts& texts) {
  // Resetting first means the texts of an earlier language do not survive a switch or a failed
  // load.
  texts.ResetToEnglish();
  if (activeLanguage == kEnglishLanguage) return;
  const LanguageItem* item = menu.FindById(activeLanguage);
  if (!item || item->file.empty()) return;
  std::optional<std::string> bytes = ReadLanguageFile(item->file);
  if (!bytes) return;
  const LanguageFile file = LanguageFile::Parse(*bytes);
  for (std::string_view key : LocalizedTexts::Keys()) {
    // A text the program added keeps its English when the file predates it.
    std::optional<std::string> value = file.Value(key);
    if (!value && LocalizedTexts::AddedByProgram(key)) continue;
    // Any other missing or empty value becomes the key itself, with the blank rules still applied.
    // For example, "txtVideoSettings" shows as " txtVideoSettings ".
    texts.SetTranslated(key, value.value_or(std::string(key)));
  }
}

int LanguageMenu::InstalledOrEnglish(int id) const {
  const LanguageItem* item = FindById(id);
  // Unlike CheckedLanguage, this also needs a file. English has no file, but it falls back to
  // itself anyway.
  return item && item->visible && !item->file.empty() ? id : kEnglishLanguage;
}

std::string LanguageCode(int id) {
  for (const Language& language : kLanguages) {
    // Uses the first code of the row: 20 gives "no" and 33 gives "id".
    if (language.id == id) return std::string(language.codes.substr(0, language.codes.find(' ')));
  }
  return {};
}

}  // namespace clipray
