// Checks of the files a conversion reads and writes, made before any encoder
// runs, the lock that keeps two conversions out of one output folder, and the
// clean-up of temporary files that killed runs left behind.
#pragma once

#include <string>

#include "platform/file_descriptor.h"

namespace clipray {

// Why `path` cannot be read as a source: "No such file or directory",
// "Permission denied", "is a folder", "not a regular file", "Too many levels
// of symbolic links", "File name too long"; empty when it can be read. A named
// pipe or a device is never opened, so the check cannot block.
std::string SourceFileProblem(const std::string& path);

// Why a new file cannot take the final name `path`: "is a folder", "not a
// regular file", "File name too long"; empty when it can (no such file yet, or
// a regular file that it replaces).
std::string OutputNameProblem(const std::string& path);

// True when both name the same existing file (device and inode), however they
// are spelled.
bool SameFile(const std::string& a, const std::string& b);

// An advisory lock on a folder that a conversion writes into, held for the
// conversion's length. Conversions of other processes and of other jobs of
// this one wait for it.
class FolderLock {
 public:
  // Takes the lock if it is free; false while another holds it. Raises
  // nothing: a folder that cannot be opened counts as taken by no one (the
  // write test has already shown that it is writable).
  bool TryLock(const std::string& folder);
  bool Held() const { return folder_.IsOpen(); }
  // Gives the lock back, for the moments the conversion waits for the user.
  void Release() { folder_.Reset(); }
  // The process that holds the lock on `folder`, 0 when none is known.
  static long Holder(const std::string& folder);
  // Why the last TryLock failed: EWOULDBLOCK while another holds the lock; others where the
  // file system refuses it (NFS's emulation may, for a folder opened read-only).
  int LastError() const { return error_; }

 private:
  FileDescriptor folder_;  // closing it gives the lock back
  int error_ = 0;
};

// Why the encoder's result `path` cannot be taken as a movie: not a regular
// file of this user (never followed through a link, never waited on as a
// pipe), or not an FLV (header and a whole first tag) or SWF (signature and
// length) as `swf` asks. Empty for a movie of that kind.
std::string MovieFileProblem(const std::string& path, bool swf);

// The private folder of one conversion's temporary files: made (mode 0700) in
// `tempFolder` as "clipray-work-<windowId>-XXXXXX/". Raises PlatformError
// naming the temporary folder and the cause.
std::string MakeConversionFolder(const std::string& tempFolder, const std::string& windowId);

// Removes this user's temporary files of the converter's own naming whose
// process no longer runs: the folders "clipray-work-<process>[-<job>]-XXXXXX"
// with what they hold, the older loose names "<process>_001.flv" (".avi",
// ".wav", ".swf", and "<process>-<job>_001.flv") in `tempFolder`, and the
// previews "convert-<process>-<job>.png" and "inspect-<process>.png" in its
// private folder "clipray-<user>", with the short-named files of previews
// being written there that are over a minute old. Files of running processes,
// of other users and of other names are never touched.
void RemoveStaleTemporaryFiles(const std::string& tempFolder);

// Removes the short temporary names (".clipray-XXXXXX") that a killed run left
// in an output folder. Only for a folder whose FolderLock is held.
void RemoveLeftoverFilesBeside(const std::string& folder);

}  // namespace clipray
