#include "encoder/media.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
}

#include "encoder/progress.h"

namespace mmpeg {
namespace {

std::atomic<int> gStopSignal{0};
std::atomic<int> gSignals{0};
// Kept as plain characters so that the signal handler may use it.
char gPartialOutput[PATH_MAX] = {};

void OnStopSignal(int number) {
  gStopSignal.store(number);
  if (++gSignals >= 3) {
    if (gPartialOutput[0] != '\0') ::unlink(gPartialOutput);
    ::_exit(255);
  }
}

int Interrupted(void*) { return StopRequested() ? 1 : 0; }

// Containers that read other files or network addresses named inside them:
// a source is one file, and opening it must not reach anything else.
bool Refused(const char* name) {
  constexpr const char* kRefused[] = {"concat", "dash", "hls", "imf",   "webm_dash_manifest",
                                      "sdp",    "rtsp", "rtp", "image2"};
  for (const char* refused : kRefused) {
    if (std::strcmp(name, refused) == 0) return true;
  }
  return false;
}

const std::string& AllowedContainers() {
  static const std::string allowed = [] {
    std::string names;
    void* state = nullptr;
    while (const AVInputFormat* format = av_demuxer_iterate(&state)) {
      if (Refused(format->name)) continue;
      if (!names.empty()) names += ',';
      names += format->name;
    }
    return names;
  }();
  return allowed;
}

}  // namespace

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

int Check(int code, const std::string& what) {
  if (code < 0) {
    if (code == AVERROR_EXIT && StopRequested()) throw Stopped();
    throw EncoderError(what + ": " + AvErrorText(code));
  }
  return code;
}

FramePtr NewFrame() {
  FramePtr frame(av_frame_alloc());
  if (!frame) throw EncoderError("out of memory");
  return frame;
}

PacketPtr NewPacket() {
  PacketPtr packet(av_packet_alloc());
  if (!packet) throw EncoderError("out of memory");
  return packet;
}

CodecPtr NewCodecContext(const AVCodec* codec) {
  CodecPtr context(avcodec_alloc_context3(codec));
  if (!context) throw EncoderError("out of memory");
  return context;
}

void InstallStopHandlers() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  // A closed console must end the run through an error, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
}

bool StopRequested() { return gStopSignal.load() != 0; }

void ThrowIfStopped() {
  if (StopRequested()) throw Stopped();
}

void SetPartialOutput(const std::string& path) {
  sigset_t stops, previous;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, &previous);
  const size_t length = path.size() < sizeof gPartialOutput ? path.size() : 0;
  std::memcpy(gPartialOutput, path.data(), length);
  gPartialOutput[length] = '\0';
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void ReportFirstProblem(const std::string& text) {
  static std::mutex mutex;
  static bool reported = false;
  std::lock_guard lock(mutex);
  if (reported) return;
  reported = true;
  EndProgressLine();
  std::fprintf(stderr, "%s\n", text.c_str());
}

InputPtr OpenInput(const std::string& path) {
  // A named pipe or a device would block the open or never end: only regular
  // files are read, and they are looked at before they are opened.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) throw EncoderError(path + ": " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) throw EncoderError(path + ": is a folder");
  if (!S_ISREG(info.st_mode)) throw EncoderError(path + ": not a regular file");
  AVFormatContext* context = avformat_alloc_context();
  if (!context) throw EncoderError("out of memory");
  context->interrupt_callback = {Interrupted, nullptr};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", AllowedContainers().c_str(), 0);
  // The name is a file name, whatever it looks like: never a protocol.
  const std::string url = "file:" + path;
  int result = avformat_open_input(&context, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (result < 0) {
    if (StopRequested()) throw Stopped();
    throw EncoderError(path + ": " + AvErrorText(result));
  }
  InputPtr input(context);
  result = avformat_find_stream_info(context, nullptr);
  if (result < 0) {
    if (StopRequested()) throw Stopped();
    throw EncoderError(path + ": " + AvErrorText(result));
  }
  return input;
}

int64_t FileStart(const AVFormatContext& input, const AVStream& stream) {
  if (input.start_time != AV_NOPTS_VALUE) {
    return av_rescale_q(input.start_time, AV_TIME_BASE_Q, stream.time_base);
  }
  return stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
}

std::unique_ptr<StreamDecoder> StreamDecoder::Open(const std::string& path, AVMediaType type,
                                                   bool required, int threads) {
  InputPtr input = OpenInput(path);
  const std::string kind = type == AVMEDIA_TYPE_VIDEO ? "video" : "sound";
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(input.get(), type, -1, -1, &decoder, 0);
  if (index == AVERROR_STREAM_NOT_FOUND) {
    if (!required) return nullptr;
    throw EncoderError(path + ": no " + kind + " in this file");
  }
  if (index < 0 || !decoder) throw EncoderError(path + ": no decoder for the " + kind + " codec");
  return std::unique_ptr<StreamDecoder>(
      new StreamDecoder(path, std::move(input), index, *decoder, threads));
}

StreamDecoder::StreamDecoder(const std::string& path, InputPtr input, int index,
                             const AVCodec& decoder, int threads)
    : path_(path), input_(std::move(input)), stream_(input_->streams[index]), packet_(NewPacket()) {
  // Only this stream is read; the demuxer skips the others' data.
  for (unsigned i = 0; i < input_->nb_streams; ++i) {
    if (static_cast<int>(i) != index) input_->streams[i]->discard = AVDISCARD_ALL;
  }
  codec_ = NewCodecContext(&decoder);
  Check(avcodec_parameters_to_context(codec_.get(), stream_->codecpar), path);
  codec_->pkt_timebase = stream_->time_base;
  codec_->thread_count = threads;
  codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  const int opened = avcodec_open2(codec_.get(), &decoder, nullptr);
  if (opened < 0) throw EncoderError(path + ": cannot open the decoder: " + AvErrorText(opened));
}

bool StreamDecoder::Next(AVFrame& frame) {
  for (;;) {
    ThrowIfStopped();
    int result = avcodec_receive_frame(codec_.get(), &frame);
    if (result == 0) return true;
    if (result == AVERROR_EOF) return false;
    if (result != AVERROR(EAGAIN)) {
      ReportFirstProblem(path_ + ": error while decoding: " + AvErrorText(result));
    }
    if (inputEnded_) return false;
    result = av_read_frame(input_.get(), packet_.get());
    if (result < 0) {
      ThrowIfStopped();
      if (result != AVERROR_EOF) {
        ReportFirstProblem(path_ + ": error while reading: " + AvErrorText(result));
      }
      inputEnded_ = true;
      avcodec_send_packet(codec_.get(), nullptr);
      continue;
    }
    if (packet_->stream_index == stream_->index) {
      result = avcodec_send_packet(codec_.get(), packet_.get());
      if (result < 0 && result != AVERROR(EAGAIN)) {
        ReportFirstProblem(path_ + ": error while decoding: " + AvErrorText(result));
      }
    }
    av_packet_unref(packet_.get());
  }
}

}  // namespace mmpeg
