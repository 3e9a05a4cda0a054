/*
 * Implements what movie objects share: copying from an object of the same kind, taking an owner
 * movie, the coordinate scale of visual objects, and the placement record that puts a character at
 * a depth. A placement picks its tag form and version from its blend mode and bitmap caching. It
 * scales translations by the owner's coordinate scale before storing them in the matrix.
 */
#include "swf/movie/flash_object.h"

#include "swf/movie/flash_movie.h"

namespace clipray {

void TFlashObject::CopyFrom(const TBasedSWFObject& other) {
  // A reference dynamic_cast throws std::bad_cast when `other` is of another type; an owner
  // already set is kept.
  const auto& source = dynamic_cast<const TFlashObject&>(other);
  if (!owner_) owner_ = source.owner_;
}

void TFlashObject::SetOwner(TFlashMovie* movie) {
  owner_ = movie;
  OwnerChanged();
}

void TFlashIDObject::CopyFrom(const TBasedSWFObject& other) {
  TFlashObject::CopyFrom(other);
  SetCharacterId(dynamic_cast<const TFlashIDObject&>(other).CharacterId());
}

int TFlashVisualObject::Scale() const { return Twips || !owner_ ? 1 : owner_->CoordinateScale(); }

TFlashPlaceObject::TFlashPlaceObject(TFlashMovie* movie, uint16_t depth, TFlashVisualObject* object)
    : TFlashObject(movie), object_(object) {
  record_.Depth = depth;
  if (object) record_.SetCharacterId(object->CharacterId());
}

void TFlashPlaceObject::CopyFrom(const TBasedSWFObject& other) {
  TFlashObject::CopyFrom(other);
  record_.CopyFrom(dynamic_cast<const TFlashPlaceObject&>(other).record_);
}

int TFlashPlaceObject::RequiredVersion() const {
  // Blend modes above 1 need version 8 and the PlaceObject3 form.
  return record_.HasBlendMode() && record_.BlendMode() > 1 ? 8 : 3;
}

void TFlashPlaceObject::EmitTag(TBitsEngine& writer) {
  const bool placeObject3 =
      (record_.HasBlendMode() && record_.BlendMode() > 1) || record_.CacheAsBitmap;
  record_.SetPlaceObject2Form(!placeObject3);
  record_.EmitTag(writer);
}

void TFlashPlaceObject::SetTranslation(int32_t x, int32_t y) {
  // A zero translation on a record with no matrix and no move flag is skipped, so no matrix is
  // added for nothing.
  if (x == 0 && y == 0 && !record_.PlaceFlagHasMatrix() && !record_.PlaceFlagMove) return;
  const int scale = owner_ ? owner_->CoordinateScale() : 1;
  // Products are taken in 64 bits: x = 200000000 at scale 20 gives 4e9, which is checked against
  // 2^30 before narrowing instead of wrapping.
  const int64_t scaledX = int64_t{x} * scale;
  const int64_t scaledY = int64_t{y} * scale;
  CheckMagnitude("placement", "translation", scaledX, int64_t{1} << 30);
  CheckMagnitude("placement", "translation", scaledY, int64_t{1} << 30);
  record_.PlacementMatrix().SetTranslate(static_cast<int32_t>(scaledX),
                                         static_cast<int32_t>(scaledY));
}

}  // namespace clipray
