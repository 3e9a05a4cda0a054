// The SWF output step over arbitrary FLV bytes: the movie built with its sound, all in memory.
// Bad input must end in FlvError or SwfError.
//
// Most inputs stop at the movie's body: the compression is a library's, and streaming through
// it costs as much as the building. Every sixteenth input is streamed compressed as the step
// does, so the passing of the body to the compressor is still tried; every fourth gets the link
// button, which depends on nothing in the FLV but the picture size.
#include <cstdint>
#include <memory>
#include <string_view>

#include "convert/swf_output.h"
#include "flv/flv_input.h"
#include "swf/format/swf_error.h"

using namespace clipray;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FlvMemoryInput input(std::string_view(reinterpret_cast<const char*>(data), size));
  SwfOutputOptions options;
  if (size % 4 == 0) options.linkUrl = "http://example.com/";
  options.loop = size % 2 == 0;
  // The picture size of the FLV when there is one, else a size of our own.
  options.width = size % 3 == 0 ? 0 : 64;
  options.height = size % 3 == 0 ? 0 : 48;
  try {
    MovieBuilder movie(0, 0, options.width * 20, options.height * 20, 12.0, false);
    // The body reserves room for its bound, at least 64 KiB; made once, that room is not
    // allocated and filled afresh for every input.
    static MemoryStream body;
    movie.UseBodyStream(body);
    MemoryStream file;
    BuildSwfMovie(movie, std::make_unique<FlvIndex>(input, "fuzz.flv"), options, nullptr,
                  size % 16 == 0 ? &file : nullptr);
    // Every frame of the FLV is a frame of the movie.
    if (movie.FrameCount() != movie.Videos().Item(0).Reader().VideoFrameCount()) __builtin_trap();
  } catch (const FlvError&) {
  } catch (const SwfError&) {
  }
  return 0;
}
