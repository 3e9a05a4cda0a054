// The whole conversion of one source file: output folder, sound extraction,
// encoding, checks, moving into place, clean-up and exactly one report.
#pragma once

#include <optional>
#include <string>

#include "i18n/localized_texts.h"
#include "i18n/result_code.h"
#include "platform/user_interface.h"
#include "request/conversion_request.h"

namespace clipray {

// How a conversion ended, for callers that need more than the message the
// user was shown (the terminal front's exit status and JSON lines).
struct ConversionOutcome {
  enum class Ending { kConverted, kFailed, kCancelled };
  Ending ending = Ending::kCancelled;
  ResultCode code = ResultCode::kSuccess;
  std::string message;         // the one message shown, empty when none was
  bool encoderKilled = false;  // the encoder ended by a signal that was not ours
  ConversionPaths paths;
};

// Refuses a source that cannot be read before anything runs: a missing file,
// a folder, a named pipe or device, a link loop, a file without read
// permission. Then the outcome is Failed with SourceUnreadable and the message shown
// ("Error 22: Could not open the video file (/x/y.avi: No such file or
// directory)"); nothing when the source can be read.
std::optional<ConversionOutcome> RefuseUnreadableSource(const std::string& sourcePath,
                                                        UserInterface& ui,
                                                        const LocalizedTexts& texts);

// Converts `request` and reports through `ui` with `texts`. Cancelled (no
// message) for no file, No to the overwrite question, or a size of 0. An
// unexpected failure is reported as "Error 10. " with its message.
ConversionOutcome ConvertFile(const ConversionRequest& request, UserInterface& ui,
                              const LocalizedTexts& texts);

}  // namespace clipray
