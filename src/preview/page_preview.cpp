#include "preview/page_preview.h"

#include <filesystem>

#include "publish/ruffle.h"

namespace clipray {

std::string PagePreview::AddressOf(const std::string& page) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(page, error);
  const std::string folder = path.parent_path().string();
  if (!server_ || !server_->Running() || folder != folder_) {
    Stop();
    server_ = std::make_unique<PreviewServer>(PreviewOptions{folder, ShippedRuffleFolder()});
    folder_ = folder;
  }
  return server_->UrlFor(path.filename().string());
}

void PagePreview::Stop() {
  server_.reset();
  folder_.clear();
}

}  // namespace clipray
