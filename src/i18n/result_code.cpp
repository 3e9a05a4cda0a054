/*
 * Builds the user-facing message of a result code from localized texts: a numbered label, then a
 * cause chosen by the code, then the optional detail in parentheses.
 */
#include "i18n/result_code.h"

namespace clipray {

std::string ErrorLabel(ResultCode code, const LocalizedTexts& texts) {
  return texts.Get("msgError") + " " + std::to_string(ErrorNumber(code));
}

std::string ErrorMessage(ResultCode code, const LocalizedTexts& texts, const std::string& detail) {
  // Aborted returns before any label is built, so its message carries neither a number nor the
  // detail.
  if (code == ResultCode::kAborted) return texts.Get("msgAborted");
  std::string message;
  if (code == ResultCode::kSourceUnreadable) {
    message = ErrorLabel(code, texts) + ": " + texts.Get("msgCouldNotOpen");
  } else {
    const char* key = "msgErrorConverting";
    if (code == ResultCode::kNotEnoughSpace) key = "msgNotEnoughSpace";
    if (code == ResultCode::kCouldNotWrite) key = "msgCouldNotWrite";
    message = ErrorLabel(code, texts) + ". " + texts.Get(key);
  }
  return detail.empty() ? message : message + " (" + detail + ")";
}

}  // namespace clipray
