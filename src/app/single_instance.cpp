/*
 * Finds a private folder for the per-user socket, sends a later start's paths through it, and
 * receives them in the running copy. The client writes each path as UTF-8 followed by a zero byte,
 * then one more zero, so two zeros in a row end the message. The server gathers chunks in a
 * property of each socket until that end appears. It then emits the non-empty paths and clears the
 * buffer for the next message.
 */
#include "app/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <algorithm>

namespace clipray {
namespace {

// Paths are sent whole, each ended by a zero byte (a name may hold a line break).
constexpr char kEnd = '\0';
constexpr int kWaitMilliseconds = 3000;

// A folder of this user's alone, as a socket's place must be.
bool Private(const QByteArray& folder) {
  // lstat does not follow links, so a symbolic link fails S_ISDIR and is refused even if it points
  // to a private folder.
  struct stat info;
  // The folder must belong to this user with no group or other bits: mode 0700 passes, 0750 fails.
  return ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

}  // namespace

QString InstanceSocketPath() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && Private(runtime))
    return QString::fromLocal8Bit(runtime) + QStringLiteral("/clipray.socket");
  const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/clipray-" +
                         QByteArray::number(static_cast<qulonglong>(::getuid()));
  ::mkdir(own.constData(), 0700);
  if (!Private(own)) return {};
  return QString::fromLocal8Bit(own) + QStringLiteral("/window.socket");
}

bool HandOverFiles(const QString& socketPath, const QStringList& files) {
  if (socketPath.isEmpty()) return false;
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(kWaitMilliseconds)) return false;
  QByteArray message;
  for (const QString& file : files) message += file.toUtf8() + kEnd;
  // An empty message still says: show yourself.
  message += kEnd;
  socket.write(message);
  if (!socket.waitForBytesWritten(kWaitMilliseconds)) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState)
    socket.waitForDisconnected(kWaitMilliseconds);
  return true;
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  // Restricts the socket's permissions to the user who listens.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // Earlier chunks live on the socket itself, so each connection collects its own message.
        QByteArray received = socket->property("received").toByteArray() + socket->readAll();
        // The message ends with an empty path.
        const int end = received.indexOf(QByteArray(2, kEnd));
        // A message with no files is a single zero byte, which holds no double zero. For "a\0\0",
        // end is 1 and the file list is just "a".
        const bool whole = end >= 0 || received == QByteArray(1, kEnd);
        socket->setProperty("received", received);
        if (!whole) return;
        QStringList files;
        // std::max turns the -1 of the empty message into 0, so no path is taken from it.
        for (const QByteArray& path : received.left(std::max(end, 0)).split(kEnd)) {
          if (!path.isEmpty()) files << QString::fromUtf8(path);
        }
        socket->setProperty("received", QByteArray());
        emit FilesReceived(files);
      });
    }
  });
}

bool InstanceServer::Listen(const QString& socketPath) {
  if (socketPath.isEmpty()) return false;
  // Any socket file already at the path is removed first, so listen is not refused by a leftover.
  QLocalServer::removeServer(socketPath);
  return server_->listen(socketPath);
}

}  // namespace clipray
