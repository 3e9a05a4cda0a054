#include "swf/format/control_tags.h"

#include <algorithm>

namespace clipray {

void FileAttributesTag::CopyFrom(const MovieObject& other) {
  SwfTag::CopyFrom(other);
  const auto& source = dynamic_cast<const FileAttributesTag&>(other);
  UseDirectBlit = source.UseDirectBlit;
  UseGPU = source.UseGPU;
  HasMetadata = source.HasMetadata;
  ActionScript3 = source.ActionScript3;
  UseNetwork = source.UseNetwork;
}

void FileAttributesTag::WriteBody(BitWriter& writer) {
  writer.PutBit(0);
  writer.PutBit(UseDirectBlit);
  writer.PutBit(UseGPU);
  writer.PutBit(HasMetadata);
  writer.PutBit(ActionScript3);
  writer.PutBits(0, 2);
  writer.PutBit(UseNetwork);
  writer.PutBits(0, 24);
}

void SetBackgroundColorTag::CopyFrom(const MovieObject& other) {
  SwfTag::CopyFrom(other);
  Color = dynamic_cast<const SetBackgroundColorTag&>(other).Color;
}

void SetBackgroundColorTag::WriteBody(BitWriter& writer) { writer.PutRGB(Color.Packed()); }

void FrameLabelTag::CopyFrom(const MovieObject& other) {
  SwfTag::CopyFrom(other);
  const auto& source = dynamic_cast<const FrameLabelTag&>(other);
  Name = source.Name;
  isAnchor = source.isAnchor;
}

void FrameLabelTag::WriteBody(BitWriter& writer) {
  writer.PutString(Name, true, false);
  if (isAnchor) writer.PutByte(1);
}

void PlaceObjectTag::CopyFrom(const MovieObject& other) {
  SwfTag::CopyFrom(other);
  const auto& source = dynamic_cast<const PlaceObjectTag&>(other);
  ID = source.ID;
  Depth = source.Depth;
}

void PlaceObject2Tag::CopyFrom(const MovieObject& other) {
  PlaceObjectTag::CopyFrom(other);
  const auto& source = dynamic_cast<const PlaceObject2Tag&>(other);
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

void PlaceObject2Tag::SetCharacterId(uint16_t id) {
  ID = id;
  hasCharacter_ = true;
}

Matrix& PlaceObject2Tag::PlacementMatrix() {
  if (!matrix_) matrix_.emplace();
  return *matrix_;
}

ColorTransform& PlaceObject2Tag::PlacementColorTransform() {
  if (!colorTransform_) colorTransform_.emplace(true);
  return *colorTransform_;
}

void PlaceObject2Tag::SetRatio(uint16_t ratio) {
  ratio_ = ratio;
  hasRatio_ = true;
}

void PlaceObject2Tag::SetClipDepth(uint16_t depth) {
  clipDepth_ = depth;
  hasClipDepth_ = true;
}

void PlaceObject2Tag::SetPlacementName(const std::string& name) { name_ = name; }

void PlaceObject2Tag::WriteBody(BitWriter& writer) {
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

void PlaceObject2Tag::EmitPlaceFlags3(BitWriter& /*writer*/) {}
void PlaceObject2Tag::EmitPlaceClassName3(BitWriter& /*writer*/) {}
void PlaceObject2Tag::EmitPlaceExtras3(BitWriter& /*writer*/) {}

PlaceObject3Tag::PlaceObject3Tag() {
  TagCode = 70;
  ClipActionVersion = 8;
}

void PlaceObject3Tag::CopyFrom(const MovieObject& other) {
  PlaceObject2Tag::CopyFrom(other);
  const auto& source = dynamic_cast<const PlaceObject3Tag&>(other);
  CacheAsBitmap = source.CacheAsBitmap;
  PlaceFlagHasImage = source.PlaceFlagHasImage;
  PlaceFlagHasClassName = source.PlaceFlagHasClassName;
  ClassName = source.ClassName;
  blendMode_ = source.blendMode_;
  hasBlendMode_ = source.hasBlendMode_;
  SetPlaceObject2Form(source.placeObject2Form_);
}

int PlaceObject3Tag::RequiredVersion() const {
  return PlaceFlagHasImage || PlaceFlagHasClassName ? 9 : 8;
}

void PlaceObject3Tag::SetPlaceObject2Form(bool on) {
  placeObject2Form_ = on;
  TagCode = on ? 26 : 70;
}

void PlaceObject3Tag::SetBlendMode(uint8_t mode) {
  blendMode_ = mode;
  hasBlendMode_ = true;
}

void PlaceObject3Tag::EmitPlaceFlags3(BitWriter& writer) {
  if (placeObject2Form_) return;
  writer.PutByte(16 * PlaceFlagHasImage + 8 * PlaceFlagHasClassName + 4 * CacheAsBitmap +
                 2 * hasBlendMode_);
}

void PlaceObject3Tag::EmitPlaceClassName3(BitWriter& writer) {
  if (placeObject2Form_) return;
  if (PlaceFlagHasClassName || (PlaceFlagHasImage && PlaceFlagHasCharacter())) {
    writer.PutString(ClassName, true, false);
  }
}

void PlaceObject3Tag::EmitPlaceExtras3(BitWriter& writer) {
  if (placeObject2Form_) return;
  if (hasBlendMode_) writer.PutByte(blendMode_);
  if (CacheAsBitmap) writer.PutByte(1);
}

DoActionTag::DoActionTag()
    : SwfTag(12), ownedActions_(std::make_unique<ActionList>()), actions_(ownedActions_.get()) {}

DoActionTag::DoActionTag(ActionList& borrowed) : SwfTag(12), actions_(&borrowed) {}

int DoActionTag::RequiredVersion() const { return std::max(3, actions_->RequiredVersion()); }

void DoActionTag::WriteBody(BitWriter& writer) {
  actions_->Write(writer);
  writer.PutByte(0);
}

}  // namespace clipray
