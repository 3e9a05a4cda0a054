// Moving a finished file into place without ever replacing another file.
#pragma once

#include <string>

namespace clipray {

// Moves `from` to `to` unless `to` exists. Across file systems (the temporary
// folder is often a tmpfs) it copies and deletes; a copy that fails part-way is
// removed and `from` kept. True when `to` now holds the file.
bool MoveFileNoReplace(const std::string& from, const std::string& to);

}  // namespace clipray
