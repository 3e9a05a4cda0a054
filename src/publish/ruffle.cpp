#include "publish/ruffle.h"

#include <filesystem>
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
    case RuffleMode::Public:
      return "<script src=\"" + RufflePublicAddress() + "\" integrity=\"" +
             std::string(RufflePublicIntegrity()) + "\" crossorigin=\"anonymous\"></script>";
    case RuffleMode::Copy:
      return "<script src=\"" + std::string(kRuffleCopyAddress) + "\"></script>";
    case RuffleMode::None:
      break;
  }
  return "";
}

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
    try {
      // Through a new file renamed into place: never half a runtime under its name.
      WriteFileAtomically((destination / file.filename()).string(), ReadWholeFile(file.string()));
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
