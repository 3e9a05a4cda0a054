#include "swf/movie/characters.h"

#include "swf/movie/movie_builder.h"

namespace clipray {

void BuilderObject::CopyFrom(const MovieObject& other) {
  const auto& source = dynamic_cast<const BuilderObject&>(other);
  if (!owner_) owner_ = source.owner_;
}

void BuilderObject::SetOwner(MovieBuilder* movie) {
  owner_ = movie;
  OwnerChanged();
}

void Character::CopyFrom(const MovieObject& other) {
  BuilderObject::CopyFrom(other);
  SetCharacterId(dynamic_cast<const Character&>(other).CharacterId());
}

int VisualCharacter::Scale() const { return Twips || !owner_ ? 1 : owner_->CoordinateScale(); }

Placement::Placement(MovieBuilder* movie, uint16_t depth, VisualCharacter* object)
    : BuilderObject(movie), object_(object) {
  record_.Depth = depth;
  if (object) record_.SetCharacterId(object->CharacterId());
}

void Placement::CopyFrom(const MovieObject& other) {
  BuilderObject::CopyFrom(other);
  record_.CopyFrom(dynamic_cast<const Placement&>(other).record_);
}

int Placement::RequiredVersion() const {
  return record_.HasBlendMode() && record_.BlendMode() > 1 ? 8 : 3;
}

void Placement::Write(BitWriter& writer) {
  const bool placeObject3 =
      (record_.HasBlendMode() && record_.BlendMode() > 1) || record_.CacheAsBitmap;
  record_.SetPlaceObject2Form(!placeObject3);
  record_.Write(writer);
}

void Placement::SetTranslation(int32_t x, int32_t y) {
  if (x == 0 && y == 0 && !record_.PlaceFlagHasMatrix() && !record_.PlaceFlagMove) return;
  const int scale = owner_ ? owner_->CoordinateScale() : 1;
  const int64_t scaledX = int64_t{x} * scale;
  const int64_t scaledY = int64_t{y} * scale;
  CheckMagnitude("placement", "translation", scaledX, int64_t{1} << 30);
  CheckMagnitude("placement", "translation", scaledY, int64_t{1} << 30);
  record_.PlacementMatrix().SetTranslate(static_cast<int32_t>(scaledX),
                                         static_cast<int32_t>(scaledY));
}

}  // namespace clipray
