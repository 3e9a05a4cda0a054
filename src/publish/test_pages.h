// The HTML test pages written beside a finished movie: one that embeds an SWF
// movie, and one that embeds the FLV player playing an FLV file.
#pragma once

#include <string>

#include "platform/user_interface.h"
#include "publish/ruffle.h"

namespace clipray {

// The address offered to people whose browser cannot show the movie, used as
// the plug-in page, the ActiveX code base and the page's link.
inline constexpr const char* kFlashHelpAddress = "https://ruffle.rs/";

// The bytes of the page that embeds the SWF movie at `swfPath` (its size is read
// from the file system, 0 when it is missing) at `widthText` by `heightText`
// plus `heightAdded`. Raises PublishError when the height text is not a number.
// With `ruffle` Public or Copy, Ruffle's script element stands in the page's
// head and before the code in the "HTML code" box; None gives the classic page.
std::string BuildSwfPage(const std::string& swfPath, const std::string& widthText,
                         const std::string& heightText, int heightAdded,
                         RuffleMode ruffle = RuffleMode::kNone);

// The bytes of the page that embeds player.swf playing the FLV at `flvPath`,
// with the skin (a file name such as "skin3.swf", or empty for the plain player)
// and the first-frame picture (a file name, or empty). The size grows to fit the
// skin's controls; `heightAdded` is the height of the plain player's controls,
// used for no skin and for a skin the size table does not know.
std::string BuildPlayerPage(const std::string& flvPath, const std::string& widthText,
                            const std::string& heightText, int heightAdded,
                            const std::string& skinName, const std::string& pictureName,
                            RuffleMode ruffle = RuffleMode::kNone);

// The page's path: `moviePath` with its extension replaced by ".html".
std::string PagePath(const std::string& moviePath);

// Write the page beside the movie, replacing an existing one, and open it.
// Raise PlatformError when the page cannot be written.
void WriteSwfTestPage(const std::string& swfPath, const std::string& widthText,
                      const std::string& heightText, int heightAdded, UserInterface& ui,
                      RuffleMode ruffle = RuffleMode::kNone);
void WritePlayerTestPage(const std::string& flvPath, const std::string& widthText,
                         const std::string& heightText, int heightAdded,
                         const std::string& skinName, const std::string& pictureName,
                         UserInterface& ui, RuffleMode ruffle = RuffleMode::kNone);

}  // namespace clipray
