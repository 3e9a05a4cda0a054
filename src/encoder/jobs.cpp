/*
 * Carries out a parsed Job: it either describes each input or writes the kind of output asked for,
 * which is a WAV sound, a run of PNG pictures, or a movie through WriteMovie. The two writers here
 * follow the same order. They open a decoder, open the OutputFile, encode while reporting
 * Progress, and throw EncoderError when nothing came out. Keep is called only after everything has
 * been written.
 */
#include "encoder/jobs.h"

#include <cstdio>

#include "encoder/muxer.h"
#include "encoder/orienter.h"
#include "encoder/output_file.h"
#include "encoder/probe.h"
#include "encoder/progress.h"
#include "encoder/scaler.h"
#include "encoder/sound.h"

namespace mmpeg {

int64_t FrameTime(const AVFrame& frame) {
  // Prefers the decoder's best-effort time and falls back to pts. The result may still be
  // AV_NOPTS_VALUE.
  return frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
}

bool DescribeInputs(const Job& job) {
  // Every input is tried even after one fails, and the result is false if any failed. Stopped is
  // rethrown so that a stop ends the run instead of counting as a bad input.
  bool all = true;
  for (size_t i = 0; i < job.inputs.size(); ++i) {
    try {
      const InputPtr input = OpenInput(job.inputs[i]);
      std::fputs(DescribeInput(static_cast<int>(i), job.inputs[i], *input).c_str(), stderr);
    } catch (const Stopped&) {
      throw;
    } catch (const EncoderError& error) {
      std::fprintf(stderr, "%s\r\n", error.what());
      all = false;
    }
  }
  return all;
}

void RunJob(const Job& job) {
  switch (job.kind) {
    case OutputKind::kFlv:
    case OutputKind::kSwf:
      return WriteMovie(job);
    case OutputKind::kWav:
      return WriteSound(job);
    case OutputKind::kPicture:
      return WritePictures(job);
  }
}

void WriteSound(const Job& job) {
  // back() picks the second input when two are given, which is the sound input.
  const auto decoder = StreamDecoder::Open(job.inputs.back(), AVMEDIA_TYPE_AUDIO, true);
  const AVCodecContext& source = decoder->codec();
  SoundFormat format;
  // -ar and -ac override the source's rate and channel count.
  format.sampleRate = job.sampleRate.value_or(source.sample_rate);
  format.channels = job.channels.value_or(source.ch_layout.nb_channels);
  if (format.sampleRate <= 0 || format.channels <= 0) {
    throw EncoderError(decoder->path() + ": the sound has no sample rate or no channels");
  }
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
  if (!codec) throw EncoderError("the libraries have no 16-bit PCM encoder");

  OutputFile file(job.output, job.overwrite, job.inputs);
  Muxer muxer("wav", file);
  SoundEncoder encoder(*codec, format, 0, muxer.WantsGlobalHeader());
  const AVStream& stream = muxer.AddStream(encoder.codec());
  muxer.Start();

  Progress progress;
  ProgressState state;
  int64_t samples = 0;
  const PacketSink sink = [&](AVPacket& packet) {
    // The end of the last packet, taken as a sample count, gives the seconds shown. Example: 88200
    // at 44100 Hz shows 2 seconds.
    samples = packet.pts + packet.duration;
    state.seconds = static_cast<double>(samples) / format.sampleRate;
    muxer.Write(packet, encoder.codec(), stream);
    state.bytes = file.Size();
    progress.Update(state);
  };
  const FramePtr frame = NewFrame();
  while (decoder->Next(*frame)) encoder.Push(*frame, sink);
  encoder.Finish(sink);
  // If no packet ever reached the sink, the step fails before the muxer is finished and before the
  // file is kept.
  if (samples <= 0) throw EncoderError(decoder->path() + ": no sound could be decoded");
  muxer.Finish();
  state.bytes = file.Size();
  file.Keep();
  progress.Finish(state);
}

void WritePictures(const Job& job) {
  const auto decoder = StreamDecoder::Open(job.inputs.front(), AVMEDIA_TYPE_VIDEO, true);
  const AVStream& stream = decoder->stream();
  const int64_t start = FileStart(decoder->input(), stream);
  // The start time is converted to the stream's time base. Example: 1.5 s with a time base of
  // 1/1000 gives 1500.
  const int64_t skip = av_rescale_q(job.startMicroseconds, AV_TIME_BASE_Q, stream.time_base);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
  if (!codec) throw EncoderError("the libraries have no PNG encoder");

  OutputFile file(job.output, job.overwrite, job.inputs);
  CodecPtr encoder;
  // The picture is taken as a player shows it: turned as the display matrix says.
  Orienter orienter(clipray::OrientationOfStream(stream), AV_PIX_FMT_RGB24);
  std::unique_ptr<Scaler> scaler;
  const PacketPtr packet = NewPacket();
  const FramePtr frame = NewFrame();
  Progress progress;
  ProgressState state;
  const int64_t wanted = job.videoFrames.value_or(INT64_MAX);
  while (state.frames < wanted && decoder->Next(*frame)) {
    const int64_t time = FrameTime(*frame);
    // While skipping, a frame without a time is dropped because its position cannot be checked.
    // Times are measured from the file's start.
    if (skip > 0 && (time == AV_NOPTS_VALUE || time - start < skip)) continue;
    AVFrame& upright = orienter.Apply(*frame);
    // The encoder is made lazily, because the picture's size is known only after the first frame
    // has been turned upright.
    if (!encoder) {
      // Sized by the first picture taken unless a size was asked for.
      encoder = NewCodecContext(codec);
      encoder->width = job.width.value_or(upright.width);
      encoder->height = job.height.value_or(upright.height);
      encoder->pix_fmt = AV_PIX_FMT_RGB24;
      encoder->time_base = {1, 25};
      Check(avcodec_open2(encoder.get(), codec, nullptr), "the PNG encoder");
      scaler = std::make_unique<Scaler>(encoder->width, encoder->height, AV_PIX_FMT_RGB24);
    }
    AVFrame& picture = scaler->Convert(upright);
    // The frame count serves as pts, in the fixed 1/25 time base.
    picture.pts = state.frames;
    Check(avcodec_send_frame(encoder.get(), &picture), "PNG encoding");
    // Every packet ready is drained, and each PNG is written raw right after the previous one.
    while (avcodec_receive_packet(encoder.get(), packet.get()) == 0) {
      avio_write(file.io(), packet->data, packet->size);
      av_packet_unref(packet.get());
    }
    ++state.frames;
    state.bytes = file.Size();
    // A frame without a time reports 0 seconds.
    state.seconds = time == AV_NOPTS_VALUE ? 0 : av_q2d(stream.time_base) * (time - start);
    progress.Update(state);
  }
  // When no frame was kept, the message names the cause: the start time skipped past every
  // picture, or nothing decoded.
  if (state.frames == 0) {
    throw EncoderError(decoder->path() + (skip > 0 ? ": no picture at or after the start time"
                                                   : ": no picture could be decoded"));
  }
  file.Keep();
  progress.Finish(state);
}

}  // namespace mmpeg
