// What one conversion needs from the window and the inspection, and the
// folder and file names it produces.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "request/ruffle_mode.h"

namespace clipray {

enum class OutputFormat { kFlvPlayer, kFlv, kSwf };

enum class SourceRoute : int { kNone = 0, kDirect = 1, kFrameTranscode = 2, kCodecMissing = -2 };

// What a front chose for one conversion; the rest of the request comes from
// the inspected source.
struct RequestOptions {
  std::string sourcePath;
  OutputFormat format = OutputFormat::kFlvPlayer;
  std::string widthText;
  std::string heightText;
  bool resize = false;
  int32_t quality = 90;
  std::string keyframeText = "20";
  bool audioEnabled = true;
  int32_t audioQuality = 0;
  bool stereo = true;
  bool loop = true;
  std::string linkUrl = "http://";
  std::string outputFolder;
  int32_t skinIndex = 0;
  std::string skinImagePath;
  std::string firstFramePicture;
  // How the test pages bring Ruffle.
  RuffleMode ruffle = RuffleMode::kPublic;
  // How long a conversion waits for another to give its result folder back before it fails;
  // 0 waits for ever. A lock that is never granted (flock emulated over NFS) then ends.
  int32_t lockWaitSeconds = 0;
  // Written in decimal into temporary names: the process id, with a job number
  // added by the terminal front, so that running conversions never share names.
  std::string windowId;
};

// The options with what inspection found of the source.
struct ConversionRequest : RequestOptions {
  SourceRoute route = SourceRoute::kNone;
  std::string codecName;
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  int32_t frameCount = 0;
  double frameRate = 0;
  int32_t frameRateRounded = 0;
};

struct ConversionPaths {
  std::string workFolder;       // the output sub-folder, ending in "/"
  std::string workFolderShort;  // the same, as the encoder is given it
  std::string outputFile;
  std::string tempFlv, tempAvi, tempWav, tempSwf;
  int32_t width = 0, height = 0;  // normalised picture size
  std::string widthText, heightText;
};

// True when every byte is at most 125 ("}"): "~" and every non-ASCII
// character make a name non-Latin.
bool IsLatin(std::string_view text);

// The locale's short date and long time with "." and ":" removed and blanks
// turned into "_". "/" is removed too: it cannot stand in a folder name.
std::string TimeStamp(std::time_t when);

// The output sub-folder's name for a source file name (with its extension).
std::string SubFolderName(OutputFormat format, const std::string& sourceName,
                          const std::string& timeStamp);

// The output file: work folder + source name without its extension (or
// "flv_movie" for a non-Latin name) + ".swf" or ".flv".
std::string OutputFileName(const std::string& workFolderShort, const std::string& sourceName,
                           OutputFormat format);

// The integer value of an edit's text, 0 when it is not a number.
int32_t TextToInt(std::string_view text);

// Width moves to a multiple of 4, height to an even number (remainder 2 of 4 stays).
int32_t NormaliseWidth(int32_t width);
int32_t NormaliseHeight(int32_t height);

// Sets tempFlv, tempAvi, tempWav and tempSwf for `windowId` in `tempFolder`.
void SetTemporaryNames(ConversionPaths& paths, const std::string& tempFolder,
                       const std::string& windowId);

// The file-name part of a path, and that name without its extension.
std::string FileNamePart(const std::string& path);
std::string WithoutExtension(const std::string& name);

}  // namespace clipray
