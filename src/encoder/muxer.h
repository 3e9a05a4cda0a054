// A container written through libavformat into the run's output file.
#pragma once

#include <string>

#include "encoder/media.h"
#include "encoder/output_file.h"

namespace mmpeg {

class Muxer {
 public:
  Muxer(const char* formatName, OutputFile& file);
  ~Muxer();
  Muxer(const Muxer&) = delete;
  Muxer& operator=(const Muxer&) = delete;

  // Whether encoders must put their headers aside for the container.
  bool WantsGlobalHeader() const;
  // A stream for an opened encoder; `frameRate` is stored for containers
  // that record it.
  AVStream& AddStream(const AVCodecContext& encoder, AVRational frameRate = {0, 1});
  void Start();
  // Writes a packet whose times count in the encoder's time base.
  void Write(AVPacket& packet, const AVCodecContext& encoder, const AVStream& stream);
  void Finish();

 private:
  AVFormatContext* context_ = nullptr;
  const char* name_;
  // Failures to write name the file, so that a full disk says which one.
  std::string path_;
};

}  // namespace mmpeg
