/*
 * Parses the start of an AVI file. ReadAviHeaders reads at most the first 4 MiB, and
 * ParseAviHeaders checks the "RIFF"/"AVI " signature and uses a ChunkWalker to find the first
 * "hdrl" list. It then walks that list's chunks for the main header and for each "strl" stream
 * list. The picture size from "avih", the first video stream's "strh" fields and the first sound
 * stream's "strf" wave format fill AviHeaders. All numbers are little-endian, and a field read
 * past the end of its slice gives 0 rather than failing. A missing signature, header list or main
 * header raises PlatformError naming the file.
 */
#include "media/avi_headers.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/files.h"

namespace clipray {
namespace {

// The header list is small; what lies past this is movie data we never need.
constexpr size_t kMaxHeaderBytes = 4 * 1024 * 1024;

// Little-endian read that returns 0 unless all four bytes lie inside `bytes`, so a field past the
// end of a short chunk reads as 0; bytes 01 02 00 00 at `at` give 0x0201 = 513.
uint32_t Read32(std::string_view bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// Same for two bytes: 0 when either lies out of range.
uint16_t Read16(std::string_view bytes, size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

// Both views point into the buffer given to the walker and are valid only while it lives.
struct Chunk {
  std::string_view id;
  std::string_view body;  // for a LIST, starts with its list type
};

// Walks the chunks of a RIFF body; a chunk that claims more than is left is
// cut to what is there, as a truncated file still has readable headers.
class ChunkWalker {
 public:
  explicit ChunkWalker(std::string_view bytes) : bytes_(bytes) {}

  // Returns the chunk at the cursor and moves past its 8 header bytes, its body and one pad byte
  // for an odd body length, as RIFF keeps chunks on even offsets. It ends when fewer than 8 bytes
  // remain. Example: at 0, a chunk of size 5 in 20 bytes gives a 5-byte body and moves the cursor
  // to 14.
  std::optional<Chunk> Next() {
    if (at_ + 8 > bytes_.size()) return std::nullopt;
    Chunk chunk;
    chunk.id = bytes_.substr(at_, 4);
    const size_t size = Read32(bytes_, at_ + 4);
    const size_t left = bytes_.size() - at_ - 8;
    chunk.body = bytes_.substr(at_ + 8, size < left ? size : left);
    at_ += 8 + chunk.body.size() + (chunk.body.size() & 1);
    return chunk;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// Callers skip the 4-byte list type with substr(4) once this matches.
bool IsList(const Chunk& chunk, std::string_view type) {
  return chunk.id == "LIST" && chunk.body.substr(0, 4) == type;
}

struct StreamList {
  std::optional<std::string_view> header;
  std::optional<std::string_view> format;
};

// Keeps the first "strh" and the first "strf" of one stream list; later duplicates are ignored.
StreamList ReadStreamList(std::string_view body) {
  StreamList list;
  ChunkWalker walker(body);
  while (auto chunk = walker.Next()) {
    if (chunk->id == "strh" && !list.header) list.header = chunk->body;
    if (chunk->id == "strf" && !list.format) list.format = chunk->body;
  }
  return list;
}

}  // namespace

AviHeaders ParseAviHeaders(std::string_view bytes, const std::string& name) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "AVI ") {
    throw PlatformError(name + ": not an AVI file");
  }
  std::optional<std::string_view> headerList;
  // The 12 bytes skipped are "RIFF", its size and "AVI "; only the first "hdrl" list counts.
  ChunkWalker top(bytes.substr(12));
  while (auto chunk = top.Next()) {
    if (IsList(*chunk, "hdrl")) {
      headerList = chunk->body.substr(4);
      break;
    }
  }
  if (!headerList) throw PlatformError(name + ": AVI file without headers");

  AviHeaders headers;
  bool mainHeaderFound = false;
  ChunkWalker walker(*headerList);
  while (auto chunk = walker.Next()) {
    if (chunk->id == "avih" && !mainHeaderFound) {
      // Width and height sit at offsets 32 and 36 of the main header, so a body under 40 bytes
      // cannot hold both.
      if (chunk->body.size() < 40) throw PlatformError(name + ": damaged AVI main header");
      headers.width = static_cast<int32_t>(Read32(chunk->body, 32));
      headers.height = static_cast<int32_t>(Read32(chunk->body, 36));
      mainHeaderFound = true;
      continue;
    }
    if (!IsList(*chunk, "strl")) continue;
    const StreamList stream = ReadStreamList(chunk->body.substr(4));
    // A stream list without a stream header of at least 36 bytes is skipped, leaving its stream
    // type unfilled.
    if (!stream.header || stream.header->size() < 36) continue;
    const std::string_view type = stream.header->substr(0, 4);
    if (type == "vids" && !headers.video) {
      AviStreamHeader video;
      // Stream header offsets: 4 handler, 20 scale, 24 rate, 32 length; only the first "vids"
      // stream is kept.
      video.handler = Read32(*stream.header, 4);
      video.scale = Read32(*stream.header, 20);
      video.rate = Read32(*stream.header, 24);
      video.length = Read32(*stream.header, 32);
      headers.video = video;
    } else if (type == "auds" && !headers.sound && stream.format && stream.format->size() >= 14) {
      // A plain WAVEFORMAT (14 bytes) has no bits-per-sample field; Read16 gives 0.
      WaveFormat format;
      // Wave-format layout: tag, channels, samples a second, average bytes a second, block align,
      // bits per sample.
      format.formatTag = Read16(*stream.format, 0);
      format.channels = Read16(*stream.format, 2);
      format.samplesPerSecond = Read32(*stream.format, 4);
      format.averageBytesPerSecond = Read32(*stream.format, 8);
      format.blockAlign = Read16(*stream.format, 12);
      format.bitsPerSample = Read16(*stream.format, 14);
      headers.sound = format;
    }
  }
  // Checked after the walk, so "avih" may come after the stream lists.
  if (!mainHeaderFound) throw PlatformError(name + ": AVI file without a main header");
  return headers;
}

AviHeaders ReadAviHeaders(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PlatformError("cannot open " + path + ": " + std::strerror(errno));
  std::string bytes(kMaxHeaderBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Only a hard read error fails: a file shorter than the buffer sets the end-of-file and fail
  // flags, which is expected.
  if (in.bad()) throw PlatformError("cannot read " + path + ": " + std::strerror(errno));
  // Trims the zero-filled buffer to the bytes read, so the padding is never walked as chunks.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return ParseAviHeaders(bytes, path);
}

}  // namespace clipray
