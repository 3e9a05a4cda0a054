// Runs one conversion on a thread of its own, so that the window stays
// responsive: the driver reports through a RelayedUserInterface, and Ended is
// signalled on the window's thread once the conversion has returned.
#pragma once

#include <QObject>
#include <optional>
#include <string>

#include "app/relayed_user_interface.h"
#include "convert/conversion_driver.h"
#include "i18n/localized_texts.h"
#include "request/conversion_request.h"

class QThread;

namespace clipray {

class QtUserInterface;

// One file to convert: the request the window made for the file it inspected,
// or the options to apply to a file that is inspected on the worker first.
struct ConversionJob {
  std::string file;
  std::optional<ConversionRequest> request;
  RequestOptions options;
  std::string firstFramePath;
  // For a file inspected here: whether its sound is kept (unless the user
  // switched it off), and whether the sound's quality and channels chosen
  // apply to it or it keeps its own.
  bool keepSound = true;
  bool soundChosen = false;
  // A file of a queue: its messages are kept for the queue's summary.
  bool quiet = false;
};

class ConversionWorker : public QObject {
  Q_OBJECT

 public:
  ConversionWorker(QtUserInterface& window, QObject* parent = nullptr);
  // Stops a conversion still running and waits for it.
  ~ConversionWorker() override;

  // Starts `job` with a copy of `texts`: a language chosen meanwhile applies
  // to the next file. Nothing while a conversion runs.
  void Start(const ConversionJob& job, const LocalizedTexts& texts);
  // Stops the running conversion as Escape does.
  void Stop();
  bool Running() const { return thread_ != nullptr; }
  bool StopRequested() const { return relay_.StopRequested(); }
  // How the last conversion ended, once Ended was signalled.
  const ConversionOutcome& Outcome() const { return outcome_; }
  RelayedUserInterface& Relay() { return relay_; }

 signals:
  void Ended();

 private:
  RelayedUserInterface relay_;
  QThread* thread_ = nullptr;
  ConversionOutcome outcome_;
};

}  // namespace clipray
