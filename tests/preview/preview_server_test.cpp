// The preview server over real loopback connections.
#include "preview/preview_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "platform/text_encoding.h"
#include "preview/preview_error.h"
#include "support/test_support.h"

namespace clipray {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Parsed answer from Exchange: the status code, the head fields keyed by lower-cased name, and
// every byte after the blank line. A status of 0 means the exchange failed and a test failure has
// already been added.
struct Response {
  int status = 0;
  std::map<std::string, std::string> fields;  // names in lower case
  std::string body;
};

int Connect(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends `request` as it is and reads the answer until the server closes.
Response Exchange(uint16_t port, const std::string& request) {
  // Left at status 0 with no fields on each failure path, so the caller's own expectations fail as
  // well.
  Response response;
  int fd = Connect(port);
  if (fd < 0) {
    ADD_FAILURE() << "cannot connect";
    return response;
  }
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string received;
  char buffer[65536];
  // Reads until recv returns 0 (server closed) or an error. This assumes the server closes after
  // each answer; a kept-open connection would block here.
  ssize_t got;
  while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) received.append(buffer, got);
  ::close(fd);
  // The first blank line ends the head; any later CRLFCRLF belongs to the body.
  size_t headEnd = received.find("\r\n\r\n");
  if (received.compare(0, 9, "HTTP/1.1 ") != 0 || headEnd == std::string::npos) {
    ADD_FAILURE() << "not an answer: " << received;
    return response;
  }
  // The status is the three digits after "HTTP/1.1 ". For example, "HTTP/1.1 206 Partial Content"
  // gives substr(9, 3) = "206", which is 206.
  response.status = std::stoi(received.substr(9, 3));
  response.body = received.substr(headEnd + 4);
  // Field lines start after the status line. Each line is split at its first colon, and the value
  // is taken from two bytes later, so exactly one space after the colon is assumed.
  // "Content-Length: 1000" becomes {"content-length", "1000"}. A repeated name keeps its last
  // value.
  size_t at = received.find("\r\n") + 2;
  while (at < headEnd) {
    size_t end = received.find("\r\n", at);
    std::string line = received.substr(at, end - at);
    size_t colon = line.find(':');
    std::string name = line.substr(0, colon);
    name = AsciiLowercase(name);
    response.fields[name] = line.substr(colon + 2);
    at = end + 2;
  }
  return response;
}

// Each test gets fresh folders: folder_ is served, runtime_ holds the script and wasm files, and
// outside_ is a place the server must never reach. Tests create server_ themselves, because some
// write extra files or change options first.
class PreviewServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CRLF line ends and a single "</head>" give the insertion test a fixed spot to check.
    page_ =
        "<html>\r\n<head>\r\n<title>Test page for clip.swf</title>\r\n</head>\r\n"
        "<body><embed src=\"clip.swf\"></body>\r\n</html>\r\n";
    WriteFile(folder_ / "clip.html", page_);
    // i * 7 truncated to char makes neighbouring bytes differ, so a range answer taken from the
    // wrong offset cannot match. For example, byte 13 is 91.
    for (int i = 0; i < 1000; ++i) flv_ += static_cast<char>(i * 7);
    WriteFile(folder_ / "clip.flv", flv_);
    WriteFile(folder_ / "clip.swf", "CWS\x08swf");
    WriteFile(folder_ / "clip.png", "\x89PNG");
    WriteFile(folder_ / ".hidden", "hidden");
    std::filesystem::create_directory(folder_ / "sub");
    WriteFile(folder_ / "sub/inner.png", "\x89PNG inner");
    WriteFile(outside_ / "secret.txt", "secret");
    // Both links lead outside the folder; same.flv below is a relative link that resolves inside
    // it. Refusing one and serving the other shows the check applies to the resolved path, not to
    // the text of the address.
    std::filesystem::create_symlink(outside_ / "secret.txt", folder_ / "link.txt");
    std::filesystem::create_symlink(outside_.path(), folder_ / "linkdir");
    std::filesystem::create_symlink("clip.flv", folder_ / "same.flv");
    WriteFile(runtime_ / "ruffle.js", "/* ruffle */");
    // The explicit length keeps the leading NUL byte, which the const char* constructor would stop
    // at.
    WriteFile(runtime_ / "core.wasm", std::string("\0asm", 4));
  }

  // Only folder and runtime are set; every other option keeps its default.
  PreviewOptions Options() const { return {folder_.path(), runtime_.path()}; }

  // The Host field names the server's own loopback address and port. Lines in `extra` must end
  // with their own CRLF, and the last CRLF ends the head.
  std::string Request(const std::string& method, const std::string& target,
                      const std::string& extra = "") const {
    return method + " " + target +
           " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->Port()) + "\r\n" + extra +
           "\r\n";
  }
  Response Get(const std::string& target, const std::string& extra = "") const {
    return Exchange(server_->Port(), Request("GET", target, extra));
  }
  // Every served address begins with the token segment.
  std::string Base() const { return "/" + server_->Token() + "/"; }

  TempDir folder_, runtime_, outside_;
  std::string page_, flv_;
  std::unique_ptr<PreviewServer> server_;
};

