// The converter window's program: refuses to start beside the program that
// holds the "Tallowbrook" lock; beside a running copy of itself it hands its
// files to that copy's window; without a display it says so. Otherwise it
// runs the window until it closes.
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
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_window.h"
#include "app/single_instance.h"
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
// --version need no display. The files and folders named, absolute.
// Options that are not ours are left to QApplication (-platform, -display, ...).
QStringList FilesToOpen(int argc, char** argv) {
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
  parser.addPositionalArgument(
      QStringLiteral("FILE"),
      QStringLiteral("a video file to choose when the window opens; several files, or "
                     "folders of videos, wait in its queue"),
      QStringLiteral("[FILE...]"));
  parser.parse(QCoreApplication::arguments());
  if (parser.isSet(help)) parser.showHelp(0);
  if (parser.isSet(version)) parser.showVersion();
  QStringList files;
  for (const QString& file : parser.positionalArguments()) {
    if (QFileInfo(file).exists()) files << QFileInfo(file).absoluteFilePath();
  }
  return files;
}

// Whether Qt can open a window: a display is named, or a platform chosen.
bool DisplayAvailable(int argc, char** argv) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "-platform" || option == "--platform" || option.rfind("-platform=", 0) == 0)
      return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // A browser dropping a preview download is an error on that write only,
  // never the end of the window (Qt restores SIGPIPE in the programs it starts).
  std::signal(SIGPIPE, SIG_IGN);
  const QStringList files = FilesToOpen(argc, argv);
  if (LockHeld("Tallowbrook")) return 0;
  if (!HoldLock("CLIPRAY")) {
    // The running copy takes the files; this one never opens a window.
    if (!clipray::HandOverFiles(clipray::InstanceSocketPath(), files)) {
      std::fprintf(stderr, "clipray: another copy is running, but it did not answer\n");
    }
    return 0;
  }
  if (!DisplayAvailable(argc, argv)) {
    std::fprintf(stderr,
                 "clipray: no display found (DISPLAY/WAYLAND_DISPLAY not set); use "
                 "clipray-convert in a terminal\n");
    return 1;
  }
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("CLIPRAY"));
  QApplication::setWindowIcon(ProgramIcon());
  clipray::MainWindow window;
  clipray::InstanceServer server;
  QObject::connect(&server, &clipray::InstanceServer::FilesReceived, &window,
                   [&window](const QStringList& handed) {
                     window.AddFiles(handed);
                     window.showNormal();
                     window.raise();
                     window.activateWindow();
                   });
  server.Listen(clipray::InstanceSocketPath());
  window.show();
  // Once the window has restored its folders.
  if (!files.isEmpty())
    QTimer::singleShot(0, &window, [&window, files] { window.AddFiles(files); });
  return application.exec();
}
