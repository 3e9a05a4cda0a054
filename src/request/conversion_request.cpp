#include "request/conversion_request.h"

#include <charconv>
#include <ctime>

namespace clipray {

bool IsLatin(std::string_view text) {
  for (unsigned char c : text) {
    if (c > 125) return false;
  }
  return true;
}

std::string TimeStamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[128];
  size_t length = std::strftime(buffer, sizeof buffer, "%x %X", &local);
  std::string stamp;
  for (char c : std::string_view(buffer, length)) {
    if (c == '.' || c == ':' || c == '/') continue;
    stamp += c == ' ' ? '_' : c;
  }
  return stamp;
}

std::string FileNamePart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExtension(const std::string& name) {
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string SubFolderName(OutputFormat format, const std::string& sourceName,
                          const std::string& timeStamp) {
  std::string name = sourceName;
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  switch (format) {
    case OutputFormat::kFlvPlayer:
      return IsLatin(sourceName) ? name + "_FLV_player" : timeStamp + "_FLV_and_Player";
    case OutputFormat::kFlv:
      return name + "_FLV";
    case OutputFormat::kSwf:
      return name + "_SWF";
  }
  return name;
}

std::string OutputFileName(const std::string& workFolderShort, const std::string& sourceName,
                           OutputFormat format) {
  std::string base = workFolderShort + (IsLatin(sourceName) ? WithoutExtension(sourceName)
                                                            : std::string("flv_movie"));
  return base + (format == OutputFormat::kSwf ? ".swf" : ".flv");
}

int32_t TextToInt(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

int32_t NormaliseWidth(int32_t width) {
  switch (width % 4) {
    case 1:
      return width - 1;
    case 2:
      return width + 2;
    case 3:
      return width + 1;
  }
  return width;
}

int32_t NormaliseHeight(int32_t height) {
  switch (height % 4) {
    case 1:
      return height - 1;
    case 3:
      return height + 1;
  }
  return height;
}

void SetTemporaryNames(ConversionPaths& paths, const std::string& tempFolder,
                       const std::string& windowId) {
  std::string base = tempFolder + windowId + "_001";
  paths.tempFlv = base + ".flv";
  paths.tempAvi = base + ".avi";
  paths.tempWav = base + ".wav";
  paths.tempSwf = base + ".swf";
}

}  // namespace clipray
