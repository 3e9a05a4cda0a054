// Inspects the file the user chose on a thread of its own, so that a large or
// slow file never holds up the window. One inspection runs at a time, since
// each writes the same first-frame picture: a newer choice stops the running
// one and waits its turn, and only the newest of several waiting is started.
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "i18n/localized_texts.h"
#include "inspect/source_properties.h"
#include "platform/user_interface.h"

class QThread;

namespace clipray {

// What an inspection needs of the window, taken when the file is chosen.
struct InspectionJob {
  std::string file;
  std::string firstFramePath;
  int previewWidth = 320;
  int previewHeight = 240;
  int32_t previousWidth = 0;
  int32_t previousHeight = 0;
};

class InspectionWorker : public QObject {
  Q_OBJECT

 public:
  explicit InspectionWorker(QObject* parent = nullptr);
  // Stops a running inspection and waits for it.
  ~InspectionWorker() override;

  // Inspects `job` with a copy of `texts` once the running inspection, if
  // any, has stopped (it still reports, under its own id). Returns the
  // request's id, which Inspected carries.
  uint64_t Inspect(const InspectionJob& job, const LocalizedTexts& texts);
  // Stops the running inspection and forgets a waiting one.
  void Cancel();
  bool Running() const { return thread_ != nullptr; }

 signals:
  // On the window's thread, for every inspection that ran. `failure` is the
  // message of an unexpected error, empty when the inspection ended normally.
  void Inspected(quint64 id, const clipray::InspectionResult& result, const QString& failure);
  // Nothing runs or waits any more.
  void Idle();

 private:
  struct Request {
    uint64_t id = 0;
    InspectionJob job;
    LocalizedTexts texts;
  };
  void StartWaiting();
  void StopRunning();

  // Its encoder runs are stopped without stopping anyone else's.
  SilentUserInterface ui_;
  QThread* thread_ = nullptr;
  std::optional<Request> waiting_;
  uint64_t lastId_ = 0;
  // The newest request: an inspection of an older one gives way.
  std::atomic<uint64_t> newest_{0};
  uint64_t runningId_ = 0;
  InspectionResult result_;
  QString failure_;
};

}  // namespace clipray
