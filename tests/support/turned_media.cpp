#include "support/turned_media.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include "support/test_support.h"

namespace clipray::testing {
namespace {

struct InputCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct OutputCloser {
  void operator()(AVFormatContext* context) const {
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// Empty on success, else what failed.
std::string Copy(const std::string& source, const std::string& output, double degrees,
                 bool mirrored) {
  AVFormatContext* opened = nullptr;
  if (avformat_open_input(&opened, source.c_str(), nullptr, nullptr) < 0) return "open " + source;
  const std::unique_ptr<AVFormatContext, InputCloser> input(opened);
  if (avformat_find_stream_info(opened, nullptr) < 0) return "read " + source;
  AVFormatContext* made = nullptr;
  if (avformat_alloc_output_context2(&made, nullptr, nullptr, output.c_str()) < 0) {
    return "no container for " + output;
  }
  const std::unique_ptr<AVFormatContext, OutputCloser> copy(made);
  for (unsigned i = 0; i < opened->nb_streams; ++i) {
    const AVStream& from = *opened->streams[i];
    AVStream* to = avformat_new_stream(made, nullptr);
    if (!to || avcodec_parameters_copy(to->codecpar, from.codecpar) < 0) return "copy a stream";
    to->codecpar->codec_tag = 0;
    to->time_base = from.time_base;
    if (from.codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    int32_t matrix[9];
    av_display_rotation_set(matrix, degrees);
    av_display_matrix_flip(matrix, mirrored, 0);
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 30, 100)
    AVPacketSideData* side =
        av_packet_side_data_new(&to->codecpar->coded_side_data, &to->codecpar->nb_coded_side_data,
                                AV_PKT_DATA_DISPLAYMATRIX, sizeof matrix, 0);
    uint8_t* data = side ? side->data : nullptr;
#else
    uint8_t* data = av_stream_new_side_data(to, AV_PKT_DATA_DISPLAYMATRIX, sizeof matrix);
#endif
    if (!data) return "out of memory";
    std::memcpy(data, matrix, sizeof matrix);
  }
  if (avio_open(&made->pb, output.c_str(), AVIO_FLAG_WRITE) < 0) return "create " + output;
  if (avformat_write_header(made, nullptr) < 0) return "start " + output;
  const std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  while (av_read_frame(opened, packet.get()) >= 0) {
    const int index = packet->stream_index;
    av_packet_rescale_ts(packet.get(), opened->streams[index]->time_base,
                         made->streams[index]->time_base);
    packet->pos = -1;
    if (av_interleaved_write_frame(made, packet.get()) < 0) return "write " + output;
  }
  if (av_write_trailer(made) < 0) return "finish " + output;
  return {};
}

}  // namespace

void MakeCornerClip(const std::string& output, int width, int height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string block = "drawbox=x=0:y=0:w=" + std::to_string(width / 4) +
                            ":h=" + std::to_string(height / 4) + ":color=white:t=fill";
  MakeMedia({"-f", "lavfi", "-i", "color=c=0x303030:size=" + size + ":rate=25:duration=1," + block,
             "-c:v", "libx264", "-pix_fmt", "yuv420p"},
            output);
}

std::string BrightCorner(const RgbImage& picture) {
  if (picture.Empty()) return "none";
  const auto bright = [&](int x, int y) {
    const uint8_t* pixel = &picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 3];
    return (pixel[0] + pixel[1] + pixel[2]) / 3 > 160;
  };
  // A point well inside each corner's eighth of the picture.
  const int left = picture.width / 10, right = picture.width - 1 - left;
  const int top = picture.height / 10, bottom = picture.height - 1 - top;
  const std::pair<const char*, bool> corners[] = {{"top left", bright(left, top)},
                                                  {"top right", bright(right, top)},
                                                  {"bottom left", bright(left, bottom)},
                                                  {"bottom right", bright(right, bottom)}};
  std::string found = "none";
  for (const auto& [name, lit] : corners) {
    if (lit) found = found == "none" ? name : "several";
  }
  return found;
}

RgbImage FirstPictureByFfmpeg(const std::string& file, const std::string& png) {
  const ProcessResult result = RunProgram({"ffmpeg", "-v", "error", "-y", "-i", file, "-frames:v",
                                           "1", "-c:v", "png", "-f", "image2", png});
  EXPECT_EQ(result.exitCode, 0) << file << ": " << result.output;
  try {
    return LoadPng(png);
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
    return {};
  }
}

void MakeTurnedCopy(const std::string& source, const std::string& output, double degrees,
                    bool mirrored) {
  const std::string failure = Copy(source, output, degrees, mirrored);
  if (!failure.empty()) ADD_FAILURE() << "cannot make " << output << ": " << failure;
}

}  // namespace clipray::testing
