// The preview of the last test page shown: one server at a time, for the
// folder of that page, stopped when another folder is shown or on Stop().
#pragma once

#include <memory>
#include <string>

#include "preview/preview_server.h"

namespace clipray {

class PagePreview {
 public:
  // The preview address of `page` (a test page's path), serving its folder;
  // a server still running for that folder is used again. Raises
  // PreviewError when the folder cannot be served (no runtime, no port).
  std::string AddressOf(const std::string& page);
  void Stop();

 private:
  std::string folder_;
  std::unique_ptr<PreviewServer> server_;
};

}  // namespace clipray
