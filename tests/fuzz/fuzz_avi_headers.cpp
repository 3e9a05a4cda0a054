// Feeds arbitrary bytes to the AVI header reader: it must refuse or read, never crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/avi_headers.h"
#include "platform/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    clipray::ParseAviHeaders(std::string_view(reinterpret_cast<const char*>(data), size),
                             "fuzz.avi");
  } catch (const clipray::PlatformError&) {
  }
  return 0;
}
