// Shape characters: fill and line styles, shape records (style change, edges, end) and the
// DefineShape family of tags.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "swf/format/primitive_records.h"
#include "swf/format/tag.h"

namespace clipray {

// Base of fill styles; colours are written as RGBA when the owning shape has alpha.
class FillStyle {
 public:
  explicit FillStyle(uint8_t fillType) : fillType_(fillType) {}
  virtual ~FillStyle() = default;
  FillStyle(const FillStyle&) = delete;
  FillStyle& operator=(const FillStyle&) = delete;

  uint8_t FillType() const { return fillType_; }
  virtual void Write(BitWriter& writer, bool hasAlpha) const = 0;

 private:
  uint8_t fillType_;
};

// A solid fill (type 0x00): RGBA when the shape has alpha, else RGB.
class SolidFill : public FillStyle {
 public:
  SolidFill() : FillStyle(0x00) {}
  void Write(BitWriter& writer, bool hasAlpha) const override;

  Rgba color;
};

// A line style: width in twips and a colour, RGBA when the shape has alpha.
struct LineStyle {
  void Write(BitWriter& writer, bool hasAlpha) const;

  uint16_t width = 0;
  Rgba color;
};

using FillStyleList = std::vector<std::unique_ptr<FillStyle>>;
using LineStyleList = std::vector<std::unique_ptr<LineStyle>>;

// What a style-change record needs from its shape to be written: the colour form and the
// widths of the style indexes in force.
struct ShapeStyleContext {
  bool hasAlpha = false;
  int fillIndexWidth = 0;
  int lineIndexWidth = 0;
};

// Base of the records that describe a shape's outline.
class ShapeRecord {
 public:
  enum class Kind { kEnd = 0, kStyleChange = 1, kStraightEdge = 2, kCurvedEdge = 3 };

  explicit ShapeRecord(Kind kind) : kind_(kind) {}
  virtual ~ShapeRecord() = default;
  ShapeRecord(const ShapeRecord&) = delete;
  ShapeRecord& operator=(const ShapeRecord&) = delete;

  Kind RecordKind() const { return kind_; }
  // Writes the record with the shape's colour form and index widths.
  virtual void Write(BitWriter& writer, const ShapeStyleContext& context) const = 0;

 private:
  Kind kind_;
};

using ShapeRecordList = std::vector<std::unique_ptr<ShapeRecord>>;

// Six zero bits.
class EndShapeRecord : public ShapeRecord {
 public:
  EndShapeRecord() : ShapeRecord(Kind::kEnd) {}
  void Write(BitWriter& writer, const ShapeStyleContext& context = {}) const override;
};

// A line from the pen position. Raises SwfError for a delta of 65536 twips or more.
class StraightEdgeRecord : public ShapeRecord {
 public:
  StraightEdgeRecord(int32_t dx = 0, int32_t dy = 0)
      : ShapeRecord(Kind::kStraightEdge), deltaX(dx), deltaY(dy) {}
  void Write(BitWriter& writer, const ShapeStyleContext& context = {}) const override;

  int32_t deltaX;
  int32_t deltaY;
};

// Selects styles, moves the pen and may bring new style lists.
class StyleChangeRecord : public ShapeRecord {
 public:
  // A pen move, relative to the shape's origin.
  struct Move {
    int32_t x = 0;
    int32_t y = 0;
  };

  StyleChangeRecord() : ShapeRecord(Kind::kStyleChange) {}
  // Raises SwfError for a move delta of magnitude 2^30 or more, or a style index that does
  // not fit its field. Without new styles, selections of a kind of style the shape has none
  // of are left out.
  void Write(BitWriter& writer, const ShapeStyleContext& context) const override;

  void SetFillStyle0(uint16_t index) { fillStyle0_ = index; }
  void SetFillStyle1(uint16_t index) { fillStyle1_ = index; }
  void SetLineStyleIndex(uint16_t index) { lineStyle_ = index; }
  void SetMoveTo(int32_t x, int32_t y) { move_ = Move{x, y}; }
  const std::optional<uint16_t>& FillStyle0() const { return fillStyle0_; }
  const std::optional<uint16_t>& FillStyle1() const { return fillStyle1_; }
  const std::optional<uint16_t>& LineStyleIndex() const { return lineStyle_; }
  const std::optional<Move>& MoveTo() const { return move_; }

  // The new style lists, created on first use.
  FillStyleList& NewFillStyles();
  LineStyleList& NewLineStyles();
  bool HasNewStyles() const { return newStyles_.has_value(); }
  // Index widths for the records after this one, from the new lists' counts.
  int NewFillIndexWidth() const;
  int NewLineIndexWidth() const;

