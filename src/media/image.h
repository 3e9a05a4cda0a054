// Pictures as plain values: 24-bit RGB pixels, bilinear resampling, PNG files
// and the "Could not preview" placeholder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace clipray {

// Rows top to bottom, three bytes (red, green, blue) a pixel, no padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  bool Empty() const { return width <= 0 || height <= 0; }
  static RgbImage Filled(int width, int height, uint8_t red, uint8_t green, uint8_t blue);
};

// Pictures larger than this many pixels are refused, so that a hostile file
// cannot make us allocate without bound.
inline constexpr int64_t kMaxImagePixels = int64_t{16384} * 16384;

// The picture resampled to width x height with a bilinear filter.
// Raises PlatformError for an empty picture or size.
RgbImage ResizeBilinear(const RgbImage& image, int width, int height);

// The PNG bytes of a picture, and the picture saved as a PNG file (written
// beside the target and renamed over it). Raise PlatformError.
std::string EncodePng(const RgbImage& image);
void SavePng(const RgbImage& image, const std::string& path);

// The picture in a PNG file (any colour type, flattened onto white), or
// raises PlatformError naming the file when it is missing or not a readable PNG.
RgbImage LoadPng(const std::string& path);

// The placeholder shown when a video cannot be previewed: the text
// "Could not preview" centred horizontally with its top at the middle, on the
// light grey of window buttons.
RgbImage NoPreviewPicture(int width, int height);

}  // namespace clipray
