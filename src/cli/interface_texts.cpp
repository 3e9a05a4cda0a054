#include "cli/interface_texts.h"

#include "app/settings.h"
#include "i18n/languages.h"

namespace clipray {

LocalizedTexts ChosenLanguageTexts() {
  LocalizedTexts texts;
  LanguageMenu menu;
  menu.SearchLanguages(LanguagesFolder());
  // A settings file that cannot be read leaves the texts in English.
  try {
    SetLanguage(SetSysLanguage(), menu, texts);
  } catch (const std::exception&) {
    texts.ResetToEnglish();
  }
  return texts;
}

}  // namespace clipray
