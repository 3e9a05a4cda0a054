#include "media/media_reader.h"

#include "media/ffmpeg_plugin.h"

namespace clipray {

MediaReader::MediaReader() = default;
MediaReader::~MediaReader() = default;

bool MediaReader::Open(const std::string& path) {
  Close();
  error_.clear();
  std::string why;
  const FfmpegPlugin* ffmpeg = Ffmpeg(&why);
  if (!ffmpeg) {
    error_ = path + ": " + why;
    return false;
  }
  decoder_ = ffmpeg->openVideo(path, error_);
  return decoder_ != nullptr;
}

void MediaReader::Close() { decoder_.reset(); }

bool MediaReader::IsOpen() const { return decoder_ != nullptr; }

int64_t MediaReader::FrameCount() const { return decoder_ ? decoder_->FrameCount() : 0; }

int MediaReader::Width() const { return decoder_ ? decoder_->Width() : 0; }

int MediaReader::Height() const { return decoder_ ? decoder_->Height() : 0; }

std::optional<RgbImage> MediaReader::ReadFrame(int64_t index) {
  return decoder_ ? decoder_->ReadFrame(index) : std::nullopt;
}

}  // namespace clipray
