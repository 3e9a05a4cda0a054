// Language files come from translators and users: whatever they hold must be
// decoded, searched for its identification line and translated from without
// crashing, and decoding must always give valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "i18n/language_file.h"
#include "i18n/localized_texts.h"
#include "untraced.h"

namespace {

// Valid UTF-8 without line breaks.
CLIPRAY_UNTRACED bool IsCleanLine(const std::string& text) {
  if (std::memchr(text.data(), '\r', text.size()) || std::memchr(text.data(), '\n', text.size())) {
    return false;
  }
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = clipray::DecodeTextLines(bytes);
  for (const std::string& line : lines) {
    if (!IsCleanLine(line)) std::abort();
  }
  clipray::LanguageFileId(lines);
  // Decoded once, as Parse would; the texts and their keys made once for every input. One key
  // per input, picked by its length, is translated: every key in turn sees every kind of file,
  // and the fuzzer spends its time on the decoding rather than on 80 lookups.
  const clipray::LanguageFile file = clipray::LanguageFile::FromLines(std::move(lines));
  static clipray::LocalizedTexts texts;
  static const std::vector<std::string_view> keys = clipray::LocalizedTexts::Keys();
  const std::string_view key = keys[size % keys.size()];
  texts.SetTranslated(key, file.Translate(key));
  return 0;
}
