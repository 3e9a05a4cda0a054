// The whole conversion of one source file: output folder, sound extraction,
// encoding, checks, moving into place, clean-up and exactly one report.
#pragma once

#include <optional>
#include <string>

#include "i18n/localized_texts.h"
#include "platform/user_interface.h"
#include "request/conversion_request.h"

namespace clipray {

// How a conversion ended, for callers that need more than the message the
// user was shown (the terminal front's exit status and JSON lines).
struct ConversionOutcome {
  enum class Ending { Converted, Failed, Cancelled };
  Ending ending = Ending::Cancelled;
  int code = 0;         // 0 on success; 1 to 9 as in the messages ("Error 6. ..."), 22 for a source
                        // that cannot be read
  std::string message;  // the one message shown, empty when none was
  ConversionPaths paths;
};

// Refuses a source that cannot be read before anything runs: a missing file,
// a folder, a named pipe or device, a link loop, a file without read
// permission. Then the outcome is Failed with code 22 and the message shown
// ("Error 22: Could not open the video file (/x/y.avi: No such file or
// directory)"); nothing when the source can be read.
std::optional<ConversionOutcome> RefuseUnreadableSource(const std::string& sourcePath,
                                                        UserInterface& ui,
                                                        const LocalizedTexts& texts);

// Converts `request` and reports through `ui` with `texts`. Cancelled (no
// message) for no file, No to the overwrite question, or a size of 0.
ConversionOutcome AVIReCode(const ConversionRequest& request, UserInterface& ui,
                            const LocalizedTexts& texts);

}  // namespace clipray
