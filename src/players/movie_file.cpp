/*
 * Builds a one-frame, compressed SWF 8 movie from tags added in order. BuildBody rewrites the body
 * stream from scratch on every call, and Save runs it just before writing the file.
 */
#include "players/movie_file.h"

#include "swf/format/bits_engine.h"
#include "swf/format/control_tags.h"

namespace clipray::players {

OneFrameMovie::OneFrameMovie(int width, int height, double rate, uint32_t background)
    : TBasedSWFStream(0, 0, width, height, rate, true), background_(background) {
  SetSwfVersion(8);
  SetCompressed(true);
}

// The tags sit at indexes 0 and 1 before the added ones, so with three added tags frame 1 maps to
// index 5, where the ShowFrame is; any other frame gives -1.
int OneFrameMovie::FrameIndex(int frame) const {
  // FileAttributes, SetBackgroundColor, the tags, then the one ShowFrame.
  return frame == 1 ? static_cast<int>(tags_.size()) + 2 : -1;
}

void OneFrameMovie::BuildBody() {
  MemoryStream& body = BodyStream();
  body.Clear();
  TBitsEngine writer(body);
  TSWFFileAttributes attributes;
  attributes.EmitTag(writer);
  TSWFSetBackgroundColor background;
  // The packed form holds red in the low byte.
  background.Color =
      TSWFRGB(static_cast<uint8_t>(background_ >> 16), static_cast<uint8_t>(background_ >> 8),
              static_cast<uint8_t>(background_));
  background.EmitTag(writer);
  for (auto& tag : tags_) tag->EmitTag(writer);
  TSWFShowFrame().EmitTag(writer);
  TSWFEnd().EmitTag(writer);
  SetFrameCount(1);
}

void OneFrameMovie::Save(const std::string& path) {
  BuildBody();
  WriteMovieFile(path);
}

}  // namespace clipray::players
