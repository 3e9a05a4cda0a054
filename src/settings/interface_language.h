// The interface language as the program starts with it: the installed
// languages, the user's choice from the settings, and the texts in it.
#pragma once

#include <string>

#include "i18n/languages.h"
#include "i18n/localized_texts.h"
#include "settings/settings.h"

namespace clipray {

struct InterfaceLanguage {
  LanguageMenu menu;              // installed languages (SearchLanguages done)
  int active = kEnglishLanguage;  // the language the texts are in
  LocalizedTexts texts;           // every text in the active language
};

// SearchLanguages, StoredInterfaceLanguage and LoadLanguageTexts, in this order, as at the
// start of the window; the terminal front speaks the same language with it.
InterfaceLanguage StartInterfaceLanguage(const SettingsPlaces& places = DefaultSettingsPlaces(),
                                         const std::string& languagesFolder = LanguagesFolder());

}  // namespace clipray
