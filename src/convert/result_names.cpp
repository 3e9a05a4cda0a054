/*
 * Chooses the sub-folder a conversion writes into and checks the files a finished result must
 * hold. ClaimSubFolder asks StampedSubFolder whether the name comes from the time stamp; if it
 * does, it makes the folder itself, trying suffixed stamps until mkdir succeeds. ResultComplete
 * walks the list that ResultFiles builds and tests each file on disk.
 */
#include "convert/result_names.h"

#include <sys/stat.h>

#include <cerrno>

namespace clipray {
namespace {

// Suffixes tried for one stamp before the plain name is left to the write test.
constexpr int kMostSuffixes = 10'000;

}  // namespace

bool StampedSubFolder(OutputFormat format, const std::string& sourceName) {
  return format == OutputFormat::kFlvPlayer && !IsLatin(sourceName);
}

std::string ClaimSubFolder(OutputFormat format, const std::string& sourceName,
                           const std::string& outputFolder, const std::string& timeStamp,
                           bool* claimed) {
  const std::string plain = SubFolderName(format, sourceName, timeStamp);
  // A name taken from the source is only computed, not created, and `claimed` is left untouched.
  if (!StampedSubFolder(format, sourceName)) return plain;
  std::string folder = outputFolder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  for (int suffix = 1; suffix <= kMostSuffixes; ++suffix) {
    // Example: a stamp "S" tries "S", then "S_2", "S_3" and so on, up to "S_10000".
    const std::string stamp = suffix == 1 ? timeStamp : timeStamp + "_" + std::to_string(suffix);
    const std::string name = SubFolderName(format, sourceName, stamp);
    // mkdir is atomic: of two conversions in the same second only one makes it.
    if (::mkdir((folder + name).c_str(), 0777) == 0) {
      if (claimed) *claimed = true;
      return name;
    }
    // Any other error, such as a missing parent or no permission, would repeat for every suffix,
    // so the loop stops and the plain name is returned without setting `claimed`.
    if (errno != EEXIST) break;
  }
  return plain;
}

std::vector<std::string> ResultFiles(const std::string& movie, OutputFormat format,
                                     const std::string& skinFile) {
  std::vector<std::string> files{movie};
  const std::string base = WithoutExtension(movie);
  // This is the movie's path with its file-name part cut off, so the player, look and page paths
  // sit beside the movie.
  const std::string folder = movie.substr(0, movie.size() - FileNamePart(movie).size());
  if (format == OutputFormat::kFlvPlayer) {
    files.push_back(folder + "player.swf");
    if (!skinFile.empty()) files.push_back(folder + skinFile);
  }
  if (format != OutputFormat::kFlv) files.push_back(base + ".html");
  return files;
}

bool ResultComplete(const std::string& movie, OutputFormat format, const std::string& skinFile) {
  for (const std::string& file : ResultFiles(movie, format, skinFile)) {
    struct stat info;
    // stat follows links. A missing, non-regular or empty file makes the whole result incomplete.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
      return false;
    }
  }
  return true;
}

}  // namespace clipray
