// The FLV reader over arbitrary bytes: the walk, every answer it gives, and
// copying the frame runs it lists, as the movie builder does.
#include <cstdint>
#include <string_view>
#include <vector>

#include "flv/flv_index.h"

using namespace clipray;

namespace {

void CopyRun(const FlvIndex& flv, const FrameRun& frame, std::vector<uint8_t>& buffer) {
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
  flv.ReadTags();
  return 0;
}
