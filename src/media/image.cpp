#include "media/image.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/files.h"

namespace clipray {
namespace {

void CheckSize(int width, int height) {
  if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxImagePixels) {
    throw PlatformError("unsupported picture size " + std::to_string(width) + "x" +
                        std::to_string(height));
  }
}

struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

// A 5 x 7 pixel glyph above the baseline and two rows below it for the
// descenders: one byte a row, the leftmost pixel in bit 4.
constexpr int kGlyphRows = 9;
struct Glyph {
  char letter;
  std::array<uint8_t, kGlyphRows> rows;
};

constexpr Glyph kGlyphs[] = {
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E, 0x00, 0x00}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E, 0x00, 0x00}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D, 0x00, 0x00}},
    {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00, 0x00}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F, 0x00, 0x00}},
    {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11, 0x00, 0x00}},
    {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06, 0x00, 0x00}},
    {'p', {0x00, 0x00, 0x1E, 0x11, 0x11, 0x11, 0x1E, 0x10, 0x10}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10, 0x00, 0x00}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E, 0x00, 0x00}},
    {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04, 0x00, 0x00}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E, 0x00, 0x00}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A, 0x00, 0x00}},
};

const Glyph* FindGlyph(char letter) {
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.letter == letter) return &glyph;
  }
  return nullptr;
}

void SetPixel(RgbImage& image, int x, int y, uint8_t value) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  uint8_t* pixel = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
  pixel[0] = pixel[1] = pixel[2] = value;
}

}  // namespace

RgbImage RgbImage::Filled(int width, int height, uint8_t red, uint8_t green, uint8_t blue) {
  CheckSize(width, height);
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < image.pixels.size(); i += 3) {
    image.pixels[i] = red;
    image.pixels[i + 1] = green;
    image.pixels[i + 2] = blue;
  }
  return image;
}

RgbImage ResizeBilinear(const RgbImage& image, int width, int height) {
  CheckSize(image.width, image.height);
  CheckSize(width, height);
  if (width == image.width && height == image.height) return image;
  // Where each target column or row samples the source: the two neighbours and
  // the weight of the second in 1/256, with pixel centres aligned.
  struct Tap {
    int first, second, weight;
  };
  auto taps = [](int from, int to) {
    std::vector<Tap> result(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
      const double position = std::max(0.0, (i + 0.5) * from / to - 0.5);
      const int first = std::min(static_cast<int>(position), from - 1);
      const int second = std::min(first + 1, from - 1);
      result[static_cast<size_t>(i)] = {first, second,
                                        static_cast<int>((position - first) * 256 + 0.5)};
    }
    return result;
  };
  const std::vector<Tap> columns = taps(image.width, width);
  const std::vector<Tap> rows = taps(image.height, height);
  RgbImage result;
  result.width = width;
  result.height = height;
  result.pixels.resize(static_cast<size_t>(width) * height * 3);
  const size_t sourceStride = static_cast<size_t>(image.width) * 3;
  uint8_t* out = result.pixels.data();
  for (const Tap& row : rows) {
    const uint8_t* top = &image.pixels[row.first * sourceStride];
    const uint8_t* bottom = &image.pixels[row.second * sourceStride];
    for (const Tap& column : columns) {
      for (int channel = 0; channel < 3; ++channel) {
        const int left = column.first * 3 + channel;
        const int right = column.second * 3 + channel;
        const int upper = top[left] * (256 - column.weight) + top[right] * column.weight;
        const int lower = bottom[left] * (256 - column.weight) + bottom[right] * column.weight;
        *out++ =
            static_cast<uint8_t>((upper * (256 - row.weight) + lower * row.weight + 32768) >> 16);
      }
    }
  }
  return result;
}

std::string EncodePng(const RgbImage& image) {
  CheckSize(image.width, image.height);
  PngImage png;
  png.image.width = static_cast<png_uint_32>(image.width);
  png.image.height = static_cast<png_uint_32>(image.height);
  png.image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, image.pixels.data(),
                                 image.width * 3, nullptr)) {
    throw PlatformError(std::string("cannot encode a PNG picture: ") + png.image.message);
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&png.image, bytes.data(), &size, 0, image.pixels.data(),
                                 image.width * 3, nullptr)) {
    throw PlatformError(std::string("cannot encode a PNG picture: ") + png.image.message);
  }
  bytes.resize(size);
  return bytes;
}

void SavePng(const RgbImage& image, const std::string& path) {
  WriteFileAtomically(path, EncodePng(image));
}

RgbImage LoadPng(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) {
    throw PlatformError(path + ": not a PNG picture");
  }
  const int width = static_cast<int>(png.image.width);
  const int height = static_cast<int>(png.image.height);
  if (png.image.width > 65535 || png.image.height > 65535 ||
      int64_t{width} * height > kMaxImagePixels || width <= 0 || height <= 0) {
    throw PlatformError(path + ": picture too large");
  }
  png.image.format = PNG_FORMAT_RGB;
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * height * 3);
  const png_color white{255, 255, 255};
  if (!png_image_finish_read(&png.image, &white, image.pixels.data(), width * 3, nullptr)) {
    throw PlatformError(path + ": damaged PNG picture (" + png.image.message + ")");
  }
  return image;
}

RgbImage NoPreviewPicture(int width, int height) {
  RgbImage image = RgbImage::Filled(width, height, 0xF0, 0xF0, 0xF0);
  constexpr std::string_view kText = "Could not preview";
  constexpr int kAdvance = 6;  // glyph width and one column of spacing
  int scale = 2;
  if (static_cast<int>(kText.size()) * kAdvance * scale > width) scale = 1;
  const int textWidth = static_cast<int>(kText.size()) * kAdvance * scale - scale;
  const int left = (width - textWidth) / 2;
  const int top = height / 2;
  for (size_t i = 0; i < kText.size(); ++i) {
    const Glyph* glyph = FindGlyph(kText[i]);
    if (!glyph) continue;
    const int glyphLeft = left + static_cast<int>(i) * kAdvance * scale;
    for (int row = 0; row < kGlyphRows; ++row) {
      for (int column = 0; column < 5; ++column) {
        if (!(glyph->rows[row] & (0x10 >> column))) continue;
        for (int dy = 0; dy < scale; ++dy) {
          for (int dx = 0; dx < scale; ++dx) {
            SetPixel(image, glyphLeft + column * scale + dx, top + row * scale + dy, 0);
          }
        }
      }
    }
  }
  return image;
}

}  // namespace clipray
