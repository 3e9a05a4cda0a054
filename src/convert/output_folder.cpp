#include "convert/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "looks/look_sizes.h"
#include "request/conversion_request.h"

namespace clipray {

std::optional<std::string> PrepareWorkFolder(const std::string& outputFolder,
                                             const std::string& subFolder, std::string* problem) {
  std::string folder = outputFolder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::string work = folder + subFolder + "/";
  // An existing folder is fine; any other failure shows in the write test,
  // but its cause (a name too long, say) is the one worth telling.
  const int made = ::mkdir(work.c_str(), 0777) == 0 ? 0 : errno;
  auto fail = [&](int error) -> std::optional<std::string> {
    if (made != 0 && made != EEXIST) error = made;
    if (problem) *problem = work + ": " + std::strerror(error);
    return std::nullopt;
  };
  // The test file gets a fresh name and is created exclusively, so a file of
  // the user's is never overwritten or deleted by the test.
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".clipray-write-test-%08x", random());
    std::string probe = work + name;
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      return work;
    }
    if (errno != EEXIST) return fail(errno);
  }
  return fail(EEXIST);
}

bool ConfirmOverwrite(const std::string& outputFile, UserInterface& ui,
                      const LocalizedTexts& texts) {
  struct stat info;
  if (::stat(outputFile.c_str(), &info) != 0) return true;
  std::string question = texts.Get("msgFileExists");
  size_t marker = question.find("%1");
  if (marker != std::string::npos) question.replace(marker, 2, FileNamePart(outputFile));
  return ui.AskYesNo(question);
}

void RemoveOtherSkins(const std::string& workFolder, const std::string& keep) {
  for (const LookSize& skin : kSkinSizes) {
    if (skin.fileName != keep) ::unlink((workFolder + std::string(skin.fileName)).c_str());
  }
}

}  // namespace clipray
