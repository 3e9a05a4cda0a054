/*
 * Relays a worker's calls to the window. Gauge and status go out as signals. Messages and
 * questions run on the window's thread through queued calls while the worker blocks on a condition
 * variable. Opening folders, documents or help is queued without waiting. Abandon, which the
 * destructor also runs, wakes every waiting worker and makes later waiting calls return at once.
 */
#include "app/relayed_user_interface.h"

#include <memory>

#include "app/qt_user_interface.h"

namespace clipray {

RelayedUserInterface::RelayedUserInterface(QtUserInterface& window, QObject* parent)
    : QObject(parent), window_(window) {}

RelayedUserInterface::~RelayedUserInterface() { Abandon(); }

void RelayedUserInterface::Abandon() {
  std::lock_guard lock(mutex_);
  abandoned_ = true;
  answered_.notify_all();
}

bool RelayedUserInterface::OnWindowThread(const std::function<void()>& call) {
  // Shared so that the queued call and the waiting worker both hold the flag, whichever finishes
  // first.
  auto done = std::make_shared<bool>(false);
  {
    std::lock_guard lock(mutex_);
    if (abandoned_) return false;
  }
  QMetaObject::invokeMethod(
      this,
      [this, call, done] {
        {
          // A worker that stopped waiting no longer holds what `call` refers to.
          std::lock_guard lock(mutex_);
          if (abandoned_) return;
        }
        call();
        std::lock_guard lock(mutex_);
        *done = true;
        answered_.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock lock(mutex_);
  // A false result means the call never ran, so AskYesNo's `yes` stays false and the worker reads
  // No.
  answered_.wait(lock, [&] { return *done || abandoned_; });
  return *done;
}

void RelayedUserInterface::ShowMessage(const std::string& text, MessageIcon icon) {
  if (quiet_) return;
  if (StopRequested() && text == abortedText_) icon = MessageIcon::kInformation;
  OnWindowThread([&] { window_.ShowMessage(text, icon); });
}

bool RelayedUserInterface::AskYesNo(const std::string& text) {
  bool yes = false;
  OnWindowThread([&] { yes = window_.AskYesNo(text); });
  return yes;
}

void RelayedUserInterface::OpenFolder(const std::string& folder) {
  if (quiet_) return;
  // The folder is captured by value because the worker's string may be gone when the queued call
  // runs.
  QMetaObject::invokeMethod(
      this, [this, folder] { window_.OpenFolder(folder); }, Qt::QueuedConnection);
}

void RelayedUserInterface::OpenDocument(const std::string& path) {
  if (quiet_) return;
  QMetaObject::invokeMethod(
      this, [this, path] { window_.OpenDocument(path); }, Qt::QueuedConnection);
}

void RelayedUserInterface::ShowHelpTopic(int topic) {
  if (quiet_) return;
  QMetaObject::invokeMethod(
      this, [this, topic] { window_.ShowHelpTopic(topic); }, Qt::QueuedConnection);
}

}  // namespace clipray
