// The FLV reader over arbitrary bytes: the walk, every answer it gives, and
// copying the frame runs it lists, as the movie builder does.
#include <cstdint>
#include <string_view>
#include <vector>

#include "flv/flv_index.h"
#include "untraced.h"

using namespace clipray;

namespace {

CLIPRAY_UNTRACED void CopyRun(const FlvIndex& flv, const FrameRun& frame,
                              std::vector<uint8_t>& buffer) {
  if (frame.size < 0) __builtin_trap();
  // An audio run cut off by the end of the file cannot be copied; the check
  // comes before the buffer, whose size the file does not bound then.
  bool whole = frame.offset + frame.size <= flv.FileLength();
  buffer.resize(whole ? static_cast<size_t>(frame.size) : 1);
  try {
    flv.ReadBytes(whole ? frame.offset : flv.FileLength(), buffer);
    if (!whole) __builtin_trap();
  } catch (const FlvError&) {
    if (whole) __builtin_trap();
  }
}

// What a walk found, as numbers, to hold a second walk of the same bytes against.
CLIPRAY_UNTRACED std::vector<uint64_t> Findings(const FlvIndex& flv) {
  const SoundFormatHeader& sound = flv.SoundHeader();
  std::vector<uint64_t> found{flv.IsFlv(),
                              flv.HasVideoFlag(),
                              flv.HasAudioFlag(),
                              flv.FrameRate(),
                              static_cast<uint8_t>(flv.VideoCodec()),
                              flv.FirstFrameType(),
                              flv.Width(),
                              flv.Height(),
                              flv.HasSound(),
                              sound.formatByte,
                              sound.mp3Header,
                              flv.Metadata() != nullptr,
                              flv.VideoFrames().size(),
                              flv.AudioFrameCount(),
                              flv.Damage().size()};
  for (const VideoFrameRun& frame : flv.VideoFrames()) {
    found.insert(found.end(), {frame.offset, static_cast<uint64_t>(frame.size)});
  }
  for (size_t i = 0; i < flv.AudioFrameCount(); ++i) {
    const AudioFrameRun& frame = flv.AudioFrameAt(i);
    found.insert(found.end(), {frame.offset, static_cast<uint64_t>(frame.size), frame.videoIndex});
  }
  for (const FlvDamage& damage : flv.Damage()) {
    found.insert(found.end(), {damage.offset, damage.resumedAt, damage.cutOff});
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FlvMemoryInput input(std::string_view(reinterpret_cast<const char*>(data), size));
  FlvIndex flv(input, "fuzz.flv");

  std::vector<uint8_t> buffer;
  for (const VideoFrameRun& frame : flv.VideoFrames()) {
    // Video runs are cut at the end of the file, so they always copy.
    if (frame.offset + frame.size > size && frame.size > 0) __builtin_trap();
    CopyRun(flv, frame, buffer);
  }
  for (size_t i = 0; i < flv.AudioFrameCount(); ++i) CopyRun(flv, flv.AudioFrameAt(i), buffer);
  // Past the last audio frame is an error, never a wrap to the first.
  try {
    flv.AudioFrameAt(flv.AudioFrameCount());
    __builtin_trap();
  } catch (const FlvError&) {
  }

  if (const FlvMetadata* metadata = flv.Metadata()) {
    for (const auto& entry : metadata->Entries()) entry->AsInteger();
    for (int index = 0; index < kMetaNameCount; ++index) metadata->FindMetadata(index);
  }
  if (!flv.IsFlv() && (flv.FrameRate() != 0 || flv.VideoFrameCount() != 0)) __builtin_trap();
  flv.SoundHeader();
  // Walking again gives the same answers. One input in eight is walked twice: a second walk on
  // every input would take as long as everything above, for a check of the walk's reset.
  if (size % 8 == 0) {
    const std::vector<uint64_t> first = Findings(flv);
    flv.ReadTags();
    if (Findings(flv) != first) __builtin_trap();
  }
  return 0;
}
