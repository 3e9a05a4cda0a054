#include "swf/movie/movie_builder.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "swf/format/control_tags.h"
#include "swf/format/swf_error.h"

namespace clipray {
namespace {

// What a movie frame adds beside its video and sound runs: VideoFrame and SoundStreamBlock
// headers and numbers, a PlaceObject2 and a ShowFrame.
constexpr uint64_t kFrameOverhead = 64;
// Definitions, placements and actions besides the frames.
constexpr uint64_t kObjectOverhead = 64 * 1024;

using Kind = MovieObject::Kind;

// A Protect record without password (code 24).
class ProtectTag : public SwfTag {
 public:
  ProtectTag() : SwfTag(TagCode::kProtect) {}
  int RequiredVersion() const override { return 2; }
};

}  // namespace

MovieBuilder::MovieBuilder() = default;

MovieBuilder::MovieBuilder(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, double rate,
                           bool pixelUnits)
    : SwfContainer(xmin, ymin, xmax, ymax, rate, pixelUnits) {}

MovieBuilder::~MovieBuilder() = default;

int MovieBuilder::FrameIndex(int frame) const {
  if (frame <= 0 || objects_.empty()) return 0;
  int found = 0;
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i]->ObjectKind() == Kind::kShowFrame && ++found == frame) {
      return static_cast<int>(i);
    }
  }
  return static_cast<int>(objects_.size()) - 1;
}

template <typename C>
C& MovieBuilder::AddCharacter(std::unique_ptr<C> character, CharacterList<C>& list) {
  C& added = *character;
  added.SetCharacterId(nextCharacterId_);
  ++nextCharacterId_;
  AppendObject(std::move(character));
  list.Add(added);
  return added;
}

VideoCharacter& MovieBuilder::AddVideo(const std::string& flvFile) {
  return AddVideo(std::make_unique<FlvIndex>(flvFile));
}

VideoCharacter& MovieBuilder::AddVideo(std::unique_ptr<FlvIndex> reader) {
  return AddCharacter(std::make_unique<VideoCharacter>(this, std::move(reader)), videos_);
}

VideoPlacement& MovieBuilder::PlaceVideo(VideoCharacter& video, uint16_t depth) {
  auto placement = std::make_unique<VideoPlacement>(this, depth, video);
  placement->startFrame = FrameCount();
  placedVideos_.push_back(std::move(placement));
  maxDepth_ = std::max(maxDepth_, depth);
  return *placedVideos_.back();
}

ButtonCharacter& MovieBuilder::AddButton(bool trackAsMenu) {
  return AddCharacter(std::make_unique<ButtonCharacter>(this, trackAsMenu), buttons_);
}

ShapeCharacter& MovieBuilder::AddRectangle(int32_t left, int32_t top, int32_t right,
                                           int32_t bottom) {
  ShapeCharacter& shape = AddShape();
  shape.SetBounds(left, top, right, bottom);
  shape.Edges().MoveTo(left, top);
  shape.Edges().RectangleBy(right - left, bottom - top);
  shape.Edges().EndShape();
  return shape;
}

ShapeCharacter& MovieBuilder::AddShape(std::unique_ptr<ShapeCharacter> shape) {
  if (!shape) {
    shape = std::make_unique<ShapeCharacter>(this);
  } else if (shape->Owner() != this) {
    shape->SetOwner(this);
  }
  return AddCharacter(std::move(shape), shapes_);
}

Placement& MovieBuilder::PlaceCharacter(VisualCharacter& object, uint16_t depth) {
  auto placement = std::make_unique<Placement>(this, depth, &object);
  Placement& added = *placement;
  AppendObject(std::move(placement));
  maxDepth_ = std::max(maxDepth_, depth);
  return added;
}

ActionScript& MovieBuilder::FrameActions() {
  if (!frameActions_) frameActions_ = std::make_unique<ActionScript>(this);
  return *frameActions_;
}

