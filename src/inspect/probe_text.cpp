/*
 * Extracts source properties from the encoder's probe text by finding fixed markers and copying
 * fixed-width fields after them. ParseProbeText runs four readers, each filling its part of
 * ProbeFacts and returning early when its marker is absent, so a missing section leaves the
 * defaults. ReadDuration must run before ReadVideo, which multiplies the frame rate by the exact
 * duration. The one-based helpers clamp, so short or missing fields become empty views rather than
 * errors.
 */
#include "inspect/probe_text.h"

#include <charconv>
#include <cmath>

#include "request/conversion_request.h"

namespace clipray {
namespace {

// The probe text is searched the way the converter has always searched it:
// positions count from 1 and 0 means "not found", and copies are clamped to
// the text. The rest after a match runs to the very end: leaving out the last
// character, as the converter once did, loses the line end of an audio line
// that comes last, and with it the sample rate.
size_t OneBasedFind(std::string_view text, std::string_view what) {
  const size_t at = text.find(what);
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string_view OneBasedCopy(std::string_view text, long long index, long long count) {
  if (index < 1) index = 1;
  // A count past the end is cut short by substr; an index before 1 is moved to 1.
  if (count <= 0 || index > static_cast<long long>(text.size())) return {};
  return text.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

std::string_view RestAfter(std::string_view text, size_t position, size_t matchLength) {
  const long long start = static_cast<long long>(position + matchLength);
  // Example: a 7-character match at position 3 starts the rest at 10, right after the match, and
  // the count reaches the last character.
  return OneBasedCopy(text, start, static_cast<long long>(text.size()) - start + 1);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// A decimal integer and nothing else (leading blanks and a sign allowed).
std::optional<int32_t> ParseInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // from_chars accepts a minus sign but not a plus, so a plus is dropped here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Fails on an empty text, an out-of-range value or any trailing character, a blank after the
  // digits included.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  return value;
}

int32_t IntegerOrZero(std::string_view text) { return ParseInteger(text).value_or(0); }

std::string ReplaceEvery(std::string_view text, std::string_view what, std::string_view with) {
  std::string result;
  size_t from = 0;
  for (size_t at; (at = text.find(what, from)) != std::string_view::npos; from = at + what.size()) {
    result.append(text.substr(from, at - from)).append(with);
  }
  result.append(text.substr(from));
  return result;
}

void ReadSound(std::string_view text, ProbeFacts& facts) {
  const size_t at = OneBasedFind(text, "Audio: ");
  if (at == 0) return;
  facts.soundFound = true;
  std::string sound = ReplaceEvery(RestAfter(text, at, 7), "mp", "MP");
  const size_t lineEnd = OneBasedFind(sound, "\r\n");
  if (lineEnd > 0) {
    // lineEnd is the one-based position of the carriage return, so keeping that many characters
    // ends on it.
    sound.resize(lineEnd);  // keeps the line's carriage return
    // The rate and channels are set only when the line has a CRLF end; otherwise they stay 0 and
    // empty.
    facts.sampleRate = 44100;
    facts.channelsText = OneBasedFind(sound, "mono") > 0 ? "Mono" : "Stereo";
    const size_t hertz = OneBasedFind(sound, "Hz");
    if (hertz > 0) {
      // Five characters ending one blank before "Hz" are taken: in ", 44100 Hz" they are "44100";
      // in ", 8000 Hz" the leading blank is trimmed off.
      facts.sampleRate =
          ParseInteger(Trim(OneBasedCopy(sound, static_cast<long long>(hertz) - 6, 5)))
              .value_or(44100);
    }
  }
  facts.soundText = sound;
}

void ReadContainer(std::string_view text, ProbeFacts& facts) {
  const size_t at = OneBasedFind(text, "Input #0, ");
  if (at == 0) return;
  // The four characters after the marker are the raw name; e.g. "avi," is shown as "AVI", an
  // unlisted one as it is.
  const std::string name(OneBasedCopy(text, static_cast<long long>(at) + 10, 4));
  struct Mapping {
    std::string_view raw, shown;
  };
  constexpr Mapping kNames[] = {{"mpeg", "MPEG"},
                                {"avi,", "AVI"},
                                {"asf,", "WMV"},
                                {"mov,", "QuickTime Movie"},
                                {"rm, ", "Real Video"}};
  facts.containerName = name;
  for (const Mapping& mapping : kNames) {
    if (name == mapping.raw) facts.containerName = mapping.shown;
  }
  // Known means any name was read, mapped or raw; only an empty copy leaves it false.
  facts.containerKnown = !facts.containerName.empty();
}

void ReadDuration(std::string_view text, ProbeFacts& facts) {
  const size_t at = OneBasedFind(text, "Duration: ");
  if (at == 0) return;
  // Expects "HH:MM:SS.t": "00:01:05.4" gives 65.4 seconds and rounds to 65.
  const std::string_view value = Trim(OneBasedCopy(text, static_cast<long long>(at) + 10, 10));
  const int32_t hours = IntegerOrZero(OneBasedCopy(value, 1, 2));
  const int32_t minutes = IntegerOrZero(OneBasedCopy(value, 4, 2));
  const int32_t seconds = IntegerOrZero(OneBasedCopy(value, 7, 2));
  const int32_t tenths = IntegerOrZero(OneBasedCopy(value, 10, 1));
  facts.exactDuration = static_cast<float>(hours * 3600 + minutes * 60 + seconds) +
                        static_cast<float>(tenths) / 10.0f;
  facts.durationSeconds = static_cast<int32_t>(std::nearbyint(facts.exactDuration));
}

void ReadVideo(std::string_view text, ProbeFacts& facts) {
  const size_t at = OneBasedFind(text, "Video: ");
  if (at == 0) return;
  std::string_view rest = RestAfter(text, at, 7);
  // Takes the text before `separator` and moves on behind it.
  auto take = [&rest](std::string_view separator) {
    const size_t position = OneBasedFind(rest, separator);
    const std::string_view before = OneBasedCopy(rest, 1, static_cast<long long>(position) - 1);
    // Without the separator, position 0 gives an empty `before`, and the rest stays whole because
    // a start of 0 is clamped to 1.
    rest = RestAfter(rest, position, position == 0 ? 0 : separator.size());
    return std::pair{position, before};
  };
  // The first two comma fields are codec and pixel format, e.g. "rawvideo" and "bgr24" joined as
  // "rawvideo bgr24".
  facts.codecName = std::string(Trim(take(",").second));
  facts.codecName.append(" ").append(Trim(take(",").second));

  auto [cross, width] = take("x");
  // Without "x" no size is set; without the comma after the height only the raw, unnormalised
  // width is.
  if (cross == 0) return;
  facts.videoWidth = IntegerOrZero(Trim(width));
  auto [comma, height] = take(",");
  if (comma == 0) return;
  facts.videoHeight = IntegerOrZero(Trim(height));

  const size_t fps = OneBasedFind(rest, "fps");
  facts.videoWidth = NormaliseWidth(*facts.videoWidth);
  facts.videoHeight = NormaliseHeight(*facts.videoHeight);
  if (fps == 0) return;
  const size_t bitRate = OneBasedFind(rest, "kb/s, ");
  // A bit rate within the first nine characters comes before the rate: the text after "kb/s, " is
  // cut to end two characters before its own "fps".
  if (bitRate >= 1 && bitRate <= 9) {
    rest = rest.substr(bitRate - 1 + 6);
    rest = OneBasedCopy(rest, 1, static_cast<long long>(OneBasedFind(rest, "fps")) - 2);
  }
  facts.frameRateText = std::string(Trim(OneBasedCopy(rest, 1, static_cast<long long>(fps) - 1)));
  // Reads "DD.hh": "29.97" gives 29 + 0.97.
  const int32_t whole = IntegerOrZero(OneBasedCopy(facts.frameRateText, 1, 2));
  const int32_t hundredths = IntegerOrZero(OneBasedCopy(facts.frameRateText, 4, 2));
  facts.frameRate = whole + hundredths / 100.0;
  // Example: 25 fps over 65.4 seconds gives 1635 frames.
  facts.frameCount = static_cast<int32_t>(
      std::nearbyint(facts.frameRate * static_cast<double>(facts.exactDuration)));
}

}  // namespace

ProbeFacts ParseProbeText(std::string_view text) {
  ProbeFacts facts;
  ReadSound(text, facts);
  ReadContainer(text, facts);
  ReadDuration(text, facts);
  ReadVideo(text, facts);
  return facts;
}

}  // namespace clipray
