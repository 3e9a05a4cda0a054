// The settings file can be damaged or edited by hand: whatever it holds must
// be read without crashing, and what is read must survive a save unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using clipray::SettingsFile;
  SettingsFile file =
      SettingsFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string once = file.Serialize();
  if (SettingsFile::Parse(once).Serialize() != once) std::abort();
  return 0;
}
