// Shape characters of the movie builder: styles, outline records and the edge builder that
// draws them (here a filled rectangle).
#pragma once

#include <cstdint>
#include <memory>

#include "swf/format/primitive_records.h"
#include "swf/format/shape_tags.h"
#include "swf/movie/characters.h"

namespace clipray {

// Appends outline records to a shape: a pen that moves and draws straight lines.
class EdgeBuilder {
 public:
  // Appends the shape's first style-change record; the pen starts at (0, 0).
  EdgeBuilder(ShapeRecordList& records, MovieBuilder* movie);

  // Starts a sub-path at (x, y).
  void MoveTo(int32_t x, int32_t y);
  // A line from the pen by (dx, dy). Lines longer than an edge record holds (65,535 twips
  // either way) are split into equal pieces that add up exactly.
  void LineBy(int32_t dx, int32_t dy);
  // The four sides of a w x h rectangle from the pen, back to the start.
  void RectangleBy(int32_t width, int32_t height);
  void EndShape();

  void SetMovie(MovieBuilder* movie) { movie_ = movie; }
  int64_t PenX() const { return penX_; }
  int64_t PenY() const { return penY_; }

  bool twips = false;

 private:
  int Scale() const;
  StyleChangeRecord& LastStyleChange();

  ShapeRecordList& records_;
  MovieBuilder* movie_;
  int64_t penX_ = 0;
  int64_t penY_ = 0;
  int64_t startX_ = 0;
  int64_t startY_ = 0;
};

// A shape character, written as DefineShape3 once a colour has alpha, else as DefineShape2.
class ShapeCharacter : public VisualCharacter {
 public:
  explicit ShapeCharacter(MovieBuilder* movie);

  // 3 with alpha, else 2.
  int RequiredVersion() const override { return hasAlpha_ ? 3 : 2; }
  void Write(BitWriter& writer) const override;
  void OwnerChanged() override { edges_.SetMovie(owner_); }

  // The bounds, from a box in the shape's units.
  void SetBounds(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // A solid fill of the colour, selected as fill style 1; a translucent one gives the shape alpha.
  SolidFill& AddSolidFill(Rgba color);
  // Appends `fill` to the fill styles and selects it as fill style 1.
  FillStyle& AddFillStyle(std::unique_ptr<FillStyle> fill);
  // Selects a fill that the shape already holds as fill style 1.
  void SelectFillStyle(const FillStyle& fill);

  EdgeBuilder& Edges() { return edges_; }
  const Rect& Bounds() const { return bounds_; }
  ShapeRecordList& ShapeRecords() { return records_; }
  FillStyleList& FillStyles() { return fillStyles_; }
  LineStyleList& LineStyles() { return lineStyles_; }
  uint16_t FillStyle1() const { return fillStyle1_; }
  bool HasAlpha() const { return hasAlpha_; }

 private:
  void SelectFillStyle1(uint16_t index);

  ShapeRecordList records_;
  Rect bounds_;
  EdgeBuilder edges_;
  FillStyleList fillStyles_;
  LineStyleList lineStyles_;
  uint16_t fillStyle1_ = 0;
  bool hasAlpha_ = false;
};

}  // namespace clipray
