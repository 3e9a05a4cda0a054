// Moving a finished file to its final name so that the name only ever holds a
// complete file.
#pragma once

#include <string>

namespace clipray {

// Moves `from` to `to`: first under a short temporary name in `to`'s folder
// (renamed there, or copied when the temporary folder is another file system,
// such as a tmpfs), then renamed to `to`. With `replace` an existing `to` is
// replaced in that one step; without, an existing `to` is left alone and the
// move fails. On failure `from` stays, nothing new is left in `to`'s folder,
// and the cause ("cannot write /x/y.flv: No space left on device") is returned;
// on success the result is empty.
std::string MoveFileIntoPlace(const std::string& from, const std::string& to, bool replace);

// Renames `from` to `to` in the same folder, replacing an existing `to` only
// with `replace`. The cause of a failure, or empty.
std::string RenameIntoPlace(const std::string& from, const std::string& to, bool replace);

}  // namespace clipray
