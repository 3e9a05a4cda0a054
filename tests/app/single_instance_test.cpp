// A second start hands its files to the running window through a local
// socket in a folder of the user's own.
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "support/test_support.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

// Waits for the files a later start hands over, or nothing after 10 s.
std::optional<QStringList> Received(InstanceServer& server, const QString& socket,
                                    const QStringList& files) {
  std::optional<QStringList> received;
  QObject::connect(&server, &InstanceServer::FilesReceived,
                   [&](const QStringList& handed) { received = handed; });
  bool taken = false;
  std::thread second([&] { taken = HandOverFiles(socket, files); });
  QElapsedTimer clock;
  clock.start();
  while (!received && clock.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  second.join();
  EXPECT_TRUE(taken);
  return received;
}

TEST(SingleInstance, ASecondStartHandsOverItsFilesEvenPastAStaleSocket) {
  testing::TempDir folder;
  const QString socket = QString::fromStdString(folder / "window.socket");
  // What a crashed copy left behind does not stop the next one.
  testing::WriteFile(folder / "window.socket", "");
  InstanceServer server;
  ASSERT_TRUE(server.Listen(socket));
  const QStringList files = {QStringLiteral("/videos/a clip.avi"),
                             QStringLiteral("/videos/line\nbreak.mpg"),
                             QStringLiteral("/videos/Ünïcode.mp4")};
  EXPECT_EQ(Received(server, socket, files), files);
}

TEST(SingleInstance, ASecondStartWithoutFilesRaisesTheWindow) {
  testing::TempDir folder;
  const QString socket = QString::fromStdString(folder / "window.socket");
  InstanceServer server;
  ASSERT_TRUE(server.Listen(socket));
  EXPECT_EQ(Received(server, socket, {}), QStringList());
}

TEST(SingleInstance, NobodyListeningTakesNothing) {
  testing::TempDir folder;
  EXPECT_FALSE(HandOverFiles(QString::fromStdString(folder / "none.socket"), {"/a.avi"}));
  EXPECT_FALSE(HandOverFiles(QString(), {"/a.avi"}));
}

TEST(SingleInstance, TheSocketLivesInAFolderOnlyTheUserCanEnter) {
  testing::TempDir runtime, temp;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ::chmod(runtime.path().c_str(), 0700);
  EXPECT_EQ(InstanceSocketPath().toStdString(), runtime / "clipray.socket");
  // A runtime folder others may enter is not used: a folder of the user's own is.
  ::chmod(runtime.path().c_str(), 0755);
  qputenv("TMPDIR", QByteArray::fromStdString(temp.path()));
  const QString own = InstanceSocketPath();
  EXPECT_TRUE(own.startsWith(QString::fromStdString(temp.path() + "/clipray-")))
      << own.toStdString();
  struct stat info;
  ASSERT_EQ(::stat(fs::path(own.toStdString()).parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // One that others could enter is refused.
  ::chmod(fs::path(own.toStdString()).parent_path().c_str(), 0777);
  EXPECT_TRUE(InstanceSocketPath().isEmpty());
  qunsetenv("TMPDIR");
  if (saved)
    setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace clipray

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