// Climbing out with "..", percent-encoded dots or slashes, absolute paths, links leading out, a
// wrong or missing token, directories, hidden files and missing files all get the identical 404
// and body. The answer therefore never tells a refused path from an absent one.
TEST_F(PreviewServerTest, RefusesEveryAddressOutsideTheFolder) {
  server_ = std::make_unique<PreviewServer>(Options());
  const std::string base = Base();
  // One case is a wrong token of the right length, made of '0' characters. Another is the outside
  // file's own absolute filesystem path used directly as the target.
  const std::string cases[] = {
      base + "../" + std::filesystem::path(outside_.path()).filename().string() + "/secret.txt",
      base + "%2e%2e/secret.txt",
      base + "%2E%2E/%2E%2E/etc/passwd",
      base + "sub/%2e%2e/clip.html",
      base + "/etc/passwd",
      base + "%2Fetc%2Fpasswd",
      outside_ / "secret.txt",
      base + "link.txt",
      base + "linkdir/secret.txt",
      "/" + std::string(server_->Token().size(), '0') + "/clip.html",
      "/clip.html",
      base,
      base + "sub",
      base + "sub/",
      base + ".hidden",
      base + ".ruffle/../clip.html",
      base + "nothing.flv",
  };
  for (const std::string& target : cases) {
    Response response = Get(target);
    EXPECT_EQ(response.status, 404) << target;
    EXPECT_EQ(response.body, "Not Found\n") << target;
  }
}

// Each file comes back byte for byte with its type, a content-length equal to its size, and the
// no-referrer policy. The ".ruffle/" prefix reaches the runtime folder instead of the served one.
TEST_F(PreviewServerTest, ServesFilesWithTheirTypes) {
  server_ = std::make_unique<PreviewServer>(Options());
  struct Case {
    std::string target;
    const char* type;
    std::string body;
  };
  const std::string base = Base();
  // Bodies are std::string so embedded NUL and high bytes survive the comparison.
  const Case cases[] = {
      {base + "clip.swf", "application/x-shockwave-flash", "CWS\x08swf"},
      {base + "clip.flv", "video/x-flv", flv_},
      {base + "same.flv", "video/x-flv", flv_},  // a link that stays inside
      {base + "clip.png", "image/png", "\x89PNG"},
      {base + "sub/inner.png", "image/png", "\x89PNG inner"},
      {base + ".ruffle/ruffle.js", "text/javascript", "/* ruffle */"},
      {base + ".ruffle/core.wasm", "application/wasm", std::string("\0asm", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Response response = Get(c.target);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.fields["content-type"], c.type);
    EXPECT_EQ(response.fields["content-length"], std::to_string(c.body.size()));
    EXPECT_EQ(response.fields["referrer-policy"], "no-referrer");
    EXPECT_EQ(response.body, c.body);
  }
}

// A page is answered with the script tag placed just before "</head>". The content-length counts
// the inserted bytes, and the file on disk is left as it was.
TEST_F(PreviewServerTest, AddsTheRuntimeScriptToPagesButNotToTheFile) {
  server_ = std::make_unique<PreviewServer>(Options());
  Response response = Get(Base() + "clip.html");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.fields["content-type"], "text/html; charset=utf-8");
  const std::string script = "<script src=\"" + Base() + ".ruffle/ruffle.js\"></script>";
  std::string expected = page_;
  // Inserts at the first "</head>", matching where the server is expected to add the tag.
  expected.insert(expected.find("</head>"), script);
  EXPECT_EQ(response.body, expected);
  EXPECT_EQ(response.fields["content-length"], std::to_string(expected.size()));
  EXPECT_EQ(ReadFile(folder_ / "clip.html"), page_);

  // The script is where the page's address says it is.
  EXPECT_EQ(server_->UrlFor("clip.html"),
            "http://127.0.0.1:" + std::to_string(server_->Port()) + Base() + "clip.html");
  // The tag's address uses the same token, so the page can actually load the script it names.
  EXPECT_EQ(Get(Base() + ".ruffle/ruffle.js").status, 200);
}

