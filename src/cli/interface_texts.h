// The interface texts of the terminal front, in the language chosen in the
// window (or by the installer), so both speak alike.
#pragma once

#include "i18n/localized_texts.h"

namespace clipray {

LocalizedTexts ChosenLanguageTexts();

}  // namespace clipray
