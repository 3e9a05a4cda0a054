// The object model of one SWF movie: characters with ids, placements at depths, frame actions
// and frames, in one ordered object list that BuildBody writes into the movie body.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/format/swf_container.h"
#include "swf/movie/characters.h"
#include "swf/movie/movie_actions.h"
#include "swf/movie/shape_character.h"
#include "swf/movie/video_character.h"

namespace clipray {

using ButtonList = CharacterList<ButtonCharacter>;
using ShapeList = CharacterList<ShapeCharacter>;
using VideoList = CharacterList<VideoCharacter>;

class MovieBuilder : public SwfContainer {
 public:
  MovieBuilder();
  // The container's frame box and rate; an empty object list and next character id 1.
  MovieBuilder(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, double rate,
               bool pixelUnits);
  ~MovieBuilder() override;

  // The position in the object list of the n-th ShowFrame (n from 1); 0 for n = 0 or an
  // empty list, the last position when there are fewer frames.
  int FrameIndex(int frame) const override;
  // Writes every object of the list into the body, each frame's placed videos before its
  // ShowFrame, then End; sets FrameCount and raises the version to what the objects need.
  // Reports stage 1 progress once per object and passes each object's tags on when the movie
  // is streamed. Errors of the objects propagate; the body is then incomplete.
  void BuildBody() override;

  // A video character for an FLV file (opened and walked here).
  VideoCharacter& AddVideo(const std::string& flvFile);
  VideoCharacter& AddVideo(std::unique_ptr<FlvIndex> reader);
  // Places `video` at `depth` from the current frame count on; written frame by frame.
  VideoPlacement& PlaceVideo(VideoCharacter& video, uint16_t depth);
  // A DefineButton2 button character.
  ButtonCharacter& AddButton(bool trackAsMenu);
  // A rectangle shape (left, top)-(right, bottom) in the movie's units, without fill.
  ShapeCharacter& AddRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Registers `shape`, or a new shape when none is given.
  ShapeCharacter& AddShape(std::unique_ptr<ShapeCharacter> shape = nullptr);
  Placement& PlaceCharacter(VisualCharacter& object, uint16_t depth);
  // The actions of the next frame that ShowFrames closes, created on first request.
  ActionScript& FrameActions();
  // Closes the current frame and adds count - 1 more (0 counts as 1).
  void ShowFrames(uint16_t count);
  // The object list takes the object; it is written at this position of the timeline.
  MovieObject& AppendObject(std::unique_ptr<MovieObject> object);

  // The label of the next frame that ShowFrames closes.
  void SetFrameLabel(const std::string& label) { frameLabel_ = label; }
  // On: the body starts with a Protect record, which asks authoring tools not to import it.
  void SetProtect(bool on) { protect_ = on; }

  size_t ObjectCount() const { return objects_.size(); }
  MovieObject& Object(size_t index) const { return *objects_.at(index); }
  const std::vector<std::unique_ptr<VideoPlacement>>& PlacedVideos() const { return placedVideos_; }
  ButtonList& Buttons() { return buttons_; }
  ShapeList& Shapes() { return shapes_; }
  VideoList& Videos() { return videos_; }
  uint16_t MaxDepth() const { return maxDepth_; }
  int CurrentFrame() const { return currentFrame_; }

 private:
  // Gives `character` the next id, appends it to the object list and to `list`.
  template <typename C>
  C& AddCharacter(std::unique_ptr<C> character, CharacterList<C>& list);
  // An upper bound of the body's length, so that it is allocated once.
  uint64_t BodySizeBound() const;
  // The frames BuildBody writes: one per ShowFrame, or one when something is placed without.
  uint16_t FramesOfBody() const;

  std::vector<std::unique_ptr<MovieObject>> objects_;
  uint16_t nextCharacterId_ = 1;
  std::vector<std::unique_ptr<VideoPlacement>> placedVideos_;
  ButtonList buttons_;
  ShapeList shapes_;
  VideoList videos_;
  uint16_t maxDepth_ = 0;
  int currentFrame_ = 0;
  std::string frameLabel_;
  std::unique_ptr<ActionScript> frameActions_;
  bool protect_ = false;
};

}  // namespace clipray
