#include "encoder/muxer.h"

namespace mmpeg {

Muxer::Muxer(const char* formatName, OutputFile& file) : name_(formatName), path_(file.path()) {
  Check(avformat_alloc_output_context2(&context_, nullptr, formatName, nullptr),
        std::string("the ") + formatName + " container");
  context_->pb = file.io();
  context_->flags |= AVFMT_FLAG_CUSTOM_IO;
}

// The output file owns the I/O; only the container's state is freed here.
Muxer::~Muxer() { avformat_free_context(context_); }

bool Muxer::WantsGlobalHeader() const { return context_->oformat->flags & AVFMT_GLOBALHEADER; }

AVStream& Muxer::AddStream(const AVCodecContext& encoder, AVRational frameRate) {
  AVStream* stream = avformat_new_stream(context_, nullptr);
  if (!stream) throw EncoderError("out of memory");
  Check(avcodec_parameters_from_context(stream->codecpar, &encoder), name_);
  stream->time_base = encoder.time_base;
  stream->avg_frame_rate = frameRate;
  stream->r_frame_rate = frameRate;
  return *stream;
}

void Muxer::Start() {
  Check(avformat_write_header(context_, nullptr), path_ + ": writing the " + name_ + " header");
}

void Muxer::Write(AVPacket& packet, const AVCodecContext& encoder, const AVStream& stream) {
  packet.stream_index = stream.index;
  av_packet_rescale_ts(&packet, encoder.time_base, stream.time_base);
  Check(av_interleaved_write_frame(context_, &packet), path_ + ": writing " + name_);
}

void Muxer::Finish() { Check(av_write_trailer(context_), path_ + ": finishing " + name_); }

}  // namespace mmpeg
