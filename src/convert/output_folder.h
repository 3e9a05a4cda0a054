// The output sub-folder of one conversion: made and tested for writing, the
// overwrite question, and the old looks an overwritten player output drops.
#pragma once

#include <optional>
#include <string>

#include "i18n/localized_texts.h"
#include "platform/user_interface.h"

namespace clipray {

// Creates the sub-folder (one level) and tests that a file can be written in
// it. Returns the work folder ending in "/", or nothing when it is not writable;
// then `problem`, when given, receives the folder and the cause
// ("/out/x_FLV/: File name too long").
std::optional<std::string> PrepareWorkFolder(const std::string& outputFolder,
                                             const std::string& subFolder,
                                             std::string* problem = nullptr);

// Asks before overwriting an existing output: true for Yes, or when there is
// nothing to overwrite; false for No. Nothing is deleted here: the old outputs
// stay until the new ones are complete and take their places.
bool ConfirmOverwrite(const std::string& outputFile, UserInterface& ui,
                      const LocalizedTexts& texts);

// Removes the looks "skin1.swf" ... "skin14.swf" from `workFolder` except
// `keep` (a look's file name, or empty): an overwritten player output keeps
// only the look its new page names.
void RemoveOtherSkins(const std::string& workFolder, const std::string& keep);

}  // namespace clipray
