// Shape characters: fill and line styles, shape records (style change, edges, end) and the
// DefineShape family of tags.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "swf/format/primitive_records.h"
#include "swf/format/swf_object.h"

namespace clipray {

// Base of fill styles; the owning shape sets hasAlpha before writing.
class TSWFFillStyle {
 public:
  explicit TSWFFillStyle(uint8_t fillType) : FillType(fillType) {}
  virtual ~TSWFFillStyle() = default;
  TSWFFillStyle(const TSWFFillStyle&) = delete;
  TSWFFillStyle& operator=(const TSWFFillStyle&) = delete;

  virtual void CopyFrom(const TSWFFillStyle& other);
  virtual void EmitFill(TBitsEngine& writer) = 0;

  bool hasAlpha = false;
  uint8_t FillType;
};

// A solid fill (type 0x00): RGBA when the shape has alpha, else RGB.
class TSWFColorFill : public TSWFFillStyle {
 public:
  TSWFColorFill() : TSWFFillStyle(0x00) {}
  void CopyFrom(const TSWFFillStyle& other) override;
  void EmitFill(TBitsEngine& writer) override;

  TSWFRGBA Color{false};
};

// A line style: width in twips and a colour, RGBA when the colour has alpha.
class TSWFLineStyle {
 public:
  TSWFLineStyle() = default;
  virtual ~TSWFLineStyle() = default;
  TSWFLineStyle(const TSWFLineStyle&) = delete;
  TSWFLineStyle& operator=(const TSWFLineStyle&) = delete;

  virtual void CopyFrom(const TSWFLineStyle& other);
  virtual void EmitLine(TBitsEngine& writer);

  uint16_t Width = 0;
  TSWFRGBA Color{false};
};

using TSWFFillStyleList = std::vector<std::unique_ptr<TSWFFillStyle>>;
using TSWFLineStyleList = std::vector<std::unique_ptr<TSWFLineStyle>>;

// Base of the records that describe a shape's outline.
class TSWFShapeRecord {
 public:
  enum Kind { kEnd = 0, kStyleChange = 1, kStraightEdge = 2, kCurvedEdge = 3 };

  explicit TSWFShapeRecord(Kind kind) : kind_(kind) {}
  virtual ~TSWFShapeRecord() = default;
  TSWFShapeRecord(const TSWFShapeRecord&) = delete;
  TSWFShapeRecord& operator=(const TSWFShapeRecord&) = delete;

  Kind RecordKind() const { return kind_; }
  virtual void CopyFrom(const TSWFShapeRecord& other) = 0;
  virtual void EmitRecord(TBitsEngine& writer) = 0;

 private:
  Kind kind_;
};

using TSWFShapeRecordList = std::vector<std::unique_ptr<TSWFShapeRecord>>;

// Six zero bits.
class TSWFEndShapeRecord : public TSWFShapeRecord {
 public:
  TSWFEndShapeRecord() : TSWFShapeRecord(kEnd) {}
  void CopyFrom(const TSWFShapeRecord& /*other*/) override {}
  void EmitRecord(TBitsEngine& writer) override;
};

// A line from the pen position. Raises SwfError for a delta of 65536 twips or more.
class TSWFStraightEdgeRecord : public TSWFShapeRecord {
 public:
  TSWFStraightEdgeRecord(int32_t deltaX = 0, int32_t deltaY = 0)
      : TSWFShapeRecord(kStraightEdge), DeltaX(deltaX), DeltaY(deltaY) {}
  void CopyFrom(const TSWFShapeRecord& other) override;
  void EmitRecord(TBitsEngine& writer) override;

  int32_t DeltaX;
  int32_t DeltaY;

 protected:
  explicit TSWFStraightEdgeRecord(Kind kind) : TSWFShapeRecord(kind), DeltaX(0), DeltaY(0) {}
};

// Selects styles, moves the pen (DeltaX and DeltaY hold the move) and may bring new style
// lists. The shape tag fills in the index widths and hasAlpha before writing.
class TSWFStyleChangeRecord : public TSWFStraightEdgeRecord {
 public:
  TSWFStyleChangeRecord() : TSWFStraightEdgeRecord(kStyleChange) {}
  void CopyFrom(const TSWFShapeRecord& other) override;
  // Raises SwfError for a move delta of magnitude 2^30 or more, or a style index that does
  // not fit its field.
  void EmitRecord(TBitsEngine& writer) override;

