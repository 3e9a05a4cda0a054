/*
 * Turns an AVI handler code into display text. WithFourcc spells the code as characters;
 * CodecDisplayName trims it and asks a lookup, by default FindInstalledCodec, which goes through
 * the FFmpeg plugin.
 */
#include "inspect/codec_info.h"

#include "media/ffmpeg_plugin.h"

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
  // Shifts of 0, 8, 16 and 24 take the bytes from lowest to highest; the cast keeps only the low
  // eight bits of each.
  for (int shift = 0; shift < 32; shift += 8) text.push_back(static_cast<char>(fourcc >> shift));
  return text;
}

std::optional<std::string> FindInstalledCodec(const std::string& code) {
  // Without the FFmpeg libraries no codec is installed.
  const FfmpegPlugin* ffmpeg = Ffmpeg();
  return ffmpeg ? ffmpeg->aviDecoderName(code) : std::nullopt;
}

std::string CodecDisplayName(const std::string& code, const LocalizedTexts& texts,
                             const CodecLookup& lookup) {
  const std::string trimmed = TrimCode(code);
  // These are compared after trimming, so a code padded with blanks or control characters still
  // matches them; they bypass the lookup entirely.
  if (trimmed == "DIB" || trimmed == "RLE" || trimmed == "rle") return trimmed;
  // No code at all names no codec: shown as unknown, not as missing.
  if (trimmed.empty()) return {};
  if (auto name = lookup(trimmed)) return *name;
  return trimmed + " " + texts.Get("infoNotInstalled");
}

}  // namespace clipray
