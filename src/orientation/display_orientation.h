// How the pictures of a video stream are to be turned to be seen as recorded:
// phones store a portrait clip as landscape pictures plus a display matrix in
// the container, and every player turns the pictures as that matrix says.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>

namespace clipray {

// A turn by whole quarters, clockwise, then optionally a mirror left to right:
// the eight ways to lay a picture on its rectangle.
struct DisplayOrientation {
  int quarterTurns = 0;  // 0 to 3, clockwise
  bool mirrored = false;

  bool Upright() const { return quarterTurns == 0 && !mirrored; }
  // Whether the displayed picture is as wide as the stored one is high.
  bool SidesSwapped() const { return quarterTurns % 2 != 0; }
  int DisplayedWidth(int width, int height) const { return SidesSwapped() ? height : width; }
  int DisplayedHeight(int width, int height) const { return SidesSwapped() ? width : height; }
};

// The orientation of a display matrix (FFmpeg's layout, libavutil/display.h):
// its turn rounded to the nearest quarter, and whether it mirrors. A singular
// matrix leaves the pictures as they are.
DisplayOrientation OrientationOfMatrix(const int32_t matrix[9]);

// The orientation of a stream's display matrix; upright when it has none.
DisplayOrientation OrientationOfStream(const AVStream& stream);

// Lays one plane of `width` x `height` pixels of `pixelBytes` bytes each into
// `target`, which holds the displayed plane (its sides swapped when the
// orientation swaps them). The planes must not overlap.
void OrientPlane(const uint8_t* source, int sourceStride, int width, int height, int pixelBytes,
                 uint8_t* target, int targetStride, DisplayOrientation orientation);

}  // namespace clipray
