/*
 * Tests MovieFileProblem, which returns an empty string for an acceptable movie and otherwise the
 * path, a colon and the reason. Two builders write an FLV with one tag, or an SWF header of a
 * chosen length, into a temporary folder for a table of cases. A second test covers symbolic
 * links, named pipes and files of another owner.
 */
#include "convert/file_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

// The header of an FLV with video, the first tag size and one video tag of
// `dataSize` bytes (of which `dataGiven` are there).
std::string Flv(char type, int dataSize, int dataGiven) {
  std::string bytes("FLV\x01\x01\0\0\0\x09\0\0\0\0", 13);
  bytes += type;
  // Three-byte big-endian data size with only its last byte set, so dataSize must stay below 256.
  bytes += std::string{'\0', '\0', static_cast<char>(dataSize)};
  // The other seven bytes of the 11-byte FLV tag header, timestamp and stream id, all zero.
  bytes += std::string(7, '\0');
  return bytes + std::string(dataGiven, '\x12');
}

// An uncompressed SWF header saying `length` bytes, filled to `size` bytes.
std::string Swf(char signature, int length, int size) {
  // The signature byte, "WS", a version byte, then a little-endian 32-bit length with only its low
  // byte set, so length must stay below 256.
  std::string bytes{signature, 'W', 'S', '\x06', static_cast<char>(length), '\0', '\0', '\0'};
  // size must be at least the 8 header bytes.
  return bytes + std::string(size - bytes.size(), '\0');
}

TEST(MovieFileProblem, JudgesTheHeaderAndTheFirstTagNotTheFirstBytes) {
  testing::TempDir folder;
  struct Case {
    std::string bytes;
    bool swf;
    std::string problem;
  };
  // Flv(9, 5, 5).substr(0, 20) keeps the 13-byte start and 7 bytes of the tag header, so no tag is
  // whole.
  const Case cases[] = {
      {Flv(9, 5, 5), false, ""},
      {Flv(8, 5, 9), false, ""},
      {Flv(9, 5, 4), false, "an FLV movie whose first tag is damaged"},
      {Flv(7, 5, 5), false, "an FLV movie whose first tag is damaged"},
      {Flv(9, 5, 5).substr(0, 20), false, "an FLV movie without any frame"},
      {"FLV\x01 and then some bytes", false, "an FLV movie without any frame"},
      {"RIFF0000WAVEfmt ", false, "not an FLV movie"},
      {Swf('F', 20, 20), true, ""},
      {Swf('C', 200, 20), true, ""},
      {Swf('F', 200, 20), true, "an SWF movie of the wrong length"},
      {Swf('F', 2, 13), true, "an SWF movie of the wrong length"},
      {Flv(9, 5, 5), true, "not an SWF movie"},
  };
  for (const Case& c : cases) {
    testing::WriteFile(folder / "movie", c.bytes);
    const std::string problem = MovieFileProblem(folder / "movie", c.swf);
    EXPECT_EQ(problem, c.problem.empty() ? "" : folder / "movie" + ": " + c.problem)
        << testing::HexOfBytes(c.bytes);
  }
}

TEST(MovieFileProblem, NeverTakesALinkOrAPipeAndNeverWaitsForOne) {
  testing::TempDir folder;
  testing::WriteFile(folder / "movie.flv", Flv(9, 5, 5));
  fs::create_symlink(folder / "movie.flv", folder / "link.flv");
  ASSERT_EQ(::mkfifo((folder / "pipe.flv").c_str(), 0600), 0);
  EXPECT_EQ(MovieFileProblem(folder / "movie.flv", false), "");
  EXPECT_NE(MovieFileProblem(folder / "link.flv", false).find("symbolic links"), std::string::npos);
  EXPECT_EQ(MovieFileProblem(folder / "pipe.flv", false), folder / "pipe.flv: not a regular file");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((folder / "movie.flv").c_str(), 65534, 65534), 0);
    EXPECT_EQ(MovieFileProblem(folder / "movie.flv", false),
              folder / "movie.flv: belongs to another user");
  }
}

}  // namespace
}  // namespace clipray
