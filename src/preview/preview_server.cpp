#include "preview/preview_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/file_descriptor.h"
#include "platform/text_encoding.h"
#include "preview/http_request.h"
#include "preview/preview_content.h"
#include "preview/preview_error.h"
#include "preview/preview_paths.h"

namespace clipray {
namespace {

using Clock = std::chrono::steady_clock;

// Browsers open a handful of connections at once; more are refused.
constexpr size_t kMaxConnections = 32;
// Pages larger than this are sent as they are, without the runtime's script
// (looking for their head would read all of them).
constexpr off_t kMaxEditedPage = 16 * 1024 * 1024;
constexpr int kSendTimeoutSeconds = 60;
// The whole request head must arrive within this time, however slowly its
// bytes trickle in: a client cannot hold a slot for longer.
constexpr auto kHeadDeadline = std::chrono::seconds(5);
// What a client sends after its head is dropped for at most this long.
constexpr auto kDrainDeadline = std::chrono::seconds(1);
// How often a full server looks for freed slots.
constexpr int kFullPollMilliseconds = 50;

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool SendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

bool SendFileBytes(int socket, int file, off_t offset, uint64_t count) {
  while (count > 0) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, 1 << 20));
    ssize_t sent = ::sendfile(socket, file, &offset, chunk);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    count -= static_cast<uint64_t>(sent);
  }
  return true;
}

const char* StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 416:
      return "Range Not Satisfiable";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Internal Server Error";
  }
}

// The status line and the fields every answer carries. The token must not
// leave the machine through the Referer of a link on a served page.
std::string ResponseHead(int status, const std::string& type, uint64_t length,
                         const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
         "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(length) +
         "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff"
         "\r\nReferrer-Policy: no-referrer\r\nConnection: close\r\n" +
         extra + "\r\n";
}

void SendError(int socket, int status, bool withBody = true) {
  std::string body = std::string(StatusText(status)) + "\n";
  std::string extra = status == 405 ? "Allow: GET, HEAD\r\n" : "";
  SendAll(socket, ResponseHead(status, "text/plain; charset=utf-8", body.size(), extra) +
                      (withBody ? body : ""));
}

// Waits until `socket` has something to read or `deadline` passes; false on
// the deadline or an error.
bool WaitReadable(int socket, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd waiting{socket, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<int64_t>(left, 60000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 0) return ready > 0;
  }
}

// Reads until the head's empty line; nothing when the peer goes away, misses
// the head's deadline or sends more than a head may hold (then `tooLong` is set).
std::optional<std::string> ReceiveHead(int socket, bool& tooLong) {
  const Clock::time_point deadline = Clock::now() + kHeadDeadline;
  std::string received;
  char buffer[4096];
  while (true) {
    std::optional<size_t> end = FindHeadEnd(received);
    if (end && *end <= kMaxRequestHead) {
      received.resize(*end);
      return received;
    }
    if (end || received.size() > kMaxRequestHead) {
      tooLong = true;
      return std::nullopt;
    }
    if (!WaitReadable(socket, deadline)) return std::nullopt;
    ssize_t got = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return std::nullopt;
    received.append(buffer, static_cast<size_t>(got));
  }
}

std::string CanonicalFolder(const std::string& folder, const char* what) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(folder, error);
  if (error || !std::filesystem::is_directory(canonical, error)) {
    throw PreviewError(std::string(what) + " " + folder + " is not a folder");
  }
  return canonical.string();
}

// Ends an answer so that the peer reads all of it: what it sent beyond the
// head is read and dropped first, for a close with unread bytes would reset
// the connection and could lose the answer on the way.
void FinishConnection(int socket) {
  ::shutdown(socket, SHUT_WR);
  const Clock::time_point deadline = Clock::now() + kDrainDeadline;
  char buffer[4096];
  for (size_t dropped = 0; dropped < kMaxRequestHead * 4;) {
    if (!WaitReadable(socket, deadline)) break;
    ssize_t got = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    dropped += static_cast<size_t>(got);
  }
}

}  // namespace

// The worker closes its socket when done (under the server's mutex, so that a
// stop never cuts a descriptor number that has been given out again).
struct PreviewServer::Connection {
  explicit Connection(int accepted) : socket(accepted) {}
  ~Connection() {
    if (thread.joinable()) thread.join();
  }
  FileDescriptor socket;
  std::thread thread;
  std::atomic<bool> done{false};
};

