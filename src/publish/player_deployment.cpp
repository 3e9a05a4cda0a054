#include "publish/player_deployment.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/special_folders.h"

namespace clipray {
namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Through a new file renamed into place, so that a failed copy (a full disk)
// leaves the previous file whole rather than a truncated player. The first
// failure to write goes to `failure`.
void CopyReplacing(const std::string& from, const std::string& to, std::string* failure) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(from, error)) return;
  std::string contents;
  try {
    contents = ReadWholeFile(from);
  } catch (const PlatformError&) {
    return;
  }
  try {
    WriteFileAtomically(to, contents);
  } catch (const PlatformError& written) {
    if (failure && failure->empty()) *failure = written.what();
  }
}

bool IsFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

DeployedPlayer DeployPlayer(const ConversionRequest& request, const ConversionPaths& paths,
                            std::string* failure) {
  const std::string players = WithSlash(DataFolder()) + "Players/";
  const std::string workFolder = WithSlash(paths.workFolder);
  DeployedPlayer deployed;

  CopyReplacing(players + "player.swf", workFolder + "player.swf", failure);

  if (request.skinIndex > 0) {
    std::string skinName = WithoutExtension(FileNamePart(request.skinImagePath)) + ".swf";
    CopyReplacing(players + skinName, workFolder + skinName, failure);
    if (IsFile(workFolder + skinName)) deployed.skinName = skinName;
  }

  std::string pictureName = WithoutExtension(FileNamePart(paths.outputFile)) + ".png";
  if (!request.firstFramePicture.empty()) {
    CopyReplacing(request.firstFramePicture, workFolder + pictureName, failure);
  }
  if (IsFile(workFolder + pictureName)) deployed.pictureName = pictureName;
  return deployed;
}

}  // namespace clipray
