// Timeline tags: ShowFrame, End, FileAttributes, SetBackgroundColor, FrameLabel,
// PlaceObject2/3 and DoAction.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "swf/format/actions.h"
#include "swf/format/primitive_records.h"
#include "swf/format/swf_object.h"

namespace clipray {

// Ends a frame (code 1): the bare header 40 00.
class TSWFShowFrame : public TSWFObject {
 public:
  TSWFShowFrame() : TSWFObject(1) {}
};

// Ends the file (code 0): the bare header 00 00.
class TSWFEnd : public TSWFObject {
 public:
  TSWFEnd() : TSWFObject(0) {}
};

// How the runtime treats the movie (code 69, first tag from version 8 on): UseNetwork gives a
// movie opened from the local disk network access instead of access to local files.
class TSWFFileAttributes : public TSWFObject {
 public:
  TSWFFileAttributes() : TSWFObject(69) {}
  void CopyFrom(const TBasedSWFObject& other) override;
  int RequiredVersion() const override { return ActionScript3 ? 9 : 8; }
  void EmitBody(TBitsEngine& writer) override;

  bool UseDirectBlit = false;
  bool UseGPU = false;
  bool HasMetadata = false;
  bool ActionScript3 = false;
  bool UseNetwork = false;
};

// Background colour of the movie (code 9).
class TSWFSetBackgroundColor : public TSWFObject {
 public:
  TSWFSetBackgroundColor() : TSWFObject(9) {}
  void CopyFrom(const TBasedSWFObject& other) override;
  void EmitBody(TBitsEngine& writer) override;

  TSWFRGB Color;
};

// Names the current frame (code 43); an anchor label needs version 6.
class TSWFFrameLabel : public TSWFObject {
 public:
  TSWFFrameLabel() : TSWFObject(43) {}
  explicit TSWFFrameLabel(std::string name) : TSWFObject(43), Name(std::move(name)) {}
  void CopyFrom(const TBasedSWFObject& other) override;
  int RequiredVersion() const override { return isAnchor ? 6 : 3; }
  void EmitBody(TBitsEngine& writer) override;

  std::string Name;
  bool isAnchor = false;
};

// Base of the placement records: which character goes to which depth.
class TSWFBasedPlaceObject : public TSWFObject {
 public:
  using TSWFObject::TSWFObject;
  void CopyFrom(const TBasedSWFObject& other) override;
  virtual void SetCharacterId(uint16_t id) { ID = id; }

  uint16_t ID = 0;
  uint16_t Depth = 0;
};

// PlaceObject2 (code 26): adds, moves or changes a character on the display list. Every
// optional field has a flag that its setter turns on. Clip actions are not supported: the
// clip-action flag is always written off.
class TSWFPlaceObject2 : public TSWFBasedPlaceObject {
 public:
  TSWFPlaceObject2() : TSWFBasedPlaceObject(26) {}
  void CopyFrom(const TBasedSWFObject& other) override;
  int RequiredVersion() const override { return 3; }
  void EmitBody(TBitsEngine& writer) override;

  // Stores the id and turns PlaceFlagHasCharacter on.
  void SetCharacterId(uint16_t id) override;
  // The matrix (identity when new); turns PlaceFlagHasMatrix on.
  TSWFMatrix& PlacementMatrix();
  // The colour transform (with alpha, identity when new); turns PlaceFlagHasColorTransform on.
  TSWFColorTransform& PlacementColorTransform();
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
  virtual void EmitPlaceFlags3(TBitsEngine& writer);
  virtual void EmitPlaceClassName3(TBitsEngine& writer);
  virtual void EmitPlaceExtras3(TBitsEngine& writer);

 private:
  bool hasCharacter_ = false;
  bool hasRatio_ = false;
  bool hasClipDepth_ = false;
  uint16_t ratio_ = 0;
  uint16_t clipDepth_ = 0;
  std::string name_;
  std::optional<TSWFMatrix> matrix_;
  std::optional<TSWFColorTransform> colorTransform_;
};

// PlaceObject3 (code 70): PlaceObject2 plus blend mode, bitmap caching and class names. In the
// PlaceObject2 form it is written under code 26, byte for byte a PlaceObject2. Filter lists are
// not supported.
class TSWFPlaceObject3 : public TSWFPlaceObject2 {
 public:
  TSWFPlaceObject3();
  void CopyFrom(const TBasedSWFObject& other) override;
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
  void EmitPlaceFlags3(TBitsEngine& writer) override;
  void EmitPlaceClassName3(TBitsEngine& writer) override;
  void EmitPlaceExtras3(TBitsEngine& writer) override;

 private:
  uint8_t blendMode_ = 0;
  bool hasBlendMode_ = false;
  bool placeObject2Form_ = false;
};

// DoAction (code 12): actions run when the frame is reached. Owns an empty list of its own, or
// borrows one that the caller keeps.
class TSWFDoAction : public TSWFObject {
 public:
  TSWFDoAction();
  explicit TSWFDoAction(TSWFActionList& borrowed);
  int RequiredVersion() const override;
  void EmitBody(TBitsEngine& writer) override;

  TSWFActionList& Actions() { return *actions_; }

 private:
  std::unique_ptr<TSWFActionList> ownedActions_;
  TSWFActionList* actions_;
};

}  // namespace clipray
