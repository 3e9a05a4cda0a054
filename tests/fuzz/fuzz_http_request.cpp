// Requests come from whatever connects to the preview's port: every byte
// sequence must be read, routed and ranged without crashing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "preview/http_request.h"
#include "preview/preview_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<size_t> end = clipray::FindHeadEnd(bytes);
  std::optional<clipray::HttpRequest> request =
      clipray::ParseHttpRequest(bytes.substr(0, end.value_or(bytes.size())));
  if (!request) return 0;
  clipray::RouteRequestTarget(request->target, "0123456789abcdef0123456789abcdef");
  for (const auto& field : request->fields) {
    clipray::ParseByteRange(field.second, size);
    clipray::ParseByteRange(field.second, 0);
  }
  return 0;
}
