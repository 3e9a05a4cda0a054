// Puts the FLV player, the chosen skin and the first-frame picture beside a
// finished FLV, so that its test page plays from the output folder.
#pragma once

#include <string>

#include "request/conversion_request.h"

namespace clipray {

// The names the player page refers to; empty when that file is not in place.
struct DeployedPlayer {
  std::string skinName;     // such as "skin3.swf"
  std::string pictureName;  // the output's name with ".png"
};

// Copies player.swf and the skin of `request.skinIndex` (the chooser picture's
// name with ".swf") from the program's Players/ folder, and the first-frame
// picture, into `paths.workFolder`, replacing what is there. A file missing from
// the program's folder (or a picture that cannot be read) is left out: the page
// then does without it. A file that cannot be written is named with its cause
// in `failure`, when given.
DeployedPlayer DeployPlayer(const ConversionRequest& request, const ConversionPaths& paths,
                            std::string* failure = nullptr);

}  // namespace clipray
