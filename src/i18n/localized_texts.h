// The named texts of the interface with their English defaults, and the blank
// rules applied when a language file supplies a value.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace clipray {

class LocalizedTexts {
 public:
  // Every text holds its English default.
  LocalizedTexts();

  // The text named `key`; an unknown key gives the key itself, so a missing
  // text shows up as its name instead of an empty caption.
  std::string Get(std::string_view key) const;

  void ResetToEnglish();

  // Sets one text from a translated value with the blank rules: group captions
  // get a blank on both sides, line starts a blank after, line ends a blank
  // before, "mnuAbout" becomes "<value> CLIPRAY"; others are used unchanged.
  // Unknown keys are ignored.
  void SetTranslated(std::string_view key, const std::string& value);

  // Every key, in the order of the table (the order of the translation template).
  static std::vector<std::string_view> Keys();
  // The English default of `key` (with the real temporary folder in
  // "msgNotEnoughSpace"), or empty for an unknown key.
  static std::string EnglishDefault(std::string_view key);
  // Whether `key` is one this program added to the classic set of texts (a
  // language file made for that set cannot know it).
  static bool AddedByProgram(std::string_view key);

 private:
  // Hashed and looked up by a string_view: a language file sets every text.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>> texts_;
};

// Replaces every "%1" (or another marker) in `text` with `value`.
std::string ReplaceAll(std::string text, std::string_view marker, std::string_view value);

}  // namespace clipray
