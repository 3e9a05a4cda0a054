/*
 * Writes the bodies of the timeline tags. PlaceObject2Tag writes its flag byte, depth and each set
 * field in a fixed order, calling three virtual hooks that PlaceObject3Tag fills with its second
 * flag byte, class name, and trailing blend mode and cache bytes. In the PlaceObject2 form those
 * hooks write nothing and the tag code is 26. DoActionTag writes through a pointer to either its
 * own list or a borrowed one.
 */
#include "swf/format/control_tags.h"

#include <algorithm>

namespace clipray {

void FileAttributesTag::WriteBody(BitWriter& writer) const {
  writer.PutBit(0);
  writer.PutBit(useDirectBlit);
  writer.PutBit(useGpu);
  writer.PutBit(hasMetadata);
  writer.PutBit(actionScript3);
  writer.PutBits(0, 2);
  writer.PutBit(useNetwork);
  // One flag byte, then three reserved zero bytes: four bytes in all.
  writer.PutBits(0, 24);
}

void SetBackgroundColorTag::WriteBody(BitWriter& writer) const { writer.PutRGB(color); }

void FrameLabelTag::WriteBody(BitWriter& writer) const {
  writer.PutCString(name);
  // The anchor byte follows the name's zero byte only when set.
  if (isAnchor) writer.PutByte(1);
}

Matrix& PlaceObject2Tag::PlacementMatrix() {
  if (!matrix_) matrix_.emplace();
  return *matrix_;
}

ColorTransform& PlaceObject2Tag::PlacementColorTransform() {
  if (!colorTransform_) colorTransform_.emplace(true);
  return *colorTransform_;
}

void PlaceObject2Tag::WriteBody(BitWriter& writer) const {
  // Flags go most significant bit first, so `move` lands in the low bit.
  writer.PutBit(0);  // clip actions are never written
  writer.PutBit(HasClipDepth());
  writer.PutBit(HasName());
  writer.PutBit(HasRatio());
  writer.PutBit(HasColorTransform());
  writer.PutBit(HasMatrix());
  writer.PutBit(HasCharacter());
  writer.PutBit(move);
  WritePlaceFlags3(writer);
  writer.PutUInt16(depth);
  WriteClassName3(writer);
  if (characterId_) writer.PutUInt16(*characterId_);
  if (matrix_) writer.PutMatrix(*matrix_);
  if (colorTransform_) writer.PutColorTransform(*colorTransform_);
  if (ratio_) writer.PutUInt16(*ratio_);
  // An empty name is never written, because HasName tests for emptiness.
  if (HasName()) writer.PutCString(name_);
  if (clipDepth_) writer.PutUInt16(*clipDepth_);
  WriteExtras3(writer);
}

void PlaceObject2Tag::WritePlaceFlags3(BitWriter& /*writer*/) const {}
void PlaceObject2Tag::WriteClassName3(BitWriter& /*writer*/) const {}
void PlaceObject2Tag::WriteExtras3(BitWriter& /*writer*/) const {}

int PlaceObject3Tag::RequiredVersion() const { return hasImage || hasClassName ? 9 : 8; }

void PlaceObject3Tag::SetPlaceObject2Form(bool on) {
  placeObject2Form_ = on;
  SetCode(on ? TagCode::kPlaceObject2 : TagCode::kPlaceObject3);
}

void PlaceObject3Tag::WritePlaceFlags3(BitWriter& writer) const {
  if (placeObject2Form_) return;
  // Bit values: hasImage 16, hasClassName 8, cacheAsBitmap 4, blend mode 2. For example,
  // cacheAsBitmap with a blend mode gives 6.
  writer.PutByte(16 * hasImage + 8 * hasClassName + 4 * cacheAsBitmap + 2 * blendMode_.has_value());
}

void PlaceObject3Tag::WriteClassName3(BitWriter& writer) const {
  if (placeObject2Form_) return;
  // The class name is written when flagged, and also when an image placement names a character.
  if (hasClassName || (hasImage && HasCharacter())) writer.PutCString(className);
}

void PlaceObject3Tag::WriteExtras3(BitWriter& writer) const {
  if (placeObject2Form_) return;
  if (blendMode_) writer.PutByte(*blendMode_);
  if (cacheAsBitmap) writer.PutByte(1);
}

// The default tag points at its own list, which Actions fills; the borrowing constructor keeps a
// pointer, so the caller's list must outlive the tag.
DoActionTag::DoActionTag() : SwfTag(TagCode::kDoAction), actions_(&ownedActions_) {}

DoActionTag::DoActionTag(const ActionList& borrowed)
    : SwfTag(TagCode::kDoAction), actions_(&borrowed) {}

// Never below 3, even for an empty list, whose RequiredVersion is 0.
int DoActionTag::RequiredVersion() const { return std::max(3, actions_->RequiredVersion()); }

void DoActionTag::WriteBody(BitWriter& writer) const {
  actions_->Write(writer);
  writer.PutByte(0);
}

}  // namespace clipray
