// Keeps the output folder listed in the Flash Player's trust file, so that the
// test pages may play their movies from the local disk.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace clipray {

class TrustFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TrustFolders {
  std::string user;    // always kept; its missing levels are created
  std::string system;  // written only when it exists and is writable
};

// ~/.macromedia/Flash_Player/#Security/FlashPlayerTrust/ (home from $HOME) and
// /etc/adobe/FlashPlayerTrust/, each ending in "/".
TrustFolders DefaultTrustFolders();

// Appends `folder` to CLIPRAY.cfg in the trust folders unless a line already
// equals it exactly; other programs' lines are kept, and an empty folder is
// ignored. Raises TrustFileError for a folder name with a line break (it would
// add a second, unintended line) and TrustFileError or PlatformError when the
// user's trust file cannot be read or saved.
void AddTrustedFolder(const std::string& folder);
void AddTrustedFolder(const std::string& folder, const TrustFolders& where);

// The lines of a trust file: a byte-order mark selects UTF-8 or UTF-16, other
// text is taken as it stands; lines end in CR LF, LF or CR.
std::vector<std::string> ReadTrustLines(std::string_view bytes);

}  // namespace clipray
