// Runs the encoder as a console process: reads its merged output in small
// chunks, turns "frame=" counters into the gauge, captures probe text, and
// stops it when the user asks.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "encoder_client/encoder_command.h"
#include "i18n/localized_texts.h"
#include "platform/user_interface.h"

namespace clipray {

// What a run reads and writes of its caller's state.
struct RunnerContext {
  explicit RunnerContext(UserInterface& owner) : ui(owner) {}

  UserInterface& ui;
  int32_t frameCount = 0;   // the base of the percentage; 0 counts frames as percent
  bool swfFormat = false;   // caps the percentage at 99: SWF building follows
  std::string probeOutput;  // collects the output in "CHECK" mode
  std::string outputTail;   // the last few KiB of the output, in every mode
  // Stops a run that takes longer than this (0: no bound). Inspection bounds
  // the probe so that an input the encoder cannot finish never hangs it.
  std::chrono::milliseconds runLimit{0};
};

// Runs `command` (no shell). `mode` chooses what happens to each chunk: "FLV"
// drives the gauge, "CHECK" appends to context.probeOutput, anything else only
// waits; on return it holds the last chunk read. On failure `errorCode` and
// `errorText` receive a short code and a message. A run refuses to start when a
// stop was already requested. The command is stopped (SIGTERM) when this
// process dies, even by SIGKILL, so that no encoder runs on for nobody. `timeLimitMs` is how long
// to wait for the process to end after its output has closed.
void CallDosAppRedirect(const CommandLine& command, int timeLimitMs, std::string& mode,
                        std::string& errorCode, std::string& errorText, RunnerContext& context);

// The gauge percentage for a chunk of encoder output: the first "frame="
// counter × 100 / total (frameCount, or 100 when 0), halves to even, capped at
// 100 (99 for SWF). Nothing when the chunk has no counter.
std::optional<int> ProgressPercent(std::string_view chunk, int32_t frameCount, bool swfFormat);

// Stops the encoder processes started on behalf of `owner`, and only those:
// never another user's or another program's processes. When one was stopped,
// the gauge is hidden and the status cleared.
void KillFFmpeg(UserInterface& owner);

// Asks one process to end (SIGTERM, so the encoder removes its partial output).
bool ProcessTerminate(pid_t pid);

// The last resort for an unexpected failure: stops the encoder, hides the
// gauge, clears the status and shows "Error 10. " with the failure's message.
void ApplicationEvents1Exception(UserInterface& ui, const LocalizedTexts& texts,
                                 const std::string& message);

}  // namespace clipray
