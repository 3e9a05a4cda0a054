/*
 * Reads and writes the settings INI text, keeping only known names in section "[1.5]". Parse walks
 * the lines, tracking whether it is inside that section, and stores usable values in values_ in
 * file order. Serialize walks kKnownValues, so output order is fixed however the values were read
 * or set. The getters and setters check each name's kind against that table.
 */
#include "settings/settings_file.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace clipray {
namespace {

// Only lines under exactly this header, after blank trimming, are read.
constexpr std::string_view kSection = "[1.5]";

enum class Kind { kText, kInteger };

struct KnownValue {
  std::string_view name;
  Kind kind;
};

// Also the order in which the values are written.
constexpr std::array kKnownValues = {
    KnownValue{"LastDir", Kind::kText},     KnownValue{"OutputFolder", Kind::kText},
    KnownValue{"L", Kind::kInteger},        KnownValue{"T", Kind::kInteger},
    KnownValue{"W", Kind::kInteger},        KnownValue{"H", Kind::kInteger},
    KnownValue{"SWF_Q", Kind::kInteger},    KnownValue{"Language", Kind::kInteger},
    KnownValue{"StrLanguage", Kind::kText}, KnownValue{"PreviewInBrowser", Kind::kInteger},
    KnownValue{"Ruffle", Kind::kText},
};

const KnownValue* FindKnown(std::string_view name) {
  auto found = std::find_if(kKnownValues.begin(), kKnownValues.end(),
                            [&](const KnownValue& known) { return known.name == name; });
  return found == kKnownValues.end() ? nullptr : &*found;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Texts are stored on one line: backslash, carriage return and line feed are
// written as "\\", "\r" and "\n"; any other backslash stands for itself.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone trailing backslash, or one before any character other than a backslash, n or r, is
    // copied as itself.
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] == '\\' && (next == '\\' || next == 'n' || next == 'r')) {
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsUsable(Kind kind, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  return kind == Kind::kText || SettingsFile::ParseInteger(text).has_value();
}

}  // namespace

std::optional<std::int32_t> SettingsFile::ParseInteger(std::string_view text) {
  // Example: " +42 " trims to "+42", drops the plus and parses 42; "-" alone, "4x" or a value
  // beyond 32 bits gives nothing.
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

SettingsFile SettingsFile::Parse(std::string_view text) {
  // A leading UTF-8 byte-order mark is skipped so the first line still matches the section header.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  SettingsFile file;
  bool inSection = false;
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    // A CRLF pair splits into a line and an empty line; the empty one has no "=" and is skipped.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    std::string_view trimmed = TrimBlanks(line);
    if (trimmed.starts_with('[')) {
      // Any other header switches reading off until "[1.5]" appears again.
      inSection = trimmed == kSection;
      continue;
    }
    size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    std::string_view name = TrimBlanks(line.substr(0, equals));
    const KnownValue* known = FindKnown(name);
    // The first stored occurrence wins and later duplicates are passed over; an unusable first
    // occurrence is never stored, so a later valid one is taken.
    if (!known || file.Find(name)) continue;
    std::string value = Unescape(line.substr(equals + 1));
    if (!IsUsable(known->kind, value)) continue;
    // Text values keep their surrounding blanks; only integers are normalised, e.g. " +07 "
    // becomes "7".
    if (known->kind == Kind::kInteger) value = std::to_string(*ParseInteger(value));
    file.values_.push_back({std::string(name), std::move(value)});
  }
  return file;
}

std::string SettingsFile::Serialize() const {
  std::string out = std::string(kSection) + "\n";
  for (const KnownValue& known : kKnownValues) {
    if (const Value* value = Find(known.name)) {
      out += value->name + "=" + Escape(value->text) + "\n";
    }
  }
  return out;
}

const SettingsFile::Value* SettingsFile::Find(std::string_view name) const {
  auto found = std::find_if(values_.begin(), values_.end(),
                            [&](const Value& value) { return value.name == name; });
  return found == values_.end() ? nullptr : &*found;
}

std::optional<std::string> SettingsFile::String(std::string_view name) const {
  const KnownValue* known = FindKnown(name);
  const Value* value = Find(name);
  // The kind check means asking for "L" as a string gives nothing even though it is stored as
  // text.
  if (!known || known->kind != Kind::kText || !value) return std::nullopt;
  return value->text;
}

std::optional<std::int32_t> SettingsFile::Integer(std::string_view name) const {
  const KnownValue* known = FindKnown(name);
  const Value* value = Find(name);
  if (!known || known->kind != Kind::kInteger || !value) return std::nullopt;
  return ParseInteger(value->text);
}

// Replaces the value in place so the name keeps one entry; a new name is appended.
void SettingsFile::Set(std::string_view name, std::string text) {
  for (Value& value : values_) {
    if (value.name == name) {
      value.text = std::move(text);
      return;
    }
  }
  values_.push_back({std::string(name), std::move(text)});
}

void SettingsFile::SetString(std::string_view name, std::string value) {
  const KnownValue* known = FindKnown(name);
  if (known && known->kind == Kind::kText && IsUsable(Kind::kText, value)) {
    Set(name, std::move(value));
  }
}

void SettingsFile::SetInteger(std::string_view name, std::int32_t value) {
  const KnownValue* known = FindKnown(name);
  // No range check: any 32-bit value is stored, and its decimal text always parses back.
  if (known && known->kind == Kind::kInteger) Set(name, std::to_string(value));
}

}  // namespace clipray
