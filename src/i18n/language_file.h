// Language files: plain text in UTF-8 or UTF-16 (by byte-order mark), an
// identification line "priLangId=<id>" among the first four lines, comment
// lines starting "//", and key=value entries.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clipray {

// The lines of a text file as UTF-8. A byte-order mark selects UTF-8 or
// UTF-16 (either order); other text is UTF-8 in which a byte that does not
// belong to a valid sequence is taken as Latin-1 rather than dropped. Lines
// end at CR, LF or CR LF; a last line without an end counts, an end at the
// very end makes no extra empty line.
std::vector<std::string> DecodeTextLines(std::string_view bytes);

// The language id of a file: the first of lines 1 to 4 that contains
// "priLangId=" decides; it must begin with it, and the id is the integer in
// the two characters after it, blanks trimmed (0 when they are none).
// Nothing when no such line is found or it does not begin with the text.
std::optional<int> LanguageFileId(const std::vector<std::string>& lines);

// The bytes of a language file, or nothing when it cannot be read or is
// larger than any language file should be.
std::optional<std::string> ReadLanguageFile(const std::string& path);

// A loaded language file: its lines without comments and empty lines.
class LanguageFile {
 public:
  static LanguageFile Parse(std::string_view bytes);
  // The same from the lines DecodeTextLines gave.
  static LanguageFile FromLines(std::vector<std::string> lines);

  // The value after the first "=" of the first line that begins with `key`
  // followed by "="; the key itself when no line does or the value is empty.
  std::string Translate(std::string_view key) const;
  // The same value; nothing where Translate gives the key itself.
  std::optional<std::string> Value(std::string_view key) const;

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  // The value of each key's first line, by key (what comes before the first
  // "="): looked up once per text, not by a search through every line.
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace clipray
