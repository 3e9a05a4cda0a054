// The SWF output step: builds an SWF movie from the encoder's FLV with the system's own movie
// builder, with the FLV's sound and an invisible button that opens the link.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "flv/flv_index.h"
#include "i18n/localized_texts.h"
#include "platform/user_interface.h"
#include "swf/movie/movie_builder.h"

namespace clipray {

struct SwfOutputOptions {
  std::string flvFile;       // the encoder's FLV; read, never deleted here
  std::string outputFile;    // replaced by the movie
  int32_t width = 0;         // the movie's size in pixels (already normalised); 0 takes the
  int32_t height = 0;        // FLV's picture size
  bool audioEnabled = true;  // embed the FLV's sound when it has some
  std::string linkUrl;       // a button covering the movie opens it, unless empty or "http://"
  bool loop = true;          // off: the first frame carries an empty action block
  std::function<bool()> stopRequested;  // polled while building and writing; true stops the step
};

// Progress of the step: stage 1 while the movie is built, 2 while it is compressed and saved,
// with a percentage 0 to 100.
using SwfOutputProgress = std::function<void(int stage, int percent)>;

struct SwfOutputResult {
  bool ok = false;
  // Why the step failed, naming the file and the cause; empty on success.
  std::string error;
  bool aborted = false;  // stopped on request; nothing left at the output
  // Where the FLV was damaged or cut off and what was skipped (FlvIndex's
  // DamageReport), when the movie was built from the rest; empty otherwise.
  std::string warning;
};

// Builds the movie and writes it, zlib-compressed, to options.outputFile while it is built, so
// that memory does not grow with the movie. The output name only ever holds a complete movie:
// the movie goes to a hidden temporary file in the same folder, named with the process's id,
// which replaces the output once complete; such files of runs that were killed are removed
// by the next run into that folder. Messages name the output, never the temporary file.
// Refused before anything is written: an
// FLV that is not a regular file (never opened, so a named pipe cannot block), an output that
// exists and is not a regular file, or that is the FLV itself. Every failure (those, an FLV
// that cannot be read, is not an FLV, has no video frames or more than 65,535, a sound that
// cannot be streamed, a failed write, an FLV whose damage took most of the movie) and a stop
// come back as an error, and then the output is as it was and no temporary file is left.
SwfOutputResult BuildSwfFromFlv(const SwfOutputOptions& options, const SwfOutputProgress& progress);

// The building part of the step: fills `movie` (made with the frame size in twips, rate 12)
// from `flv` as BuildSwfFromFlv does, then streams the movie into `file` as BuildSwfFromFlv
// does, or without a file builds its body in memory. Raises FlvError or SwfError.
void BuildSwfMovie(MovieBuilder& movie, std::unique_ptr<FlvIndex> flv,
                   const SwfOutputOptions& options, const SwfOutputProgress& progress,
                   OutputStream* file = nullptr);

// Shows the step's progress on the gauge with the hints "infoSWFcreation" (stage 1) and
// "infoSWFsaving" (stage 2), letting the interface process its events after each report.
SwfOutputProgress MovieProgress(UserInterface& ui, const LocalizedTexts& texts);

}  // namespace clipray
