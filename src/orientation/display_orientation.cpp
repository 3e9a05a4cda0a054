#include "orientation/display_orientation.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/display.h>
}

namespace clipray {

DisplayOrientation OrientationOfMatrix(const int32_t matrix[9]) {
  // A negative determinant means the matrix mirrors. Taking a left-right
  // mirror off (the displayed picture is then the turned one, mirrored)
  // leaves a pure turn, which av_display_rotation_get measures. A singular
  // matrix shows nothing sensible: the pictures stay as stored.
  const double determinant =
      static_cast<double>(matrix[0]) * matrix[4] - static_cast<double>(matrix[1]) * matrix[3];
  if (determinant == 0) return {};
  DisplayOrientation orientation;
  orientation.mirrored = determinant < 0;
  int32_t turn[9];
  std::memcpy(turn, matrix, sizeof turn);
  if (orientation.mirrored) av_display_matrix_flip(turn, 1, 0);
  // The library measures the turn counterclockwise; other angles go to the
  // nearest quarter.
  const long quarters = std::lround(-av_display_rotation_get(turn) / 90.0);
  orientation.quarterTurns = static_cast<int>((quarters % 4 + 4) % 4);
  return orientation;
}

DisplayOrientation OrientationOfStream(const AVStream& stream) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 30, 100)
  const AVCodecParameters& codec = *stream.codecpar;
  const AVPacketSideData* side = av_packet_side_data_get(
      codec.coded_side_data, codec.nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
  const uint8_t* data = side ? side->data : nullptr;
  const size_t size = side ? side->size : 0;
#else
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
#endif
  int32_t matrix[9];
  if (!data || size < sizeof matrix) return {};
  std::memcpy(matrix, data, sizeof matrix);
  return OrientationOfMatrix(matrix);
}

void OrientPlane(const uint8_t* source, int sourceStride, int width, int height, int pixelBytes,
                 uint8_t* target, int targetStride, DisplayOrientation orientation) {
  if (width <= 0 || height <= 0) return;
  const int shownWidth = orientation.DisplayedWidth(width, height);
  const int shownHeight = orientation.DisplayedHeight(width, height);
  // The stored pixel (column, row) shown at (x, y): an affine map, so its
  // value at the origin and its steps along x and y are all that is needed.
  const auto stored = [&](int x, int y) -> std::pair<int, int> {
    if (orientation.mirrored) x = shownWidth - 1 - x;
    switch (orientation.quarterTurns) {
      case 1:
        return {y, height - 1 - x};
      case 2:
        return {width - 1 - x, height - 1 - y};
      case 3:
        return {width - 1 - y, x};
      default:
        return {x, y};
    }
  };
  const auto offset = [&](std::pair<int, int> at) {
    return static_cast<ptrdiff_t>(at.second) * sourceStride +
           static_cast<ptrdiff_t>(at.first) * pixelBytes;
  };
  const ptrdiff_t origin = offset(stored(0, 0));
  const ptrdiff_t alongRow = offset(stored(1, 0)) - origin;
  const ptrdiff_t downColumn = offset(stored(0, 1)) - origin;
  for (int y = 0; y < shownHeight; ++y) {
    ptrdiff_t from = origin + y * downColumn;
    uint8_t* to = target + static_cast<ptrdiff_t>(y) * targetStride;
    for (int x = 0; x < shownWidth; ++x, from += alongRow, to += pixelBytes) {
      std::memcpy(to, source + from, pixelBytes);
    }
  }
}

}  // namespace clipray
