// Feeds arbitrary encoder output to the probe-text parser: any text must give
// some properties, never a crash or a read outside the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "inspect/probe_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clipray::ParseProbeText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
