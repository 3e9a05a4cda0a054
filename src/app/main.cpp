// The converter window's program: refuses to start beside the program that
// holds the "Tallowbrook" lock or beside a running copy of itself, then runs
// the window until it closes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <cerrno>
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

// Exclusive, so that one copy of this program runs at a time; kept open until
// the program ends, when the system lets it go even after a crash. False
// while another copy holds it; a lock file that cannot be opened stops nobody.
bool HoldLock(const std::string& name) {
  const int fd = ::open(LockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  return fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// The icon of clipray.svg, drawn here: Qt reads no SVG without an extra module.
QIcon ProgramIcon() {
  QPixmap picture(64, 64);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1f, 0x3b, 0x63));
  painter.drawRoundedRect(QRectF(4, 10, 56, 44), 6, 6);
  painter.setBrush(QColor(0x2e, 0x5a, 0x94));
  painter.drawRoundedRect(QRectF(4, 10, 56, 8), 4, 4);
  painter.setBrush(QColor(0xdf, 0xe9, 0xf7));
  for (int x = 8; x <= 48; x += 8) painter.drawRect(x, 12, 4, 4);
  painter.setBrush(QColor(0xf2, 0xa3, 0x3a));
  painter.drawPolygon(QPolygonF({QPointF(24, 24), QPointF(44, 34), QPointF(24, 44)}));
  painter.setPen(QPen(QColor(0xf2, 0xa3, 0x3a), 3, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(10, 50, 54, 50);
  painter.end();
  return QIcon(picture);
}

}  // namespace

int main(int argc, char** argv) {
  if (LockHeld("Tallowbrook") || !HoldLock("CLIPRAY")) return 0;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("CLIPRAY"));
  QApplication::setWindowIcon(ProgramIcon());
  clipray::TfrmMain window;
  window.show();
  return application.exec();
}
