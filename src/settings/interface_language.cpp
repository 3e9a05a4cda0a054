/*
 * Builds the starting interface language: finds installed languages, picks the stored choice or
 * the installed locale language, then loads that language's texts.
 */
#include "settings/interface_language.h"

namespace clipray {

InterfaceLanguage StartInterfaceLanguage(const SettingsPlaces& places,
                                         const std::string& languagesFolder) {
  InterfaceLanguage language;
  language.menu.SearchLanguages(languagesFolder);
  language.active =
      StoredInterfaceLanguage(places, language.menu.InstalledOrEnglish(SystemLanguageFromLocale()));
  LoadLanguageTexts(language.active, language.menu, language.texts);
  return language;
}

}  // namespace clipray
