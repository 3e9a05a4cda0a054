// FLV and SWF output: Sorenson H.263 video from the first input at a fixed
// quantiser, MP3 sound from the second input (or the only one), laid in beside
// the video by time. The stages run at once: the pictures are decoded and
// scaled on one thread, the sound decoded and encoded on another, the
// pictures encoded on an encoder a core, and everything written on the
// calling thread.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
}

#include "encoder/jobs.h"
#include "encoder/muxer.h"
#include "encoder/orienter.h"
#include "encoder/output_file.h"
#include "encoder/pipe.h"
#include "encoder/progress.h"
#include "encoder/scaler.h"
#include "encoder/sound.h"
#include "encoder/video_encoders.h"

namespace mmpeg {
namespace {

// The legacy defaults when no key frame interval, quantiser or sound bit rate is given.
constexpr int kDefaultKeyFrameInterval = 12;
constexpr int64_t kDefaultVideoBitRate = 200000;
constexpr int64_t kDefaultSoundBitRate = 64000;

// How many items wait between the stages at most: a few pictures (each may be
// megabytes; the encoders keep their own), and sound packets enough for the
// sound to run ahead of the pictures it is laid beside.
constexpr size_t kPicturesWaiting = 2;
constexpr size_t kSoundPacketsWaiting = 256;
// The pictures that wait for each of the video encoders at most: a key-frame
// interval's worth keeps them all busy, within this many bytes (large
// pictures keep a few only, so that the whole run holds no more memory than
// the ffmpeg program would).
constexpr size_t kPictureBytesWaiting = size_t{6} << 20;

// One encoder a core; more would only share them.
int EncoderCount() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

const AVCodec& Mp3Encoder() {
  const AVCodec* codec = avcodec_find_encoder_by_name("libmp3lame");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
  if (!codec) throw EncoderError("the libraries have no MP3 encoder");
  return *codec;
}

// The rate in `allowed` (ended by 0) nearest to `rate`.
int NearestRate(int rate, const int* allowed) {
  int best = allowed[0];
  for (const int* candidate = allowed; *candidate != 0; ++candidate) {
    if (std::abs(*candidate - rate) < std::abs(best - rate)) best = *candidate;
  }
  return best;
}

SoundFormat ChooseSoundFormat(const Job& job, const AVCodec& codec, const AVCodecContext& source) {
  // SWF movies carry MP3 sound at these rates only.
  static constexpr int kSwfRates[] = {44100, 22050, 11025, 0};
  const int* allowed = job.kind == OutputKind::kSwf ? kSwfRates : codec.supported_samplerates;
  SoundFormat format;
  format.sampleFormat = PreferredSampleFormat(codec);
  format.sampleRate = job.sampleRate.value_or(source.sample_rate);
  bool rateAllowed = allowed == nullptr;
  for (const int* rate = allowed; rate && *rate != 0; ++rate)
    rateAllowed |= *rate == format.sampleRate;
  if (!rateAllowed) {
    if (job.sampleRate) {
      throw EncoderError("MP3 sound in " +
                         std::string(job.kind == OutputKind::kSwf ? "SWF" : "FLV") +
                         " cannot have " + std::to_string(*job.sampleRate) + " Hz");
    }
    format.sampleRate = NearestRate(format.sampleRate, allowed);
  }
  format.channels = job.channels.value_or(std::min(source.ch_layout.nb_channels, 2));
  if (format.channels > 2) throw EncoderError("MP3 sound has one or two channels");
  if (format.channels <= 0) format.channels = 2;
  return format;
}

AVRational OutputFrameRate(StreamDecoder& video) {
  AVRational rate =
      av_guess_frame_rate(const_cast<AVFormatContext*>(&video.input()), &video.stream(), nullptr);
  if (rate.num <= 0 || rate.den <= 0) rate = {25, 1};
  av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
  return rate;
}

// `width` x `height`: the picture as displayed, used unless the job gives a size.
CodecPtr OpenVideoEncoder(const Job& job, int width, int height, AVRational frameRate,
                          bool globalHeader) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_FLV1);
  if (!codec) throw EncoderError("the libraries have no Sorenson H.263 encoder");
  CodecPtr encoder = NewCodecContext(codec);
  encoder->width = job.width.value_or(width);
  encoder->height = job.height.value_or(height);
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder->time_base = av_inv_q(frameRate);
  encoder->framerate = frameRate;
  encoder->gop_size = job.keyFrameInterval.value_or(kDefaultKeyFrameInterval);
  if (job.qscale) {
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = static_cast<int>(FF_QP2LAMBDA * *job.qscale + 0.5);
  } else {
    encoder->bit_rate = kDefaultVideoBitRate;
  }
  if (globalHeader) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int opened = avcodec_open2(encoder.get(), codec, nullptr);
  if (opened < 0) {
    throw EncoderError("cannot open the Sorenson H.263 encoder for " +
                       std::to_string(encoder->width) + "x" + std::to_string(encoder->height) +
                       ": " + AvErrorText(opened));
  }
  return encoder;
}

