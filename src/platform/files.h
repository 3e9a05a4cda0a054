// File helpers shared by everything that writes files people keep.
#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/file_descriptor.h"

namespace clipray {

// Raised by the platform layer with a message a user can act on,
// such as "cannot create /x/y: Permission denied".
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A new file and its name.
struct FileBeside {
  std::string path;
  FileDescriptor file;
};

// Makes a new empty file (mode 0600) in the folder of `path` under a short name of fixed length,
// ".clipray-" and six letters or digits, and returns that name with the open file. The final
// name's own length never matters, so every name the file system allows can be written through
// it. Raises PlatformError naming the folder and the cause.
FileBeside CreateFileBeside(const std::string& path);

// True for a name that CreateFileBeside makes (the file-name part only).
bool IsNameOfFileBeside(std::string_view name);

// Writes `contents` to a new file beside `path`, flushes it and renames it over
// `path`, so that a crash or a full disk never leaves a half-written file.
// Raises PlatformError on failure; the previous file is then untouched.
void WriteFileAtomically(const std::string& path, std::string_view contents);

// The whole file, or raises PlatformError naming the file and the reason.
std::string ReadWholeFile(const std::string& path);

// The mode a result file gets: that of the regular file `replaced` when there
// is one (a replaced file keeps its mode), else the mode a new file gets under
// the user's umask (0644 under 022, 0640 under 027).
mode_t ResultFileMode(const std::string& replaced);

// Opens `path` for reading only when it is a regular file of this user, never
// through a link in its last part and never waiting on a named pipe. Raises
// PlatformError naming the file and the cause ("/tmp/x.flv: not a regular
// file", "... belongs to another user").
FileDescriptor OpenOwnRegularFile(const std::string& path);

// Makes a new folder of this user alone (mode 0700) in `parent` named `prefix`
// followed by six random letters or digits, and returns its path ending in "/".
// Raises PlatformError naming `parent` and the cause.
std::string MakePrivateFolder(const std::string& parent, const std::string& prefix);

// Removes the folder `folder` with everything in it, never following a link:
// a link inside is removed, not what it leads to. Only for folders of this user.
void RemoveFolderTree(const std::string& folder);

// True when the file exists and its first four bytes can be read and are not
// all zero: how outside programs' results are judged.
bool FileHasContent(const std::string& path);

}  // namespace clipray
