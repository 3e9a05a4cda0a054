#include "media/media_reader.h"

#include <cmath>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "orientation/display_orientation.h"

namespace clipray {
namespace {

std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct InputDeleter {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct DecoderDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleContextDeleter {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

}  // namespace

struct MediaReader::State {
  std::unique_ptr<AVFormatContext, InputDeleter> input;
  std::unique_ptr<AVCodecContext, DecoderDeleter> decoder;
  std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
  std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
  std::unique_ptr<SwsContext, ScaleContextDeleter> scaler;
  int streamIndex = -1;
  int64_t frameCount = 0;
  // Pictures are returned as a player shows them, turned as the display matrix says.
  DisplayOrientation orientation;
  // The most recently decoded frame, and how many frames were decoded so far.
  std::unique_ptr<AVFrame, FrameDeleter> last{av_frame_alloc()};
  int64_t decoded = 0;
  bool ended = false;
  std::optional<RgbImage> converted;  // `last` in RGB, once asked for

  // Decodes the next frame into `frame`; false at the end of the stream.
  bool DecodeNext() {
    while (true) {
      int result = avcodec_receive_frame(decoder.get(), frame.get());
      if (result == 0) return true;
      if (result == AVERROR_EOF) return false;
      if (result != AVERROR(EAGAIN)) return false;
      result = av_read_frame(input.get(), packet.get());
      if (result < 0) {
        avcodec_send_packet(decoder.get(), nullptr);  // drains the delayed frames
        continue;
      }
      if (packet->stream_index == streamIndex) {
        // A damaged packet is skipped; the decoder carries on with the next.
        avcodec_send_packet(decoder.get(), packet.get());
      }
      av_packet_unref(packet.get());
    }
  }

  std::optional<RgbImage> ConvertFrame(const AVFrame& picture) {
    const int width = picture.width;
    const int height = picture.height;
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxImagePixels) return {};
    scaler.reset(sws_getCachedContext(scaler.release(), width, height,
                                      static_cast<AVPixelFormat>(picture.format), width, height,
                                      AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) return {};
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 3);
    uint8_t* planes[1] = {image.pixels.data()};
    const int strides[1] = {width * 3};
    sws_scale(scaler.get(), picture.data, picture.linesize, 0, height, planes, strides);
    if (orientation.Upright()) return image;
    RgbImage turned;
    turned.width = orientation.DisplayedWidth(width, height);
    turned.height = orientation.DisplayedHeight(width, height);
    turned.pixels.resize(image.pixels.size());
    OrientPlane(image.pixels.data(), width * 3, width, height, 3, turned.pixels.data(),
                turned.width * 3, orientation);
    return turned;
  }

  bool Rewind() {
    if (avformat_seek_file(input.get(), streamIndex, INT64_MIN, INT64_MIN, INT64_MAX, 0) < 0 &&
        av_seek_frame(input.get(), streamIndex, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE) < 0) {
      return false;
    }
    avcodec_flush_buffers(decoder.get());
    av_frame_unref(last.get());
    decoded = 0;
    ended = false;
    converted.reset();
    return true;
  }
};

MediaReader::MediaReader() {
  // Damaged files are common; their decoder warnings are not the user's business.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
}
MediaReader::~MediaReader() = default;

bool MediaReader::Open(const std::string& path) {
  Close();
  error_.clear();
  auto state = std::make_unique<State>();
  if (!state->frame || !state->packet || !state->last) {
    error_ = "out of memory";
    return false;
  }
  AVFormatContext* input = nullptr;
  int result = avformat_open_input(&input, path.c_str(), nullptr, nullptr);
  if (result < 0) {
    error_ = path + ": " + ErrorText(result);
    return false;
  }
  state->input.reset(input);
  result = avformat_find_stream_info(input, nullptr);
  if (result < 0) {
    error_ = path + ": " + ErrorText(result);
    return false;
  }
  const AVCodec* codec = nullptr;
  state->streamIndex = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (state->streamIndex < 0 || !codec) {
    error_ = path + (state->streamIndex == AVERROR_DECODER_NOT_FOUND ? ": no decoder for its video"
                                                                     : ": no video stream");
    return false;
  }
  AVStream* stream = input->streams[state->streamIndex];
  state->orientation = OrientationOfStream(*stream);
  state->decoder.reset(avcodec_alloc_context3(codec));
  if (!state->decoder ||
      avcodec_parameters_to_context(state->decoder.get(), stream->codecpar) < 0) {
    error_ = path + ": cannot set up the video decoder";
    return false;
  }
  state->decoder->thread_count = 0;
  result = avcodec_open2(state->decoder.get(), codec, nullptr);
  if (result < 0) {
    error_ = path + ": " + ErrorText(result);
    return false;
  }
  state->frameCount = stream->nb_frames;
  if (state->frameCount <= 0) {
    const AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    double seconds = 0;
    if (stream->duration > 0) {
      seconds = stream->duration * av_q2d(stream->time_base);
    } else if (input->duration > 0) {
      seconds = static_cast<double>(input->duration) / AV_TIME_BASE;
    }
    state->frameCount = rate.num > 0 && rate.den > 0
                            ? static_cast<int64_t>(std::llround(seconds * av_q2d(rate)))
                            : 0;
  }
  state_ = std::move(state);
  return true;
}

void MediaReader::Close() { state_.reset(); }

bool MediaReader::IsOpen() const { return state_ != nullptr; }

int64_t MediaReader::FrameCount() const { return state_ ? state_->frameCount : 0; }

int MediaReader::Width() const {
  return state_
             ? state_->orientation.DisplayedWidth(state_->decoder->width, state_->decoder->height)
             : 0;
}

int MediaReader::Height() const {
  return state_
             ? state_->orientation.DisplayedHeight(state_->decoder->width, state_->decoder->height)
             : 0;
}

std::optional<RgbImage> MediaReader::ReadFrame(int64_t index) {
  if (!state_ || index < 0) return {};
  State& state = *state_;
  if (index < state.decoded - 1 && !state.Rewind()) return {};
  while (!state.ended && state.decoded <= index) {
    if (!state.DecodeNext()) {
      state.ended = true;
      break;
    }
    av_frame_unref(state.last.get());
    av_frame_move_ref(state.last.get(), state.frame.get());
    ++state.decoded;
    state.converted.reset();
  }
  if (state.decoded == 0) return {};
  if (!state.converted) state.converted = state.ConvertFrame(*state.last);
  return state.converted;
}

}  // namespace clipray
