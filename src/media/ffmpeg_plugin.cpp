#include "media/ffmpeg_plugin.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>

#include "platform/special_folders.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

std::atomic<const FfmpegPlugin*> linkedPlugin{nullptr};

struct LoadedPlugin {
  const FfmpegPlugin* plugin = nullptr;
  std::string error;
};

LoadedPlugin Load() {
  const fs::path programs = ProgramFolder();
  // Installed, it sits below the encoder's lib/clipray/, out of the PATH and
  // of the folders that the system searches for libraries.
  const fs::path places[] = {
      programs / kFfmpegPluginFile,
      programs.parent_path() / "lib" / "clipray" / "plugins" / kFfmpegPluginFile};
  for (const fs::path& file : places) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) continue;
    // Never closed: the decoders it makes may live until the program ends.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {nullptr, ::dlerror()};
    using Entry = const FfmpegPlugin* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "CliprayFfmpegPlugin"));
    if (!entry) return {nullptr, file.string() + ": not the FFmpeg plugin"};
    return {entry(), {}};
  }
  return {nullptr, std::string(kFfmpegPluginFile) + " is neither in " + programs.string() +
                       " nor in " + places[1].parent_path().string()};
}

}  // namespace

const FfmpegPlugin* Ffmpeg(std::string* error) {
  if (const FfmpegPlugin* linked = linkedPlugin.load()) return linked;
  static const LoadedPlugin loaded = Load();
  if (!loaded.plugin && error) *error = loaded.error;
  return loaded.plugin;
}

void UseLinkedFfmpeg(const FfmpegPlugin* plugin) { linkedPlugin.store(plugin); }

}  // namespace clipray
