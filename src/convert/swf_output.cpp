#include "convert/swf_output.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <new>
#include <string>

#include "flv/flv_input.h"
#include "swf/format/swf_error.h"

namespace clipray {
namespace {

// The largest side in pixels whose twips fit a frame RECT.
constexpr int32_t kLargestSide = ((1 << 30) - 1) / 20;

// Unwinds the step when a stop is requested.
struct StopRequested {};

bool HasLink(const std::string& link) { return !link.empty() && link != "http://"; }

// Refuses an FLV from which no movie can be built, before anything is written.
void CheckFlv(const TFLVData& flv) {
  if (!flv.IsFlv()) throw FlvError(flv.FileName() + ": not an FLV file");
  const size_t frames = flv.VideoFrames().size();
  if (frames == 0) throw FlvError(flv.FileName() + ": the FLV has no video frames");
  if (frames > UINT16_MAX) {
    throw FlvError(flv.FileName() + ": " + std::to_string(frames) +
                   " video frames are too many: the SWF format holds at most 65,535 frames");
  }
}

}  // namespace

void BuildSwfMovie(TFlashMovie& movie, std::unique_ptr<TFLVData> flvData,
                   const SwfOutputOptions& options, const SwfOutputProgress& progress) {
  movie.SetPixelUnits(true);
  movie.SetSwfVersion(7);
  movie.SetCompressed(true);
  movie.SetProtect(false);

  TFlashVideo& video = movie.AddVideo(std::move(flvData));
  const TFLVData& flv = video.Reader();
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

  TFlashPlaceVideo& placement = movie.PlaceVideo(video, 1);
  placement.SetTranslation(0, 0);
  placement.SetSound(options.audioEnabled);

  if (HasLink(options.linkUrl)) {
    TFlashButton& button = movie.AddButton(false);
    TFlashShape& shape = movie.AddRectangle(0, 0, width, height);
    shape.SetSolidFill(0, 0, 0, 0);
    button.AddRecord(shape, TSWFButtonRecord::kUp | TSWFButtonRecord::kHitTest, 1);
    button.AddRecord(shape, TSWFButtonRecord::kOver | TSWFButtonRecord::kHitTest, 1);
    button.AddRecord(shape, TSWFButtonRecord::kDown | TSWFButtonRecord::kHitTest, 1);
    button.Actions().AddGetURL(options.linkUrl, "_blank");
    movie.PlaceCharacter(button, 2);
  }
  if (!options.loop) movie.FrameActions();
  movie.ShowFrames(flv.VideoFrameCount());

  if (progress) {
    movie.SetProgressHandler(
        [&progress](TBasedSWFStream&, int percent, int stage) { progress(stage, percent); });
  }
  movie.BuildBody();
}

SwfOutputResult BuildSwfFromFlv(const SwfOutputOptions& options,
                                const SwfOutputProgress& progress) {
  SwfOutputResult result;
  try {
    if (options.width > kLargestSide || options.height > kLargestSide) {
      throw SwfError("a movie of " + std::to_string(options.width) + " x " +
                     std::to_string(options.height) + " pixels is too large for an SWF frame");
    }
    TFlashMovie movie(0, 0, std::max(options.width, 0) * 20, std::max(options.height, 0) * 20, 12.0,
                      false);
    const SwfOutputProgress polled = [&](int stage, int percent) {
      if (progress) progress(stage, percent);
      if (options.stopRequested && options.stopRequested()) throw StopRequested{};
    };
    BuildSwfMovie(movie, std::make_unique<TFLVData>(options.flvFile), options, polled);
    if (options.stopRequested && options.stopRequested()) throw StopRequested{};
    // Writing removes its file again when it is left by an exception.
    movie.WriteMovieFile(options.outputFile);
    result.ok = true;
  } catch (const StopRequested&) {
    result.aborted = true;
    result.error = "stopped on request";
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
