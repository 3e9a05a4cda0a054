// The converter window's program: refuses to start beside the program that
// holds the "Tallowbrook" lock, then runs the window until it closes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "platform/special_folders.h"

namespace {

// Named locks live in the user's runtime folder, else the temporary folder.
std::string LockPath(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime ? runtime : clipray::GetDir("temp");
  if (folder.empty()) folder = "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder + name + ".lock";
}

// True while another process holds the lock; a file left behind by a program
// that has ended holds nothing and stops nobody.
bool LockHeld(const std::string& name) {
  const int fd = ::open(LockPath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// Shared, so that a second copy of this program may run beside the first;
// kept open until the program ends.
void HoldLock(const std::string& name) {
  const int fd = ::open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) ::flock(fd, LOCK_SH | LOCK_NB);
}

}  // namespace

int main(int argc, char** argv) {
  if (LockHeld("Tallowbrook")) return 0;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("CLIPRAY"));
  QApplication::setWindowIcon(QIcon(QString::fromStdString(clipray::ProgramFolder()) +
                                    QStringLiteral("/clipray.svg")));
  HoldLock("CLIPRAY");
  clipray::TfrmMain window;
  window.show();
  return application.exec();
}
