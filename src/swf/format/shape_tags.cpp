/*
 * Writes shape characters: style arrays, bit-packed shape records and the DefineShape tag bodies
 * that hold them. DefineShapeTag::WriteBody walks the record list with a ShapeStyleContext whose
 * index widths start from the counts of the tag's style lists. Style-change records write their
 * indexes in those widths, and one that brings new lists replaces the widths for the records after
 * it. The lists written are the tag's own or borrowed through BorrowLists, and DefineShape4Tag
 * adds its extra fields through the WriteEdgeBoundsAndFlags hook.
 */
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

// Counts below 255 take one byte, and 255 escapes to a following 16-bit count: 300 writes 0xFF
// then 300, and 255 itself also takes the escape.
void WriteStyleCount(BitWriter& writer, size_t count, const char* what) {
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

void WriteStyleIndex(BitWriter& writer, uint16_t index, int width, const char* what) {
  // Any bit at or above width makes the index too wide: with a 2-bit field, 0..3 pass and 4
  // raises; with width 0, only index 0 passes.
  if (index >> width != 0) {
    throw SwfError("shape style change: " + std::string(what) + " " + std::to_string(index) +
                   " does not fit its " + std::to_string(width) + "-bit index field");
  }
  writer.PutBits(index, width);
}

void WriteColor(BitWriter& writer, const Rgba& color, bool hasAlpha) {
  if (hasAlpha) {
    writer.PutRGBA(color);
  } else {
    writer.PutRGB(color);
  }
}

}  // namespace

void SolidFill::Write(BitWriter& writer, bool hasAlpha) const {
  writer.PutByte(FillType());
  WriteColor(writer, color, hasAlpha);
}

void LineStyle::Write(BitWriter& writer, bool hasAlpha) const {
  writer.PutUInt16(width);
  WriteColor(writer, color, hasAlpha);
}

void WriteFillStyles(BitWriter& writer, const FillStyleList& styles, bool hasAlpha) {
  WriteStyleCount(writer, styles.size(), "fill styles");
  for (const auto& style : styles) style->Write(writer, hasAlpha);
}

void WriteLineStyles(BitWriter& writer, const LineStyleList& styles, bool hasAlpha) {
  WriteStyleCount(writer, styles.size(), "line styles");
  for (const auto& style : styles) style->Write(writer, hasAlpha);
}

void EndShapeRecord::Write(BitWriter& writer, const ShapeStyleContext& /*context*/) const {
  writer.PutBits(0, 6);
}

void StraightEdgeRecord::Write(BitWriter& writer, const ShapeStyleContext& /*context*/) const {
  CheckMagnitude("straight edge", "delta", deltaX, kEdgeDeltaLimit);
  CheckMagnitude("straight edge", "delta", deltaY, kEdgeDeltaLimit);
  writer.PutBit(1);
  writer.PutBit(1);
  // An edge with no movement still uses the smallest width the 4-bit field can state, 2, which is
  // stored as 0.
  const int width = deltaX == 0 && deltaY == 0 ? 2 : SignedWidth({deltaX, deltaY});
  writer.PutBits(width - 2, 4);
  // When both deltas are non-zero, a general line carries both values; otherwise one axis flag and
  // one value follow.
  if (deltaX != 0 && deltaY != 0) {
    writer.PutBit(1);
    writer.PutBits(deltaX, width);
    writer.PutBits(deltaY, width);
  } else {
    writer.PutBit(0);
    // The flag is set for a vertical line, whose value is then deltaY; a zero-length edge is
    // written as a vertical line of 0.
    writer.PutBit(deltaX == 0);
    writer.PutBits(deltaX == 0 ? deltaY : deltaX, width);
  }
}

FillStyleList& StyleChangeRecord::NewFillStyles() {
  // Calling either accessor creates both lists, so HasNewStyles turns true even when nothing is
  // added, and Write then emits two empty arrays.
  if (!newStyles_) newStyles_.emplace();
  return newStyles_->fills;
}

LineStyleList& StyleChangeRecord::NewLineStyles() {
  if (!newStyles_) newStyles_.emplace();
  return newStyles_->lines;
}

int StyleChangeRecord::NewFillIndexWidth() const {
  return BitWidth(newStyles_ ? newStyles_->fills.size() : 0);
}

int StyleChangeRecord::NewLineIndexWidth() const {
  return BitWidth(newStyles_ ? newStyles_->lines.size() : 0);
}