TEST_F(PreviewServerTest, AnswersRangeRequests) {
  server_ = std::make_unique<PreviewServer>(Options());
  struct Case {
    const char* range;
    int status;
    const char* contentRange;
    size_t first, count;
  };
  const Case cases[] = {
      {"bytes=0-99", 206, "bytes 0-99/1000", 0, 100},
      {"bytes=900-", 206, "bytes 900-999/1000", 900, 100},
      {"bytes=-10", 206, "bytes 990-999/1000", 990, 10},
      {"bytes=13-13", 206, "bytes 13-13/1000", 13, 1},
      {"bytes=1000-", 416, "bytes */1000", 0, 0},
      {"bytes=9-2", 200, nullptr, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    Response response = Get(Base() + "clip.flv", std::string("Range: ") + c.range + "\r\n");
    EXPECT_EQ(response.status, c.status);
    if (c.contentRange) {
      EXPECT_EQ(response.fields["content-range"], c.contentRange);
    } else {
      EXPECT_EQ(response.fields.count("content-range"), 0u);
    }
    EXPECT_EQ(response.fields["content-length"], std::to_string(c.count));
    // For the 416 case, substr(0, 0) is the empty body expected.
    EXPECT_EQ(response.body, flv_.substr(c.first, c.count));
  }
}

// Head faults give 400 (no request line, a field without a colon, two Host fields even when one
// matches), 431 for a 20000-byte field line, and 405 for other methods. A missing or foreign Host
// gets the same 404 as any refused path. "localhost" matches in any letter case.
TEST_F(PreviewServerTest, RefusesBadRequests) {
  server_ = std::make_unique<PreviewServer>(Options());
  const uint16_t port = server_->Port();
  const std::string page = Base() + "clip.html";
  struct Case {
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"nonsense\r\n\r\n", 400},
      {"GET " + page + " HTTP/1.1\r\nHost 1\r\n\r\n", 400},
      {Request("POST", page), 405},
      {Request("DELETE", page), 405},
      {"GET " + page + " HTTP/1.1\r\n\r\n", 404},  // no Host
      {"GET " + page + " HTTP/1.1\r\nHost: evil.example:" + std::to_string(port) + "\r\n\r\n", 404},
      {"GET " + page + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n", 200},
      // Host names compare without regard to case.
      {"GET " + page + " HTTP/1.1\r\nHost: LOCALHOST:" + std::to_string(port) + "\r\n\r\n", 200},
      {"GET " + page + " HTTP/1.1\r\nHost: LocalHost:" + std::to_string(port) + "\r\n\r\n", 200},
      {"GET " + page + " HTTP/1.1\r\n" + std::string(20000, 'x') + "\r\n\r\n", 431},
      // Two Host fields: neither decides.
      {Request("GET", page, "Host: evil.example\r\n"), 400},
      {"GET " + page + " HTTP/1.1\r\nHost: evil.example\r\nHost: 127.0.0.1:" +
           std::to_string(port) + "\r\n\r\n",
       400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Exchange(port, c.request).status, c.status) << c.request.substr(0, 80);
  }
  // HEAD reports the full GET length, 1000, yet sends no body.
  Response head = Exchange(port, Request("HEAD", Base() + "clip.flv"));
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.fields["content-length"], "1000");
  EXPECT_EQ(head.body, "");
}

