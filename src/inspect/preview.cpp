#include "inspect/preview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/files.h"
#include "platform/special_folders.h"

namespace clipray {
namespace {

// The frame the decoded preview shows: the 25th, as one second of video is
// usually past a black opening.
constexpr int64_t kDecodedPreviewFrame = 24;

bool IsPrivateFolder(const std::string& folder) {
  struct stat info;
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

std::string DefaultFirstFramePath(const std::string& name) {
  const std::string temp = SpecialFolder("temp");
  if (temp.empty()) return {};
  // A fixed name straight in a shared temporary folder could be planted by
  // another user as a link to one of ours; the encoder would then overwrite it.
  const std::string prefix = temp + "clipray-" + std::to_string(::geteuid());
  ::mkdir(prefix.c_str(), 0700);
  if (IsPrivateFolder(prefix)) return prefix + "/" + name;
  // Someone else holds that name: a fresh folder of our own for this run.
  static const std::string fallback = [&prefix] {
    std::string pattern = prefix + "-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
  }();
  return fallback.empty() ? std::string() : fallback + "/" + name;
}

Preview::Preview(std::string firstFramePath, int width, int height)
    : firstFramePath_(std::move(firstFramePath)),
      width_(std::max(width, 1)),
      height_(std::max(height, 1)) {}

bool Preview::LoadFirstFrame() {
  try {
    placeholder_ = false;
    picture_ = LoadPng(firstFramePath_);
  } catch (const PlatformError&) {
    picture_ = RgbImage{};
  }
  return !picture_.Empty();
}

bool Preview::ExtractFirstFrame(const std::string& source, bool containerKnown, int32_t width,
                                int32_t height, const EncoderRunner& run, bool resave) {
  Clear();
  if (firstFramePath_.empty()) return false;
  run(FirstFrameCommand(source, width, height, firstFramePath_, true));
  // A clip shorter than a second has no frame one second in: whether the
  // encoder then left an empty file or none, the very first frame is taken.
  if (!LoadFirstFrame() && containerKnown) {
    run(FirstFrameCommand(source, width, height, firstFramePath_, false));
    LoadFirstFrame();
  }
  if (picture_.Empty() || !containerKnown) return false;
  if (!resave) return true;
  try {
    SavePng(picture_, firstFramePath_);
  } catch (const PlatformError&) {
    return false;
  }
  return true;
}

void Preview::ShowNoPreview() {
  picture_ = NoPreviewPicture(width_, height_);
  placeholder_ = true;
}

bool Preview::OpenDecodedSource(const std::string& source) {
  reader_.Close();
  return reader_.Open(source) && reader_.FrameCount() != 0;
}

void Preview::SaveDecodedPreview() {
  if (reader_.IsOpen()) {
    const int64_t last = reader_.FrameCount() - 1;
    const int64_t index = std::max<int64_t>(0, std::min(kDecodedPreviewFrame, last));
    if (auto frame = reader_.ReadFrame(index)) {
      picture_ = std::move(*frame);
      placeholder_ = false;
    }
  }
  reader_.Close();
  if (firstFramePath_.empty()) throw PlatformError("no private temporary folder for the preview");
  SavePng(picture_, firstFramePath_);
}

}  // namespace clipray
