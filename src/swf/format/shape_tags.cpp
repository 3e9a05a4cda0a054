#include "swf/format/shape_tags.h"

#include <string>

#include "swf/format/bit_writer.h"
#include "swf/format/swf_error.h"

namespace clipray {
namespace {

// Edge widths live in a 4-bit field holding the width minus 2: at most 17 bits, sign included.
constexpr int64_t kEdgeDeltaLimit = 65536;
// Move widths live in a 5-bit field.
constexpr int64_t kMoveDeltaLimit = int64_t{1} << 30;

void EmitStyleCount(BitWriter& writer, size_t count, const char* what) {
  if (count > UINT16_MAX) {
    throw SwfError("shape: " + std::to_string(count) + " " + what + " (at most 65535)");
  }
  if (count < 255) {
    writer.PutByte(static_cast<uint8_t>(count));
  } else {
    writer.PutByte(255);
    writer.PutUInt16(static_cast<uint16_t>(count));
  }
}

void EmitStyleIndex(BitWriter& writer, uint16_t index, int width, const char* what) {
  if (index >> width != 0) {
    throw SwfError("shape style change: " + std::string(what) + " " + std::to_string(index) +
                   " does not fit its " + std::to_string(width) + "-bit index field");
  }
  writer.PutBits(index, width);
}

}  // namespace

void FillStyle::CopyFrom(const FillStyle& other) {
  hasAlpha = other.hasAlpha;
  FillType = other.FillType;
}

void SolidFill::CopyFrom(const FillStyle& other) {
  FillStyle::CopyFrom(other);
  Color = dynamic_cast<const SolidFill&>(other).Color;
}

void SolidFill::Write(BitWriter& writer) {
  writer.PutByte(FillType);
  if (hasAlpha) {
    writer.PutRGBA(Color.PackedRGBA());
  } else {
    writer.PutRGB(Color.Packed());
  }
}

void LineStyle::CopyFrom(const LineStyle& other) {
  Width = other.Width;
  Color = other.Color;
}

void LineStyle::Write(BitWriter& writer) {
  writer.PutUInt16(Width);
  if (Color.HasAlpha()) {
    writer.PutRGBA(Color.PackedRGBA());
  } else {
    writer.PutRGB(Color.Packed());
  }
}

void WriteFillStyles(BitWriter& writer, FillStyleList& styles, bool hasAlpha) {
  EmitStyleCount(writer, styles.size(), "fill styles");
  for (auto& style : styles) {
    style->hasAlpha = hasAlpha;
    style->Write(writer);
  }
}

void WriteLineStyles(BitWriter& writer, LineStyleList& styles, bool hasAlpha) {
  EmitStyleCount(writer, styles.size(), "line styles");
  for (auto& style : styles) {
    style->Color.SetHasAlpha(hasAlpha);
    style->Write(writer);
  }
}

void EndShapeRecord::Write(BitWriter& writer) { writer.PutBits(0, 6); }

void StraightEdgeRecord::CopyFrom(const ShapeRecord& other) {
  const auto& source = dynamic_cast<const StraightEdgeRecord&>(other);
  DeltaX = source.DeltaX;
  DeltaY = source.DeltaY;
}

void StraightEdgeRecord::Write(BitWriter& writer) {
  CheckMagnitude("straight edge", "delta", DeltaX, kEdgeDeltaLimit);
  CheckMagnitude("straight edge", "delta", DeltaY, kEdgeDeltaLimit);
  writer.PutBit(1);
  writer.PutBit(1);
  const int width = DeltaX == 0 && DeltaY == 0 ? 2 : SignedWidth({DeltaX, DeltaY});
  writer.PutBits(width - 2, 4);
  if (DeltaX != 0 && DeltaY != 0) {
    writer.PutBit(1);
    writer.PutBits(DeltaX, width);
    writer.PutBits(DeltaY, width);
  } else {
    writer.PutBit(0);
    writer.PutBit(DeltaX == 0);
    writer.PutBits(DeltaX == 0 ? DeltaY : DeltaX, width);
  }
}

void StyleChangeRecord::CopyFrom(const ShapeRecord& other) {
  // The new style lists stay behind: styles are owned by the record that brought them.
  StraightEdgeRecord::CopyFrom(other);
  const auto& source = dynamic_cast<const StyleChangeRecord&>(other);
  FillIndexWidth = source.FillIndexWidth;
  LineIndexWidth = source.LineIndexWidth;
  FillStyle0 = source.FillStyle0;
  FillStyle1 = source.FillStyle1;
  LineStyle = source.LineStyle;
  StateFillStyle0 = source.StateFillStyle0;
  StateFillStyle1 = source.StateFillStyle1;
  StateLineStyle = source.StateLineStyle;
  StateMoveTo = source.StateMoveTo;
  hasAlpha = source.hasAlpha;
}

void StyleChangeRecord::SetFillStyle0(uint16_t index) {
  FillStyle0 = index;
  StateFillStyle0 = true;
}

void StyleChangeRecord::SetFillStyle1(uint16_t index) {
  FillStyle1 = index;
  StateFillStyle1 = true;
}

void StyleChangeRecord::SetLineStyle(uint16_t index) {
  LineStyle = index;
  StateLineStyle = true;
}

void StyleChangeRecord::SetMoveTo(int32_t x, int32_t y) {
  DeltaX = x;
  DeltaY = y;
  StateMoveTo = true;
}

FillStyleList& StyleChangeRecord::NewFillStyles() {
  if (!newFillStyles_) newFillStyles_ = std::make_unique<FillStyleList>();
  StateNewStyles = true;
  return *newFillStyles_;
}

LineStyleList& StyleChangeRecord::NewLineStyles() {
  if (!newLineStyles_) newLineStyles_ = std::make_unique<LineStyleList>();
  StateNewStyles = true;
  return *newLineStyles_;
}

int StyleChangeRecord::NewFillIndexWidth() const {
  return BitWidth(newFillStyles_ ? newFillStyles_->size() : 0);
}

int StyleChangeRecord::NewLineIndexWidth() const {
  return BitWidth(newLineStyles_ ? newLineStyles_->size() : 0);
}

void StyleChangeRecord::Write(BitWriter& writer) {
  writer.PutBit(0);
  writer.PutBit(StateNewStyles);
  writer.PutBit(StateLineStyle);
  writer.PutBit(StateFillStyle1);
  writer.PutBit(StateFillStyle0);
  // Five zero flags would read as an end record, so a record that selects nothing moves.
  const bool move = StateFillStyle0 || StateFillStyle1 || StateLineStyle ? StateMoveTo : true;
  writer.PutBit(move);
  if (move) {
    CheckMagnitude("shape style change", "move delta", DeltaX, kMoveDeltaLimit);
    CheckMagnitude("shape style change", "move delta", DeltaY, kMoveDeltaLimit);
    const int width = SignedWidth({DeltaX, DeltaY});
    writer.PutBits(width, 5);
    writer.PutBits(DeltaX, width);
    writer.PutBits(DeltaY, width);
  }
  if (StateFillStyle0) EmitStyleIndex(writer, FillStyle0, FillIndexWidth, "fill style");
  if (StateFillStyle1) EmitStyleIndex(writer, FillStyle1, FillIndexWidth, "fill style");
  if (StateLineStyle) EmitStyleIndex(writer, LineStyle, LineIndexWidth, "line style");
  if (StateNewStyles) {
    writer.FinishByte(true);
    WriteFillStyles(writer, NewFillStyles(), hasAlpha);
    WriteLineStyles(writer, NewLineStyles(), hasAlpha);
    writer.PutBits(NewFillIndexWidth(), 4);
    writer.PutBits(NewLineIndexWidth(), 4);
  }
}

void CurvedEdgeRecord::CopyFrom(const ShapeRecord& other) {
  const auto& source = dynamic_cast<const CurvedEdgeRecord&>(other);
  ControlDeltaX = source.ControlDeltaX;
  ControlDeltaY = source.ControlDeltaY;
  AnchorDeltaX = source.AnchorDeltaX;
  AnchorDeltaY = source.AnchorDeltaY;
}

void CurvedEdgeRecord::Write(BitWriter& writer) {
  const int32_t deltas[4] = {ControlDeltaX, ControlDeltaY, AnchorDeltaX, AnchorDeltaY};
  for (int32_t delta : deltas) CheckMagnitude("curved edge", "delta", delta, kEdgeDeltaLimit);
  if (deltas[0] == 0 && deltas[1] == 0 && deltas[2] == 0 && deltas[3] == 0) return;
  writer.PutBit(1);
  writer.PutBit(0);
  const int width = SignedWidth({deltas[0], deltas[1], deltas[2], deltas[3]});
  writer.PutBits(width - 2, 4);
  for (int32_t delta : deltas) writer.PutBits(delta, width);
}

DefineShapeTag::DefineShapeTag(uint16_t tagCode, bool hasAlpha)
    : SwfTag(tagCode), hasAlpha(hasAlpha) {}

void DefineShapeTag::BorrowLists(ShapeRecordList& records, FillStyleList& fillStyles,
                                 LineStyleList& lineStyles) {
  records_ = &records;
  fillStyles_ = &fillStyles;
  lineStyles_ = &lineStyles;
}

void DefineShapeTag::EmitShape4Extra(BitWriter& /*writer*/) {}

void DefineShapeTag::WriteBody(BitWriter& writer) {
  writer.PutUInt16(ID);
  writer.PutBox(ShapeBounds.Xmin(), ShapeBounds.Ymin(), ShapeBounds.Xmax(), ShapeBounds.Ymax());
  EmitShape4Extra(writer);
  WriteFillStyles(writer, *fillStyles_, hasAlpha);
  WriteLineStyles(writer, *lineStyles_, hasAlpha);
  int fillWidth = BitWidth(fillStyles_->size());
  int lineWidth = BitWidth(lineStyles_->size());
  writer.PutBits(fillWidth, 4);
  writer.PutBits(lineWidth, 4);
  EndShapeRecord end;
  if (records_->empty()) end.Write(writer);
  for (size_t i = 0; i < records_->size(); ++i) {
    ShapeRecord& record = *(*records_)[i];
    const bool last = i + 1 == records_->size();
    auto* styleChange = dynamic_cast<StyleChangeRecord*>(&record);
    if (styleChange) {
      styleChange->hasAlpha = hasAlpha;
      styleChange->FillIndexWidth = fillWidth;
      styleChange->LineIndexWidth = lineWidth;
      if (!styleChange->StateNewStyles) {
        if (fillWidth == 0) styleChange->StateFillStyle0 = styleChange->StateFillStyle1 = false;
        if (lineWidth == 0) styleChange->StateLineStyle = false;
      }
    }
    const bool isEnd = record.RecordKind() == ShapeRecord::kEnd;
    if (!isEnd || last) record.Write(writer);
    if (styleChange && styleChange->StateNewStyles) {
      fillWidth = styleChange->NewFillIndexWidth();
      lineWidth = styleChange->NewLineIndexWidth();
    }
    if (last && !isEnd) end.Write(writer);
  }
  writer.FinishByte(true);
}

void DefineShape4Tag::EmitShape4Extra(BitWriter& writer) {
  if (!LineStyles().empty()) {
    throw SwfError("DefineShape4 " + std::to_string(ID) +
                   ": line styles of DefineShape4 are not supported");
  }
  writer.PutRect(EdgeBounds);
  // The stroke flags follow the line styles, of which there are none.
  UsesNonScalingStrokes = false;
  UsesScalingStrokes = false;
  writer.PutByte(2 * UsesNonScalingStrokes + UsesScalingStrokes);
}

}  // namespace clipray
