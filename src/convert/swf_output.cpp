#include "convert/swf_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "convert/file_checks.h"
#include "flv/flv_input.h"
#include "platform/file_descriptor.h"
#include "platform/files.h"
#include "platform/text_encoding.h"
#include "swf/format/swf_error.h"

namespace clipray {
namespace {

// The largest side in pixels whose twips fit a frame RECT.
constexpr int32_t kLargestSide = ((1 << 30) - 1) / 20;

// Raised through the movie builder when a stop is requested.
struct StopRequested {};

bool HasLink(const std::string& link) { return !link.empty() && link != "http://"; }

// The hidden name of the movie being written: the process's id tells a later run whether the
// file is still being written, and six random letters keep two runs' files apart.
constexpr std::string_view kTemporaryPrefix = ".clipray-swf-";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The process id in a name of kTemporaryPrefix, PID, "-" and six letters or digits.
std::optional<pid_t> WriterOfTemporary(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return std::nullopt;
  name.remove_prefix(kTemporaryPrefix.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || name.size() - dash - 1 != 6) return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 0) return std::nullopt;
  if (!std::all_of(name.begin() + dash + 1, name.end(), IsAsciiAlnum)) return std::nullopt;
  return pid;
}

// Removes the movies that killed runs left half-written in `folder`: files of this naming and
// of this user whose process is gone. Files of running processes and of others stay.
void RemoveLeftoversOfGoneRuns(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::optional<pid_t> writer = WriterOfTemporary(entry->d_name);
    if (!writer || *writer == ::getpid()) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && ::kill(*writer, 0) != 0 &&
        errno == ESRCH) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// A new file in the output's folder that becomes the output once the movie is complete, and
// is removed otherwise. Its short name works beside any output name the file system takes,
// and a later run knows it as a leftover if this one is killed.
class TemporaryOutput {
 public:
  explicit TemporaryOutput(const std::string& output) : output_(output) {
    if (output.empty() || output.back() == '/') {
      throw SwfError("cannot create " + output + ": " +
                     std::strerror(output.empty() ? ENOENT : EISDIR));
    }
    const std::string folder = FolderOf(output);
    RemoveLeftoversOfGoneRuns(folder);
    path_ = (folder == "." ? "" : folder) + std::string(kTemporaryPrefix) +
            std::to_string(::getpid()) + "-XXXXXX";
    file_.Reset(::mkostemp(path_.data(), O_CLOEXEC));
    if (!file_.IsOpen()) {
      const int error = errno;
      path_.clear();
      // Named by the output: the hidden name means nothing to the user.
      throw SwfError("cannot write " + output + ": " + std::strerror(error));
    }
    // Keep the permissions of the movie being replaced; a new one gets those of the umask
    // rather than the owner-only mode of a new temporary file.
    ::fchmod(file_.Get(), ResultFileMode(output));
  }
  ~TemporaryOutput() {
    file_.Reset();
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;

  // The open file, handed over to the caller who closes it.
  int TakeFd() { return file_.Release(); }

  // Puts the complete file in the output's place.
  void Replace() {
    if (::rename(path_.c_str(), output_.c_str()) != 0) {
      throw SwfError("cannot write " + output_ + ": " + std::strerror(errno));
    }
    path_.clear();
  }

 private:
  std::string output_;
  std::string path_;
  FileDescriptor file_;
};

// Refuses an output that exists and is not a regular file (a folder, a device, a named pipe:
// left as they are) or that is the FLV itself (by any path or link).
void CheckOutput(const std::string& output, const std::string& flvFile) {
  struct stat status {};
  if (::stat(output.c_str(), &status) != 0) return;  // a new file, or an error on creating it
  const std::string refused = "cannot write the movie to " + output + ": ";
  if (SameFile(output, flvFile)) {
    throw SwfError(refused + "it is the FLV " + flvFile + " itself");
  }
  if (S_ISDIR(status.st_mode)) throw SwfError(refused + "it is a folder");
  if (!S_ISREG(status.st_mode)) throw SwfError(refused + "it is not a regular file");
}

// Refuses an FLV from which no movie can be built, before anything is written.
void CheckFlv(const FlvIndex& flv) {
  if (!flv.IsFlv()) throw FlvError(flv.FileName() + ": not an FLV file");
  const size_t frames = flv.VideoFrames().size();
  if (frames == 0) throw FlvError(flv.FileName() + ": the FLV has no video frames");
  if (frames > UINT16_MAX) {
    throw FlvError(flv.FileName() + ": " + std::to_string(frames) +
                   " video frames are too many: the SWF format holds at most 65,535 frames");
  }
}

}  // namespace

void BuildSwfMovie(MovieBuilder& movie, std::unique_ptr<FlvIndex> flvData,
                   const SwfOutputOptions& options, const SwfOutputProgress& progress,
                   OutputStream* file) {
  movie.SetPixelUnits(true);
  movie.SetSwfVersion(7);
  movie.SetCompressed(true);
  movie.SetProtect(false);

  VideoCharacter& video = movie.AddVideo(std::move(flvData));
  const FlvIndex& flv = video.Reader();
  CheckFlv(flv);
  int32_t width = options.width;
  int32_t height = options.height;
  if (width <= 0 || height <= 0) {
    width = flv.Width();
    height = flv.Height();
    if (width == 0 || height == 0) {
      throw FlvError(flv.FileName() + ": the picture size of the video is unknown");
    }
    movie.SetFrameSize(0, 0, width, height);
  }
  movie.SetFrameRate((flv.FrameRate() >> 8) + (flv.FrameRate() & 0xFF) / 256.0);

  VideoPlacement& placement = movie.PlaceVideo(video, 1);
  placement.SetTranslation(0, 0);
  placement.SetSound(options.audioEnabled);

  if (HasLink(options.linkUrl)) {
    ButtonCharacter& button = movie.AddButton(false);
    ShapeCharacter& shape = movie.AddRectangle(0, 0, width, height);
    shape.AddSolidFill(Rgba{0, 0, 0, 0});
    button.AddRecord(shape, ButtonRecord::kUp | ButtonRecord::kHitTest, 1);
    button.AddRecord(shape, ButtonRecord::kOver | ButtonRecord::kHitTest, 1);
    button.AddRecord(shape, ButtonRecord::kDown | ButtonRecord::kHitTest, 1);
    button.Actions().AddGetURL(options.linkUrl, "_blank");
    movie.PlaceCharacter(button, 2);
  }
  if (!options.loop) movie.FrameActions();
  movie.ShowFrames(flv.VideoFrameCount());

  if (progress || options.stopRequested) {
    movie.SetProgressHandler([&progress, &options](SwfContainer&, int percent, int stage) {
      if (options.stopRequested && options.stopRequested()) throw StopRequested();
      if (progress) progress(stage, percent);
    });
  }
  if (file) {
    movie.StreamMovie(*file);
  } else {
    movie.BuildBody();
  }
}

SwfOutputResult BuildSwfFromFlv(const SwfOutputOptions& options,
                                const SwfOutputProgress& progress) {
  SwfOutputResult result;
  try {
    if (options.width > kLargestSide || options.height > kLargestSide) {
      throw SwfError("a movie of " + std::to_string(options.width) + " x " +
                     std::to_string(options.height) + " pixels is too large for an SWF frame");
    }
    // Only a regular file is opened: opening a named pipe would wait for a writer.
    struct stat flvStatus {};
    const bool flvFound = ::stat(options.flvFile.c_str(), &flvStatus) == 0;
    if (flvFound && S_ISDIR(flvStatus.st_mode)) throw FlvError(options.flvFile + ": is a folder");
    if (flvFound && !S_ISREG(flvStatus.st_mode)) {
      throw FlvError(options.flvFile + ": not a regular file");
    }
    CheckOutput(options.outputFile, options.flvFile);
    auto flv = std::make_unique<FlvIndex>(options.flvFile);
    if (flv->MostlyLost()) {
      throw FlvError(flv->DamageReport() + "; most of the movie is lost");
    }
    const std::string damage = flv->DamageReport();

    TemporaryOutput temporary(options.outputFile);
    FileStream file(temporary.TakeFd(), options.outputFile);
    MovieBuilder movie(0, 0, std::max(options.width, 0) * 20, std::max(options.height, 0) * 20,
                       12.0, false);
    BuildSwfMovie(movie, std::move(flv), options, progress, &file);
    file.Close();
    if (options.stopRequested && options.stopRequested()) throw StopRequested();
    // Whatever took the output's name meanwhile is not replaced unless it is a file.
    CheckOutput(options.outputFile, options.flvFile);
    temporary.Replace();
    result.ok = true;
    result.warning = damage;
  } catch (const StopRequested&) {
    result.aborted = true;
    result.error = "stopped: " + options.outputFile + " was not written";
  } catch (const std::bad_alloc&) {
    result.error = options.flvFile + ": not enough memory to build the movie";
  } catch (const std::exception& error) {
    result.error = error.what();
  }
  return result;
}

SwfOutputProgress MovieProgress(UserInterface& ui, const LocalizedTexts& texts) {
  return [&ui, &texts, stage = 0, shown = -1](int kind, int percent) mutable {
    if (kind != 1 && kind != 2) return;
    if (kind != stage) {
      ui.SetGaugeHint(texts.Get(kind == 1 ? "infoSWFcreation" : "infoSWFsaving"));
      stage = kind;
      shown = -1;
    }
    // A movie of many frames reports the same percentage many times over.
    if (percent != shown) ui.SetGauge(percent);
    shown = percent;
    ui.ProcessEvents();
  };
}

}  // namespace clipray
