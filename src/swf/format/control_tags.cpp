#include "swf/format/control_tags.h"

#include <algorithm>

namespace clipray {

void TSWFFileAttributes::CopyFrom(const TBasedSWFObject& other) {
  TSWFObject::CopyFrom(other);
  const auto& source = dynamic_cast<const TSWFFileAttributes&>(other);
  UseDirectBlit = source.UseDirectBlit;
  UseGPU = source.UseGPU;
  HasMetadata = source.HasMetadata;
  ActionScript3 = source.ActionScript3;
  UseNetwork = source.UseNetwork;
}

void TSWFFileAttributes::EmitBody(TBitsEngine& writer) {
  writer.PutBit(0);
  writer.PutBit(UseDirectBlit);
  writer.PutBit(UseGPU);
  writer.PutBit(HasMetadata);
  writer.PutBit(ActionScript3);
  writer.PutBits(0, 2);
  writer.PutBit(UseNetwork);
  writer.PutBits(0, 24);
}

void TSWFSetBackgroundColor::CopyFrom(const TBasedSWFObject& other) {
  TSWFObject::CopyFrom(other);
  Color = dynamic_cast<const TSWFSetBackgroundColor&>(other).Color;
}

void TSWFSetBackgroundColor::EmitBody(TBitsEngine& writer) { writer.PutRGB(Color.Packed()); }

void TSWFFrameLabel::CopyFrom(const TBasedSWFObject& other) {
  TSWFObject::CopyFrom(other);
  const auto& source = dynamic_cast<const TSWFFrameLabel&>(other);
  Name = source.Name;
  isAnchor = source.isAnchor;
}

void TSWFFrameLabel::EmitBody(TBitsEngine& writer) {
  writer.PutString(Name, true, false);
  if (isAnchor) writer.PutByte(1);
}

void TSWFBasedPlaceObject::CopyFrom(const TBasedSWFObject& other) {
  TSWFObject::CopyFrom(other);
  const auto& source = dynamic_cast<const TSWFBasedPlaceObject&>(other);
  ID = source.ID;
  Depth = source.Depth;
}

void TSWFPlaceObject2::CopyFrom(const TBasedSWFObject& other) {
  TSWFBasedPlaceObject::CopyFrom(other);
  const auto& source = dynamic_cast<const TSWFPlaceObject2&>(other);
  PlaceFlagMove = source.PlaceFlagMove;
  ClipActionVersion = source.ClipActionVersion;
  hasCharacter_ = source.hasCharacter_;
  hasRatio_ = source.hasRatio_;
  hasClipDepth_ = source.hasClipDepth_;
  ratio_ = source.ratio_;
  clipDepth_ = source.clipDepth_;
  name_ = source.name_;
  matrix_ = source.matrix_;
  colorTransform_ = source.colorTransform_;
}

void TSWFPlaceObject2::SetCharacterId(uint16_t id) {
  ID = id;
  hasCharacter_ = true;
}

TSWFMatrix& TSWFPlaceObject2::PlacementMatrix() {
  if (!matrix_) matrix_.emplace();
  return *matrix_;
}

TSWFColorTransform& TSWFPlaceObject2::PlacementColorTransform() {
  if (!colorTransform_) colorTransform_.emplace(true);
  return *colorTransform_;
}

void TSWFPlaceObject2::SetRatio(uint16_t ratio) {
  ratio_ = ratio;
  hasRatio_ = true;
}

void TSWFPlaceObject2::SetClipDepth(uint16_t depth) {
  clipDepth_ = depth;
  hasClipDepth_ = true;
}

void TSWFPlaceObject2::SetPlacementName(const std::string& name) { name_ = name; }

void TSWFPlaceObject2::EmitBody(TBitsEngine& writer) {
  writer.PutBit(0);  // clip actions are never written
  writer.PutBit(PlaceFlagHasClipDepth());
  writer.PutBit(PlaceFlagHasName());
  writer.PutBit(PlaceFlagHasRatio());
  writer.PutBit(PlaceFlagHasColorTransform());
  writer.PutBit(PlaceFlagHasMatrix());
  writer.PutBit(PlaceFlagHasCharacter());
  writer.PutBit(PlaceFlagMove);
  EmitPlaceFlags3(writer);
  writer.PutUInt16(Depth);
  EmitPlaceClassName3(writer);
  if (PlaceFlagHasCharacter()) writer.PutUInt16(ID);
  if (matrix_) writer.PutMatrix(*matrix_);
  if (colorTransform_) writer.PutColorTransform(*colorTransform_);
  if (hasRatio_) writer.PutUInt16(ratio_);
  if (PlaceFlagHasName()) writer.PutString(name_, true, false);
  if (hasClipDepth_) writer.PutUInt16(clipDepth_);
  EmitPlaceExtras3(writer);
}

void TSWFPlaceObject2::EmitPlaceFlags3(TBitsEngine& /*writer*/) {}
void TSWFPlaceObject2::EmitPlaceClassName3(TBitsEngine& /*writer*/) {}
void TSWFPlaceObject2::EmitPlaceExtras3(TBitsEngine& /*writer*/) {}

TSWFPlaceObject3::TSWFPlaceObject3() {
  TagCode = 70;
  ClipActionVersion = 8;
}

void TSWFPlaceObject3::CopyFrom(const TBasedSWFObject& other) {
  TSWFPlaceObject2::CopyFrom(other);
  const auto& source = dynamic_cast<const TSWFPlaceObject3&>(other);
  CacheAsBitmap = source.CacheAsBitmap;
  PlaceFlagHasImage = source.PlaceFlagHasImage;
  PlaceFlagHasClassName = source.PlaceFlagHasClassName;
  ClassName = source.ClassName;
  blendMode_ = source.blendMode_;
  hasBlendMode_ = source.hasBlendMode_;
  SetPlaceObject2Form(source.placeObject2Form_);
}

int TSWFPlaceObject3::RequiredVersion() const {
  return PlaceFlagHasImage || PlaceFlagHasClassName ? 9 : 8;
}

void TSWFPlaceObject3::SetPlaceObject2Form(bool on) {
  placeObject2Form_ = on;
  TagCode = on ? 26 : 70;
}

void TSWFPlaceObject3::SetBlendMode(uint8_t mode) {
  blendMode_ = mode;
  hasBlendMode_ = true;
}

void TSWFPlaceObject3::EmitPlaceFlags3(TBitsEngine& writer) {
  if (placeObject2Form_) return;
  writer.PutByte(16 * PlaceFlagHasImage + 8 * PlaceFlagHasClassName + 4 * CacheAsBitmap +
                 2 * hasBlendMode_);
}

void TSWFPlaceObject3::EmitPlaceClassName3(TBitsEngine& writer) {
  if (placeObject2Form_) return;
  if (PlaceFlagHasClassName || (PlaceFlagHasImage && PlaceFlagHasCharacter())) {
    writer.PutString(ClassName, true, false);
  }
}

void TSWFPlaceObject3::EmitPlaceExtras3(TBitsEngine& writer) {
  if (placeObject2Form_) return;
  if (hasBlendMode_) writer.PutByte(blendMode_);
  if (CacheAsBitmap) writer.PutByte(1);
}

TSWFDoAction::TSWFDoAction()
    : TSWFObject(12),
      ownedActions_(std::make_unique<TSWFActionList>()),
      actions_(ownedActions_.get()) {}

TSWFDoAction::TSWFDoAction(TSWFActionList& borrowed) : TSWFObject(12), actions_(&borrowed) {}

int TSWFDoAction::RequiredVersion() const {
  return std::max(3, actions_->ActionsRequiredVersion());
}

void TSWFDoAction::EmitBody(TBitsEngine& writer) {
  actions_->EmitActions(writer);
  writer.PutByte(0);
}

}  // namespace clipray
