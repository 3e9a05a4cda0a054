/*
 * Emits a one-frame, compressed SWF 8 movie. Save rebuilds the body each time: FileAttributes, the
 * background, the added tags in order, ShowFrame and End.
 */
#include "players/one_frame_movie.h"

#include "swf/format/bit_writer.h"
#include "swf/format/control_tags.h"

namespace clipray::players {

OneFrameMovie::OneFrameMovie(int width, int height, double rate, uint32_t background)
    : SwfContainer(0, 0, width, height, rate, true), background_(background) {
  SetSwfVersion(8);
  SetCompressed(true);
}

// With two added tags, frame 1 is index 4; every other frame is -1.
int OneFrameMovie::FrameIndex(int frame) const {
  // FileAttributes, SetBackgroundColor, the tags, then the one ShowFrame.
  return frame == 1 ? static_cast<int>(tags_.size()) + 2 : -1;
}

void OneFrameMovie::BuildBody() {
  MemoryStream& body = BodyStream();
  // Clearing first keeps a second Save from appending a second copy of the body.
  body.Clear();
  BitWriter writer(body);
  FileAttributesTag attributes;
  attributes.Write(writer);
  SetBackgroundColorTag background;
  background.color = Rgba::FromRgb(background_);
  background.Write(writer);
  for (auto& tag : tags_) tag->Write(writer);
  ShowFrameTag().Write(writer);
  EndTag().Write(writer);
  SetFrameCount(1);
}

void OneFrameMovie::Save(const std::string& path) {
  BuildBody();
  WriteMovieFile(path);
}

}  // namespace clipray::players
