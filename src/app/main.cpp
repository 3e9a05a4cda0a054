// The converter window's program: refuses to start beside the program that
// holds the "Tallowbrook" lock or beside a running copy of itself, then runs
// the window until it closes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "platform/special_folders.h"

namespace {

// Named locks live in the user's runtime folder, else the temporary folder.
std::string LockPath(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime ? runtime : clipray::SpecialFolder("temp");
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

// Reads the command line before the window exists, so that --help and
// --version need no display. The file to choose at start, absolute, or empty.
// Options that are not ours are left to QApplication (-platform, -display, ...).
QString FileToChoose(int argc, char** argv) {
  QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("clipray"));
  QCoreApplication::setApplicationVersion(QStringLiteral(CLIPRAY_VERSION));
  QCommandLineParser parser;
  // Qt prints the description as it stands: its lines are kept within 80 columns here.
  parser.setApplicationDescription(QStringLiteral(
      "The CLIPRAY converter window: turns video files (AVI, ASF, MPG, WMV, MOV, MP4,\n"
      "3GP, DIVX, ...) into Flash media for web pages: an FLV with a ready player and\n"
      "test page, a bare FLV, or an SWF movie. clipray-convert does the same from a\n"
      "terminal; man clipray tells more."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("FILE"),
                               QStringLiteral("a video file to choose when the window opens"),
                               QStringLiteral("[FILE]"));
  parser.parse(QCoreApplication::arguments());
  if (parser.isSet(help)) parser.showHelp(0);
  if (parser.isSet(version)) parser.showVersion();
  for (const QString& file : parser.positionalArguments()) {
    if (QFileInfo(file).isFile()) return QFileInfo(file).absoluteFilePath();
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // A browser dropping a preview download is an error on that write only,
  // never the end of the window (Qt restores SIGPIPE in the programs it starts).
  std::signal(SIGPIPE, SIG_IGN);
  const QString chosen = FileToChoose(argc, argv);
  if (LockHeld("Tallowbrook") || !HoldLock("CLIPRAY")) return 0;
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("CLIPRAY"));
  QApplication::setWindowIcon(ProgramIcon());
  clipray::MainWindow window;
  window.show();
  // Once the window has restored its folders: the file's folder, then the file.
  if (!chosen.isEmpty()) {
    QTimer::singleShot(0, &window, [&window, chosen] {
      window.OnFolderChosen(QFileInfo(chosen).absolutePath());
      window.OnFileChosen(chosen);
    });
  }
  return application.exec();
}