bool IdleLimitReached(Clock::time_point lastRequest, Clock::time_point now,
                      std::chrono::milliseconds idleLimit, int connectionsInFlight) {
  return connectionsInFlight == 0 && now - lastRequest >= idleLimit;
}

PreviewServer::PreviewServer(PreviewOptions options) : options_(std::move(options)) {
  options_.folder = CanonicalFolder(options_.folder, "The folder");
  std::error_code error;
  if (!std::filesystem::is_regular_file(options_.runtimeFolder + "/ruffle.js", error)) {
    throw PreviewError("The Flash runtime is missing: no ruffle.js in " + options_.runtimeFolder);
  }
  options_.runtimeFolder = CanonicalFolder(options_.runtimeFolder, "The runtime folder");
  token_ = NewPathToken();

  listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener_.IsOpen()) throw PreviewError(SystemError("cannot open a socket"));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // the system picks a free port
  socklen_t length = sizeof address;
  int pipeEnds[2];
  if (::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_.Get(), 64) != 0 ||
      ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    throw PreviewError(SystemError("cannot listen on 127.0.0.1"));
  }
  port_ = ntohs(address.sin_port);
  wakeRead_.Reset(pipeEnds[0]);
  wakeWrite_.Reset(pipeEnds[1]);
  TouchActivity();
  acceptor_ = std::thread(&PreviewServer::AcceptLoop, this);
}

PreviewServer::~PreviewServer() { Stop(); }

std::string PreviewServer::UrlFor(const std::string& relative) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + token_ + "/" + EncodeUrlPath(relative);
}

void PreviewServer::Stop() {
  std::lock_guard lock(stopMutex_);
  running_.store(false);
  char wake = 0;
  while (::write(wakeWrite_.Get(), &wake, 1) < 0 && errno == EINTR) {
  }
  if (acceptor_.joinable() && acceptor_.get_id() != std::this_thread::get_id()) {
    acceptor_.join();
  }
}

void PreviewServer::WaitUntilStopped() {
  std::unique_lock lock(mutex_);
  stoppedSignal_.wait(lock, [this] { return stopped_; });
}

void PreviewServer::TouchActivity() {
  lastActivity_.store(Clock::now().time_since_epoch().count());
}

void PreviewServer::ReapFinished(bool all) {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (all && (*it)->socket.IsOpen()) ::shutdown((*it)->socket.Get(), SHUT_RDWR);
      if (all || (*it)->done.load()) {
        finished.splice(finished.end(), connections_, it++);
      } else {
        ++it;
      }
    }
  }
  finished.clear();  // joins the threads and closes their sockets
}

void PreviewServer::AcceptLoop() {
  while (running_.load()) {
    ReapFinished(false);
    Clock::time_point last{Clock::duration(lastActivity_.load())};
    Clock::time_point now = Clock::now();
    if (IdleLimitReached(last, now, options_.idleLimit, inFlight_.load())) break;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(last + options_.idleLimit - now);
    // Waits for a connection, a stop, or the idle limit (checked again at
    // least every minute, as requests in flight may have moved it). With
    // every slot taken, new connections wait in the listen queue until one
    // frees, which the head's deadline bounds.
    bool full;
    {
      std::lock_guard lock(mutex_);
      full = connections_.size() >= kMaxConnections;
    }
    int timeout = full ? kFullPollMilliseconds
                       : static_cast<int>(std::clamp<int64_t>(
                             left.count() + 1, 1, std::chrono::milliseconds(60000).count()));
    pollfd waits[2] = {{full ? -1 : listener_.Get(), POLLIN, 0}, {wakeRead_.Get(), POLLIN, 0}};
    if (::poll(waits, 2, timeout) < 0 && errno != EINTR) break;
    if (waits[1].revents != 0 || !running_.load()) break;
    if (waits[0].revents == 0) continue;
    int socket = ::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) continue;
    std::lock_guard lock(mutex_);
    timeval send{kSendTimeoutSeconds, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof send);
    auto connection = std::make_unique<Connection>(socket);
    Connection& started = *connection;
    inFlight_.fetch_add(1);
    connections_.push_back(std::move(connection));
    started.thread = std::thread([this, &started] {
      // A peer that goes away mid-answer is EPIPE on this connection only,
      // even in a program that has not set SIGPIPE aside (sendfile() has no
      // MSG_NOSIGNAL).
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      Serve(started);
      FinishConnection(started.socket.Get());
      TouchActivity();
      std::lock_guard finished(mutex_);
      started.socket.Reset();
      inFlight_.fetch_sub(1);
      started.done.store(true);
    });
  }
  running_.store(false);
  listener_.Reset();
  ReapFinished(true);
  std::lock_guard lock(mutex_);
  stopped_ = true;
  stoppedSignal_.notify_all();
}

