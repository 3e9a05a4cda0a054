// Timeline tags: ShowFrame, End, FileAttributes, SetBackgroundColor, FrameLabel,
// PlaceObject2/3 and DoAction.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "swf/format/actions.h"
#include "swf/format/primitive_records.h"
#include "swf/format/tag.h"

namespace clipray {

// Ends a frame (code 1): the bare header 40 00.
class ShowFrameTag : public SwfTag {
 public:
  ShowFrameTag() : SwfTag(1) {}
};

// Ends the file (code 0): the bare header 00 00.
class EndTag : public SwfTag {
 public:
  EndTag() : SwfTag(0) {}
};

// How the runtime treats the movie (code 69, first tag from version 8 on): UseNetwork gives a
// movie opened from the local disk network access instead of access to local files.
class FileAttributesTag : public SwfTag {
 public:
  FileAttributesTag() : SwfTag(69) {}
  void CopyFrom(const MovieObject& other) override;
  int RequiredVersion() const override { return ActionScript3 ? 9 : 8; }
  void WriteBody(BitWriter& writer) override;

  bool UseDirectBlit = false;
  bool UseGPU = false;
  bool HasMetadata = false;
  bool ActionScript3 = false;
  bool UseNetwork = false;
};

// Background colour of the movie (code 9).
class SetBackgroundColorTag : public SwfTag {
 public:
  SetBackgroundColorTag() : SwfTag(9) {}
  void CopyFrom(const MovieObject& other) override;
  void WriteBody(BitWriter& writer) override;

  Rgb Color;
};

// Names the current frame (code 43); an anchor label needs version 6.
class FrameLabelTag : public SwfTag {
 public:
  FrameLabelTag() : SwfTag(43) {}
  explicit FrameLabelTag(std::string name) : SwfTag(43), Name(std::move(name)) {}
  void CopyFrom(const MovieObject& other) override;
  int RequiredVersion() const override { return isAnchor ? 6 : 3; }
  void WriteBody(BitWriter& writer) override;

  std::string Name;
  bool isAnchor = false;
};

// Base of the placement records: which character goes to which depth.
class PlaceObjectTag : public SwfTag {
 public:
  using SwfTag::SwfTag;
  void CopyFrom(const MovieObject& other) override;
  virtual void SetCharacterId(uint16_t id) { ID = id; }

  uint16_t ID = 0;
  uint16_t Depth = 0;
};

// PlaceObject2 (code 26): adds, moves or changes a character on the display list. Every
// optional field has a flag that its setter turns on. Clip actions are not supported: the
// clip-action flag is always written off.
class PlaceObject2Tag : public PlaceObjectTag {
 public:
  PlaceObject2Tag() : PlaceObjectTag(26) {}
  void CopyFrom(const MovieObject& other) override;
  int RequiredVersion() const override { return 3; }
  void WriteBody(BitWriter& writer) override;

  // Stores the id and turns PlaceFlagHasCharacter on.
  void SetCharacterId(uint16_t id) override;
  // The matrix (identity when new); turns PlaceFlagHasMatrix on.
  Matrix& PlacementMatrix();
  // The colour transform (with alpha, identity when new); turns PlaceFlagHasColorTransform on.
  ColorTransform& PlacementColorTransform();
  void SetRatio(uint16_t ratio);
  void SetClipDepth(uint16_t depth);
  // PlaceFlagHasName is on exactly when the name is not empty.
  void SetPlacementName(const std::string& name);

  bool PlaceFlagHasCharacter() const { return hasCharacter_; }
  bool PlaceFlagHasMatrix() const { return matrix_.has_value(); }
  bool PlaceFlagHasColorTransform() const { return colorTransform_.has_value(); }
  bool PlaceFlagHasRatio() const { return hasRatio_; }
  bool PlaceFlagHasClipDepth() const { return hasClipDepth_; }
  bool PlaceFlagHasName() const { return !name_.empty(); }
  uint16_t Ratio() const { return ratio_; }
  uint16_t ClipDepth() const { return clipDepth_; }
  const std::string& Name() const { return name_; }

  // Set directly: the placement changes the character already at Depth.
  bool PlaceFlagMove = false;
  // The SWF version whose clip-event layout applies; the movie sets it while building.
  int ClipActionVersion = 3;

 protected:
  // The PlaceObject3 parts, written around the PlaceObject2 fields; nothing here.
  virtual void EmitPlaceFlags3(BitWriter& writer);
  virtual void EmitPlaceClassName3(BitWriter& writer);
  virtual void EmitPlaceExtras3(BitWriter& writer);

 private:
  bool hasCharacter_ = false;
  bool hasRatio_ = false;
  bool hasClipDepth_ = false;
  uint16_t ratio_ = 0;
  uint16_t clipDepth_ = 0;
  std::string name_;
  std::optional<Matrix> matrix_;
  std::optional<ColorTransform> colorTransform_;
};

// PlaceObject3 (code 70): PlaceObject2 plus blend mode, bitmap caching and class names. In the
// PlaceObject2 form it is written under code 26, byte for byte a PlaceObject2. Filter lists are
// not supported.
class PlaceObject3Tag : public PlaceObject2Tag {
 public:
  PlaceObject3Tag();
  void CopyFrom(const MovieObject& other) override;
  int RequiredVersion() const override;

  // On: code 26 and none of the PlaceObject3 parts; off: code 70.
  void SetPlaceObject2Form(bool on);
  bool PlaceObject2Form() const { return placeObject2Form_; }
  void SetBlendMode(uint8_t mode);
  uint8_t BlendMode() const { return blendMode_; }
  bool HasBlendMode() const { return hasBlendMode_; }

  bool CacheAsBitmap = false;
  bool PlaceFlagHasImage = false;
  bool PlaceFlagHasClassName = false;
  std::string ClassName;

 protected:
  void EmitPlaceFlags3(BitWriter& writer) override;
  void EmitPlaceClassName3(BitWriter& writer) override;
  void EmitPlaceExtras3(BitWriter& writer) override;

 private:
  uint8_t blendMode_ = 0;
  bool hasBlendMode_ = false;
  bool placeObject2Form_ = false;
};

// DoAction (code 12): actions run when the frame is reached. Owns an empty list of its own, or
// borrows one that the caller keeps.
class DoActionTag : public SwfTag {
 public:
  DoActionTag();
  explicit DoActionTag(ActionList& borrowed);
  int RequiredVersion() const override;
  void WriteBody(BitWriter& writer) override;

  ActionList& Actions() { return *actions_; }

 private:
  std::unique_ptr<ActionList> ownedActions_;
  ActionList* actions_;
};

}  // namespace clipray
