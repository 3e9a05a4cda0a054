/*
 * Builds shape characters. An EdgeBuilder appends style-change, straight-edge and end records to
 * the shape's list, converting movie units to twips by the owner's scale. It splits long edges so
 * each piece fits one record. ShapeCharacter holds bounds and fill and line styles, and keeps fill
 * style 1 of the leading style change on the newest or selected fill. It writes DefineShape3, or
 * DefineShape2 when no fill has alpha, with bounds widened by half the widest line.
 */
#include "swf/movie/shape_character.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "swf/format/bit_writer.h"
#include "swf/format/swf_error.h"
#include "swf/movie/movie_builder.h"

namespace clipray {
namespace {

// The longest delta a straight-edge record holds.
constexpr int64_t kLongestEdge = 65535;

// Ceiling for a non-negative numerator: 0 gives 0, 65535 gives 1, 65536 gives 2.
int64_t CeilDivide(int64_t numerator, int64_t denominator) {
  return (numerator + denominator - 1) / denominator;
}

// value × part ÷ whole, rounded to the nearest, ties to even (exact in a double here).
int64_t ScaledPart(int64_t value, int64_t part, int64_t whole) {
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(value * part) / whole));
}

int32_t ToTwips(const char* what, int64_t value) {
  // Checked against 2^30 before narrowing to 32 bits.
  CheckMagnitude("shape", what, value, int64_t{1} << 30);
  return static_cast<int32_t>(value);
}

}  // namespace

EdgeBuilder::EdgeBuilder(ShapeRecordList& records, MovieBuilder* movie)
    : records_(records), movie_(movie) {
  // The shape opens with a style change of fill style 0 (no fill), so SelectFillStyle1 finds a
  // leading style change to update.
  auto first = std::make_unique<StyleChangeRecord>();
  first->SetFillStyle1(0);
  records_.push_back(std::move(first));
}

int EdgeBuilder::Scale() const { return twips || !movie_ ? 1 : movie_->CoordinateScale(); }

StyleChangeRecord& EdgeBuilder::LastStyleChange() {
  // A trailing style change is reused, so consecutive moves share one record.
  if (records_.empty() || records_.back()->RecordKind() != ShapeRecord::Kind::kStyleChange) {
    records_.push_back(std::make_unique<StyleChangeRecord>());
  }
  return static_cast<StyleChangeRecord&>(*records_.back());
}

void EdgeBuilder::MoveTo(int32_t x, int32_t y) {
  StyleChangeRecord& record = LastStyleChange();
  if (records_.size() <= 1 && x == penX_ && y == penY_) return;
  const int scale = Scale();
  const int32_t toX = ToTwips("move", int64_t{x} * scale);
  const int32_t toY = ToTwips("move", int64_t{y} * scale);
  record.SetMoveTo(toX, toY);
  // The pen and start point are kept in twips, already scaled.
  penX_ = startX_ = toX;
  penY_ = startY_ = toY;
}

void EdgeBuilder::LineBy(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  const int64_t scaledX = int64_t{dx} * Scale();
  const int64_t scaledY = int64_t{dy} * Scale();
  // Enough pieces that neither delta exceeds 65535 twips: dx = 10000 at scale 20 is 200000 twips,
  // so 4 pieces.
  const int64_t pieces = std::max(CeilDivide(std::llabs(scaledX), kLongestEdge),
                                  CeilDivide(std::llabs(scaledY), kLongestEdge));
  for (int64_t g = 1; g <= pieces; ++g) {
    // Differences of rounded cumulative positions add up exactly to the total: 100001 twips in 2
    // pieces gives 50000 (50000.5 ties to even) then 50001.
    const int64_t pieceX = ScaledPart(scaledX, g, pieces) - ScaledPart(scaledX, g - 1, pieces);
    const int64_t pieceY = ScaledPart(scaledY, g, pieces) - ScaledPart(scaledY, g - 1, pieces);
    records_.push_back(std::make_unique<StraightEdgeRecord>(static_cast<int32_t>(pieceX),
                                                            static_cast<int32_t>(pieceY)));
  }
  penX_ += scaledX;
  penY_ += scaledY;
}

