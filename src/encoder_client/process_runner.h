// Runs the encoder as a console process: reads its merged output in small
// chunks, turns "frame=" counters into the gauge, captures probe text, and
// stops it when the user asks.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "encoder_client/encoder_command.h"
#include "i18n/localized_texts.h"
#include "platform/user_interface.h"

namespace clipray {

// What happens to each chunk of the encoder's output.
enum class EncoderMode {
  kProgress,  // its "frame=" counters drive the gauge
  kProbe,     // it is collected in the result's probeOutput
  kQuiet,     // only its end is kept
};

// What a run reads of its caller's state.
struct RunnerContext {
  explicit RunnerContext(UserInterface& owner) : ui(owner) {}

  UserInterface& ui;
  int32_t frameCount = 0;  // the base of the percentage; 0 counts frames as percent
  bool swfFormat = false;  // caps the percentage at 99: SWF building follows
  // Stops a run that takes longer than this (0: no bound). Inspection bounds
  // the probe so that an input the encoder cannot finish never hangs it.
  std::chrono::milliseconds runLimit{0};
};

enum class EncoderEnding {
  kFinished,     // the process ended by itself
  kRefused,      // not started: a stop was already requested, or no pipe for its output
  kStartFailed,  // the program could not be started
  kStopped,      // stopped: by the user, by the run limit, or not ending in time
};

struct EncoderResult {
  EncoderEnding ending = EncoderEnding::kRefused;
  // The exit code of a process that ended by itself (not by a signal).
  std::optional<int> exitCode;
  std::string probeOutput;  // the whole output, in EncoderMode::kProbe only
  std::string outputTail;   // the last few KiB of the output, in every mode
  std::string lastChunk;    // the last chunk read, at most 255 bytes
};

// Runs `command` (no shell). A run refuses to start when a stop was already
// requested. The command is stopped (SIGTERM) when this process dies, even by
// SIGKILL, so that no encoder runs on for nobody.
EncoderResult RunEncoder(const CommandLine& command, EncoderMode mode, RunnerContext& context);

// The gauge percentage for a chunk of encoder output: the first "frame="
// counter × 100 / total (frameCount, or 100 when 0), halves to even, capped at
// 100 (99 for SWF). Nothing when the chunk has no counter.
std::optional<int> ProgressPercent(std::string_view chunk, int32_t frameCount, bool swfFormat);

// Stops the encoder processes started on behalf of `owner`, and only those:
// never another user's or another program's processes. When one was stopped,
// the gauge is hidden and the status cleared.
void StopEncoders(UserInterface& owner);

// The last resort for an unexpected failure: stops the encoder, hides the
// gauge, clears the status and shows "Error 10. " with the failure's message.
// Returns the message shown.
std::string ReportUnexpectedError(UserInterface& ui, const LocalizedTexts& texts,
                                  const std::string& message);

}  // namespace clipray