void StyleChangeRecord::Write(BitWriter& writer, const ShapeStyleContext& context) const {
  // Without new styles, a selection among no styles of its kind is left out.
  const bool newStyles = newStyles_.has_value();
  const bool keepFills = newStyles || context.fillIndexWidth != 0;
  const bool keepLine = newStyles || context.lineIndexWidth != 0;
  const std::optional<uint16_t> fill0 = keepFills ? fillStyle0_ : std::nullopt;
  const std::optional<uint16_t> fill1 = keepFills ? fillStyle1_ : std::nullopt;
  const std::optional<uint16_t> line = keepLine ? lineStyle_ : std::nullopt;
  // The flags go in file order: type bit 0 for a non-edge record, then new styles, line, fill 1,
  // fill 0 and move.
  writer.PutBit(0);
  writer.PutBit(newStyles);
  writer.PutBit(line.has_value());
  writer.PutBit(fill1.has_value());
  writer.PutBit(fill0.has_value());
  // Five zero flags would read as an end record, so a record that selects nothing moves.
  const bool selects = fill0 || fill1 || line;
  // A forced move uses the stored move if there is one, else Move{} at 0,0.
  const bool moves = selects ? move_.has_value() : true;
  writer.PutBit(moves);
  if (moves) {
    const Move move = move_.value_or(Move{});
    CheckMagnitude("shape style change", "move delta", move.x, kMoveDeltaLimit);
    CheckMagnitude("shape style change", "move delta", move.y, kMoveDeltaLimit);
    const int width = SignedWidth({move.x, move.y});
    writer.PutBits(width, 5);
    writer.PutBits(move.x, width);
    writer.PutBits(move.y, width);
  }
  // Indexes use the widths in force before this record, even when it brings new lists; WriteBody
  // switches to the new widths only after the record is written.
  if (fill0) WriteStyleIndex(writer, *fill0, context.fillIndexWidth, "fill style");
  if (fill1) WriteStyleIndex(writer, *fill1, context.fillIndexWidth, "fill style");
  if (line) WriteStyleIndex(writer, *line, context.lineIndexWidth, "line style");
  if (newStyles) {
    // The byte in progress is finished before the style arrays.
    writer.FinishByte(true);
    WriteFillStyles(writer, newStyles_->fills, context.hasAlpha);
    WriteLineStyles(writer, newStyles_->lines, context.hasAlpha);
    // These widths come from the new lists' counts and are the ones WriteBody applies to the
    // following records.
    writer.PutBits(NewFillIndexWidth(), 4);
    writer.PutBits(NewLineIndexWidth(), 4);
  }
}

void CurvedEdgeRecord::Write(BitWriter& writer, const ShapeStyleContext& /*context*/) const {
  const int32_t deltas[4] = {controlDeltaX, controlDeltaY, anchorDeltaX, anchorDeltaY};
  for (int32_t delta : deltas) CheckMagnitude("curved edge", "delta", delta, kEdgeDeltaLimit);
  // A curve that goes nowhere writes no bits at all, not even its type flags.
  if (deltas[0] == 0 && deltas[1] == 0 && deltas[2] == 0 && deltas[3] == 0) return;
  writer.PutBit(1);
  writer.PutBit(0);
  // One width, computed over all four deltas, serves each of them.
  const int width = SignedWidth({deltas[0], deltas[1], deltas[2], deltas[3]});
  writer.PutBits(width - 2, 4);
  for (int32_t delta : deltas) writer.PutBits(delta, width);
}

DefineShapeTag::DefineShapeTag(TagCode code, bool withAlpha) : SwfTag(code), hasAlpha(withAlpha) {}

void DefineShapeTag::BorrowLists(const ShapeRecordList& records, const FillStyleList& fillStyles,
                                 const LineStyleList& lineStyles) {
  // Only addresses are kept, so the caller's lists must outlive every write of this tag.
  records_ = &records;
  fillStyles_ = &fillStyles;
  lineStyles_ = &lineStyles;
}

void DefineShapeTag::WriteEdgeBoundsAndFlags(BitWriter& /*writer*/) const {}

void DefineShapeTag::WriteBody(BitWriter& writer) const {
  writer.PutUInt16(id);
  writer.PutBox(shapeBounds.Xmin(), shapeBounds.Ymin(), shapeBounds.Xmax(), shapeBounds.Ymax());
  WriteEdgeBoundsAndFlags(writer);
  WriteFillStyles(writer, *fillStyles_, hasAlpha);
  WriteLineStyles(writer, *lineStyles_, hasAlpha);
  ShapeStyleContext context{hasAlpha, BitWidth(fillStyles_->size()), BitWidth(lineStyles_->size())};
  writer.PutBits(context.fillIndexWidth, 4);
  writer.PutBits(context.lineIndexWidth, 4);
  const EndShapeRecord end;
  // An empty record list still closes the shape with a single end record.
  if (records_->empty()) end.Write(writer);
  for (size_t i = 0; i < records_->size(); ++i) {
    const ShapeRecord& record = *(*records_)[i];
    const bool last = i + 1 == records_->size();
    const bool isEnd = record.RecordKind() == ShapeRecord::Kind::kEnd;
    // An end record inside the list would cut the shape short: only the last one is written.
    if (!isEnd || last) record.Write(writer, context);
    // The context is updated after the record is written, so the record's own indexes keep the old
    // widths.
    if (record.RecordKind() == ShapeRecord::Kind::kStyleChange) {
      const auto& styleChange = static_cast<const StyleChangeRecord&>(record);
      if (styleChange.HasNewStyles()) {
        context.fillIndexWidth = styleChange.NewFillIndexWidth();
        context.lineIndexWidth = styleChange.NewLineIndexWidth();
      }
    }
    // A list that does not end in an end record gets one appended.
    if (last && !isEnd) end.Write(writer);
  }
  writer.FinishByte(true);
}

void DefineShape4Tag::WriteEdgeBoundsAndFlags(BitWriter& writer) const {
  // The check runs on the lists actually written, so borrowed line styles are refused too, after
  // the id and bounds have already gone to writer.
  if (!WrittenLineStyles().empty()) {
    throw SwfError("DefineShape4 " + std::to_string(id) +
                   ": line styles of DefineShape4 are not supported");
  }
  writer.PutRect(edgeBounds);
  // The stroke flags (non-scaling, scaling) describe line styles, of which there are none.
  writer.PutByte(0);
}

}  // namespace clipray
