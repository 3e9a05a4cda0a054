// One window per user: a second start hands its files to the copy that runs,
// through a local socket in a folder only the user can enter.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace clipray {

// The socket's path: in the user's runtime folder, else in a folder of the
// user's own under the temporary folder (made with mode 0700). Empty when no
// such folder can be had: then nothing is handed over.
QString InstanceSocketPath();

// Sends `files` (absolute paths) to the copy listening at `socketPath`; true
// when it took them.
bool HandOverFiles(const QString& socketPath, const QStringList& files);

// Listens for the files of later starts. A socket left by a copy that ended
// without removing it (a crash) is replaced: the caller holds the lock that
// makes it the only copy.
class InstanceServer : public QObject {
  Q_OBJECT

 public:
  explicit InstanceServer(QObject* parent = nullptr);
  bool Listen(const QString& socketPath);

 signals:
  // A later start, with the files it was given (perhaps none).
  void FilesReceived(const QStringList& files);

 private:
  QLocalServer* server_;
};

}  // namespace clipray