  // Each sets the index and its state flag.
  void SetFillStyle0(uint16_t index);
  void SetFillStyle1(uint16_t index);
  void SetLineStyle(uint16_t index);
  // The move, relative to the shape's origin; turns StateMoveTo on.
  void SetMoveTo(int32_t x, int32_t y);
  // The new style lists, created on first use; turn StateNewStyles on.
  TSWFFillStyleList& NewFillStyles();
  TSWFLineStyleList& NewLineStyles();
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
  std::unique_ptr<TSWFFillStyleList> newFillStyles_;
  std::unique_ptr<TSWFLineStyleList> newLineStyles_;
};

// A quadratic curve. Raises SwfError for a delta of 65536 twips or more.
class TSWFCurvedEdgeRecord : public TSWFShapeRecord {
 public:
  TSWFCurvedEdgeRecord(int32_t controlDeltaX = 0, int32_t controlDeltaY = 0,
                       int32_t anchorDeltaX = 0, int32_t anchorDeltaY = 0)
      : TSWFShapeRecord(kCurvedEdge),
        ControlDeltaX(controlDeltaX),
        ControlDeltaY(controlDeltaY),
        AnchorDeltaX(anchorDeltaX),
        AnchorDeltaY(anchorDeltaY) {}
  void CopyFrom(const TSWFShapeRecord& other) override;
  void EmitRecord(TBitsEngine& writer) override;

  int32_t ControlDeltaX;
  int32_t ControlDeltaY;
  int32_t AnchorDeltaX;
  int32_t AnchorDeltaY;
};

// Writes a fill or line style array (count, then each style with the owner's alpha rule).
void EmitFillStyles(TBitsEngine& writer, TSWFFillStyleList& styles, bool hasAlpha);
void EmitLineStyles(TBitsEngine& writer, TSWFLineStyleList& styles, bool hasAlpha);

// DefineShape (code 2) and the base of its family: id, bounds, styles and records. The lists
// are the tag's own, or borrowed from a shape builder that keeps them.
class TSWFDefineShape : public TSWFObject {
 public:
  TSWFDefineShape() : TSWFDefineShape(2, false) {}
  void EmitBody(TBitsEngine& writer) override;

  TSWFShapeRecordList& ShapeRecords() { return *records_; }
  TSWFFillStyleList& FillStyles() { return *fillStyles_; }
  TSWFLineStyleList& LineStyles() { return *lineStyles_; }
  // Writes these lists instead of the tag's own; the caller keeps them.
  void BorrowLists(TSWFShapeRecordList& records, TSWFFillStyleList& fillStyles,
                   TSWFLineStyleList& lineStyles);

  // Colours of this shape are written as RGBA.
  bool hasAlpha;
  TSWFRect ShapeBounds;
  uint16_t ID = 0;

 protected:
  TSWFDefineShape(uint16_t tagCode, bool hasAlpha);
  // The DefineShape4 fields between the bounds and the styles; nothing here.
  virtual void EmitShape4Extra(TBitsEngine& writer);

 private:
  TSWFShapeRecordList ownRecords_;
  TSWFFillStyleList ownFillStyles_;
  TSWFLineStyleList ownLineStyles_;
  TSWFShapeRecordList* records_ = &ownRecords_;
  TSWFFillStyleList* fillStyles_ = &ownFillStyles_;
  TSWFLineStyleList* lineStyles_ = &ownLineStyles_;
};

// DefineShape2 (code 22): more than 255 styles.
class TSWFDefineShape2 : public TSWFDefineShape {
 public:
  TSWFDefineShape2() : TSWFDefineShape(22, false) {}
  int RequiredVersion() const override { return 2; }
};

// DefineShape3 (code 32): colours with alpha. The shape builder also writes a shape without
// alpha through it, switched to code 22 with hasAlpha off.
class TSWFDefineShape3 : public TSWFDefineShape {
 public:
  TSWFDefineShape3() : TSWFDefineShape(32, true) {}
  int RequiredVersion() const override { return 3; }
};

// DefineShape4 (code 83): adds the edge bounds and the stroke flags. Line styles of this tag
// have a layout of their own that is not supported: a DefineShape4 with line styles is refused.
class TSWFDefineShape4 : public TSWFDefineShape {
 public:
  TSWFDefineShape4() : TSWFDefineShape(83, true) {}
  int RequiredVersion() const override { return 8; }

  TSWFRect EdgeBounds;
  bool UsesNonScalingStrokes = false;
  bool UsesScalingStrokes = false;

 protected:
  void EmitShape4Extra(TBitsEngine& writer) override;
};

}  // namespace clipray
