// The user interface a conversion on a worker thread talks to: the gauge and
// the status go to the window as queued signals; messages and questions are
// asked on the window's thread while the worker waits for the answer.
#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "platform/user_interface.h"

namespace clipray {

class QtUserInterface;

class RelayedUserInterface : public QObject, public UserInterface {
  Q_OBJECT

 public:
  // Lives on the window's thread; `window` shows what the worker reports.
  explicit RelayedUserInterface(QtUserInterface& window, QObject* parent = nullptr);
  ~RelayedUserInterface() override;

  void ShowGauge(bool visible) override { emit GaugeShown(visible); }
  void SetGaugeHint(const std::string& hint) override {
    emit GaugeHintChanged(QString::fromStdString(hint));
  }
  void SetGauge(int percent) override { emit GaugeChanged(percent); }
  void SetStatus(const std::string& text) override {
    emit StatusChanged(QString::fromStdString(text));
  }
  // A stop the user chose is said as information, not as an error.
  void ShowMessage(const std::string& text, MessageIcon icon) override;
  bool AskYesNo(const std::string& text) override;
  // The worker has no events of its own: stops are seen through StopRequested.
  void ProcessEvents() override {}
  void OpenFolder(const std::string& folder) override;
  void OpenDocument(const std::string& path) override;
  void ShowHelpTopic(int topic) override;

  // While quiet (a file of a queue), messages are not shown and nothing is
  // opened: the queue reports once at its end.
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  // The text that says a conversion was stopped, in the current language.
  void SetAbortedText(const std::string& text) { abortedText_ = text; }
  // The window goes: a worker waiting for an answer gets No, and nothing more
  // is asked of the window.
  void Abandon();

 signals:
  void GaugeShown(bool visible);
  void GaugeHintChanged(const QString& hint);
  void GaugeChanged(int percent);
  void StatusChanged(const QString& text);

 private:
  // Runs `call` on the window's thread and waits for it; false when the
  // window went first.
  bool OnWindowThread(const std::function<void()>& call);

  QtUserInterface& window_;
  mutable std::mutex mutex_;
  std::condition_variable answered_;
  bool abandoned_ = false;
  bool quiet_ = false;
  std::string abortedText_;
};

}  // namespace clipray
