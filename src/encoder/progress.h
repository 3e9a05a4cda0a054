// The progress line printed while encoding, in the form converters read:
// "frame=%5d fps=%3d q=%.1f size=%8dkB time=%.2f bitrate=%6.1fkbits/s" and a
// carriage return, at least twice a second and once at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace mmpeg {

struct ProgressState {
  int64_t frames = 0;
  double quality = 0;
  int64_t bytes = 0;
  double seconds = 0;  // the output's time so far
};

// The line for `state` after `elapsed` seconds of work, with its CR.
std::string ProgressLine(const ProgressState& state, double elapsed);

// Ends a progress line left open, so that a message after it stands on a line
// of its own.
void EndProgressLine();

class Progress {
 public:
  Progress();
  // Prints when a quarter second has passed since the last line.
  void Update(const ProgressState& state);
  // Prints the last line and ends it.
  void Finish(const ProgressState& state);

 private:
  void Print(const ProgressState& state);

  std::chrono::steady_clock::time_point started_, printed_;
};

}  // namespace mmpeg
