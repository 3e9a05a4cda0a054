// Trust files are shared with other programs: whatever they hold must be read
// without crashing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/trust_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  clipray::ReadTrustLines(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
