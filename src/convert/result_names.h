// The names of a result before it is made: the sub-folder a conversion takes
// (a time-stamped one is claimed so that no two conversions share it) and the
// files that a finished result of each format holds.
#pragma once

#include <string>
#include <vector>

#include "request/conversion_request.h"

namespace clipray {

// True when the sub-folder's name comes from the time stamp rather than the
// source's name: a player output for a non-Latin name.
bool StampedSubFolder(OutputFormat format, const std::string& sourceName);

// The sub-folder a conversion of `sourceName` writes into, inside `outputFolder`.
// A time-stamped one is made here, exclusively: a stamp that another
// conversion (of this process or another) already took, or whose folder
// exists, gets "_2", "_3", ... ("<stamp>_2_FLV_and_Player"). When no folder
// can be made the plain name is returned and the write test names the cause.
// `claimed` (when given) tells whether this call made the folder.
std::string ClaimSubFolder(OutputFormat format, const std::string& sourceName,
                           const std::string& outputFolder, const std::string& timeStamp,
                           bool* claimed = nullptr);

// Every file that a finished result leaves in its folder: the movie, and for
// the player output "player.swf", the look `skinFile` (when not empty) and the
// page; for SWF the page. The first-frame picture is left out: a source
// without one converts all the same.
std::vector<std::string> ResultFiles(const std::string& movie, OutputFormat format,
                                     const std::string& skinFile);

// True when every file of ResultFiles is a regular file with content.
bool ResultComplete(const std::string& movie, OutputFormat format, const std::string& skinFile);

}  // namespace clipray
