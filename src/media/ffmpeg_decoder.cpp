// The plugin that holds the FFmpeg libraries: the video decoder behind
// MediaReader and the codec registry the inspection asks.
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "media/ffmpeg_plugin.h"
#include "orientation/display_orientation.h"
#include "orientation/ffmpeg_handles.h"

namespace clipray {
namespace {

// The buffer starts zeroed, so the returned text is always terminated.
std::string ErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Lets unique_ptr free a scale context with sws_freeContext.
struct ScaleContextDeleter {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

// Decodes one video stream from front to back. ReadFrame reaches any index by decoding forward and
// rewinds for an earlier one. The last decoded frame is kept, so reading the same index again
// decodes nothing.
class FfmpegVideoDecoder final : public VideoDecoder {
 public:
  bool Open(const std::string& path, std::string& error);
  int64_t FrameCount() const override { return frameCount_; }
  int Width() const override {
    return orientation_.DisplayedWidth(decoder_->width, decoder_->height);
  }
  int Height() const override {
    return orientation_.DisplayedHeight(decoder_->width, decoder_->height);
  }
  std::optional<RgbImage> ReadFrame(int64_t index) override;

 private:
  InputPtr input_;
  CodecPtr decoder_;
  // Allocated in the initializers; Open reports a failed allocation as out of memory.
  FramePtr frame_{av_frame_alloc()};
  PacketPtr packet_{av_packet_alloc()};
  std::unique_ptr<SwsContext, ScaleContextDeleter> scaler_;
  int streamIndex_ = -1;
  int64_t frameCount_ = 0;
  // Pictures are returned as a player shows them, turned as the display matrix says.
  DisplayOrientation orientation_;
  // The most recently decoded frame, and how many frames were decoded so far.
  FramePtr last_{av_frame_alloc()};
  int64_t decoded_ = 0;
  bool ended_ = false;
  std::optional<RgbImage> converted_;  // `last_` in RGB, once asked for

  // Decodes the next frame into `frame_`; false at the end of the stream.
  bool DecodeNext() {
    // A frame is taken when the decoder has one. On EAGAIN the next packet is read and sent when
    // it belongs to the chosen stream. Once reading fails, a null packet puts the decoder into
    // draining, after which receiving ends with AVERROR_EOF.
    while (true) {
      int result = avcodec_receive_frame(decoder_.get(), frame_.get());
      if (result == 0) return true;
      if (result == AVERROR_EOF) return false;
      // Any other decoder error also ends the stream.
      if (result != AVERROR(EAGAIN)) return false;
      result = av_read_frame(input_.get(), packet_.get());
      if (result < 0) {
        avcodec_send_packet(decoder_.get(), nullptr);  // drains the delayed frames
        continue;
      }
      if (packet_->stream_index == streamIndex_) {
        // A damaged packet is skipped; the decoder carries on with the next.
        avcodec_send_packet(decoder_.get(), packet_.get());
      }
      // Every packet read is released, including those of other streams.
      av_packet_unref(packet_.get());
    }
  }

  // Returns nothing for an empty or oversized picture or when no scale context can be made.
  // sws_getCachedContext reuses the context while the size and format stay the same.
  std::optional<RgbImage> ConvertFrame(const AVFrame& picture) {
    const int width = picture.width;
    const int height = picture.height;
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxImagePixels) return {};
    scaler_.reset(sws_getCachedContext(scaler_.release(), width, height,
                                       static_cast<AVPixelFormat>(picture.format), width, height,
                                       AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_) return {};
    RgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 3);
    uint8_t* planes[1] = {image.pixels.data()};
    // Packed rows without padding: a 640-wide frame has a stride of 1920 bytes.
    const int strides[1] = {width * 3};
    sws_scale(scaler_.get(), picture.data, picture.linesize, 0, height, planes, strides);
    if (orientation_.Upright()) return image;
    // The turned copy has the same pixel count but the displayed width and height.
    RgbImage turned;
    turned.width = orientation_.DisplayedWidth(width, height);
    turned.height = orientation_.DisplayedHeight(width, height);
    turned.pixels.resize(image.pixels.size());
    OrientPlane(image.pixels.data(), width * 3, width, height, 3, turned.pixels.data(),
                turned.width * 3, orientation_);
    return turned;
  }

