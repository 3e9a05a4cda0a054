/*
 * Implements the builder objects: changing an owner, each visual character's coordinate scale, and
 * placements. A placement picks the PlaceObject2 or PlaceObject3 form from its blend mode and
 * bitmap caching, and scales translations by the owning movie's coordinate scale.
 */
#include "swf/movie/characters.h"

#include "swf/movie/movie_builder.h"

namespace clipray {

void BuilderObject::SetOwner(MovieBuilder* movie) {
  owner_ = movie;
  OwnerChanged();
}

// In a pixel-unit movie this is 20 unless twips is on; an object without an owner uses 1.
int VisualCharacter::Scale() const { return twips || !owner_ ? 1 : owner_->CoordinateScale(); }

Placement::Placement(MovieBuilder* movie, uint16_t depth, VisualCharacter* object)
    : BuilderObject(movie, Kind::kPlacement), object_(object) {
  record_.depth = depth;
  if (object) record_.SetCharacterId(object->CharacterId());
}

int Placement::RequiredVersion() const {
  return record_.BlendMode() && *record_.BlendMode() > 1 ? 8 : 3;
}

void Placement::WritePlaceRecord(PlaceObject3Tag record, BitWriter& writer) {
  // This is the same blend-mode test RequiredVersion applies, plus bitmap caching.
  const bool placeObject3 = (record.BlendMode() && *record.BlendMode() > 1) || record.cacheAsBitmap;
  record.SetPlaceObject2Form(!placeObject3);
  record.Write(writer);
}

void Placement::Write(BitWriter& writer) const { WritePlaceRecord(record_, writer); }

void Placement::SetTranslation(int32_t x, int32_t y) {
  // An unmoved placement with no matrix returns early and keeps no matrix.
  if (x == 0 && y == 0 && !record_.HasMatrix() && !record_.move) return;
  const int scale = owner_ ? owner_->CoordinateScale() : 1;
  // With pixel units, x = 10 becomes 200 twips; 64 bits hold the product until the range check.
  const int64_t scaledX = int64_t{x} * scale;
  const int64_t scaledY = int64_t{y} * scale;
  CheckMagnitude("placement", "translation", scaledX, int64_t{1} << 30);
  CheckMagnitude("placement", "translation", scaledY, int64_t{1} << 30);
  record_.PlacementMatrix().SetTranslate(static_cast<int32_t>(scaledX),
                                         static_cast<int32_t>(scaledY));
}

}  // namespace clipray
