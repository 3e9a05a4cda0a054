// Shapes, the edge builder, buttons and action scripts of the movie builder.
#include "swf/movie/shape_character.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "swf/movie/movie_actions.h"
#include "swf/movie/movie_builder.h"
#include "swf_tag_reader.h"

namespace clipray {
namespace {

using testing::HexOfBytes;

// Writes the object through a BitWriter into a fresh memory stream and returns the bytes as spaced
// hex, so whole tags can be compared as text.
std::string TagOf(MovieObject& object) {
  MemoryStream stream;
  BitWriter writer(stream);
  object.Write(writer);
  return HexOfBytes(stream.ToString());
}

// Encodes a RECT on its own, so expected tags can embed the bounds without spelling out their bit
// packing.
std::string RectOf(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
  MemoryStream stream;
  BitWriter writer(stream);
  writer.PutRect(xmin, xmax, ymin, ymax);
  return HexOfBytes(stream.ToString());
}

// Only the deltas of a straight edge are compared; defaulted equality lets whole edge lists be
// checked with one EXPECT_EQ.
struct Edge {
  int32_t dx, dy;
  bool operator==(const Edge&) const = default;
};

// Keeps just the straight-edge records in order, skipping style-change and end records, so the
// expected lists hold drawn edges only.
std::vector<Edge> Edges(ShapeCharacter& shape) {
  std::vector<Edge> edges;
  for (auto& record : shape.ShapeRecords()) {
    if (record->RecordKind() != ShapeRecord::Kind::kStraightEdge) continue;
    auto& edge = static_cast<StraightEdgeRecord&>(*record);
    edges.push_back({edge.deltaX, edge.deltaY});
  }
  return edges;
}

// With the builder's last argument true, sizes are in pixels and come out as 20 twips each, as the
// Xmax and Ymax checks show.
TEST(ShapeCharacter, RectangleOfTheLinkButton) {
  struct Case {
    int32_t width, height;
    std::vector<Edge> edges;
  };
  // 320 px is 6400 twips and stays one edge; 4000 px is 80000 twips and 3277 px is 65540 twips,
  // and both come out as two equal halves per side while the 4800- and 20-twip sides stay whole.
  const Case cases[] = {
      {320, 240, {{6400, 0}, {0, 4800}, {-6400, 0}, {0, -4800}}},
      {4000, 240, {{40000, 0}, {40000, 0}, {0, 4800}, {-40000, 0}, {-40000, 0}, {0, -4800}}},
      // 3277 px = 65540 twips: two pieces of 32770.
      {3277, 1, {{32770, 0}, {32770, 0}, {0, 20}, {-32770, 0}, {-32770, 0}, {0, -20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    MovieBuilder movie(0, 0, c.width, c.height, 12, true);
    ShapeCharacter& shape = movie.AddRectangle(0, 0, c.width, c.height);
    EXPECT_EQ(Edges(shape), c.edges);
    EXPECT_EQ(shape.Bounds().Xmax(), c.width * 20);
    EXPECT_EQ(shape.Bounds().Ymax(), c.height * 20);
    auto& records = shape.ShapeRecords();
    // One style-change record leads and one end record closes, around the edges.
    ASSERT_EQ(records.size(), c.edges.size() + 2);
    auto& first = static_cast<StyleChangeRecord&>(*records.front());
    // The rectangle starts at the origin, where the pen already is, so no move is recorded.
    EXPECT_FALSE(first.MoveTo().has_value());
    EXPECT_EQ(records.back()->RecordKind(), ShapeRecord::Kind::kEnd);
    // The four sides add up to zero, so the pen ends back where it began.
    EXPECT_EQ(shape.Edges().PenX(), 0);
    EXPECT_EQ(shape.Edges().PenY(), 0);
  }
}

// Pixel units are off here, so the deltas are used as given.
TEST(ShapeCharacter, SplitEdgesAddUpExactly) {
  MovieBuilder movie(0, 0, 10, 10, 12, false);
  ShapeCharacter& shape = movie.AddShape();
  // The pieces must sum to the exact delta: 43690 + 43691 + 43690 = 131071 and -2 - 1 - 2 = -5, so
  // rounding errors are spread rather than dropped.
  shape.Edges().LineBy(131071, -5);  // 3 pieces: 43690.33..
  std::vector<Edge> edges = Edges(shape);
  ASSERT_EQ(edges.size(), 3u);
  EXPECT_EQ(edges, (std::vector<Edge>{{43690, -2}, {43691, -1}, {43690, -2}}));
}

TEST(ShapeCharacter, MoveToAndNothingToDraw) {
  MovieBuilder movie(0, 0, 10, 10, 12, true);
  ShapeCharacter& shape = movie.AddShape();
  // A zero-length line adds no record; only the leading style-change record remains.
  shape.Edges().LineBy(0, 0);
  EXPECT_EQ(shape.ShapeRecords().size(), 1u);
  // A move to the current pen position leaves the record without a move-to.
  shape.Edges().MoveTo(0, 0);
  EXPECT_FALSE(static_cast<StyleChangeRecord&>(*shape.ShapeRecords()[0]).MoveTo().has_value());
  shape.Edges().MoveTo(2, 3);
  auto& first = static_cast<StyleChangeRecord&>(*shape.ShapeRecords()[0]);
  EXPECT_TRUE(first.MoveTo().has_value());
  // 2 and 3 pixels become 40 and 60 twips, and the move lands in the existing first record because
  // no edge has been drawn yet.
  EXPECT_EQ(first.MoveTo()->x, 40);
  EXPECT_EQ(first.MoveTo()->y, 60);
  shape.Edges().LineBy(1, 0);
  shape.Edges().MoveTo(5, 5);  // after an edge: a new style-change record
  ASSERT_EQ(shape.ShapeRecords().size(), 3u);
  EXPECT_EQ(shape.ShapeRecords()[2]->RecordKind(), ShapeRecord::Kind::kStyleChange);
}

TEST(ShapeCharacter, AlphaChoosesDefineShape3) {
  struct Case {
    uint8_t alpha;
    uint16_t code;
    int version;
  };
  // Any alpha below 255, even 128, needs code 32 and version 3; only a fully opaque fill keeps
  // code 22 and version 2.
  for (Case c : {Case{0, 32, 3}, Case{128, 32, 3}, Case{255, 22, 2}}) {
    SCOPED_TRACE(int{c.alpha});
    MovieBuilder movie(0, 0, 10, 10, 12, true);
    ShapeCharacter& shape = movie.AddRectangle(0, 0, 1, 1);
    shape.AddSolidFill(Rgba{1, 2, 3, c.alpha});
    EXPECT_EQ(shape.RequiredVersion(), c.version);
    EXPECT_EQ(shape.HasAlpha(), c.alpha < 255);
    movie.BuildBody();
    std::vector<testing::SwfTag> tags = testing::ReadTags(movie.BodyStream().ToString());
    // The body holds the shape's tag and the End tag.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].code, c.code);
  }
}

TEST(ShapeCharacter, TransparentRectangleAsWritten) {
  MovieBuilder movie(0, 0, 1, 1, 12, true);
  ShapeCharacter& shape = movie.AddRectangle(0, 0, 1, 1);
  shape.AddSolidFill(Rgba{0, 0, 0, 0});
  // DefineShape3 of 23 bytes: id 1, bounds (0, 20, 0, 20), one RGBA fill 00 00 00 00, no line
  // styles, 1 fill bit and 0 line bits; then the bits 000100 1 (style change selecting fill 1),
  // 11 0100 0 0 010100 (20, 0), 11 0100 0 1 010100 (0, 20), 11 0100 0 0 101100 (-20, 0),
  // 11 0100 0 1 101100 (0, -20), 000000 (end).
  EXPECT_EQ(TagOf(shape), "17 08 01 00 " + RectOf(0, 20, 0, 20) +
                              " 01 00 00 00 00 00 00 10 13 A0 A6 8A 9A 16 68 D8 00");
}

TEST(ShapeCharacter, FillStylesAreSelectedByIndex) {
  MovieBuilder movie;
  ShapeCharacter& shape = movie.AddShape();
  // Adding a fill also selects it; indices start at 1, so the first fill is 1 and the second 2.
  SolidFill& red = shape.AddSolidFill(Rgba{0xFF, 0, 0, 0xFF});
  EXPECT_EQ(shape.FillStyle1(), 1);
  shape.AddSolidFill(Rgba{0, 0xFF, 0, 0xFF});
  EXPECT_EQ(shape.FillStyle1(), 2);
  // Selecting an existing fill only changes the index; repeating it adds no style, so the list
  // stays at two.
  shape.SelectFillStyle(red);
  EXPECT_EQ(shape.FillStyle1(), 1);
  shape.SelectFillStyle(red);
  EXPECT_EQ(shape.FillStyles().size(), 2u);
  EXPECT_EQ(shape.FillStyle1(), 1);
  // The selection is stored in the leading style-change record, as no edge has been drawn.
  EXPECT_EQ(static_cast<StyleChangeRecord&>(*shape.ShapeRecords()[0]).FillStyle1(), 1);
  EXPECT_FALSE(shape.HasAlpha());
}

TEST(ButtonCharacter, WorkedDefineButton2) {
  MovieBuilder movie(0, 0, 10, 10, 12, true);
  // Taking id 1 first makes the button id 2 and the rectangle id 3.
  movie.AddShape();  // id 1
  ButtonCharacter& button = movie.AddButton(false);
  ShapeCharacter& shape = movie.AddRectangle(0, 0, 10, 10);
  button.AddRecord(shape, ButtonRecord::kUp | ButtonRecord::kHitTest, 1);
  button.AddRecord(shape, ButtonRecord::kOver | ButtonRecord::kHitTest, 1);
  button.AddRecord(shape, ButtonRecord::kDown | ButtonRecord::kHitTest, 1);
  button.Actions().AddGetURL("http://a.b", "_blank");
  // Adding a GetURL action raises the button's needed version to 3.
  EXPECT_EQ(button.RequiredVersion(), 3);
  // DefineButton2 of 53 bytes: ActionOffset 24, three records, the last condition action.
  EXPECT_EQ(
      TagOf(button),
      "B5 08 02 00 00 18 00 09 03 00 01 00 00 00 0A 03 00 01 00 00 00 0C 03 00 01 00 00 00 00 "
      "00 00 08 00 83 12 00 68 74 74 70 3A 2F 2F 61 2E 62 00 5F 62 6C 61 6E 6B 00 00");
}

TEST(ButtonCharacter, ActionsRunOnReleaseInOneCondition) {
  MovieBuilder movie;
  // The true argument sets trackAsMenu, checked below.
  ButtonCharacter& button = movie.AddButton(true);
  ActionScript& first = button.Actions();
  // Actions() hands back the same script each call rather than adding a new one.
  EXPECT_EQ(&button.Actions(), &first);
  // A new button already has one condition, for the release event, which is where Actions() puts
  // its actions.
  EXPECT_EQ(button.DefineTag().conditions.size(), 1u);
  EXPECT_EQ(button.DefineTag().conditions[0]->events, ButtonCondition::kOverDownToOverUp);
  EXPECT_TRUE(button.DefineTag().trackAsMenu);
  // With create false, a missing condition yields null and nothing is added.
  EXPECT_EQ(button.Condition(ButtonCondition::kIdleToOverUp, false), nullptr);
  ButtonCondition* rollOver = button.Condition(ButtonCondition::kIdleToOverUp, true);
  ASSERT_NE(rollOver, nullptr);
  // With create true, the condition is added once and later calls return that same object, so the
  // count rises to 2, not 3.
  EXPECT_EQ(button.Condition(ButtonCondition::kIdleToOverUp, true), rollOver);
  EXPECT_EQ(button.DefineTag().conditions.size(), 2u);
}

TEST(ButtonCharacter, RecordsInCallOrder) {
  MovieBuilder movie;
  ButtonCharacter& button = movie.AddButton(false);
  ShapeCharacter& shape = movie.AddShape();
  // The states are given out of numeric order to show records are kept in call order, not sorted.
  const uint8_t states[] = {9, 12, 10};
  for (uint8_t state : states) button.AddRecord(shape, state, 1);
  auto& records = button.DefineTag().records;
  ASSERT_EQ(records.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i]->states, states[i]);
    // The button took id 1, so the shape is id 2.
    EXPECT_EQ(records[i]->characterId, 2);
    EXPECT_EQ(records[i]->depth, 1);
    EXPECT_TRUE(records[i]->HasColorTransform());
  }
}

TEST(ActionScript, ActionsAsDoAction) {
  struct Case {
    const char* name;
    void (*add)(ActionScript&);
    const char* tag;
    int version;
  };
  const Case cases[] = {
      {"none", [](ActionScript&) {}, "01 03 00", 1},
      {"stop", [](ActionScript& s) { s.AddStop(); }, "02 03 07 00", 3},
      {"play", [](ActionScript& s) { s.AddPlay(); }, "02 03 06 00", 3},
      {"next", [](ActionScript& s) { s.AddNextFrame(); }, "02 03 04 00", 3},
      {"previous", [](ActionScript& s) { s.AddPreviousFrame(); }, "02 03 05 00", 3},
      {"quality", [](ActionScript& s) { s.AddToggleQuality(); }, "02 03 08 00", 3},
      {"sounds", [](ActionScript& s) { s.AddStopSounds(); }, "02 03 09 00", 3},
      {"goto", [](ActionScript& s) { s.AddGotoFrame(5); }, "06 03 81 02 00 05 00 00", 3},
      {"url", [](ActionScript& s) { s.AddGetURL("u", "t"); }, "08 03 83 04 00 75 00 74 00 00", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A script with no owner, written on its own as a tag.
    ActionScript script(nullptr);
    c.add(script);
    EXPECT_EQ(TagOf(script), c.tag);
    // An empty script needs only version 1; every single action here raises it to 3.
    EXPECT_EQ(script.RequiredVersion(), c.version);
  }
}

}  // namespace
}  // namespace clipray