  // Seeks to the start by timestamp, falling back to byte position 0. On success it drops the
  // decoder's buffered frames and every cached result, so decoding restarts at frame 0.
  bool Rewind() {
    if (avformat_seek_file(input_.get(), streamIndex_, INT64_MIN, INT64_MIN, INT64_MAX, 0) < 0 &&
        av_seek_frame(input_.get(), streamIndex_, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE) < 0) {
      return false;
    }
    avcodec_flush_buffers(decoder_.get());
    av_frame_unref(last_.get());
    decoded_ = 0;
    ended_ = false;
    converted_.reset();
    return true;
  }
};

bool FfmpegVideoDecoder::Open(const std::string& path, std::string& error) {
  // Checks the allocations made in the member initializers.
  if (!frame_ || !packet_ || !last_) {
    error = "out of memory";
    return false;
  }
  AVFormatContext* opened = nullptr;
  int result = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
  if (result < 0) {
    error = path + ": " + ErrorText(result);
    return false;
  }
  // Owned from here, so every later failure closes the input.
  input_.reset(opened);
  result = avformat_find_stream_info(opened, nullptr);
  if (result < 0) {
    error = path + ": " + ErrorText(result);
    return false;
  }
  const AVCodec* codec = nullptr;
  // AVERROR_DECODER_NOT_FOUND tells a stream without a decoder apart from a file with no video
  // stream.
  streamIndex_ = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (streamIndex_ < 0 || !codec) {
    error = path + (streamIndex_ == AVERROR_DECODER_NOT_FOUND ? ": no decoder for its video"
                                                              : ": no video stream");
    return false;
  }
  AVStream* stream = opened->streams[streamIndex_];
  orientation_ = OrientationOfStream(*stream);
  decoder_.reset(avcodec_alloc_context3(codec));
  if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), stream->codecpar) < 0) {
    error = path + ": cannot set up the video decoder";
    return false;
  }
  // 0 lets FFmpeg choose the number of decoding threads.
  decoder_->thread_count = 0;
  result = avcodec_open2(decoder_.get(), codec, nullptr);
  if (result < 0) {
    error = path + ": " + ErrorText(result);
    return false;
  }
  // Taken from the container when known, else estimated as duration × frame rate: 10 seconds at
  // 30000/1001 give llround(299.7) = 300. The stream duration is in time_base units and the
  // container's in AV_TIME_BASE units.
  frameCount_ = stream->nb_frames;
  if (frameCount_ <= 0) {
    const AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    double seconds = 0;
    if (stream->duration > 0) {
      seconds = stream->duration * av_q2d(stream->time_base);
    } else if (opened->duration > 0) {
      seconds = static_cast<double>(opened->duration) / AV_TIME_BASE;
    }
    frameCount_ = rate.num > 0 && rate.den > 0
                      ? static_cast<int64_t>(std::llround(seconds * av_q2d(rate)))
                      : 0;
  }
  return true;
}

// Indexes count from 0, and decoded_ is one past last_'s index. An earlier index triggers Rewind,
// and the same index reuses last_. Past the end, the stream's final frame is returned.
std::optional<RgbImage> FfmpegVideoDecoder::ReadFrame(int64_t index) {
  if (index < 0) return {};
  if (index < decoded_ - 1 && !Rewind()) return {};
  while (!ended_ && decoded_ <= index) {
    if (!DecodeNext()) {
      ended_ = true;
      break;
    }
    av_frame_unref(last_.get());
    av_frame_move_ref(last_.get(), frame_.get());
    ++decoded_;
    converted_.reset();
  }
  // Nothing when the stream yielded no frame at all.
  if (decoded_ == 0) return {};
  // Conversion happens at most once per decoded frame and is then cached.
  if (!converted_) converted_ = ConvertFrame(*last_);
  return converted_;
}

// Returns null with `error` set when opening fails.
std::unique_ptr<VideoDecoder> OpenVideo(const std::string& path, std::string& error) {
  auto decoder = std::make_unique<FfmpegVideoDecoder>();
  if (!decoder->Open(path, error)) return nullptr;
  return decoder;
}

// Maps an AVI handler of 1 to 4 characters to the name of FFmpeg's decoder for it, through the
// RIFF video tag table; nothing when the tag or its decoder is unknown.
std::optional<std::string> AviDecoderName(const std::string& code) {
  if (code.empty() || code.size() > 4) return std::nullopt;
  // Handlers shorter than four characters are padded with blanks in the file.
  const std::string padded = code + std::string(4 - code.size(), ' ');
  // MKTAG puts the first character in the lowest byte, as the handler field stores it.
  const uint32_t tag = MKTAG(padded[0], padded[1], padded[2], padded[3]);
  // The table list passed to av_codec_get_id ends with null.
  const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
  const AVCodecID id = av_codec_get_id(tables, tag);
  if (id == AV_CODEC_ID_NONE) return std::nullopt;
  const AVCodec* codec = avcodec_find_decoder(id);
  if (!codec) return std::nullopt;
  return std::string(codec->long_name ? codec->long_name : codec->name);
}

}  // namespace
}  // namespace clipray

// The plugin's entry point. The plugin value is built on the first call only, and that first call
// also lowers FFmpeg's log level for the whole process.
extern "C" __attribute__((visibility("default"))) const clipray::FfmpegPlugin*
CliprayFfmpegPlugin() {
  static const clipray::FfmpegPlugin plugin = [] {
    // Damaged files are common; their decoder warnings are not the user's business.
    av_log_set_level(AV_LOG_FATAL);
    return clipray::FfmpegPlugin{&clipray::OpenVideo, &clipray::AviDecoderName};
  }();
  return &plugin;
}
