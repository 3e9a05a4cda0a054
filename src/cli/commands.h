// The commands of clipray-convert, each taking the arguments after its name
// and returning the exit status: 0 all done, 1 a failure, 2 a usage error,
// 130 stopped by Ctrl+C; the conversion adds 75, 143 and 129.
#pragma once

#include <string>
#include <vector>

namespace clipray {

using Arguments = std::vector<std::string>;

// Exit status of a command stopped by Ctrl+C, as shells report a SIGINT.
inline constexpr int kInterruptedStatus = 130;
// Exit status when every failure was one that a retry may mend (EX_TEMPFAIL).
inline constexpr int kTemporaryFailureStatus = 75;

// Prints the problem and where to find the usage to standard error; returns 2.
int UsageError(const std::string& problem);

// [options] FILE...: converts each file.
int ConvertCommand(const Arguments& args);

// --inspect FILE... [--json]: prints each file's properties memo.
int InspectCommand(const Arguments& args);

// --preview FOLDER [--no-open]: serves FOLDER to the browser until Ctrl+C.
int PreviewCommand(const Arguments& args);

// swf-from-flv IN.flv OUT.swf [--link URL] [--no-sound] [--size WxH]: builds an SWF from an FLV.
int SwfFromFlvCommand(const Arguments& args);

}  // namespace clipray
