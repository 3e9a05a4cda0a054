// The FLV reader's way past damage: arbitrary bytes put between two tags of a
// sound FLV, or over the bytes after a tag. Every frame before the damage is
// kept, the damage is reported where it is, and bytes that cannot start a tag
// (no audio, video or script type among them) lose no frame at all.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "flv/flv_index.h"
#include "untraced.h"

using namespace clipray;

namespace {

constexpr int kFrames = 24;

void PutBigEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i));
}

void PutTag(std::string& out, uint8_t type, uint32_t timestamp, std::string_view data) {
  out += static_cast<char>(type);
  PutBigEndian(out, static_cast<uint32_t>(data.size()), 3);
  PutBigEndian(out, timestamp, 3);
  out += static_cast<char>(timestamp >> 24);
  PutBigEndian(out, 0, 3);
  out += data;
  PutBigEndian(out, static_cast<uint32_t>(11 + data.size()), 4);
}

// A sound tag and a video frame per step; where each tag starts.
struct Movie {
  std::string bytes{"FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13};
  std::vector<size_t> tagStarts;
  Movie() {
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
      tagStarts.push_back(bytes.size());
      PutTag(bytes, 8, frame * 40, std::string_view("\x2E\xFF\xFB\x90\x64\x00", 6));
      tagStarts.push_back(bytes.size());
      PutTag(bytes, 9, frame * 40, std::string_view("\x12\x00\x00\x84\x02\x80\x00", 7));
    }
  }
};

// The movie with the damage at `at`, put in or written over the bytes there.
CLIPRAY_UNTRACED std::string Damaged(const Movie& movie, size_t at, std::string_view damage,
                                     bool over) {
  const size_t after = over ? std::min(movie.bytes.size(), at + damage.size()) : at;
  std::string bytes;
  bytes.reserve(at + damage.size() + (movie.bytes.size() - after));
  bytes.append(movie.bytes, 0, at);
  bytes += damage;
  bytes.append(movie.bytes, after);
  return bytes;
}

// What the walk of the damaged movie must have found.
CLIPRAY_UNTRACED void CheckWalk(const FlvIndex& flv, size_t bytesSize, size_t tag, size_t at,
                                std::string_view damage, bool over) {
  const size_t framesBefore = tag / 2;
  if (flv.VideoFrames().size() < framesBefore) __builtin_trap();
  uint64_t last = 0;
  for (const FlvDamage& where : flv.Damage()) {
    if (where.offset < last || where.resumedAt <= where.offset || where.resumedAt > bytesSize) {
      __builtin_trap();
    }
    last = where.resumedAt;
  }
  if (!flv.Damage().empty() && (flv.Damage().front().offset < at || flv.DamageReport().empty())) {
    __builtin_trap();
  }
  const bool canStartATag =
      std::any_of(damage.begin(), damage.end(), [](char c) { return c == 8 || c == 9 || c == 18; });
  if (!over && !canStartATag) {
    if (flv.VideoFrames().size() != kFrames) __builtin_trap();
    if (flv.Damage().size() != (damage.empty() ? 0u : 1u)) __builtin_trap();
    if (!damage.empty() &&
        (flv.Damage()[0].offset != at || flv.Damage()[0].resumedAt != at + damage.size())) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Movie movie;
  if (size < 2) return 0;
  // The first byte picks the tag after which the damage goes, the second
  // whether it is put in or written over; the rest is the damage.
  const size_t tag = data[0] % movie.tagStarts.size();
  const bool over = data[1] & 1;
  const std::string_view damage(reinterpret_cast<const char*>(data + 2), size - 2);
  const size_t at = movie.tagStarts[tag];
  const std::string bytes = Damaged(movie, at, damage, over);

  FlvMemoryInput input(bytes);
  FlvIndex flv(input, "fuzz.flv");
  CheckWalk(flv, bytes.size(), tag, at, damage, over);
  return 0;
}
