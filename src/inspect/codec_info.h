// Names the video codec of an AVI from its four-character handler code.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "i18n/localized_texts.h"

namespace clipray {

// prefix + " " + the four characters of `fourcc`, lowest byte first, each
// byte taken as the character with that code (0 gives the character 0).
std::string WithFourcc(const std::string& prefix, uint32_t fourcc);

// The friendly name of an installed codec for a trimmed code, or nothing
// when no codec is installed for it.
using CodecLookup = std::function<std::optional<std::string>(const std::string& code)>;

// The FFmpeg libraries (through their plugin) as the codec registry: the code
// is looked up in libavformat's AVI codec-tag table; a decoder in libavcodec
// means installed, and its long name is the friendly name.
std::optional<std::string> FindInstalledCodec(const std::string& code);

// The display text of a codec code: "DIB", "RLE" and "rle" as they are; an
// empty code gives an empty text; an installed codec its friendly name;
// anything else the code + " " + the "infoNotInstalled" text.
std::string CodecDisplayName(const std::string& code, const LocalizedTexts& texts,
                             const CodecLookup& lookup = FindInstalledCodec);

}  // namespace clipray
