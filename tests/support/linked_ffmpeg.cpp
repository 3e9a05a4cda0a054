// Test programs carry the FFmpeg plugin linked in: they read pictures wherever
// they run, without the plugin's file beside them.
#include "media/ffmpeg_plugin.h"

namespace {

[[maybe_unused]] const bool linked = (clipray::UseLinkedFfmpeg(CliprayFfmpegPlugin()), true);

}  // namespace
