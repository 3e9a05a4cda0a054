/*
 * Runs one conversion at a time on its own QThread, reporting through relay_, which stands in for
 * the window. A job either carries a ready request, which is converted directly, or names a file
 * that is first inspected, with the chosen options fitted to that source. The thread stores its
 * result in outcome_; when it finishes, the handler in this object's thread deletes it and emits
 * Ended. Stop can be called at any time to request a stop and stop the encoders.
 */
#include "app/conversion_worker.h"

#include <unistd.h>

#include <QThread>
#include <exception>
#include <optional>
#include <string>

#include "encoder_client/process_runner.h"
#include "inspect/source_properties.h"
#include "request_rules/request_rules.h"

namespace clipray {
namespace {

// Shows the message as an error through `ui` and returns a failed outcome carrying it.
ConversionOutcome Failure(ResultCode code, const std::string& message, UserInterface& ui) {
  ConversionOutcome outcome;
  outcome.ending = ConversionOutcome::Ending::kFailed;
  outcome.code = code;
  outcome.message = message;
  ui.ShowMessage(message, MessageIcon::kError);
  return outcome;
}

// Inspects a file of a queue and converts it with the options chosen.
ConversionOutcome InspectAndConvert(const ConversionJob& job, UserInterface& ui,
                                    const LocalizedTexts& texts) {
  InspectionSettings settings(ui, texts);
  settings.firstFramePath = job.firstFramePath;
  const InspectionResult inspection = InspectSource(job.file, settings);
  // A stop requested during inspection is reported as aborted even when the inspection itself
  // succeeded.
  if (ui.StopRequested()) return Failure(ResultCode::kAborted, texts.Get("msgAborted"), ui);
  if (inspection.ending != InspectionEnding::kSuccess) {
    // A failed inspection without its own error code counts as an unknown format.
    const ResultCode code = inspection.errorCode != ResultCode::kSuccess
                                ? inspection.errorCode
                                : ResultCode::kUnknownFormat;
    return Failure(
        code, inspection.propertyLines.empty() ? job.file : inspection.propertyLines.back(), ui);
  }
  // The options chosen, fitted to this source as they are to the file the
  // window inspected: its own size unless the movie is resized, its own sound.
  const SourceState& source = inspection.source;
  RequestOptions options = job.options;
  options.sourcePath = job.file;
  // Yields nothing when resizing is off or the text has no leading number, leaving SizeForSource
  // to use the source's size; std::stoi reads leading digits, so "320px" gives 320.
  const auto typed = [&](const std::string& text) -> std::optional<int32_t> {
    if (!options.resize) return std::nullopt;
    try {
      return std::stoi(text);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  const PictureSize size = SizeForSource(typed(options.widthText), typed(options.heightText),
                                         source.videoWidth, source.videoHeight);
  options.widthText = std::to_string(size.width);
  options.heightText = std::to_string(size.height);
  options.keyframeText = KeyframeText(options.keyframeText, source.frameCount);
  const bool sound = inspection.audio && inspection.audio->usable;
  // Sound is written only when the source has usable audio and the job asks to keep it.
  options.audioEnabled = sound && job.keepSound;
  // When the user chose no sound settings, quality and stereo come from the inspected audio.
  if (sound && !job.soundChosen) {
    options.audioQuality = inspection.audio->qualityItem;
    options.stereo = inspection.audio->stereo;
  }
  options.firstFramePicture = job.firstFramePath;
  return ConvertFile(MakeRequest(options, source), ui, texts);
}

}  // namespace

ConversionWorker::ConversionWorker(QtUserInterface& window, QObject* parent)
    : QObject(parent), relay_(window) {}

ConversionWorker::~ConversionWorker() {
  if (!thread_) return;
  // Nothing more is asked of the window, which is going.
  relay_.Abandon();
  // The stop request lets wait() return without running the whole conversion to its end.
  Stop();
  thread_->wait();
  delete thread_;
}

void ConversionWorker::Start(const ConversionJob& job, const LocalizedTexts& texts) {
  // A Start while a thread exists is ignored.
  if (thread_) return;
  // A stop flag left by the previous run would otherwise end this one at once.
  relay_.ClearStop();
  relay_.SetQuiet(job.quiet);
  relay_.SetAbortedText(texts.Get("msgAborted"));
  // The job and texts are captured by value, so the caller's copies may go out of scope while the
  // thread runs.
  thread_ = QThread::create([this, job, texts] {
    try {
      outcome_ = job.request ? ConvertFile(*job.request, relay_, texts)
                             : InspectAndConvert(job, relay_, texts);
    } catch (const std::exception& error) {
      outcome_ = ConversionOutcome{};
      outcome_.ending = ConversionOutcome::Ending::kFailed;
      outcome_.code = ResultCode::kUnexpected;
      outcome_.message = ReportUnexpectedError(relay_, texts, error.what());
    }
    // The first-frame picture of a quiet run is deleted after the run, whether it succeeded or
    // not.
    if (job.quiet && !job.firstFramePath.empty()) ::unlink(job.firstFramePath.c_str());
  });
  // `finished` comes from the worker thread, so this handler runs in this object's thread, after
  // outcome_ has been written.
  connect(thread_, &QThread::finished, this, [this] {
    // Waiting makes sure the thread has fully ended before it is deleted.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    emit Ended();
  });
  thread_->start();
}

void ConversionWorker::Stop() {
  relay_.RequestStop();
  StopEncoders(relay_);
}

}  // namespace clipray
