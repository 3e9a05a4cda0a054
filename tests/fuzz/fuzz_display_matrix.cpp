// Feeds arbitrary display matrices (as a container may hold them) and picture
// sizes to the orientation: any matrix must give one of the eight layouts,
// and turning a plane must stay inside both pictures.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "orientation/display_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t matrix[9] = {};
  const size_t matrixBytes = size < sizeof matrix ? size : sizeof matrix;
  std::memcpy(matrix, data, matrixBytes);
  const clipray::DisplayOrientation orientation = clipray::OrientationOfMatrix(matrix);
  if (orientation.quarterTurns < 0 || orientation.quarterTurns > 3) std::abort();
  // Then a width, a height and a pixel size, each small.
  const uint8_t* rest = data + matrixBytes;
  const size_t left = size - matrixBytes;
  const int width = left > 0 ? rest[0] % 17 : 1;
  const int height = left > 1 ? rest[1] % 17 : 1;
  const int pixelBytes = left > 2 ? rest[2] % 4 + 1 : 1;
  const int stride = width * pixelBytes;
  std::vector<uint8_t> stored(static_cast<size_t>(stride) * height, 7);
  const int shownWidth = orientation.DisplayedWidth(width, height);
  const int shownHeight = orientation.DisplayedHeight(width, height);
  std::vector<uint8_t> shown(static_cast<size_t>(shownWidth) * pixelBytes * shownHeight, 0);
  clipray::OrientPlane(stored.data(), stride, width, height, pixelBytes, shown.data(),
                       shownWidth * pixelBytes, orientation);
  for (const uint8_t byte : shown) {
    if (byte != 7) std::abort();
  }
  return 0;
}