 private:
  struct NewStyles {
    FillStyleList fills;
    LineStyleList lines;
  };

  std::optional<uint16_t> fillStyle0_;
  std::optional<uint16_t> fillStyle1_;
  std::optional<uint16_t> lineStyle_;
  std::optional<Move> move_;
  std::optional<NewStyles> newStyles_;
};

// A quadratic curve. Raises SwfError for a delta of 65536 twips or more.
class CurvedEdgeRecord : public ShapeRecord {
 public:
  CurvedEdgeRecord(int32_t controlX = 0, int32_t controlY = 0, int32_t anchorX = 0,
                   int32_t anchorY = 0)
      : ShapeRecord(Kind::kCurvedEdge),
        controlDeltaX(controlX),
        controlDeltaY(controlY),
        anchorDeltaX(anchorX),
        anchorDeltaY(anchorY) {}
  void Write(BitWriter& writer, const ShapeStyleContext& context = {}) const override;

  int32_t controlDeltaX;
  int32_t controlDeltaY;
  int32_t anchorDeltaX;
  int32_t anchorDeltaY;
};

// Writes a fill or line style array (count, then each style in the shape's colour form).
void WriteFillStyles(BitWriter& writer, const FillStyleList& styles, bool hasAlpha);
void WriteLineStyles(BitWriter& writer, const LineStyleList& styles, bool hasAlpha);

// DefineShape (code 2) and the base of its family: id, bounds, styles and records. The lists
// are the tag's own, or borrowed from a shape builder that keeps them.
class DefineShapeTag : public SwfTag {
 public:
  DefineShapeTag() : DefineShapeTag(TagCode::kDefineShape, false) {}
  void WriteBody(BitWriter& writer) const override;

  // The tag's own lists, to fill.
  ShapeRecordList& ShapeRecords() { return ownRecords_; }
  FillStyleList& FillStyles() { return ownFillStyles_; }
  LineStyleList& LineStyles() { return ownLineStyles_; }
  // Writes these lists instead of the tag's own; the caller keeps them.
  void BorrowLists(const ShapeRecordList& records, const FillStyleList& fillStyles,
                   const LineStyleList& lineStyles);
  // Switches between the codes of the family, such as a DefineShape3 written as a
  // DefineShape2.
  using SwfTag::SetCode;

  // Colours of this shape are written as RGBA.
  bool hasAlpha;
  Rect shapeBounds;
  uint16_t id = 0;

 protected:
  DefineShapeTag(TagCode code, bool withAlpha);
  const LineStyleList& WrittenLineStyles() const { return *lineStyles_; }
  // The DefineShape4 fields between the bounds and the styles; nothing here.
  virtual void WriteEdgeBoundsAndFlags(BitWriter& writer) const;

 private:
  ShapeRecordList ownRecords_;
  FillStyleList ownFillStyles_;
  LineStyleList ownLineStyles_;
  // The lists written: the tag's own or borrowed ones.
  const ShapeRecordList* records_ = &ownRecords_;
  const FillStyleList* fillStyles_ = &ownFillStyles_;
  const LineStyleList* lineStyles_ = &ownLineStyles_;
};

// DefineShape2 (code 22): more than 255 styles.
class DefineShape2Tag : public DefineShapeTag {
 public:
  DefineShape2Tag() : DefineShapeTag(TagCode::kDefineShape2, false) {}
  int RequiredVersion() const override { return 2; }
};

// DefineShape3 (code 32): colours with alpha. The shape builder also writes a shape without
// alpha through it, switched to code 22 with hasAlpha off.
class DefineShape3Tag : public DefineShapeTag {
 public:
  DefineShape3Tag() : DefineShapeTag(TagCode::kDefineShape3, true) {}
  int RequiredVersion() const override { return 3; }
};

// DefineShape4 (code 83): adds the edge bounds and the stroke flags. Line styles of this tag
// have a layout of their own that is not supported: a DefineShape4 with line styles is
// refused, and the stroke flags, which describe line styles, are written off.
class DefineShape4Tag : public DefineShapeTag {
 public:
  DefineShape4Tag() : DefineShapeTag(TagCode::kDefineShape4, true) {}
  int RequiredVersion() const override { return 8; }

  Rect edgeBounds;

 protected:
  void WriteEdgeBoundsAndFlags(BitWriter& writer) const override;
};

}  // namespace clipray