void PreviewServer::Serve(Connection& connection) {
  const int socket = connection.socket.Get();
  bool tooLong = false;
  std::optional<std::string> head = ReceiveHead(socket, tooLong);
  if (!head) {
    if (tooLong) SendError(socket, 431);
    return;
  }
  TouchActivity();
  std::optional<HttpRequest> request = ParseHttpRequest(*head);
  if (!request) return SendError(socket, 400);
  const bool headOnly = request->method == "HEAD";
  if (request->method != "GET" && !headOnly) return SendError(socket, 405);

  // Only addresses of this server: a web site that points its own name at
  // the loopback address gets nothing.
  // Two Host fields are a malformed request, not a choice of the first.
  if (std::count_if(request->fields.begin(), request->fields.end(),
                    [](const auto& field) { return field.first == "host"; }) > 1) {
    return SendError(socket, 400, !headOnly);
  }
  std::optional<std::string> host = request->Field("host");
  const std::string port = std::to_string(port_);
  if (!host || (AsciiLowercase(*host) != std::string("127.0.0.1:").append(port) &&
                AsciiLowercase(*host) != std::string("localhost:").append(port))) {
    return SendError(socket, 404, !headOnly);
  }

  std::optional<PreviewTarget> target = RouteRequestTarget(request->target, token_);
  if (!target) return SendError(socket, 404, !headOnly);
  const bool runtime = target->area == PreviewArea::kRuntime;
  std::optional<std::string> path =
      ResolveInsideFolder(runtime ? options_.runtimeFolder : options_.folder, target->relative);
  if (!path) return SendError(socket, 404, !headOnly);
  FileDescriptor file(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat status {};
  if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return SendError(socket, 404, !headOnly);
  }
  // Named by the address, not by where a link leads.
  const std::string type = MediaTypeFor(target->relative);
  const auto size = static_cast<uint64_t>(status.st_size);

  if (!runtime && IsPage(target->relative) && status.st_size <= kMaxEditedPage) {
    // Planned and sent a piece at a time: pages are never held whole in memory.
    bool readFailed = false;
    const PageReader read = [&](uint64_t offset, std::span<char> destination) {
      ssize_t got;
      while ((got = ::pread(file.Get(), destination.data(), destination.size(),
                            static_cast<off_t>(offset))) < 0 &&
             errno == EINTR) {
      }
      if (got < 0) readFailed = true;
      return got < 0 ? size_t{0} : static_cast<size_t>(got);
    };
    const PageEdit edit = PlanRuntimeScript(
        read, size, "/" + token_ + "/" + std::string(kRuntimePart) + "/ruffle.js");
    if (readFailed) return SendError(socket, 500, !headOnly);
    const uint64_t length = size - (edit.to - edit.from) + edit.insert.size();
    if (SendAll(socket, ResponseHead(200, type, length)) && !headOnly &&
        SendFileBytes(socket, file.Get(), 0, edit.from) && SendAll(socket, edit.insert)) {
      SendFileBytes(socket, file.Get(), static_cast<off_t>(edit.to), size - edit.to);
    }
    return;
  }

  RangeResult range;
  if (std::optional<std::string> field = request->Field("range")) {
    range = ParseByteRange(*field, size);
  }
  switch (range.answer) {
    case RangeAnswer::kUnsatisfiable:
      SendAll(socket, ResponseHead(416, type, 0,
                                   "Content-Range: bytes */" + std::to_string(size) + "\r\n"));
      return;
    case RangeAnswer::kPart: {
      uint64_t count = range.range.last - range.range.first + 1;
      std::string extra = "Accept-Ranges: bytes\r\nContent-Range: bytes " +
                          std::to_string(range.range.first) + "-" +
                          std::to_string(range.range.last) + "/" + std::to_string(size) + "\r\n";
      if (SendAll(socket, ResponseHead(206, type, count, extra)) && !headOnly) {
        SendFileBytes(socket, file.Get(), static_cast<off_t>(range.range.first), count);
      }
      return;
    }
    case RangeAnswer::kWholeFile:
      if (SendAll(socket, ResponseHead(200, type, size, "Accept-Ranges: bytes\r\n")) && !headOnly) {
        SendFileBytes(socket, file.Get(), 0, size);
      }
      return;
  }
}

}  // namespace clipray
