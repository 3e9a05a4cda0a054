// The SWF output step over arbitrary FLV bytes: the movie built with its link button and sound
// and streamed compressed, all in memory. Bad input must end in FlvError or SwfError.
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
  options.linkUrl = "http://example.com/";
  options.loop = size % 2 == 0;
  // The picture size of the FLV when there is one, else a size of our own.
  options.width = size % 3 == 0 ? 0 : 64;
  options.height = size % 3 == 0 ? 0 : 48;
  try {
    MovieBuilder movie(0, 0, options.width * 20, options.height * 20, 12.0, false);
    MemoryStream file;
    BuildSwfMovie(movie, std::make_unique<FlvIndex>(input, "fuzz.flv"), options, nullptr, &file);
    // Every frame of the FLV is a frame of the movie.
    if (movie.FrameCount() != movie.Videos().Item(0).Reader().VideoFrameCount()) __builtin_trap();
  } catch (const FlvError&) {
  } catch (const SwfError&) {
  }
  return 0;
}
