#include "inspect/codec_info.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace clipray {
namespace {

std::string TrimCode(const std::string& code) {
  size_t begin = 0, end = code.size();
  while (begin < end && static_cast<unsigned char>(code[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(code[end - 1]) <= ' ') --end;
  return code.substr(begin, end - begin);
}

}  // namespace

std::string WithFourcc(const std::string& prefix, uint32_t fourcc) {
  std::string text = prefix + " ";
  for (int shift = 0; shift < 32; shift += 8) text.push_back(static_cast<char>(fourcc >> shift));
  return text;
}

std::optional<std::string> FindInstalledCodec(const std::string& code) {
  if (code.empty() || code.size() > 4) return std::nullopt;
  // Handlers shorter than four characters are padded with blanks in the file.
  const std::string padded = code + std::string(4 - code.size(), ' ');
  const uint32_t tag = MKTAG(padded[0], padded[1], padded[2], padded[3]);
  const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
  const AVCodecID id = av_codec_get_id(tables, tag);
  if (id == AV_CODEC_ID_NONE) return std::nullopt;
  const AVCodec* decoder = avcodec_find_decoder(id);
  if (!decoder) return std::nullopt;
  return std::string(decoder->long_name ? decoder->long_name : decoder->name);
}

std::string CodecDisplayName(const std::string& code, const LocalizedTexts& texts,
                             const CodecLookup& lookup) {
  const std::string trimmed = TrimCode(code);
  if (trimmed == "DIB" || trimmed == "RLE" || trimmed == "rle") return trimmed;
  // No code at all names no codec: shown as unknown, not as missing.
  if (trimmed.empty()) return {};
  if (auto name = lookup(trimmed)) return *name;
  return trimmed + " " + texts.Get("infoNotInstalled");
}

}  // namespace clipray
