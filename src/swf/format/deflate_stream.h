// The zlib stream (RFC 1950: header, deflate data, Adler-32) of a compressed SWF, made as the
// bytes arrive. Intel's ISA-L when the build has it: far faster than zlib on video, which
// deflate hardly shrinks, and split into pieces that other threads compress. zlib otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "swf/format/output_stream.h"

namespace clipray {

enum class DeflateEngine {
  kIsal,  // ISA-L at the level that stays within 0.5 % of zlib's default on video
  kZlib,  // zlib at its default level, on the caller's thread only
};

// True for zlib always, and for ISA-L when the build has it.
bool HasDeflateEngine(DeflateEngine engine);

struct DeflateSettings {
  DeflateEngine engine =
      HasDeflateEngine(DeflateEngine::kIsal) ? DeflateEngine::kIsal : DeflateEngine::kZlib;
  // Threads that compress pieces while the caller goes on making input; 0 compresses on the
  // caller's thread. ISA-L only.
  int threads = DefaultDeflateThreads();

  static int DefaultDeflateThreads();
};

class DeflateStream {
 public:
  // Called on the caller's thread each time another 64 KiB of compressed bytes has reached the
  // destination, with the number of input bytes they stand for so far.
  using OutputReport = std::function<void(uint64_t consumed)>;

  virtual ~DeflateStream() = default;
  // Compresses `size` more bytes; compressed bytes reach the destination as they are ready.
  virtual void Write(const uint8_t* data, size_t size) = 0;
  // Ends the stream with its checksum and writes everything left.
  virtual void Finish() = 0;
};

// A stream into `dest`. Errors of the engine raise SwfError; errors of `dest` and of `report`
// propagate. An unfinished stream may be dropped at any time; its threads end with it.
std::unique_ptr<DeflateStream> MakeDeflateStream(OutputStream& dest,
                                                 DeflateStream::OutputReport report,
                                                 const DeflateSettings& settings = {});

}  // namespace clipray
