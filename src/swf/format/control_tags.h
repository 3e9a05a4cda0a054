// Timeline tags: ShowFrame, End, FileAttributes, SetBackgroundColor, FrameLabel,
// PlaceObject2/3 and DoAction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "swf/format/actions.h"
#include "swf/format/primitive_records.h"
#include "swf/format/tag.h"

namespace clipray {

// Ends a frame (code 1): the bare header 40 00.
class ShowFrameTag : public SwfTag {
 public:
  ShowFrameTag() : SwfTag(TagCode::kShowFrame) {}
};

// Ends the file (code 0): the bare header 00 00.
class EndTag : public SwfTag {
 public:
  EndTag() : SwfTag(TagCode::kEnd) {}
};

// How the runtime treats the movie (code 69, first tag from version 8 on): useNetwork gives a
// movie opened from the local disk network access instead of access to local files.
class FileAttributesTag : public SwfTag {
 public:
  FileAttributesTag() : SwfTag(TagCode::kFileAttributes) {}
  int RequiredVersion() const override { return actionScript3 ? 9 : 8; }
  void WriteBody(BitWriter& writer) const override;

  bool useDirectBlit = false;
  bool useGpu = false;
  bool hasMetadata = false;
  bool actionScript3 = false;
  bool useNetwork = false;
};

// Background colour of the movie (code 9).
class SetBackgroundColorTag : public SwfTag {
 public:
  SetBackgroundColorTag() : SwfTag(TagCode::kSetBackgroundColor) {}
  void WriteBody(BitWriter& writer) const override;

  // Written as RGB.
  Rgba color;
};

// Names the current frame (code 43); an anchor label needs version 6.
class FrameLabelTag : public SwfTag {
 public:
  FrameLabelTag() : SwfTag(TagCode::kFrameLabel) {}
  explicit FrameLabelTag(std::string label)
      : SwfTag(TagCode::kFrameLabel), name(std::move(label)) {}
  int RequiredVersion() const override { return isAnchor ? 6 : 3; }
  void WriteBody(BitWriter& writer) const override;

  std::string name;
  bool isAnchor = false;
};

// PlaceObject2 (code 26): adds, moves or changes a character on the display list, at `depth`.
// Each optional field is written, with its flag on, when it is set. Clip actions are not
// supported: the clip-action flag is always written off.
class PlaceObject2Tag : public SwfTag {
 public:
  PlaceObject2Tag() : SwfTag(TagCode::kPlaceObject2) {}
  int RequiredVersion() const override { return 3; }
  void WriteBody(BitWriter& writer) const override;

  void SetCharacterId(uint16_t id) { characterId_ = id; }
  // The matrix (identity when new), created on first use.
  Matrix& PlacementMatrix();
  // The colour transform (with alpha, identity when new), created on first use.
  ColorTransform& PlacementColorTransform();
  void SetRatio(uint16_t ratio) { ratio_ = ratio; }
  void SetClipDepth(uint16_t clipDepth) { clipDepth_ = clipDepth; }
  // The name is written exactly when it is not empty.
  void SetPlacementName(const std::string& name) { name_ = name; }

  bool HasCharacter() const { return characterId_.has_value(); }
  bool HasMatrix() const { return matrix_.has_value(); }
  bool HasColorTransform() const { return colorTransform_.has_value(); }
  bool HasRatio() const { return ratio_.has_value(); }
  bool HasClipDepth() const { return clipDepth_.has_value(); }
  bool HasName() const { return !name_.empty(); }
  uint16_t CharacterId() const { return characterId_.value_or(0); }
  uint16_t Ratio() const { return ratio_.value_or(0); }
  uint16_t ClipDepth() const { return clipDepth_.value_or(0); }
  const std::string& Name() const { return name_; }

  uint16_t depth = 0;
  // The placement changes the character already at `depth`.
  bool move = false;

 protected:
  explicit PlaceObject2Tag(TagCode code) : SwfTag(code) {}
  // The PlaceObject3 parts, written around the PlaceObject2 fields; nothing here.
  virtual void WritePlaceFlags3(BitWriter& writer) const;
  virtual void WriteClassName3(BitWriter& writer) const;
  virtual void WriteExtras3(BitWriter& writer) const;

 private:
  std::optional<uint16_t> characterId_;
  std::optional<uint16_t> ratio_;
  std::optional<uint16_t> clipDepth_;
  std::string name_;
  std::optional<Matrix> matrix_;
  std::optional<ColorTransform> colorTransform_;
};

// PlaceObject3 (code 70): PlaceObject2 plus blend mode, bitmap caching and class names. In the
// PlaceObject2 form it is written under code 26, byte for byte a PlaceObject2. Filter lists are
// not supported.
class PlaceObject3Tag : public PlaceObject2Tag {
 public:
  PlaceObject3Tag() : PlaceObject2Tag(TagCode::kPlaceObject3) {}
  int RequiredVersion() const override;

  // On: code 26 and none of the PlaceObject3 parts; off: code 70.
  void SetPlaceObject2Form(bool on);
  bool PlaceObject2Form() const { return placeObject2Form_; }
  void SetBlendMode(uint8_t mode) { blendMode_ = mode; }
  const std::optional<uint8_t>& BlendMode() const { return blendMode_; }

  bool cacheAsBitmap = false;
  bool hasImage = false;
  bool hasClassName = false;
  std::string className;

 protected:
  void WritePlaceFlags3(BitWriter& writer) const override;
  void WriteClassName3(BitWriter& writer) const override;
  void WriteExtras3(BitWriter& writer) const override;

 private:
  std::optional<uint8_t> blendMode_;
  bool placeObject2Form_ = false;
};

// DoAction (code 12): actions run when the frame is reached. Owns an empty list of its own, or
// borrows one that the caller keeps.
class DoActionTag : public SwfTag {
 public:
  DoActionTag();
  explicit DoActionTag(const ActionList& borrowed);
  int RequiredVersion() const override;
  void WriteBody(BitWriter& writer) const override;

  // The tag's own list, to fill.
  ActionList& Actions() { return ownedActions_; }

 private:
  ActionList ownedActions_;
  const ActionList* actions_;
};

}  // namespace clipray