// The quantiser the encoder used for a packet, from its statistics.
double PacketQuality(const AVPacket& packet, double fallback) {
  size_t size = 0;
  const uint8_t* stats = av_packet_get_side_data(&packet, AV_PKT_DATA_QUALITY_STATS, &size);
  if (!stats || size < 4) return fallback;
  const int32_t lambda = static_cast<int32_t>(stats[0] | stats[1] << 8 | stats[2] << 16 |
                                              static_cast<uint32_t>(stats[3]) << 24);
  return static_cast<double>(lambda) / FF_QP2LAMBDA;
}

}  // namespace

void WriteMovie(const Job& job) {
  // Rate control spans the whole movie: a bit rate is kept by one encoder.
  const int encoders = job.qscale ? EncoderCount() : 1;
  // With an encoder a core, the decoder's own threads would find no core
  // free and only hold more pictures.
  const auto video =
      StreamDecoder::Open(job.inputs.front(), AVMEDIA_TYPE_VIDEO, true, encoders > 1 ? 1 : 0);
  // Sound comes from the second input; with one input, from it when it has any.
  std::unique_ptr<StreamDecoder> sound;
  if (!job.noSound) {
    sound = StreamDecoder::Open(job.inputs.back(), AVMEDIA_TYPE_AUDIO, job.inputs.size() > 1);
  }
  const AVCodecContext& source = video->codec();
  // Pictures are encoded as a player shows them: turned as the video's display matrix says.
  Orienter orienter(clipray::OrientationOfStream(video->stream()), AV_PIX_FMT_YUV420P);
  const int width = orienter.orientation().DisplayedWidth(source.width, source.height);
  const int height = orienter.orientation().DisplayedHeight(source.width, source.height);
  if (!job.width &&
      (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)) {
    throw EncoderError(video->path() + ": the video's picture size " + std::to_string(width) + "x" +
                       std::to_string(height) + " cannot be encoded; give one with -s");
  }
  const AVRational frameRate = OutputFrameRate(*video);
  const AVStream& inputStream = video->stream();
  const int64_t start = FileStart(video->input(), inputStream);

  OutputFile file(job.output, job.overwrite, job.inputs);
  Muxer muxer(job.kind == OutputKind::kSwf ? "swf" : "flv", file);
  const int keyFrameInterval = job.keyFrameInterval.value_or(kDefaultKeyFrameInterval);
  const int pictureBytes = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, job.width.value_or(width),
                                                    job.height.value_or(height), 1);
  VideoEncoders videoEncoders(
      [&] { return OpenVideoEncoder(job, width, height, frameRate, muxer.WantsGlobalHeader()); },
      encoders, keyFrameInterval,
      std::clamp<size_t>(kPictureBytesWaiting / static_cast<size_t>(std::max(pictureBytes, 1)), 1,
                         static_cast<size_t>(keyFrameInterval) + 2));
  const AVCodecContext& videoEncoder = videoEncoders.codec();
  const AVStream& videoStream = muxer.AddStream(videoEncoder, frameRate);
  std::unique_ptr<SoundEncoder> soundEncoder;
  const AVStream* soundStream = nullptr;
  if (sound) {
    const AVCodec& codec = Mp3Encoder();
    soundEncoder = std::make_unique<SoundEncoder>(
        codec, ChooseSoundFormat(job, codec, sound->codec()),
        job.soundBitRate.value_or(kDefaultSoundBitRate), muxer.WantsGlobalHeader());
    soundStream = &muxer.AddStream(soundEncoder->codec());
  }
  muxer.Start();

  Progress progress;
  ProgressState state;
  state.quality = job.qscale.value_or(0);
  std::unique_ptr<Pipe<PacketPtr>> soundPackets;
  if (sound) {
    soundPackets = std::make_unique<Pipe<PacketPtr>>(
        kSoundPacketsWaiting, [&](const Pipe<PacketPtr>::Put& put) {
          const PacketSink sink = [&](AVPacket& packet) {
            PacketPtr copy = NewPacket();
            av_packet_move_ref(copy.get(), &packet);
            put(std::move(copy));
          };
          const FramePtr frame = NewFrame();
          while (sound->Next(*frame)) soundEncoder->Push(*frame, sink);
          soundEncoder->Finish(sink);
        });
  }
  PacketPtr waitingSound;
  // Writes the sound that plays before `seconds`, or all of it.
  auto writeSoundUntil = [&](double seconds) {
    while (soundPackets) {
      if (!waitingSound) waitingSound = soundPackets->Next();
      if (!waitingSound) return;
      const AVCodecContext& codec = soundEncoder->codec();
      if (av_q2d(codec.time_base) * static_cast<double>(waitingSound->pts) > seconds) return;
      muxer.Write(*waitingSound, codec, *soundStream);
      waitingSound.reset();
    }
  };
  const VideoEncoders::Sink writeVideo = [&](AVPacket& packet) {
    state.quality = PacketQuality(packet, state.quality);
    state.seconds = av_q2d(videoEncoder.time_base) * static_cast<double>(packet.pts);
    writeSoundUntil(state.seconds);
    muxer.Write(packet, videoEncoder, videoStream);
    ++state.frames;
    state.bytes = file.Size();
  };

  Scaler scaler(videoEncoder.width, videoEncoder.height, AV_PIX_FMT_YUV420P);
  const AVRational encoderTimeBase = videoEncoder.time_base;
  const int64_t wanted = job.videoFrames.value_or(INT64_MAX);
  // Each picture comes out turned, scaled and timed in the encoder's time base.
  Pipe<FramePtr> pictures(kPicturesWaiting, [&](const Pipe<FramePtr>::Put& put) {
    const FramePtr frame = NewFrame();
    int64_t made = 0;
    int64_t lastPts = INT64_MIN;
    while (made < wanted && video->Next(*frame)) {
      const int64_t time = FrameTime(*frame);
      int64_t pts = lastPts == INT64_MIN ? 0 : lastPts + 1;
      if (time != AV_NOPTS_VALUE) {
        pts = av_rescale_q_rnd(time - start, inputStream.time_base, encoderTimeBase,
                               static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
      }
      // Two pictures for one moment: the later one is dropped, as variable
      // frame rate output does.
      if (lastPts != INT64_MIN && pts <= lastPts) continue;
      lastPts = pts;
      // A reference of its own: the scaler and the decoder write their next
      // pictures into fresh buffers while this one waits.
      FramePtr picture = NewFrame();
      Check(av_frame_ref(picture.get(), &scaler.Convert(orienter.Apply(*frame))), "picture buffer");
      picture->pts = pts;
      put(std::move(picture));
      ++made;
    }
  });
  int64_t sent = 0;
  while (FramePtr picture = pictures.Next()) {
    picture->pict_type = AV_PICTURE_TYPE_NONE;
    // A fixed quantiser is read from each picture's quality.
    picture->quality = videoEncoder.global_quality;
    videoEncoders.Send(std::move(picture), writeVideo);
    ++sent;
    progress.Update(state);
  }
  if (sent == 0) throw EncoderError(video->path() + ": no picture could be decoded");
  videoEncoders.Finish(writeVideo);
  writeSoundUntil(INFINITY);
  muxer.Finish();
  state.bytes = file.Size();
  file.Keep();
  progress.Finish(state);
}

}  // namespace mmpeg
