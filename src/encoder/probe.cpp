#include "encoder/probe.h"

#include <cinttypes>
#include <cstdio>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "orientation/display_orientation.h"

namespace mmpeg {
namespace {

std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Hours, minutes, seconds and hundredths, rounded to the hundredth.
std::string DurationText(int64_t duration) {
  if (duration == AV_NOPTS_VALUE || duration < 0) return "N/A";
  if (duration <= INT64_MAX - 5000) duration += 5000;
  const int64_t seconds = duration / AV_TIME_BASE;
  const int64_t hundredths = duration % AV_TIME_BASE * 100 / AV_TIME_BASE;
  return Format("%02" PRId64 ":%02d:%02d.%02d", seconds / 3600, static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60), static_cast<int>(hundredths));
}

std::string StartText(int64_t start) {
  if (start == AV_NOPTS_VALUE) return "N/A";
  const char* sign = start < 0 ? "-" : "";
  const uint64_t magnitude = start < 0 ? -static_cast<uint64_t>(start) : start;
  return Format("%s%" PRIu64 ".%06" PRIu64, sign, magnitude / AV_TIME_BASE,
                magnitude % AV_TIME_BASE);
}

std::string CodecName(const AVCodecParameters& codec) {
  // A codec the libraries do not know is named by its tag, as in the file.
  if (codec.codec_id == AV_CODEC_ID_NONE && codec.codec_tag != 0) {
    char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
    return av_fourcc_make_string(tag, codec.codec_tag);
  }
  return avcodec_get_name(codec.codec_id);
}

std::string BitRate(int64_t bitsPerSecond) {
  return bitsPerSecond > 0 ? Format(", %" PRId64 " kb/s", bitsPerSecond / 1000) : "";
}

std::string VideoText(const AVStream& stream) {
  const AVCodecParameters& codec = *stream.codecpar;
  const char* pixels = av_get_pix_fmt_name(static_cast<AVPixelFormat>(codec.format));
  std::string text = CodecName(codec) + ", " + (pixels ? pixels : "none");
  // The size a player shows: a display matrix that turns the picture sideways swaps its sides.
  const clipray::DisplayOrientation orientation = clipray::OrientationOfStream(stream);
  const int width = orientation.DisplayedWidth(codec.width, codec.height);
  const int height = orientation.DisplayedHeight(codec.width, codec.height);
  if (width > 0 && height > 0) text += Format(", %dx%d", width, height);
  text += BitRate(codec.bit_rate);
  AVRational rate = stream.avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream.r_frame_rate;
  if (rate.num > 0 && rate.den > 0) text += Format(", %.2f fps(r)", av_q2d(rate));
  return text;
}

std::string AudioText(const AVStream& stream) {
  const AVCodecParameters& codec = *stream.codecpar;
  const int channels = codec.ch_layout.nb_channels;
  const std::string layout = channels == 1   ? "mono"
                             : channels == 2 ? "stereo"
                                             : Format("%d channels", channels);
  return CodecName(codec) + Format(", %d Hz, ", codec.sample_rate) + layout +
         BitRate(codec.bit_rate);
}

}  // namespace

std::string DescribeInput(int index, const std::string& path, const AVFormatContext& input) {
  std::string text = Format("Input #%d, %s, from '", index, input.iformat->name) + path + "':\r\n";
  text += "  Duration: " + DurationText(input.duration) +
          ", start: " + StartText(input.start_time) + ", bitrate: " +
          (input.bit_rate > 0 ? Format("%" PRId64 " kb/s", input.bit_rate / 1000) : "N/A") + "\r\n";
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const AVStream& stream = *input.streams[i];
    std::string line = Format("    Stream #%d.%u: ", index, i);
    switch (stream.codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        line += "Video: " + VideoText(stream);
        break;
      case AVMEDIA_TYPE_AUDIO:
        line += "Audio: " + AudioText(stream);
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        line += "Subtitle: " + CodecName(*stream.codecpar);
        break;
      default:
        line += "Data: " + CodecName(*stream.codecpar);
        break;
    }
    text += line + "\r\n";
  }
  return text;
}

}  // namespace mmpeg
