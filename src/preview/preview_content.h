// What the preview sends besides the bytes of a file: its media type, and the
// Flash runtime's script added to the pages it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace clipray {

// The Content-Type of a file by its extension (any case); unknown ones are
// sent as plain bytes.
std::string MediaTypeFor(std::string_view fileName);

// Pages (".html", ".htm") get the runtime's script; nothing else is changed.
bool IsPage(std::string_view fileName);

// One change to a page: the bytes [from, to) replaced by `insert`; a page
// sent as it is has an empty `insert` and from == to.
struct PageEdit {
  uint64_t from = 0;
  uint64_t to = 0;
  std::string insert;
};

// Reads up to destination.size() bytes of a page at `offset`; fewer only at
// its end.
using PageReader = std::function<size_t(uint64_t offset, std::span<char> destination)>;

// The change that makes a page of `size` bytes, read through `read` a piece at
// a time (never whole), load the runtime from `scriptUrl`, so that it plays
// offline:
// - a page whose head loads Ruffle from a copy beside it ("ruffle/ruffle.js")
//   is sent as it is;
// - a page whose head loads Ruffle from its public address loads `scriptUrl`
//   in its place (the same runtime, served by the preview);
// - any other page gets a script element loading `scriptUrl` before its
//   first "</head>" (any case), or at its start when it has none.
// The code shown in the page's body (the "HTML code" box) stays as written.
PageEdit PlanRuntimeScript(const PageReader& read, uint64_t size, std::string_view scriptUrl);

}  // namespace clipray
