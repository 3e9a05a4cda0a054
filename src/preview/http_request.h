// The head of an HTTP/1.x request as a browser sends it, read from bytes that
// came off a socket: request line, header fields and a byte range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace clipray {

// A head never needs more than this; anything longer is refused.
constexpr size_t kMaxRequestHead = 16 * 1024;
constexpr size_t kMaxHeaderFields = 100;

struct HttpRequest {
  std::string method;  // "GET", as sent
  std::string target;  // "/a/b?c", as sent
  int minorVersion = 1;
  // Field names in lower case, values without surrounding blanks, in order.
  std::vector<std::pair<std::string, std::string>> fields;

  // The first field of that (lower-case) name, or nothing.
  std::optional<std::string> Field(std::string_view name) const;
};

// Where the head ends (just after the empty line) in what has arrived so far,
// or nothing while it has not ended yet.
std::optional<size_t> FindHeadEnd(std::string_view received);

// Reads a complete head (up to and including its empty line; lines may end in
// CR LF or LF). Nothing when the head is not a well-formed HTTP/1.x request.
std::optional<HttpRequest> ParseHttpRequest(std::string_view head);

// One byte range of a file, both ends included.
struct ByteRange {
  uint64_t first = 0;
  uint64_t last = 0;
};

enum class RangeAnswer { kWholeFile, kPart, kUnsatisfiable };

struct RangeResult {
  RangeAnswer answer = RangeAnswer::kWholeFile;
  ByteRange range;
};

// What to send for a Range field over a file of `size` bytes. A field that is
// not one well-formed "bytes=" range is ignored (the whole file goes out), as
// HTTP allows; a range that starts past the end cannot be satisfied.
RangeResult ParseByteRange(std::string_view field, uint64_t size);

}  // namespace clipray