// A browser that stops a download (a page stopped, a seek, a reload) resets
// its connection mid-answer: that connection ends, the server serves on. The
// test program leaves SIGPIPE as it is, so the server must not raise it.
TEST_F(PreviewServerTest, SurvivesDownloadsDroppedMidAnswer) {
  // Answers of 32 MiB and 8 MiB (the page goes through script insertion) are far larger than
  // socket buffers, so the server is still writing when each reset arrives.
  WriteFile(folder_ / "big.flv", std::string(32 << 20, 'v'));
  WriteFile(folder_ / "big.html", "<head></head>" + std::string(8 << 20, 'p'));
  server_ = std::make_unique<PreviewServer>(Options());
  for (const char* name : {"big.flv", "big.html"}) {
    SCOPED_TRACE(name);
    for (int attempt = 0; attempt < 5; ++attempt) {
      const int fd = Connect(server_->Port());
      ASSERT_GE(fd, 0);
      const std::string request = Request("GET", Base() + name);
      ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(request.size()));
      char buffer[4096];
      // At least one byte is read, so the answer has started before the reset.
      ASSERT_GT(::recv(fd, buffer, sizeof buffer, 0), 0);
      // Closed with bytes unread and no lingering: a reset, as browsers do.
      const linger reset{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      ::close(fd);
    }
    // After five resets on each path, a normal request still gets the whole clip.
    EXPECT_EQ(Get(Base() + "clip.flv").body, flv_);
  }
}

// A page is sent a piece at a time: many requests for a large page at once
// take little memory.
TEST_F(PreviewServerTest, LargePagesAreSentWithoutHoldingThemWhole) {
  // Mixed-case tags show "</HEAD>" is found regardless of case, and the page's own spelling is
  // kept around the inserted tag.
  const std::string tail(12 << 20, 'p');
  WriteFile(folder_ / "large.html", "<HTML><Head></HEAD>" + tail);
  server_ = std::make_unique<PreviewServer>(Options());
  const std::string script = "<script src=\"" + Base() + ".ruffle/ruffle.js\"></script>";
  Response response = Get(Base() + "large.html");
  EXPECT_EQ(response.body, "<HTML><Head>" + script + "</HEAD>" + tail);
  EXPECT_EQ(response.fields["content-length"], std::to_string(response.body.size()));

  // RUSAGE_SELF covers this whole process, and the server object lives in it. ru_maxrss is the
  // peak resident size.
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  std::vector<int> open;
  // All 24 requests are sent before any answer is read, so every answer is pending at the same
  // time.
  for (int i = 0; i < 24; ++i) {
    const int fd = Connect(server_->Port());
    ASSERT_GE(fd, 0);
    const std::string request = Request("GET", Base() + "large.html");
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    open.push_back(fd);
  }
  // Each answer has started: its head and the first bytes are here.
  for (int fd : open) {
    char buffer[4096];
    EXPECT_GT(::recv(fd, buffer, sizeof buffer, 0), 0);
  }
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  // Whole copies would take 24 x 12 MB and more.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // in kilobytes
  for (int fd : open) ::close(fd);
}

