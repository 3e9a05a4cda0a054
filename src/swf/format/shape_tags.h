// Shape characters: fill and line styles, shape records (style change, edges, end) and the
// DefineShape family of tags.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "swf/format/primitive_records.h"
#include "swf/format/tag.h"

namespace clipray {

// Base of fill styles; the owning shape sets hasAlpha before writing.
class FillStyle {
 public:
  explicit FillStyle(uint8_t fillType) : FillType(fillType) {}
  virtual ~FillStyle() = default;
  FillStyle(const FillStyle&) = delete;
  FillStyle& operator=(const FillStyle&) = delete;

  virtual void CopyFrom(const FillStyle& other);
  virtual void Write(BitWriter& writer) = 0;

  bool hasAlpha = false;
  uint8_t FillType;
};

// A solid fill (type 0x00): RGBA when the shape has alpha, else RGB.
class SolidFill : public FillStyle {
 public:
  SolidFill() : FillStyle(0x00) {}
  void CopyFrom(const FillStyle& other) override;
  void Write(BitWriter& writer) override;

  Rgba Color{false};
};

// A line style: width in twips and a colour, RGBA when the colour has alpha.
class LineStyle {
 public:
  LineStyle() = default;
  virtual ~LineStyle() = default;
  LineStyle(const LineStyle&) = delete;
  LineStyle& operator=(const LineStyle&) = delete;

  virtual void CopyFrom(const LineStyle& other);
  virtual void Write(BitWriter& writer);

  uint16_t Width = 0;
  Rgba Color{false};
};

using FillStyleList = std::vector<std::unique_ptr<FillStyle>>;
using LineStyleList = std::vector<std::unique_ptr<LineStyle>>;

// Base of the records that describe a shape's outline.
class ShapeRecord {
 public:
  enum Kind { kEnd = 0, kStyleChange = 1, kStraightEdge = 2, kCurvedEdge = 3 };

  explicit ShapeRecord(Kind kind) : kind_(kind) {}
  virtual ~ShapeRecord() = default;
  ShapeRecord(const ShapeRecord&) = delete;
  ShapeRecord& operator=(const ShapeRecord&) = delete;

  Kind RecordKind() const { return kind_; }
  virtual void CopyFrom(const ShapeRecord& other) = 0;
  virtual void Write(BitWriter& writer) = 0;

 private:
  Kind kind_;
};

using ShapeRecordList = std::vector<std::unique_ptr<ShapeRecord>>;

// Six zero bits.
class EndShapeRecord : public ShapeRecord {
 public:
  EndShapeRecord() : ShapeRecord(kEnd) {}
  void CopyFrom(const ShapeRecord& /*other*/) override {}
  void Write(BitWriter& writer) override;
};

// A line from the pen position. Raises SwfError for a delta of 65536 twips or more.
class StraightEdgeRecord : public ShapeRecord {
 public:
  StraightEdgeRecord(int32_t deltaX = 0, int32_t deltaY = 0)
      : ShapeRecord(kStraightEdge), DeltaX(deltaX), DeltaY(deltaY) {}
  void CopyFrom(const ShapeRecord& other) override;
  void Write(BitWriter& writer) override;

  int32_t DeltaX;
  int32_t DeltaY;

 protected:
  explicit StraightEdgeRecord(Kind kind) : ShapeRecord(kind), DeltaX(0), DeltaY(0) {}
};

// Selects styles, moves the pen (DeltaX and DeltaY hold the move) and may bring new style
// lists. The shape tag fills in the index widths and hasAlpha before writing.
class StyleChangeRecord : public StraightEdgeRecord {
 public:
  StyleChangeRecord() : StraightEdgeRecord(kStyleChange) {}
  void CopyFrom(const ShapeRecord& other) override;
  // Raises SwfError for a move delta of magnitude 2^30 or more, or a style index that does
  // not fit its field.
  void Write(BitWriter& writer) override;

  // Each sets the index and its state flag.
  void SetFillStyle0(uint16_t index);
  void SetFillStyle1(uint16_t index);
  void SetLineStyle(uint16_t index);
  // The move, relative to the shape's origin; turns StateMoveTo on.
  void SetMoveTo(int32_t x, int32_t y);
  // The new style lists, created on first use; turn StateNewStyles on.
  FillStyleList& NewFillStyles();
  LineStyleList& NewLineStyles();
  // Index widths for the records after this one, from the new lists' counts.
  int NewFillIndexWidth() const;
  int NewLineIndexWidth() const;

