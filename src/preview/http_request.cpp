/*
 * Parses the head of an HTTP/1.0 or 1.1 request and its Range field strictly. FindHeadEnd finds
 * where the head ends in the received bytes. ParseHttpRequest then reads the request line and
 * fields from that head, returning nothing for malformed, folded, oversized or unterminated input
 * rather than repairing it. Field names are stored lowercase and looked up by exact match.
 * ParseByteRange turns one Range value into a part of a body of known size or reports it
 * unsatisfiable, and falls back to the default-constructed result for anything it does not accept.
 */
#include "preview/http_request.h"

#include <algorithm>

#include "platform/text_encoding.h"

namespace clipray {
namespace {

// The characters of a method or a field name.
bool IsTokenChar(char c) {
  if (IsAsciiAlnum(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Visible characters, blanks and bytes above 127; no control characters.
bool IsFieldValue(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    // The cast makes bytes above 127 pass the >= 0x20 test; DEL and every control character except
    // tab fail.
    return byte >= 0x20 ? byte != 0x7F : c == '\t';
  });
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Takes the next line off `rest`, without its LF or CR LF; nothing when no
// line end is left.
std::optional<std::string_view> NextLine(std::string_view& rest) {
  // Only LF ends a line; a CR is dropped only directly before it, so a lone CR stays inside the
  // line.
  size_t end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool ParseRequestLine(std::string_view line, HttpRequest& request) {
  size_t firstBlank = line.find(' ');
  size_t lastBlank = line.rfind(' ');
  // Two distinct blanks are needed. The target is everything between the first and last, so "GET
  // /a b HTTP/1.1" yields "/a b", which the byte check below refuses.
  if (firstBlank == std::string_view::npos || firstBlank == lastBlank) return false;
  std::string_view method = line.substr(0, firstBlank);
  std::string_view target = line.substr(firstBlank + 1, lastBlank - firstBlank - 1);
  std::string_view version = line.substr(lastBlank + 1);
  if (!IsToken(method) || target.empty()) return false;
  for (char c : target) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return false;
  }
  if (version == "HTTP/1.1") {
    request.minorVersion = 1;
  } else if (version == "HTTP/1.0") {
    request.minorVersion = 0;
  } else {
    return false;
  }
  // The request is filled only after every check has passed.
  request.method = method;
  request.target = target;
  return true;
}

// Decimal digits only, without overflow; nothing for anything else.
std::optional<uint64_t> ParseDecimal(std::string_view digits) {
  // At most 19 digits keeps the value below 10^19, under UINT64_MAX (about 1.8 × 10^19), so the
  // loop cannot overflow; leading zeros count toward the limit.
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::string> HttpRequest::Field(std::string_view name) const {
  // Stored names are lowercase, so `name` must be lowercase to match; among duplicate fields the
  // first one wins.
  for (const auto& [fieldName, value] : fields) {
    if (fieldName == name) return value;
  }
  return std::nullopt;
}

std::optional<size_t> FindHeadEnd(std::string_view received) {
  for (size_t at = received.find('\n'); at != std::string_view::npos;
       at = received.find('\n', at + 1)) {
    // Returns the offset just past the blank line: for "GET / HTTP/1.1\r\n\r\n" the first LF is at
    // 15 and CR LF follows, giving 18. It returns nothing while the head is still incomplete.
    if (at + 1 < received.size() && received[at + 1] == '\n') return at + 2;
    if (at + 2 < received.size() && received[at + 1] == '\r' && received[at + 2] == '\n') {
      return at + 3;
    }
  }
  return std::nullopt;
}

std::optional<HttpRequest> ParseHttpRequest(std::string_view head) {
  if (head.size() > kMaxRequestHead) return std::nullopt;
  HttpRequest request;
  std::string_view rest = head;
  std::optional<std::string_view> line = NextLine(rest);
  if (!line || !ParseRequestLine(*line, request)) return std::nullopt;
  while (true) {
    line = NextLine(rest);
    if (!line) return std::nullopt;  // the empty line never came
    // The empty line ends the head; bytes after it in `head` are not read.
    if (line->empty()) return request;
    // A line folded onto the one before is obsolete and refused.
    if (IsBlank(line->front())) return std::nullopt;
    size_t colon = line->find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view name = line->substr(0, colon);
    std::string_view value = TrimBlanks(line->substr(colon + 1));
    // A blank before the colon makes the name fail IsToken, so "Host : x" is refused.
    if (!IsToken(name) || !IsFieldValue(value)) return std::nullopt;
    // Checked before adding, so exactly kMaxHeaderFields fields are accepted.
    if (request.fields.size() == kMaxHeaderFields) return std::nullopt;
    // Duplicate names are kept, in arrival order.
    request.fields.emplace_back(AsciiLowercase(name), std::string(value));
  }
}

RangeResult ParseByteRange(std::string_view field, uint64_t size) {
  const RangeResult whole;
  field = TrimBlanks(field);
  constexpr std::string_view kUnit = "bytes=";
  if (field.size() < kUnit.size() || AsciiLowercase(field.substr(0, kUnit.size())) != kUnit)
    return whole;
  std::string_view spec = TrimBlanks(field.substr(kUnit.size()));
  size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  std::string_view firstText = spec.substr(0, dash);
  // Only one range is taken: "0-1,5-6" leaves "1,5-6" as the last text, which fails ParseDecimal.
  std::string_view lastText = spec.substr(dash + 1);

  if (firstText.empty()) {
    // "-N": the last N bytes.
    std::optional<uint64_t> suffix = ParseDecimal(lastText);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return {RangeAnswer::kUnsatisfiable, {}};
    // "-500" on 1000 bytes gives 500..999; "-5000" clamps to 0..999.
    return {RangeAnswer::kPart, {size - std::min(*suffix, size), size - 1}};
  }
  std::optional<uint64_t> first = ParseDecimal(firstText);
  if (!first) return whole;
  uint64_t last = UINT64_MAX;
  if (!lastText.empty()) {
    std::optional<uint64_t> parsed = ParseDecimal(lastText);
    // A reversed range such as "20-10" falls back to the default result instead of being
    // unsatisfiable.
    if (!parsed || *parsed < *first) return whole;
    last = *parsed;
  }
  // This also covers size 0, so size - 1 below cannot underflow. "10-20" on 15 bytes gives 10..14,
  // and "100-" on 50 bytes is unsatisfiable.
  if (*first >= size) return {RangeAnswer::kUnsatisfiable, {}};
  return {RangeAnswer::kPart, {*first, std::min(last, size - 1)}};
}

}  // namespace clipray
