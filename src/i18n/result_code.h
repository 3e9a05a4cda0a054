// The result of a conversion or an inspection, by the number users see in its message, and the
// messages that start with that number ("Error 6. Could not write ...").
#pragma once

#include <string>

#include "i18n/localized_texts.h"

namespace clipray {

enum class ResultCode : int {
  kSuccess = 0,
  kNotEnoughSpace = 1,       // the sound could not be written, or no output after a whole run
  kFrameUnreadable = 2,      // a frame could not be read, or the rewritten frames not written
  kAborted = 3,              // stopped by the user
  kFramesNotRewritten = 4,   // the file of rewritten frames is missing or empty
  kCouldNotWrite = 6,        // an output (folder, file, page) could not be written
  kSwfSourceNotEncoded = 7,  // no FLV for our own SWF writer (or too small a picture)
  kSwfNotEncoded = 8,        // the encoder left no SWF (or too small a picture)
  kFlvNotEncoded = 9,        // the encoder left no FLV (or too small a picture)
  kUnexpected = 10,          // an unexpected failure
  kSourceUnreadable = 22,    // the source cannot be read
  kCouldNotPreview = 23,     // inspection: no first frame
  kUnknownFormat = 24,       // inspection: not a video the encoder knows
};

// The number of a result code as the messages show it.
constexpr int ErrorNumber(ResultCode code) { return static_cast<int>(code); }

// "Error N" in the interface language: how every error message starts.
std::string ErrorLabel(ResultCode code, const LocalizedTexts& texts);

// The message of a conversion's result code; `detail` names the file and the cause when they are
// known ("/out/x_FLV/x.flv: is a folder"). Aborted has a message of its own, without a number.
std::string ErrorMessage(ResultCode code, const LocalizedTexts& texts,
                         const std::string& detail = "");

}  // namespace clipray