void MovieBuilder::ShowFrames(uint16_t count) {
  if (count == 0) count = 1;
  // The header counts frames in 16 bits: more would wrap and cut the movie short.
  if (FrameCount() + uint32_t{count} > UINT16_MAX) {
    throw SwfError("the movie cannot have " + std::to_string(FrameCount() + uint32_t{count}) +
                   " frames: the SWF format holds at most 65,535 frames");
  }
  if (!frameLabel_.empty()) {
    AppendObject(std::make_unique<FrameLabelTag>(frameLabel_));
    frameLabel_.clear();
  }
  if (frameActions_) AppendObject(std::move(frameActions_));
  for (uint16_t i = 0; i < count; ++i) {
    AppendObject(std::make_unique<ShowFrameTag>());
    SetFrameCount(static_cast<uint16_t>(FrameCount() + 1));
  }
  currentFrame_ = FrameCount() - 1;
}

MovieObject& MovieBuilder::AppendObject(std::unique_ptr<MovieObject> object) {
  objects_.push_back(std::move(object));
  return *objects_.back();
}

uint64_t MovieBuilder::BodySizeBound() const {
  const uint64_t frames = FrameCount();
  uint64_t bound = kObjectOverhead + objects_.size() * kFrameOverhead;
  for (const auto& placed : placedVideos_) {
    const FlvIndex& reader = placed->Video().Reader();
    // Each video run once per showing of the video (one more byte for screen video), each
    // audio run at most once.
    uint64_t videoBytes = 0;
    for (const VideoFrameRun& frame : reader.VideoFrames()) videoBytes += uint64_t(frame.size) + 1;
    uint64_t audioBytes = 0;
    for (size_t i = 0; i < reader.AudioFrameCount(); ++i) {
      audioBytes += uint64_t(reader.AudioFrameAt(i).size);
    }
    const uint64_t videoFrames = std::max<uint64_t>(reader.VideoFrames().size(), 1);
    bound += videoBytes * ((frames + videoFrames - 1) / videoFrames) + audioBytes +
             frames * kFrameOverhead;
  }
  return bound;
}

uint16_t MovieBuilder::FramesOfBody() const {
  uint32_t frames = 0;
  bool placed = false;
  for (const auto& object : objects_) {
    if (object->ObjectKind() == Kind::kShowFrame) ++frames;
    if (object->ObjectKind() == Kind::kPlacement) placed = true;
  }
  // A placement without a frame gets one.
  if (frames == 0 && placed) frames = 1;
  return static_cast<uint16_t>(frames);
}

void MovieBuilder::BuildBody() {
  MemoryStream& body = BodyStream();
  body.Clear();
  // One allocation of the whole body keeps the peak memory near its size; growing by doubling
  // would need up to twice as much. Memory reserved but never written is never touched. A
  // streamed body is passed on object by object instead.
  if (!Streaming()) {
    try {
      body.Reserve(static_cast<size_t>(std::min<uint64_t>(BodySizeBound(), SIZE_MAX)));
    } catch (const std::bad_alloc&) {
      // The body grows as it is written instead.
    }
  }
  // Known before the first tag, for a header written ahead of the body.
  SetFrameCount(FramesOfBody());
  int version = Version();
  BitWriter writer(body);

  if (protect_) {
    ProtectTag protect;
    version = std::max(version, protect.RequiredVersion());
    protect.Write(writer);
  }

  uint16_t frame = 0;
  const size_t count = objects_.size();
  for (size_t i = 0; i < count; ++i) {
    const MovieObject& object = *objects_[i];
    if (ProgressHandler()) {
      // (i + 1) / count as a percentage, rounded to the nearest, ties to even.
      uint64_t percent = (i + 1) * 100 / count;
      const uint64_t twiceRemainder = (i + 1) * 100 % count * 2;
      if (twiceRemainder > count || (twiceRemainder == count && percent % 2 == 1)) ++percent;
      ProgressHandler()(*this, static_cast<int>(percent), 1);
    }
    version = std::max(version, object.RequiredVersion());
    if (object.ObjectKind() == Kind::kShowFrame) {
      for (auto& video : placedVideos_) video->WriteFrame(writer, frame);
      ++frame;
    }
    object.Write(writer);
    PassBody();
  }
  if (frame == 0 && FrameCount() == 1) ShowFrameTag().Write(writer);
  if (objects_.empty() || objects_.back()->ObjectKind() != Kind::kEnd) EndTag().Write(writer);
  if (Version() < version) SetSwfVersion(version);
}

}  // namespace clipray
