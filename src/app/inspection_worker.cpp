/*
 * Runs InspectSource on a QThread, one inspection at a time, with at most one request waiting.
 * Each Inspect gets a new id and stores it in newest_. The running inspection polls newest_
 * through settings.overtaken and gives way, while its encoder runs are stopped through ui_. When
 * the thread finishes, its result is emitted with its own id, and the waiting request is started;
 * when none waits, Idle is emitted.
 */
#include "app/inspection_worker.h"

#include <QThread>
#include <exception>
#include <memory>
#include <utility>

#include "encoder_client/process_runner.h"

namespace clipray {

InspectionWorker::InspectionWorker(QObject* parent) : QObject(parent) {}

InspectionWorker::~InspectionWorker() {
  if (!thread_) return;
  // Bumping newest_ makes the running inspection stale, so it gives way before the wait below.
  waiting_.reset();
  newest_ = ++lastId_;
  StopRunning();
  thread_->wait();
  delete thread_;
}

uint64_t InspectionWorker::Inspect(const InspectionJob& job, const LocalizedTexts& texts) {
  const uint64_t id = ++lastId_;
  newest_ = id;
  // A newer request replaces one still waiting; only the newest is kept.
  waiting_ = Request{id, job, texts};
  if (thread_)
    StopRunning();
  else
    StartWaiting();
  return id;
}

void InspectionWorker::Cancel() {
  waiting_.reset();
  newest_ = ++lastId_;
  if (thread_) StopRunning();
}

void InspectionWorker::StopRunning() {
  // The newer id is set first: an inspection past its encoder runs sees it at
  // its next pause, one inside them is stopped with its encoder.
  ui_.RequestStop();
  StopEncoders(ui_);
}

void InspectionWorker::StartWaiting() {
  if (!waiting_) {
    emit Idle();
    return;
  }
  auto request = std::make_shared<Request>(std::move(*waiting_));
  waiting_.reset();
  runningId_ = request->id;
  // Clears the stop requested for the previous inspection, so this one is not stopped at once.
  ui_.ClearStop();
  thread_ = QThread::create([this, request] {
    InspectionSettings settings(ui_, request->texts);
    settings.firstFramePath = request->job.firstFramePath;
    settings.previewWidth = request->job.previewWidth;
    settings.previewHeight = request->job.previewHeight;
    settings.previousWidth = request->job.previousWidth;
    settings.previousHeight = request->job.previousHeight;
    const uint64_t id = request->id;
    // The id is captured by value, so the check compares against this request even after a newer
    // one has started.
    settings.overtaken = [this, id] { return newest_.load() != id; };
    result_ = InspectionResult{};
    failure_.clear();
    try {
      result_ = InspectSource(request->job.file, settings);
    } catch (const std::exception& error) {
      failure_ = QString::fromUtf8(error.what());
    }
  });
  connect(thread_, &QThread::finished, this, [this] {
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    emit Inspected(runningId_, result_, failure_);
    // The window may have asked for the next inspection meanwhile.
    if (!thread_) StartWaiting();
  });
  thread_->start();
}

}  // namespace clipray
