#include "encoder/progress.h"

#include <gtest/gtest.h>

#include "encoder_client/process_runner.h"

namespace mmpeg {
namespace {

TEST(ProgressLine, HasTheFormConvertersRead) {
  struct Case {
    ProgressState state;
    double elapsed;
    std::string line;
  };
  const Case cases[] = {
      {{50, 6, 75776, 1.96},
       0.5,
       "frame=   50 fps=100 q=6.0 size=      74kB time=1.96 bitrate= 309.3kbits/s\r"},
      {{0, 0, 0, 0},
       0,
       "frame=    0 fps=  0 q=0.0 size=       0kB time=0.00 bitrate=   0.0kbits/s\r"},
      {{123456, 31, 5000000000, 4938.2},
       1000,
       "frame=123456 fps=123 q=31.0 size= 4882812kB time=4938.20 bitrate=8100.1kbits/s\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.state, c.elapsed), c.line);
}

TEST(ProgressLine, DrivesTheConvertersGauge) {
  // The converter reads the counter after "frame=" as a share of the frames it expects.
  const struct {
    int64_t frames;
    int32_t total;
    int percent;
  } cases[] = {{0, 750, 0}, {375, 750, 50}, {750, 750, 100}, {99999, 100000, 100}, {7, 0, 7}};
  for (const auto& c : cases) {
    const std::string line = ProgressLine({c.frames, 6, 1024, 1}, 1);
    EXPECT_EQ(clipray::ProgressPercent(line, c.total, false), c.percent) << line;
  }
}

}  // namespace
}  // namespace mmpeg
