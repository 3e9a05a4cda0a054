#include "encoder/progress.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace mmpeg {
namespace {

constexpr std::chrono::milliseconds kInterval{250};

std::atomic<bool> gLineOpen{false};

void WriteAll(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (written <= 0) return;  // a closed console does not stop the work
    done += static_cast<size_t>(written);
  }
}

}  // namespace

std::string ProgressLine(const ProgressState& state, double elapsed) {
  const double fps = elapsed > 0 ? static_cast<double>(state.frames) / elapsed : 0;
  const double kilobits = static_cast<double>(state.bytes) * 8 / 1000;
  const double bitrate = state.seconds > 0 ? kilobits / state.seconds : 0;
  char line[160];
  std::snprintf(line, sizeof line,
                "frame=%5lld fps=%3d q=%.1f size=%8lldkB time=%.2f bitrate=%6.1fkbits/s\r",
                static_cast<long long>(state.frames), static_cast<int>(fps + 0.5), state.quality,
                static_cast<long long>(state.bytes / 1024), state.seconds, bitrate);
  return line;
}

Progress::Progress() : started_(std::chrono::steady_clock::now()), printed_(started_) {}

void Progress::Update(const ProgressState& state) {
  if (std::chrono::steady_clock::now() - printed_ >= kInterval) Print(state);
}

void EndProgressLine() {
  if (gLineOpen.exchange(false)) WriteAll("\n");
}

void Progress::Finish(const ProgressState& state) {
  Print(state);
  EndProgressLine();
}

void Progress::Print(const ProgressState& state) {
  printed_ = std::chrono::steady_clock::now();
  WriteAll(ProgressLine(state, std::chrono::duration<double>(printed_ - started_).count()));
  gLineOpen = true;
}

}  // namespace mmpeg