  int FillIndexWidth = 0;
  int LineIndexWidth = 0;
  uint16_t FillStyle0 = 0;
  uint16_t FillStyle1 = 0;
  uint16_t LineStyle = 0;
  bool StateFillStyle0 = false;
  bool StateFillStyle1 = false;
  bool StateLineStyle = false;
  bool StateMoveTo = false;
  bool StateNewStyles = false;
  bool hasAlpha = false;

 private:
  std::unique_ptr<FillStyleList> newFillStyles_;
  std::unique_ptr<LineStyleList> newLineStyles_;
};

// A quadratic curve. Raises SwfError for a delta of 65536 twips or more.
class CurvedEdgeRecord : public ShapeRecord {
 public:
  CurvedEdgeRecord(int32_t controlDeltaX = 0, int32_t controlDeltaY = 0, int32_t anchorDeltaX = 0,
                   int32_t anchorDeltaY = 0)
      : ShapeRecord(kCurvedEdge),
        ControlDeltaX(controlDeltaX),
        ControlDeltaY(controlDeltaY),
        AnchorDeltaX(anchorDeltaX),
        AnchorDeltaY(anchorDeltaY) {}
  void CopyFrom(const ShapeRecord& other) override;
  void Write(BitWriter& writer) override;

  int32_t ControlDeltaX;
  int32_t ControlDeltaY;
  int32_t AnchorDeltaX;
  int32_t AnchorDeltaY;
};

// Writes a fill or line style array (count, then each style with the owner's alpha rule).
void WriteFillStyles(BitWriter& writer, FillStyleList& styles, bool hasAlpha);
void WriteLineStyles(BitWriter& writer, LineStyleList& styles, bool hasAlpha);

// DefineShape (code 2) and the base of its family: id, bounds, styles and records. The lists
// are the tag's own, or borrowed from a shape builder that keeps them.
class DefineShapeTag : public SwfTag {
 public:
  DefineShapeTag() : DefineShapeTag(2, false) {}
  void WriteBody(BitWriter& writer) override;

  ShapeRecordList& ShapeRecords() { return *records_; }
  FillStyleList& FillStyles() { return *fillStyles_; }
  LineStyleList& LineStyles() { return *lineStyles_; }
  // Writes these lists instead of the tag's own; the caller keeps them.
  void BorrowLists(ShapeRecordList& records, FillStyleList& fillStyles, LineStyleList& lineStyles);

  // Colours of this shape are written as RGBA.
  bool hasAlpha;
  Rect ShapeBounds;
  uint16_t ID = 0;

 protected:
  DefineShapeTag(uint16_t tagCode, bool hasAlpha);
  // The DefineShape4 fields between the bounds and the styles; nothing here.
  virtual void EmitShape4Extra(BitWriter& writer);

 private:
  ShapeRecordList ownRecords_;
  FillStyleList ownFillStyles_;
  LineStyleList ownLineStyles_;
  ShapeRecordList* records_ = &ownRecords_;
  FillStyleList* fillStyles_ = &ownFillStyles_;
  LineStyleList* lineStyles_ = &ownLineStyles_;
};

// DefineShape2 (code 22): more than 255 styles.
class DefineShape2Tag : public DefineShapeTag {
 public:
  DefineShape2Tag() : DefineShapeTag(22, false) {}
  int RequiredVersion() const override { return 2; }
};

// DefineShape3 (code 32): colours with alpha. The shape builder also writes a shape without
// alpha through it, switched to code 22 with hasAlpha off.
class DefineShape3Tag : public DefineShapeTag {
 public:
  DefineShape3Tag() : DefineShapeTag(32, true) {}
  int RequiredVersion() const override { return 3; }
};

// DefineShape4 (code 83): adds the edge bounds and the stroke flags. Line styles of this tag
// have a layout of their own that is not supported: a DefineShape4 with line styles is refused.
class DefineShape4Tag : public DefineShapeTag {
 public:
  DefineShape4Tag() : DefineShapeTag(83, true) {}
  int RequiredVersion() const override { return 8; }

  Rect EdgeBounds;
  bool UsesNonScalingStrokes = false;
  bool UsesScalingStrokes = false;

 protected:
  void EmitShape4Extra(BitWriter& writer) override;
};

}  // namespace clipray
