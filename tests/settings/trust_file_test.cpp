/*
 * Checks the trust-file helpers: AddTrustedFolder appends a folder as a CRLF line to CLIPRAY.cfg
 * in the user trust folder, creating it when needed, and when the system trust folder exists makes
 * its file a copy of the user list; ReadTrustLines splits a file's bytes into lines for each
 * encoding it recognizes. The table-driven test runs every TrustCase in fresh temporary folders.
 * Other tests cover the default folders under HOME, many processes adding at once, refused names
 * and files that cannot be rewritten.
 */
#include "settings/trust_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/files.h"
#include "support/test_support.h"

namespace clipray {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct TrustCase {
  const char* title;
  // nullopt means neither the file nor the user trust folder exists beforehand.
  std::optional<std::string> userFileBefore;
  // false points the system folder at a path that does not exist.
  bool systemFolderPresent;
  std::optional<std::string> systemFileBefore;
  std::vector<std::string> folders;  // AddTrustedFolder is called with each in turn
  std::string userFileAfter;
  // nullopt means the system folder must still not exist afterwards.
  std::optional<std::string> systemFileAfter;
};

// Lines compare as exact bytes, so a trailing slash or another letter case adds a line and an
// already listed folder adds none; existing lines, blank ones included, are kept, every line ends
// in CRLF after the write, and an existing system file is replaced by the user list.
const TrustCase kTrustCases[] = {
    {"FirstWrite",
     std::nullopt,
     false,
     std::nullopt,
     {"/home/ann/Videos"},
     "/home/ann/Videos\r\n",
     std::nullopt},
    {"SameFolderTwice",
     std::nullopt,
     false,
     std::nullopt,
     {"/home/ann/Videos", "/home/ann/Videos"},
     "/home/ann/Videos\r\n",
     std::nullopt},
    {"TrailingSlashMakesAnotherLine",
     std::nullopt,
     false,
     std::nullopt,
     {"/home/ann/Videos", "/home/ann/Videos/"},
     "/home/ann/Videos\r\n/home/ann/Videos/\r\n",
     std::nullopt},
    {"LettersCaseMatters",
     std::nullopt,
     false,
     std::nullopt,
     {"/srv/Out", "/srv/out"},
     "/srv/Out\r\n/srv/out\r\n",
     std::nullopt},
    {"ForeignLinesKept",
     "# other programs\n/opt/game/movies\n\n/srv/x",
     false,
     std::nullopt,
     {"/srv/out"},
     "# other programs\r\n/opt/game/movies\r\n\r\n/srv/x\r\n/srv/out\r\n",
     std::nullopt},
    {"AlreadyListedAmongOthers",
     "/a\r\n/srv/out\r\n/b\r\n",
     false,
     std::nullopt,
     {"/srv/out"},
     "/a\r\n/srv/out\r\n/b\r\n",
     std::nullopt},
    {"NonAsciiFolder",
     std::nullopt,
     false,
     std::nullopt,
     {"/home/ann/Vidéos ☂"},
     "/home/ann/Vidéos ☂\r\n",
     std::nullopt},
    {"Utf16FileIsRewrittenAsUtf8",
     std::string("\xFF\xFE/\0a\0\r\0\n\0", 10),
     false,
     std::nullopt,
     {"/b"},
     "/a\r\n/b\r\n",
     std::nullopt},
    {"SystemFolderGetsTheSameLines",
     "/a\r\n",
     true,
     std::nullopt,
     {"/srv/out"},
     "/a\r\n/srv/out\r\n",
     "/a\r\n/srv/out\r\n"},
    {"SystemFileIsReplacedNotMerged",
     "/a\r\n",
     true,
     "/elsewhere\r\n",
     {"/srv/out"},
     "/a\r\n/srv/out\r\n",
     "/a\r\n/srv/out\r\n"},
};

TEST(TrustFile, KeepsTheFolderListed) {
  for (const TrustCase& c : kTrustCases) {
    SCOPED_TRACE(c.title);
    TempDir home, system;
    // Both folders end in '/', as the test appends CLIPRAY.cfg straight to them.
    TrustFolders where{home / ".macromedia/Flash_Player/#Security/FlashPlayerTrust/",
                       c.systemFolderPresent ? system.path() + "/" : system / "absent/"};
    if (c.userFileBefore) {
      std::filesystem::create_directories(where.user);
      WriteFile(where.user + "CLIPRAY.cfg", *c.userFileBefore);
    }
    // Only cases with the system folder present give a system file, so its folder exists.
    if (c.systemFileBefore) WriteFile(where.system + "CLIPRAY.cfg", *c.systemFileBefore);

    for (const std::string& folder : c.folders) AddTrustedFolder(folder, where);

    EXPECT_EQ(ReadFile(where.user + "CLIPRAY.cfg"), c.userFileAfter);
    if (c.systemFileAfter) {
      EXPECT_EQ(ReadFile(where.system + "CLIPRAY.cfg"), *c.systemFileAfter);
    } else {
      EXPECT_FALSE(Exists(where.system));
    }
  }
}

TEST(TrustFile, DefaultFoldersFollowTheHomeFolder) {
  TempDir home;
  const char* saved = std::getenv("HOME");
  std::string savedHome = saved ? saved : "";
  ::setenv("HOME", home.path().c_str(), 1);
  // With one argument AddTrustedFolder uses these default folders, so pointing HOME at a temporary
  // folder keeps the user file there.
  TrustFolders where = DefaultTrustFolders();
  EXPECT_EQ(where.user, home.path() + "/.macromedia/Flash_Player/#Security/FlashPlayerTrust/");
  EXPECT_EQ(where.system, "/etc/adobe/FlashPlayerTrust/");
  // Only where the machine has no system-wide trust folder that this would touch.
  if (!Exists(where.system)) {
    AddTrustedFolder("/srv/out");
    EXPECT_EQ(ReadFile(where.user + "CLIPRAY.cfg"), "/srv/out\r\n");
  }
  if (saved) {
    ::setenv("HOME", savedHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

// Runs that finish together each add their folder: none is lost to another's
// read-modify-write.
TEST(TrustFile, ParallelRunsKeepEveryFolder) {
  TempDir home;
  const TrustFolders where{home / "trust/", home / "absent/"};
  constexpr int kRuns = 20;
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> runs;
  for (int run = 0; run < kRuns; ++run) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Each child closes its copy of the write end; otherwise that copy would keep the pipe open
    // and its own read would never return.
    if (pid == 0) {
      ::close(gate[1]);
      char go;
      // Every run starts when the gate closes, at the same moment.
      [[maybe_unused]] ssize_t ignored = ::read(gate[0], &go, 1);
      // An exception becomes exit status 1; _exit skips the test framework's exit handlers and the
      // destructor of the copied TempDir, which would remove the shared folder.
      try {
        AddTrustedFolder("/srv/out" + std::to_string(run), where);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    runs.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  // The parent has closed both ends, leaving no writer, so every blocked read got end of file
  // together; each run must then exit with 0.
  for (pid_t pid : runs) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Sorting removes the order in which runs appended; equality then shows every folder exactly
  // once, none lost or repeated.
  std::vector<std::string> lines = ReadTrustLines(ReadFile(where.user + "CLIPRAY.cfg"));
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> expected;
  for (int run = 0; run < kRuns; ++run) expected.push_back("/srv/out" + std::to_string(run));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

TEST(TrustFile, RefusesAFolderNameThatWouldAddLines) {
  TempDir home;
  TrustFolders where{home / "trust/", home / "absent/"};
  // A CR or LF in the name throws TrustFileError before anything is written, so no trust file is
  // created.
  EXPECT_THROW(AddTrustedFolder("/srv/out\n/", where), TrustFileError);
  EXPECT_THROW(AddTrustedFolder("/srv/out\r", where), TrustFileError);
  EXPECT_FALSE(Exists(where.user + "CLIPRAY.cfg"));
}

TEST(TrustFile, UnsavableTrustFileIsAnErrorAndKeepsTheOldLines) {
  TempDir home;
  WriteFile(home / "file", "");
  // A plain file in the path of the trust folder makes creating that folder fail.
  EXPECT_ANY_THROW(AddTrustedFolder("/srv/out", {home / "file/trust/", home / "absent/"}));

  // A trust file that cannot be read is not replaced by one without its lines.
  TrustFolders where{home / "trust/", home / "absent/"};
  // A folder in place of CLIPRAY.cfg is the file that cannot be read.
  std::filesystem::create_directories(where.user + "CLIPRAY.cfg");
  EXPECT_ANY_THROW(AddTrustedFolder("/srv/out", where));
  EXPECT_TRUE(std::filesystem::is_directory(where.user + "CLIPRAY.cfg"));
}

// CRLF, LF and CR each end a line; empty input gives no lines and a final line end adds none, yet
// CRLF alone is one empty line and blank lines between stay; encoding marks are dropped and every
// case expects UTF-8 lines, an odd last byte being dropped.
TEST(TrustFile, ReadsLinesOfEveryEncoding) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"\r\n", {""}},
      {"/a", {"/a"}},
      {"/a\r\n/b\n/c\r/d\r\n", {"/a", "/b", "/c", "/d"}},
      {"/a\n\n/b", {"/a", "", "/b"}},
      {"\xEF\xBB\xBF/caf\xC3\xA9\r\n", {"/caf\xC3\xA9"}},
      {"\xEF\xBB\xBF", {}},
      {std::string("\xFF\xFE/\0\xE9\0\n\0", 8), {"/\xC3\xA9"}},
      {std::string("\xFE\xFF\0/\x26\x02", 6), {"/\xE2\x98\x82"}},
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), {"\xF0\x9F\x98\x80"}},  // a surrogate pair
      {std::string("\xFF\xFE\x3D\xD8/\0", 6), {"\xEF\xBF\xBD/"}},          // a lone surrogate
      {std::string("\xFF\xFE/\0x", 5), {"/"}},                             // an odd last byte
  };
  for (const Case& c : cases) EXPECT_EQ(ReadTrustLines(c.bytes), c.lines);
}

}  // namespace
}  // namespace clipray
