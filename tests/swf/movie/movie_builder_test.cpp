// The movie object: character ids, frames, frame actions, placements and the body it builds.
#include "swf/movie/movie_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "flv/flv_bytes.h"
#include "swf/format/control_tags.h"
#include "swf/format/swf_error.h"
#include "swf_tag_reader.h"

namespace clipray {
namespace {

using testing::HexOfBytes;

// Builds the body and returns its raw bytes, so cases compare the tags that a MovieBuilder writes
// without the file header.
std::string Body(MovieBuilder& movie) {
  movie.BuildBody();
  return movie.BodyStream().ToString();
}

// An FLV held in memory with one video tag of the given codec.
struct MemoryFlv {
  // `bytes` is declared before `input`, so it is initialised first and input is built from the
  // stored string.
  explicit MemoryFlv(std::string data) : bytes(std::move(data)), input(bytes) {}
  // Each call opens a new index over the same memory, under the name "m.flv".
  std::unique_ptr<FlvIndex> Reader() const { return std::make_unique<FlvIndex>(input, "m.flv"); }
  std::string bytes;
  FlvMemoryInput input;
};

std::string OneFrameFlv(uint8_t codec) {
  // Type 9 is a video tag; the first data byte puts frame type 1 in the high nibble and the codec
  // id in the low one, and six payload bytes follow.
  return testing::FlvHeader() +
         testing::FlvTag(9, 0, std::string(1, static_cast<char>(0x10 | codec)) + "abcdef");
}

TEST(MovieBuilder, ShowFramesOfZeroAddsOneFrame) {
  MovieBuilder movie;
  // A count of zero still closes one frame; CurrentFrame is the zero-based index of the last frame
  // shown, so 0 here and 3 after three more.
  movie.ShowFrames(0);
  EXPECT_EQ(movie.ObjectCount(), 1u);
  EXPECT_EQ(movie.FrameCount(), 1);
  EXPECT_EQ(movie.CurrentFrame(), 0);
  movie.ShowFrames(3);
  EXPECT_EQ(movie.ObjectCount(), 4u);
  EXPECT_EQ(movie.FrameCount(), 4);
  EXPECT_EQ(movie.CurrentFrame(), 3);
}

TEST(MovieBuilder, EmptyMovieIsTheEndTagAlone) {
  MovieBuilder movie;
  // Building the body replaces the requested count with the frames the objects make: none here, so
  // only the End tag is written.
  movie.SetFrameCount(5);
  EXPECT_EQ(HexOfBytes(Body(movie)), "00 00");
  EXPECT_EQ(movie.FrameCount(), 0);
}

TEST(MovieBuilder, PlacementWithoutFrameGetsOneFrame) {
  MovieBuilder movie;
  movie.AppendObject(std::make_unique<Placement>(&movie, 1, nullptr));
  // "83 06" is PlaceObject2, code 26, length 3: flags 00 and depth 1; the builder adds a ShowFrame
  // (40 00) and the End (00 00).
  EXPECT_EQ(HexOfBytes(Body(movie)), "83 06 00 01 00 40 00 00 00");
  EXPECT_EQ(movie.FrameCount(), 1);
}

// Appends a placement record of type `Place` at depth 1, without a character.
template <typename Place>
void AppendPlacement(MovieBuilder& movie) {
  auto place = std::make_unique<Place>();
  place->depth = 1;
  movie.AppendObject(std::move(place));
}

TEST(MovieBuilder, AppendedTagsCountAsFramesPlacementsOrTheEnd) {
  struct Case {
    const char* what;
    std::function<void(MovieBuilder&)> append;
    const char* body;
    int frames;
  };
  // A placement counts as a frame because the builder closes it with a ShowFrame; a label alone
  // adds none, and an appended End gets no second End after it.
  const Case cases[] = {
      {"a PlaceObject2 tag gets a frame", AppendPlacement<PlaceObject2Tag>,
       "83 06 00 01 00 40 00 00 00", 1},
      {"so does a PlaceObject3 tag", AppendPlacement<PlaceObject3Tag>,
       "84 11 00 00 01 00 40 00 00 00", 1},
      {"a label alone makes no frame",
       [](MovieBuilder& movie) { movie.AppendObject(std::make_unique<FrameLabelTag>("a")); },
       "C2 0A 61 00 00 00", 0},
      {"an appended End is the only one",
       [](MovieBuilder& movie) {
         movie.AppendObject(std::make_unique<ShowFrameTag>());
         movie.AppendObject(std::make_unique<EndTag>());
       },
       "40 00 00 00", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MovieBuilder movie;
    c.append(movie);
    EXPECT_EQ(HexOfBytes(Body(movie)), c.body);
    EXPECT_EQ(movie.FrameCount(), c.frames);
  }
}

TEST(MovieBuilder, FramesEndWithShowFrameAndEnd) {
  MovieBuilder movie;
  movie.ShowFrames(2);
  EXPECT_EQ(HexOfBytes(Body(movie)), "40 00 40 00 00 00");
  EXPECT_EQ(movie.FrameCount(), 2);
}

TEST(MovieBuilder, VideoCodecRaisesTheVersion) {
  struct Case {
    uint8_t codec;
    int version;
  };
  // Read after BuildBody, codecs 2 and 3 keep version 7, codecs 4 to 6 need 8 and codec 7 needs 9.
  for (Case c : {Case{2, 7}, Case{3, 7}, Case{4, 8}, Case{5, 8}, Case{6, 8}, Case{7, 9}}) {
    SCOPED_TRACE(int{c.codec});
    MemoryFlv flv(OneFrameFlv(c.codec));
    MovieBuilder movie(0, 0, 16, 16, 12, true);
    movie.SetSwfVersion(7);
    movie.PlaceVideo(movie.AddVideo(flv.Reader()), 1);
    movie.ShowFrames(1);
    movie.BuildBody();
    EXPECT_EQ(movie.Version(), c.version);
  }
}

TEST(MovieBuilder, ObjectsRaiseButNeverLowerTheVersion) {
  MovieBuilder movie;
  movie.SetSwfVersion(9);
  movie.AddShape();
  // A shape needs less than 9, yet the version stays 9.
  movie.BuildBody();
  EXPECT_EQ(movie.Version(), 9);
}

TEST(MovieBuilder, FrameActionsLastUntilTheFrameIsClosed) {
  MovieBuilder movie;
  ActionScript& first = movie.FrameActions();
  EXPECT_EQ(&movie.FrameActions(), &first);
  // ShowFrames moves the open script into the movie as object 0, ahead of the ShowFrame; the next
  // FrameActions call then starts a new, empty script.
  first.AddStop();
  movie.ShowFrames(1);
  ASSERT_EQ(movie.ObjectCount(), 2u);
  EXPECT_EQ(&movie.Object(0), &first);
  ActionScript& second = movie.FrameActions();
  EXPECT_NE(&second, &first);
  EXPECT_EQ(second.Actions().Count(), 0u);
  // DoAction with Stop, the frame, End.
  EXPECT_EQ(HexOfBytes(Body(movie)), "02 03 07 00 40 00 00 00");
}

TEST(MovieBuilder, EmptyFrameActionsWriteAnEmptyDoAction) {
  MovieBuilder movie;
  movie.FrameActions();
  movie.ShowFrames(1);
  // An empty script still writes a DoAction of length 1, holding only the closing zero byte.
  EXPECT_EQ(HexOfBytes(Body(movie)), "01 03 00 40 00 00 00");
}

TEST(MovieBuilder, ProgressOncePerObject) {
  MovieBuilder movie;
  movie.ShowFrames(5);
  std::vector<std::pair<int, int>> reports;
  movie.SetProgressHandler([&](SwfContainer& reported, int percent, int stage) {
    EXPECT_EQ(&reported, &movie);
    reports.emplace_back(percent, stage);
  });
  movie.BuildBody();
  // Five objects give one report each, 20 percent apart, all in stage 1.
  EXPECT_EQ(reports,
            (std::vector<std::pair<int, int>>{{20, 1}, {40, 1}, {60, 1}, {80, 1}, {100, 1}}));
}

TEST(MovieBuilder, ProgressRoundsHalvesToEven) {
  // 8 objects: 12.5 -> 12, 25, 37.5 -> 38, 50, 62.5 -> 62, 75, 87.5 -> 88, 100.
  MovieBuilder movie;
  movie.ShowFrames(8);
  std::vector<int> percents;
  movie.SetProgressHandler([&](SwfContainer&, int percent, int) { percents.push_back(percent); });
  movie.BuildBody();
  EXPECT_EQ(percents, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
}

TEST(MovieBuilder, CharacterIdsFollowCreationOrder) {
  MovieBuilder movie;
  ShapeCharacter& first = movie.AddShape();
  // A shape made with nullptr is reported afterwards as owned by the movie.
  ShapeCharacter& second = movie.AddShape(std::make_unique<ShapeCharacter>(nullptr));
  ButtonCharacter& button = movie.AddButton(false);
  // Ids are shared across character kinds: the button after two shapes gets 3, so looking up 3
  // among the shapes finds nothing.
  EXPECT_EQ(first.CharacterId(), 1);
  EXPECT_EQ(second.CharacterId(), 2);
  EXPECT_EQ(second.Owner(), &movie);
  EXPECT_EQ(button.CharacterId(), 3);
  EXPECT_EQ(button.DefineTag().id, 3);
  EXPECT_EQ(movie.Shapes().Count(), 2);
  EXPECT_EQ(movie.Shapes().ById(2), &second);
  EXPECT_EQ(movie.Shapes().ById(3), nullptr);
  EXPECT_EQ(movie.Shapes().Last(), &second);
  EXPECT_EQ(movie.Buttons().Item(0).CharacterId(), 3);
  EXPECT_EQ(movie.ObjectCount(), 3u);
}

TEST(MovieBuilder, PlaceVideoStartsAtTheCurrentFrameCount) {
  MemoryFlv flv(OneFrameFlv(2));
  MovieBuilder movie;
  VideoCharacter& video = movie.AddVideo(flv.Reader());
  movie.ShowFrames(1);
  movie.ShowFrames(1);
  VideoPlacement& placement = movie.PlaceVideo(video, 4);
  // startFrame is the frame count at the time of placing: two frames were shown, so it is 2.
  EXPECT_EQ(placement.startFrame, 2);
  EXPECT_EQ(movie.MaxDepth(), 4);
  EXPECT_EQ(movie.PlacedVideos().size(), 1u);
  // Placed videos are written at frames, not where they were placed.
  EXPECT_EQ(movie.ObjectCount(), 3u);
}

TEST(MovieBuilder, PlaceCharacterKeepsTheLargestDepth) {
  MovieBuilder movie;
  ShapeCharacter& shape = movie.AddShape();
  // MaxDepth keeps the largest depth seen, so placing at 2 after 3 leaves it at 3.
  movie.PlaceCharacter(shape, 3);
  Placement& placement = movie.PlaceCharacter(shape, 2);
  EXPECT_EQ(movie.MaxDepth(), 3);
  EXPECT_EQ(placement.Depth(), 2);
  EXPECT_EQ(placement.PlacedObject(), &shape);
  EXPECT_EQ(placement.PlacedCharacterId(), 1);
  EXPECT_TRUE(placement.PlaceRecord().HasCharacter());
}

TEST(MovieBuilder, FrameIndexFindsShowFrames) {
  MovieBuilder movie;
  // With no objects the lookup gives 0.
  EXPECT_EQ(movie.FrameIndex(1), 0);
  movie.AddShape();     // 0
  movie.ShowFrames(1);  // 1
  movie.AddShape();     // 2
  movie.ShowFrames(1);  // 3
  movie.AddShape();     // 4
  struct Case {
    int frame;
    int index;
  };
  // Frame 0 maps to index 0 and frame n to the n-th ShowFrame, at indices 1 and 3; past the last
  // ShowFrame, frames 3 and 9 both map to the last object, 4.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 4}, Case{9, 4}}) {
    EXPECT_EQ(movie.FrameIndex(c.frame), c.index) << c.frame;
  }
}

TEST(MovieBuilder, RefusesMoreFramesThanTheFormatHolds) {
  MovieBuilder movie;
  // 65535 is the largest count that the header's 16-bit frame field holds.
  movie.ShowFrames(65535);
  EXPECT_EQ(movie.FrameCount(), 65535);
  try {
    movie.ShowFrames(1);
    FAIL() << "no error";
  } catch (const SwfError& error) {
    EXPECT_NE(std::string(error.what()).find("at most 65,535 frames"), std::string::npos)
        << error.what();
  }
  // The refused call adds no frame.
  EXPECT_EQ(movie.FrameCount(), 65535);
}

TEST(MovieBuilder, FrameLabelAndProtectOnRequest) {
  MovieBuilder movie;
  // Protect is written as an empty tag "00 06", code 24, ahead of the label "go", which is code 43
  // with length 3, and both come before the first ShowFrame.
  movie.SetProtect(true);
  movie.SetFrameLabel("go");
  movie.ShowFrames(1);
  movie.ShowFrames(1);
  // Protect, FrameLabel "go", two frames, End.
  EXPECT_EQ(HexOfBytes(Body(movie)), "00 06 C3 0A 67 6F 00 40 00 40 00 00 00");
}

TEST(Placement, TranslationOnlyWhenItMoves) {
  struct Case {
    int32_t x, y;
    bool move;
    const char* tag;
  };
  // The movie is in pixel units, so (1, -1) becomes (20, -20) twips, written as a matrix with
  // 6-bit translation fields, "0C A5 80". A move sets flag 01 and still writes an empty matrix at
  // (0, 0), while an unmoved placement at the origin writes no matrix.
  const Case cases[] = {
      {0, 0, false, "83 06 00 01 00"},
      {0, 0, true, "84 06 05 01 00 00"},
      {1, -1, false, "86 06 04 01 00 0C A5 80"},
  };
  for (const Case& c : cases) {
    MovieBuilder movie(0, 0, 10, 10, 12, true);
    auto placement = std::make_unique<Placement>(&movie, 1, nullptr);
    placement->SetMove(c.move);
    placement->SetTranslation(c.x, c.y);
    movie.AppendObject(std::move(placement));
    movie.ShowFrames(1);
    EXPECT_EQ(HexOfBytes(Body(movie)), std::string(c.tag) + " 40 00 00 00") << c.x << "," << c.y;
  }
}

TEST(Placement, BlendModeChoosesPlaceObject3) {
  MovieBuilder movie;
  Placement placement(&movie, 1, nullptr);
  EXPECT_EQ(placement.RequiredVersion(), 3);
  // A blend mode needs PlaceObject3 and version 8, where a plain placement needs 3.
  placement.PlaceRecord().SetBlendMode(3);
  EXPECT_EQ(placement.RequiredVersion(), 8);
  MemoryStream stream;
  BitWriter writer(stream);
  placement.Write(writer);
  // PlaceObject3 (code 70): flags, flags 3 (blend mode), depth, blend mode.
  EXPECT_EQ(HexOfBytes(stream.ToString()), "85 11 00 02 01 00 03");
}

}  // namespace
}  // namespace clipray