void EdgeBuilder::RectangleBy(int32_t width, int32_t height) {
  // Four edges return to the start; a zero side gives two no-op LineBy calls.
  LineBy(width, 0);
  LineBy(0, height);
  LineBy(-width, 0);
  LineBy(0, -height);
}

void EdgeBuilder::EndShape() { records_.push_back(std::make_unique<EndShapeRecord>()); }

ShapeCharacter::ShapeCharacter(MovieBuilder* movie)
    : VisualCharacter(movie), edges_(records_, movie) {}

void ShapeCharacter::SetBounds(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int scale = Scale();
  bounds_.SetBox(ToTwips("bounds", int64_t{left} * scale), ToTwips("bounds", int64_t{top} * scale),
                 ToTwips("bounds", int64_t{right} * scale),
                 ToTwips("bounds", int64_t{bottom} * scale));
}

SolidFill& ShapeCharacter::AddSolidFill(Rgba color) {
  auto fill = std::make_unique<SolidFill>();
  fill->color = color;
  // One translucent fill moves the whole shape to the alpha form.
  if (color.a < 255) hasAlpha_ = true;
  return static_cast<SolidFill&>(AddFillStyle(std::move(fill)));
}

FillStyle& ShapeCharacter::AddFillStyle(std::unique_ptr<FillStyle> fill) {
  fillStyles_.push_back(std::move(fill));
  // Style indices are 16-bit and start at 1, 0 meaning no fill.
  if (fillStyles_.size() > UINT16_MAX) {
    throw SwfError("shape " + std::to_string(CharacterId()) + ": more than 65535 fill styles");
  }
  // The new fill becomes fill style 1 at once; its index is its position plus 1.
  SelectFillStyle1(static_cast<uint16_t>(fillStyles_.size()));
  return *fillStyles_.back();
}

void ShapeCharacter::SelectFillStyle(const FillStyle& fill) {
  for (size_t i = 0; i < fillStyles_.size(); ++i) {
    // Matched by address, so an equal fill of another shape is rejected.
    if (fillStyles_[i].get() == &fill) return SelectFillStyle1(static_cast<uint16_t>(i + 1));
  }
  throw SwfError("shape " + std::to_string(CharacterId()) + ": the fill is not one of its own");
}

void ShapeCharacter::SelectFillStyle1(uint16_t index) {
  // With no leading style change there is nowhere to store the index, so the selection falls back
  // to 0.
  if (records_.empty() || records_.front()->RecordKind() != ShapeRecord::Kind::kStyleChange) {
    fillStyle1_ = 0;
    return;
  }
  static_cast<StyleChangeRecord&>(*records_.front()).SetFillStyle1(index);
  fillStyle1_ = index;
}

void ShapeCharacter::Write(BitWriter& writer) const {
  int32_t lineWidth = 0;
  // A stroke reaches half its width past the edge: width 41 widens each side by 20 (integer
  // halving).
  for (const auto& line : lineStyles_) lineWidth = std::max<int32_t>(lineWidth, line->width);
  DefineShape3Tag tag;
  if (!hasAlpha_) tag.SetCode(TagCode::kDefineShape2);
  tag.hasAlpha = hasAlpha_;
  tag.id = CharacterId();
  tag.shapeBounds.SetBox(bounds_.Xmin() - lineWidth / 2, bounds_.Ymin() - lineWidth / 2,
                         bounds_.Xmax() + lineWidth / 2, bounds_.Ymax() + lineWidth / 2);
  // The tag writes the shape's own lists rather than copies it keeps.
  tag.BorrowLists(records_, fillStyles_, lineStyles_);
  tag.Write(writer);
}

}  // namespace clipray
