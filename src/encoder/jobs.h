// What a run does: describe its inputs, or write its one output.
#pragma once

#include "encoder/command_line.h"
#include "encoder/media.h"

namespace mmpeg {

// Prints the description of every input; false when one could not be opened.
bool DescribeInputs(const Job& job);

// Writes the job's output. Raises EncoderError (Stopped on a signal), after
// which no output is left behind.
void RunJob(const Job& job);

// The parts of RunJob for each kind of output.
void WriteMovie(const Job& job);
void WriteSound(const Job& job);
void WritePictures(const Job& job);

// A decoded frame's time in its stream's time base, or AV_NOPTS_VALUE.
int64_t FrameTime(const AVFrame& frame);

}  // namespace mmpeg
