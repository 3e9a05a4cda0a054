// The text form of the settings: an INI file whose section "[1.5]" holds the
// values of this version, read as far as it is valid and written out clean.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clipray {

class SettingsFile {
 public:
  // The values of section "[1.5]" that this program knows ("LastDir",
  // "OutputFolder", "L", "T", "W", "H", "SWF_Q", "Language", "StrLanguage",
  // "PreviewInBrowser", "Ruffle").
  // Anything else (other sections, unknown names, lines without "=", an
  // integer value that is no 32-bit decimal, a text holding a NUL byte) is
  // passed over, so a damaged file keeps whatever is still usable in it.
  // For a name given twice the first line wins.
  static SettingsFile Parse(std::string_view text);

  // "[1.5]" and one "Name=value" line per value, in a fixed order.
  std::string Serialize() const;

  // Missing, or of the wrong kind (a text asked for as an integer), gives nothing.
  std::optional<std::string> String(std::string_view name) const;
  std::optional<std::int32_t> Integer(std::string_view name) const;

  // Names outside the known set, a name of the other kind and a text holding a
  // NUL byte (no path can) are ignored.
  void SetString(std::string_view name, std::string value);
  void SetInteger(std::string_view name, std::int32_t value);

  // A strict decimal 32-bit integer with an optional sign, blanks around it
  // allowed: the settings' integers and the installer's language digits.
  static std::optional<std::int32_t> ParseInteger(std::string_view text);

 private:
  struct Value {
    std::string name;
    std::string text;
  };
  void Set(std::string_view name, std::string text);
  const Value* Find(std::string_view name) const;

  std::vector<Value> values_;
};

}  // namespace clipray