// Forty connections each send one "G" every 500 ms and never finish a head. The 20-second bound on
// the normal request means the server must drop unfinished heads at a deadline that trickled bytes
// do not extend.
TEST_F(PreviewServerTest, SlowClientsCannotHoldTheSlots) {
  server_ = std::make_unique<PreviewServer>(Options());
  const uint16_t port = server_->Port();
  // More clients than slots, each sending a byte of its head now and then.
  std::vector<int> slow;
  for (int i = 0; i < 40; ++i) {
    int fd = Connect(port);
    ASSERT_GE(fd, 0);
    slow.push_back(fd);
  }
  const auto started = std::chrono::steady_clock::now();
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    while (trickling.load()) {
      // MSG_DONTWAIT keeps the thread from blocking on a full socket, and MSG_NOSIGNAL avoids
      // SIGPIPE once the server has closed the connection.
      for (int fd : slow) ::send(fd, "G", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  // A normal request is answered once the slow heads' deadline has passed,
  // while they still trickle.
  Response answered = Get(Base() + "clip.html");
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(answered.status, 200);
  EXPECT_LT(waited, std::chrono::seconds(20));
  trickling = false;
  trickle.join();
  // The slow ones were closed without an answer.
  for (int fd : slow) {
    char byte;
    // The five-second receive timeout keeps a still-open connection from blocking the test
    // forever.
    timeval wait{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    EXPECT_LE(::recv(fd, &byte, 1, 0), 0);  // closed, or reset for what it sent late
    ::close(fd);
  }
  // After they have left, the next request is answered at once.
  EXPECT_EQ(Get(Base() + "clip.flv").status, 200);
}

// After Stop and WaitUntilStopped, connecting fails, and a second Stop does nothing.
TEST_F(PreviewServerTest, StopsWhenAskedAndGivesThePortBack) {
  server_ = std::make_unique<PreviewServer>(Options());
  const uint16_t port = server_->Port();
  EXPECT_TRUE(server_->Running());
  server_->Stop();
  server_->WaitUntilStopped();
  EXPECT_FALSE(server_->Running());
  EXPECT_EQ(Connect(port), -1);
  server_->Stop();  // again: nothing happens
}

// With a zero idle limit, the server stops without ever receiving a request; Port still reports
// the number it had.
TEST_F(PreviewServerTest, StopsByItselfWhenIdle) {
  PreviewOptions options = Options();
  options.idleLimit = std::chrono::milliseconds(0);
  server_ = std::make_unique<PreviewServer>(options);
  server_->WaitUntilStopped();
  EXPECT_FALSE(server_->Running());
  EXPECT_EQ(Connect(server_->Port()), -1);
}

// IdleLimitReached takes (last request, now, limit, transfers in flight). At exactly 30 minutes
// with none in flight it is true, so reaching the limit counts. At 31 minutes with one transfer it
// is still false.
TEST(IdleLimitReached, CountsFromTheLastRequestAndWaitsForTransfers) {
  using std::chrono::minutes;
  const auto start = std::chrono::steady_clock::time_point() + minutes(100);
  struct Case {
    int minutesLater;
    int inFlight;
    bool reached;
  };
  const Case cases[] = {
      {0, 0, false}, {29, 0, false}, {30, 0, true}, {31, 0, true}, {31, 1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IdleLimitReached(start, start + minutes(c.minutesLater), minutes(30), c.inFlight),
              c.reached)
        << c.minutesLater << " " << c.inFlight;
  }
}

// Construction throws PreviewError when the folder is missing, when it is a regular file, or when
// the runtime folder has no ruffle.js. An empty ruffle.js with no wasm file is enough to start.
TEST(PreviewServer, RefusesToStartWithoutFolderOrRuntime) {
  TempDir folder, runtime;
  WriteFile(runtime / "ruffle.js", "");
  EXPECT_THROW(PreviewServer({folder / "nothing", runtime.path()}), PreviewError);
  EXPECT_THROW(PreviewServer({folder.path(), folder.path()}), PreviewError);
  WriteFile(folder / "file", "");
  EXPECT_THROW(PreviewServer({folder / "file", runtime.path()}), PreviewError);
  EXPECT_NO_THROW(PreviewServer({folder.path(), runtime.path()}));
}

}  // namespace
}  // namespace clipray
