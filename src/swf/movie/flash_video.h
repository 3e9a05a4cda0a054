// Embedded video from an FLV file: the video character and its placement, which writes each
// frame's sound, video frame and display-list update while the movie is built. Nothing is
// decoded: the FLV's compressed runs are copied into the tags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flv/flv_data.h"
#include "swf/format/media_tags.h"
#include "swf/movie/flash_object.h"

namespace clipray {

// The video character: a DefineVideoStream for the FLV that its reader keeps open.
class TFlashVideo : public TFlashVisualObject {
 public:
  // Opens and walks `flvFile` (FlvError when it cannot be opened).
  TFlashVideo(TFlashMovie* movie, const std::string& flvFile);
  // Takes a reader that is already walked.
  TFlashVideo(TFlashMovie* movie, std::unique_ptr<TFLVData> reader);

  // By codec: 6 Sorenson H.263, 7 screen video, 8 VP6 and screen video 2, 9 any other.
  int RequiredVersion() const override;
  void EmitTag(TBitsEngine& writer) override;

  TFLVData& Reader() const { return *reader_; }

 private:
  std::unique_ptr<TFLVData> reader_;
};

// The video placed at a depth from a start frame on. It is not written where it was added:
// the movie calls WriteFrame at every ShowFrame.
class TFlashPlaceVideo : public TFlashPlaceObject {
 public:
  TFlashPlaceVideo(TFlashMovie* movie, uint16_t depth, TFlashVideo& video);

  // Copies the loop and sound flags and the start frame as well.
  void CopyFrom(const TBasedSWFObject& other) override;
  int RequiredVersion() const override { return 3; }
  uint16_t PlacedCharacterId() const override { return video_.CharacterId(); }

  // Streams the video's sound when `on` and the FLV has sound; the movie then streams no
  // other sound.
  void SetSound(bool on);
  bool Sound() const { return sound_; }
  // Writes movie frame `frame` (from 0): [sound head] [sound block] VideoFrame, PlaceObject2.
  // Raises SwfError for a sound that cannot be streamed and FlvError for runs the FLV lacks.
  void WriteFrame(TBitsEngine& writer, uint16_t frame);
  // The VideoFrame payload of `record`'s frame, as the SWF carries each codec.
  void WriteFrameData(const TFlashVideo& video, const TSWFVideoFrame& record, TBitsEngine& writer);

  TFlashVideo& Video() const { return video_; }

  // On: a movie longer than the video shows it again from its first frame.
  bool Loop = true;
  uint16_t StartFrame = 0;

 private:
  void WriteSoundHead(TBitsEngine& writer);
  void WriteMp3Block(TBitsEngine& writer, bool firstFrame);
  void WriteNellymoserBlock(TBitsEngine& writer, uint16_t videoFrame);
  // Appends `size` bytes of the FLV at `offset`.
  void CopyRun(TBitsEngine& writer, uint64_t offset, size_t size);

  TFlashVideo& video_;
  bool sound_ = false;
  uint8_t soundFormat_ = 0;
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
