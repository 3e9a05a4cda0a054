// A one-frame SWF 8 movie made of tags in order: FileAttributes, the background, the caller's
// tags, a ShowFrame and End; written compressed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "swf/format/swf_container.h"
#include "swf/format/tag.h"

namespace clipray::players {

class OneFrameMovie : public SwfContainer {
 public:
  // Frame size in pixels, frame rate, background 0xRRGGBB.
  OneFrameMovie(int width, int height, double rate, uint32_t background);

  void Add(std::unique_ptr<MovieObject> tag) { tags_.push_back(std::move(tag)); }
  int FrameIndex(int frame) const override;
  void BuildBody() override;
  // Builds and writes the compressed file; raises SwfError.
  void Save(const std::string& path);

 private:
  uint32_t background_;
  std::vector<std::unique_ptr<MovieObject>> tags_;
};

}  // namespace clipray::players
