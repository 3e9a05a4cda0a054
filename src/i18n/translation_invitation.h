// The invitation to translate: prepares a language file for the user's own
// language from the shipped template and says where it is.
#pragma once

#include <optional>
#include <string>

#include "i18n/languages.h"
#include "i18n/localized_texts.h"

namespace clipray {

// What the translation dialog shows.
struct TranslationInvitation {
  std::string caption;  // "Translate me to German!"
  std::string text;     // "Currently there is no German translation of this program, ..."
  std::string path;     // the prepared file when it exists, else the template
};

// The template's name in the languages folder: its extension keeps it out of
// the language search.
inline constexpr const char* kTranslationTemplate = "CLIPRAY_000.tx_";

// For the user's language `systemLanguage` (an id of the menu's table):
// copies the template to "CLIPRAY_" + the first three letters of the
// language's item name + ".txt" unless that file exists already, with the
// maintainers' "////" notes removed, "//priLangId=XX" turned into the
// language's (still commented) identification line and the title line
// naming the language. Failures only leave the file unprepared. Nothing
// when the language is not in the table.
std::optional<TranslationInvitation> PrepareTranslation(
    int systemLanguage, const LanguageMenu& menu, const LocalizedTexts& texts,
    const std::string& languagesFolder = LanguagesFolder());

}  // namespace clipray
