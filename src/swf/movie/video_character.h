// Embedded video from an FLV file: the video character and its placement, which writes each
// frame's sound, video frame and display-list update while the movie is built. Nothing is
// decoded: the FLV's compressed runs are copied into the tags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flv/flv_index.h"
#include "swf/format/media_tags.h"
#include "swf/movie/characters.h"

namespace clipray {

// The video character: a DefineVideoStream for the FLV that its reader keeps open.
class VideoCharacter : public VisualCharacter {
 public:
  // Opens and walks `flvFile` (FlvError when it cannot be opened).
  VideoCharacter(MovieBuilder* movie, const std::string& flvFile);
  // Takes a reader that is already walked.
  VideoCharacter(MovieBuilder* movie, std::unique_ptr<FlvIndex> reader);

  // By codec: 6 Sorenson H.263, 7 screen video, 8 VP6 and screen video 2, 9 any other.
  int RequiredVersion() const override;
  void Write(BitWriter& writer) const override;

  FlvIndex& Reader() const { return *reader_; }

 private:
  std::unique_ptr<FlvIndex> reader_;
};

// The video placed at a depth from a start frame on. It is not written where it was added:
// the movie calls WriteFrame at every ShowFrame.
class VideoPlacement : public Placement {
 public:
  VideoPlacement(MovieBuilder* movie, uint16_t depth, VideoCharacter& video);

  int RequiredVersion() const override { return 3; }

  // Streams the video's sound when `on` and the FLV has sound; the movie then streams no
  // other sound.
  void SetSound(bool on);
  bool Sound() const { return sound_; }
  // Writes movie frame `frame` (from 0): [sound head] [sound block] VideoFrame, PlaceObject2.
  // Raises SwfError for a sound that cannot be streamed and FlvError for runs the FLV lacks.
  void WriteFrame(BitWriter& writer, uint16_t frame);

  VideoCharacter& Video() const { return video_; }

  // On: a movie longer than the video shows it again from its first frame.
  bool loop = true;
  uint16_t startFrame = 0;

 private:
  void WriteSoundHead(BitWriter& writer);
  void WriteMp3Block(BitWriter& writer, bool firstFrame);
  void WriteNellymoserBlock(BitWriter& writer, uint16_t videoFrame);
  // Appends `size` bytes of the FLV at `offset`.
  void CopyRun(BitWriter& writer, uint64_t offset, size_t size);

  VideoCharacter& video_;
  bool sound_ = false;
  SoundFormatId soundFormat_{};
  uint32_t sampleRate_ = 0;
  uint32_t nextAudioFrame_ = 0;
  uint16_t seekCarry_ = 0;
  uint32_t samplesPerFrame_ = 0;
  uint32_t samplesPerMp3Frame_ = 0;
  std::vector<uint8_t> buffer_;
};

// Samples in one MPEG audio frame by the version and layer fields of its header; raises
// SwfError for the reserved version or layer.
uint32_t SamplesPerMp3Frame(uint32_t mp3Header);

}  // namespace clipray
