#include "publish/ruffle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/special_folders.h"

#if !defined(CLIPRAY_RUFFLE_VERSION) || !defined(CLIPRAY_RUFFLE_INTEGRITY)
#error "CLIPRAY_RUFFLE_VERSION and CLIPRAY_RUFFLE_INTEGRITY come from web/package.json"
#endif

namespace clipray {
namespace {

namespace fs = std::filesystem;

// What the page itself loads (the script, the chunks it loads beside it, the
// WebAssembly modules), and the licence texts that go with every copy.
bool BelongsInCopy(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::string extension = file.extension().string();
  return extension == ".js" || extension == ".wasm" || name.starts_with("LICENSE");
}

}  // namespace

std::string_view RuffleVersion() { return CLIPRAY_RUFFLE_VERSION; }

std::string_view RufflePublicIntegrity() { return CLIPRAY_RUFFLE_INTEGRITY; }

std::string RufflePublicAddress() {
  return std::string(kRufflePublicPackage) + std::string(RuffleVersion()) + "/ruffle.js";
}

std::string RuffleScriptElement(RuffleMode mode) {
  switch (mode) {
    case RuffleMode::kPublic:
      return "<script src=\"" + RufflePublicAddress() + "\" integrity=\"" +
             std::string(RufflePublicIntegrity()) + "\" crossorigin=\"anonymous\"></script>";
    case RuffleMode::kCopy:
      return "<script src=\"" + std::string(kRuffleCopyAddress) + "\"></script>";
    case RuffleMode::kNone:
      break;
  }
  return "";
}

namespace {

bool SameFile(const fs::path& a, const fs::path& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Puts a hard link to `existing` at `path` through a name of its own renamed
// over it, so that `path` is never missing or half there. False when the file
// system cannot link (another file system, or one without links).
bool LinkInPlace(const fs::path& existing, const fs::path& path) {
  if (SameFile(existing, path)) return true;
  std::string temp;
  try {
    temp = CreateFileBeside(path.string()).path;
  } catch (const PlatformError&) {
    return false;
  }
  ::unlink(temp.c_str());
  if (::link(existing.c_str(), temp.c_str()) != 0) return false;
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

// The same file in another result folder's copy beside `workFolder` (one
// output folder holds a batch's results), when its bytes are the runtime's and
// it is the user's own with the mode `target` would get, since a link shares
// both.
std::optional<fs::path> CopyBeside(const fs::path& workFolder, const fs::path& file,
                                   const std::string& contents, const fs::path& target) {
  const mode_t mode = ResultFileMode(target.string());
  std::error_code error;
  fs::path own = fs::weakly_canonical(workFolder, error);
  if (!own.has_filename()) own = own.parent_path();
  for (const fs::directory_entry& sibling : fs::directory_iterator(
           own.parent_path(), fs::directory_options::skip_permission_denied, error)) {
    if (sibling.path() == own) continue;
    const fs::path candidate = sibling.path() / kRuffleCopyFolder / file.filename();
    struct stat info;
    if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & 07777) != mode ||
        static_cast<size_t>(info.st_size) != contents.size()) {
      continue;
    }
    try {
      if (ReadWholeFile(candidate.string()) == contents) return candidate;
    } catch (const PlatformError&) {
    }
  }
  return std::nullopt;
}

}  // namespace

bool CopyRuffle(const std::string& runtimeFolder, const std::string& workFolder,
                std::string* failure) {
  std::error_code error;
  if (!fs::is_regular_file(fs::path(runtimeFolder) / "ruffle.js", error)) return false;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(runtimeFolder, error)) {
    if (entry.is_regular_file(error) && BelongsInCopy(entry.path())) files.push_back(entry.path());
  }
  if (error) return false;
  const fs::path destination = fs::path(workFolder) / kRuffleCopyFolder;
  fs::create_directories(destination, error);
  if (error) {
    if (failure) *failure = destination.string() + ": " + error.message();
    return false;
  }
  bool complete = true;
  for (const fs::path& file : files) {
    const fs::path target = destination / file.filename();
    try {
      // Ruffle is large and the same in every result: the folders of one output
      // folder share one copy through hard links, yet each holds all of it and
      // plays on its own. The shipped runtime itself is not linked: the copy is
      // the user's own file, made under the user's umask.
      const std::string contents = ReadWholeFile(file.string());
      std::optional<fs::path> beside = CopyBeside(workFolder, file, contents, target);
      if (beside && LinkInPlace(*beside, target)) continue;
      // Through a new file renamed into place: never half a runtime under its name.
      WriteFileAtomically(target.string(), contents);
    } catch (const PlatformError& written) {
      if (failure && complete) *failure = written.what();
      complete = false;
    }
  }
  return complete;
}

std::string ShippedRuffleFolder() {
  return (fs::path(DataFolder()) / "Players" / "ruffle").string();
}

}  // namespace clipray
