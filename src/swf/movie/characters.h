// The movie builder's own objects: the bases of every character, the typed character lists and
// the placement of a character at a depth.
#pragma once

#include <cstdint>
#include <vector>

#include "swf/format/control_tags.h"
#include "swf/format/tag.h"

namespace clipray {

class MovieBuilder;

// An object of the movie builder in a movie's object list; it writes its own tags.
class BuilderObject : public MovieObject {
 public:
  explicit BuilderObject(MovieBuilder* owner, Kind kind = Kind::kOther)
      : MovieObject(kind), owner_(owner) {}
  BuilderObject(const BuilderObject&) = delete;
  BuilderObject& operator=(const BuilderObject&) = delete;

  // Called when the owning movie is set after creation.
  virtual void OwnerChanged() {}

  MovieBuilder* Owner() const { return owner_; }
  void SetOwner(MovieBuilder* movie);

 protected:
  MovieBuilder* owner_;
};

// An object with a character id.
class Character : public BuilderObject {
 public:
  using BuilderObject::BuilderObject;

  uint16_t CharacterId() const { return characterId_; }
  virtual void SetCharacterId(uint16_t id) { characterId_ = id; }

 private:
  uint16_t characterId_ = 0;
};

// A visible character. Coordinates given to it are pixels in a movie with pixel units, unless
// `twips` is on.
class VisualCharacter : public Character {
 public:
  using Character::Character;

  // 1 with `twips` on or without a movie, else the movie's coordinate scale.
  int Scale() const;

  bool twips = false;
};

// Characters of one kind, in creation order; the movie's object list owns them.
template <typename C>
class CharacterList {
 public:
  void Add(C& character) { items_.push_back(&character); }
  uint16_t Count() const { return static_cast<uint16_t>(items_.size()); }
  C& Item(size_t index) const { return *items_.at(index); }
  // The first character with `id`, or nullptr.
  C* ById(uint16_t id) const {
    for (C* item : items_) {
      if (item->CharacterId() == id) return item;
    }
    return nullptr;
  }
  C* Last() const { return items_.empty() ? nullptr : items_.back(); }

 private:
  std::vector<C*> items_;
};

// A character placed at a depth. Written as a PlaceObject2 unless the record needs the
// PlaceObject3 form (a blend mode above 1, or bitmap caching).
class Placement : public BuilderObject {
 public:
  // With an object the record names its character.
  Placement(MovieBuilder* movie, uint16_t depth, VisualCharacter* object);

  // 3, or 8 for a blend mode above 1.
  int RequiredVersion() const override;
  void Write(BitWriter& writer) const override;
  // Writes `record` in the form it needs: a PlaceObject2 unless it has a blend mode above 1 or
  // bitmap caching. Takes the record, whose form it sets: a caller's own copy is moved in.
  static void WritePlaceRecord(PlaceObject3Tag record, BitWriter& writer);

  uint16_t PlacedCharacterId() const { return record_.CharacterId(); }
  uint16_t Depth() const { return record_.depth; }
  VisualCharacter* PlacedObject() const { return object_; }
  PlaceObject3Tag& PlaceRecord() { return record_; }
  const PlaceObject3Tag& PlaceRecord() const { return record_; }

  // Moves the character by (x, y) in the movie's units. A placement at (0, 0) that has no
  // matrix and does not move keeps none.
  void SetTranslation(int32_t x, int32_t y);
  void SetRatio(uint16_t ratio) { record_.SetRatio(ratio); }
  void SetMove(bool on) { record_.move = on; }

 private:
  VisualCharacter* object_;
  PlaceObject3Tag record_;
};

}  // namespace clipray
