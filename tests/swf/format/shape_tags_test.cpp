/*
 * Checks how shape tags write their style lists and shape records. AddRecord appends to the
 * shape's own record list and returns the typed record, so a case can keep setting it up. Body
 * writes the body alone and Tag writes the header as well. The cases cover the bit layouts of edge
 * records and the rules applied to the record list on writing: a final end record, dropped inner
 * end records, an unselectable fill turned into a plain move, and extended style counts. Other
 * cases cover alpha following the tag, borrowed lists, and the ranges that make writing throw
 * SwfError.
 */
#include "swf/format/shape_tags.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "swf/format/swf_error.h"
#include "swf_bytes.h"

namespace clipray {
namespace {

using testing::Body;
using testing::HexOfBytes;
using testing::Tag;
using testing::Written;

std::unique_ptr<SolidFill> Fill(Rgba color) {
  auto fill = std::make_unique<SolidFill>();
  fill->color = color;
  return fill;
}

template <typename Record, typename... Args>
Record& AddRecord(DefineShapeTag& shape, Args... args) {
  shape.ShapeRecords().push_back(std::make_unique<Record>(args...));
  // The cast holds because the element just pushed was made as a Record.
  return static_cast<Record&>(*shape.ShapeRecords().back());
}

TEST(ShapeTags, TransparentRectangleAsDefineShape3) {
  DefineShape3Tag shape;
  shape.id = 3;
  shape.shapeBounds.SetBox(0, 0, 200, 200);
  shape.FillStyles().push_back(Fill(Rgba{0, 0, 0, 0}));
  auto& start = AddRecord<StyleChangeRecord>(shape);
  start.SetMoveTo(0, 0);
  start.SetFillStyle1(1);
  AddRecord<StraightEdgeRecord>(shape, 200, 0);
  AddRecord<StraightEdgeRecord>(shape, 0, 200);
  AddRecord<StraightEdgeRecord>(shape, -200, 0);
  AddRecord<StraightEdgeRecord>(shape, 0, -200);
  AddRecord<EndShapeRecord>(shape);
  // "1B 08" is DefineShape3, code 32, with a 27-byte body, which matches BodySize below.
  EXPECT_EQ(Tag(shape),
            "1B 08 03 00 48 01 90 00 64 00 01 00 00 00 00 00 00 10 14 1D C6 46 EB 23 72 71 BB "
            "38 00");
  EXPECT_EQ(shape.BodySize(), 27u);
  EXPECT_EQ(shape.RequiredVersion(), 3);

  // The same shape without alpha, switched to DefineShape2's code, writes RGB.
  shape.SetCode(TagCode::kDefineShape2);
  shape.hasAlpha = false;
  // The first 50 characters are 17 bytes; the length drops to 26 because the single fill colour
  // loses its alpha byte.
  EXPECT_EQ(Tag(shape).substr(0, 50), "9A 05 03 00 48 01 90 00 64 00 01 00 00 00 00 00 10");
}

TEST(ShapeTags, EdgeRecords) {
  struct Case {
    const char* what;
    std::function<void(BitWriter&)> write;
    const char* bytes;
  };
  // An edge picks one bit width for its deltas, at least 2: (3, -4) needs 4 signed bits and is
  // written 11 0010 1 0011 1100 as "CA 78", while 65535 needs 17, the largest width, which fills
  // the width field in "FC".
  const Case cases[] = {
      {"straight edge (0, 0): 11 0000 0100",
       [](BitWriter& w) {
         StraightEdgeRecord(0, 0).Write(w);
         w.FinishByte(true);
       },
       "C1 00"},
      {"straight edge (3, -4)",
       [](BitWriter& w) {
         StraightEdgeRecord(3, -4).Write(w);
         w.FinishByte(true);
       },
       "CA 78"},
      {"vertical edge", [](BitWriter& w) { StraightEdgeRecord(0, -1).Write(w); }, "C1"},
      {"horizontal edge of 65535 twips",
       [](BitWriter& w) {
         StraightEdgeRecord(65535, 0).Write(w);
         w.FinishByte(true);
       },
       "FC 7F FF 80"},
      {"curved edge with no deltas writes nothing",
       [](BitWriter& w) { CurvedEdgeRecord(0, 0, 0, 0).Write(w); }, ""},
      {"curved edge",
       [](BitWriter& w) {
         // The four deltas share one width; 4 needs 4 bits, so 10 0010 followed by 0001 0010 0011
         // 0100 gives "88 48 D0".
         CurvedEdgeRecord(1, 2, 3, 4).Write(w);
         w.FinishByte(true);
       },
       "88 48 D0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Written(c.write), c.bytes) << c.what;
}

TEST(ShapeTags, RecordListRules) {
  struct Case {
    const char* what;
    std::function<void(DefineShapeTag&)> fill;
    std::string body;
  };
  // The body of an empty shape is id 1, a one-byte empty bounds, zero fill and line counts, a zero
  // style-bits byte and the end record, so each case's own bytes start after six bytes.
  const Case cases[] = {
      {"no records: one end record", [](DefineShapeTag&) {}, "01 00 00 00 00 00 00"},
      {"end appended after an edge, inner end skipped",
       [](DefineShapeTag& s) {
         AddRecord<StraightEdgeRecord>(s, 3, -4);
         AddRecord<EndShapeRecord>(s);
         AddRecord<StraightEdgeRecord>(s, 3, -4);
       },
       "01 00 00 00 00 00 CA 79 94 F0 00"},
      {"FillStyle0 without fill styles becomes a move",
       [](DefineShapeTag& s) {
         auto& change = AddRecord<StyleChangeRecord>(s);
         // There is no fill style for index 1, and the expected bytes carry only the move.
         change.SetFillStyle0(1);
         change.SetMoveTo(20, -20);
       },
       "01 00 00 00 00 00 04 CA 58 00"},
      {"new styles, then a selection in their width",
       [](DefineShapeTag& s) {
         auto& change = AddRecord<StyleChangeRecord>(s);
         change.NewFillStyles().push_back(Fill(Rgba{0xFF, 0, 0, 0}));
         AddRecord<StyleChangeRecord>(s).SetFillStyle1(1);
         AddRecord<StraightEdgeRecord>(s, 3, -4);
       },
       "01 00 00 00 00 00 44 00 01 00 FF 00 00 00 10 13 94 F0 00"},
      {"255 fill styles are counted as FF FF 00",
       [](DefineShapeTag& s) {
         // 255 does not fit the one-byte count, because FF there announces a 16-bit count, so the
         // body shows FF and then FF 00.
         for (int i = 0; i < 255; ++i) s.FillStyles().push_back(Fill(Rgba{0, 0, 0, 0xFF}));
       },
       "01 00 00 FF FF 00"},
  };
  for (const Case& c : cases) {
    DefineShapeTag shape;
    shape.id = 1;
    c.fill(shape);
    // Only the prefix that the case states is compared.
    EXPECT_EQ(Body(shape).substr(0, c.body.size()), c.body) << c.what;
  }
}

TEST(ShapeTags, LineStylesFollowTheShapesAlpha) {
  DefineShape3Tag shape;
  auto line = std::make_unique<LineStyle>();
  line->width = 20;
  line->color = Rgba::FromRgb(0x332211, 0x80);
  shape.LineStyles().push_back(std::move(line));
  // Width 20 is "14 00"; the colour keeps its alpha byte 80 while the tag has alpha and drops it
  // once hasAlpha is false. The style-bits byte 01 for one line style and the end record follow.
  EXPECT_EQ(Body(shape), "00 00 00 00 01 14 00 33 22 11 80 01 00");
  shape.hasAlpha = false;
  EXPECT_EQ(Body(shape), "00 00 00 00 01 14 00 33 22 11 01 00");
}

TEST(ShapeTags, BorrowedListsStayWithTheirOwner) {
  ShapeRecordList records;
  FillStyleList fills;
  LineStyleList lines;
  records.push_back(std::make_unique<StraightEdgeRecord>(3, -4));
  {
    DefineShapeTag shape;
    shape.BorrowLists(records, fills, lines);
    EXPECT_EQ(Body(shape), "00 00 00 00 00 00 CA 78 00");
  }
  // Destroying the shape left the borrowed list as it was.
  EXPECT_EQ(records.size(), 1u);
}

TEST(ShapeTags, DefineShape4WritesEdgeBounds) {
  DefineShape4Tag shape;
  shape.id = 1;
  shape.edgeBounds.SetBox(0, 0, 0, 0);
  // "C9 14" is code 83 with length 9: id, bounds, edge bounds, a flags byte, the two style counts,
  // the style-bits byte and the end record.
  EXPECT_EQ(Tag(shape), "C9 14 01 00 00 00 00 00 00 00 00");
  EXPECT_EQ(shape.RequiredVersion(), 8);
  shape.LineStyles().push_back(std::make_unique<LineStyle>());
  // A plain LineStyle in a DefineShape4 makes writing throw.
  EXPECT_THROW(Tag(shape), SwfError);
}

TEST(ShapeTags, RefusesWhatTheFieldsCannotHold) {
  struct Case {
    std::function<void(DefineShapeTag&)> fill;
    const char* message;
  };
  // Edge deltas must fit 17 signed bits, so ±65536 are just out of range; move deltas must fit 31
  // signed bits, so 1 << 30 is just out; with one fill style the index field is one bit wide and
  // cannot hold 2.
  const Case cases[] = {
      {[](DefineShapeTag& s) { AddRecord<StraightEdgeRecord>(s, 65536, 0); },
       "straight edge: delta 65536 is out of range"},
      {[](DefineShapeTag& s) { AddRecord<CurvedEdgeRecord>(s, 0, 0, 0, -65536); },
       "curved edge: delta -65536 is out of range"},
      {[](DefineShapeTag& s) { AddRecord<StyleChangeRecord>(s).SetMoveTo(1 << 30, 0); },
       "shape style change: move delta 1073741824 is out of range"},
      {[](DefineShapeTag& s) {
         s.FillStyles().push_back(Fill(Rgba{0, 0, 0, 0}));
         AddRecord<StyleChangeRecord>(s).SetFillStyle1(2);
       },
       "shape style change: fill style 2 does not fit its 1-bit index field"},
  };
  for (const Case& c : cases) {
    DefineShapeTag shape;
    c.fill(shape);
    try {
      Tag(shape);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const SwfError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace clipray
