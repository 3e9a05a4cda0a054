// The description of an input printed for "-i S" with no output, in the
// layout that converters have long read: one "Input #n" line, the duration
// line, and one line per stream, each ending in CR LF.
#pragma once

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace mmpeg {

// The text for input number `index`, opened from `path`.
std::string DescribeInput(int index, const std::string& path, const AVFormatContext& input);

}  // namespace mmpeg
