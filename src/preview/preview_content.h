// What the preview sends besides the bytes of a file: its media type, and the
// Flash runtime's script added to the pages it shows.
#pragma once

#include <string>
#include <string_view>

namespace clipray {

// The Content-Type of a file by its extension (any case); unknown ones are
// sent as plain bytes.
std::string MediaTypeFor(std::string_view fileName);

// Pages (".html", ".htm") get the runtime's script; nothing else is changed.
bool IsPage(std::string_view fileName);

// `page` with a script element loading `scriptUrl` put before its first
// "</head>" (any case), or at its start when it has none.
std::string AddRuntimeScript(std::string_view page, std::string_view scriptUrl);

}  // namespace clipray
