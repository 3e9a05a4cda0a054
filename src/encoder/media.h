// Thin ownership and error helpers over the FFmpeg libraries, the stop flag
// that SIGINT and SIGTERM raise, and the decoder of one stream of a file.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <stdexcept>
#include <string>

#include "orientation/ffmpeg_handles.h"

namespace mmpeg {

// A failure that ends the run; its text is what the user is told.
class EncoderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The run was asked to stop by a signal.
class Stopped : public EncoderError {
 public:
  Stopped() : EncoderError("Stopped by a signal") {}
};

std::string AvErrorText(int code);
// Raises EncoderError "what: reason" for a negative library result.
int Check(int code, const std::string& what);

using clipray::CodecPtr;
using clipray::FramePtr;
using clipray::InputPtr;
using clipray::PacketPtr;
FramePtr NewFrame();
PacketPtr NewPacket();
CodecPtr NewCodecContext(const AVCodec* codec);

// SIGINT and SIGTERM set the stop flag; blocking reads and every loop look at
// it. A third signal removes the partial output and ends the process at once.
void InstallStopHandlers();
bool StopRequested();
void ThrowIfStopped();
// The file the last-resort exit removes; empty for none.
void SetPartialOutput(const std::string& path);

// Says the first problem met in the media, once per run; later ones are
// quietly passed over so that a damaged file does not flood the console.
void ReportFirstProblem(const std::string& text);

// Opens a local media file and reads its stream information. Only the local
// file is read: containers that would open further files or addresses are
// refused. Raises EncoderError "<path>: <reason>".
InputPtr OpenInput(const std::string& path);

// The time the file starts at, in `stream`'s time base (0 when unknown).
int64_t FileStart(const AVFormatContext& input, const AVStream& stream);

// Decodes the best stream of one kind from a file of its own.
class StreamDecoder {
 public:
  // Raises EncoderError when the file cannot be opened, has no such stream
  // and `required` is set, or when nothing decodes the stream; nullptr when
  // the stream is missing and not required. `threads`: how many the decoder
  // may use, 0 for as many as the library likes.
  static std::unique_ptr<StreamDecoder> Open(const std::string& path, AVMediaType type,
                                             bool required, int threads = 0);

  AVStream& stream() const { return *stream_; }
  AVCodecContext& codec() const { return *codec_; }
  const AVFormatContext& input() const { return *input_; }
  const std::string& path() const { return path_; }

  // The next decoded frame; false after the last. Damaged data is skipped
  // (its first problem reported); a stop request raises Stopped.
  bool Next(AVFrame& frame);

 private:
  StreamDecoder(const std::string& path, InputPtr input, int index, const AVCodec& decoder,
                int threads);

  std::string path_;
  InputPtr input_;
  AVStream* stream_ = nullptr;
  CodecPtr codec_;
  PacketPtr packet_;
  bool inputEnded_ = false;
};

}  // namespace mmpeg
