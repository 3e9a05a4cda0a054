// A small web server on the loopback address that lets today's browsers play
// a converted folder through the Ruffle Flash runtime: it serves the folder
// read-only behind a random path token, serves the runtime beside it, and adds
// the runtime's script to the pages it sends (the files stay as they are).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/file_descriptor.h"

namespace clipray {

struct PreviewOptions {
  std::string folder;         // the folder served
  std::string runtimeFolder;  // ruffle.js and the files it loads
  // The server stops by itself after this long without a request.
  std::chrono::milliseconds idleLimit = std::chrono::minutes(30);
};

// The decision of the idle stop: nothing in flight and the limit reached.
bool IdleLimitReached(std::chrono::steady_clock::time_point lastRequest,
                      std::chrono::steady_clock::time_point now,
                      std::chrono::milliseconds idleLimit, int connectionsInFlight);

class PreviewServer {
 public:
  // Listens on 127.0.0.1 at a free port and starts serving; raises
  // PreviewError when the folder or the runtime is missing or no port is free.
  explicit PreviewServer(PreviewOptions options);
  ~PreviewServer();
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;

  uint16_t Port() const { return port_; }
  const std::string& Token() const { return token_; }
  // "http://127.0.0.1:PORT/TOKEN/" + the path relative to the folder, encoded.
  std::string UrlFor(const std::string& relative) const;

  bool Running() const { return running_.load(); }
  // Stops serving: open connections are cut, the port is given back.
  void Stop();
  // Returns once the server has stopped, by Stop() or the idle limit.
  void WaitUntilStopped();

 private:
  struct Connection;

  void AcceptLoop();
  void Serve(Connection& connection);
  void TouchActivity();
  void ReapFinished(bool all);

  PreviewOptions options_;
  std::string token_;
  uint16_t port_ = 0;
  FileDescriptor listener_;
  // A byte written here wakes the acceptor when the server stops.
  FileDescriptor wakeRead_;
  FileDescriptor wakeWrite_;
  std::atomic<bool> running_{true};
  std::atomic<int64_t> lastActivity_{0};  // steady clock ticks
  std::atomic<int> inFlight_{0};

  std::mutex stopMutex_;  // one Stop() at a time joins the acceptor
  std::mutex mutex_;      // guards connections_ and the stopped state
  std::condition_variable stoppedSignal_;
  bool stopped_ = false;
  std::list<std::unique_ptr<Connection>> connections_;
  std::thread acceptor_;
};

}  // namespace clipray
