// What the benchmarks share: running a program quietly, making their source and timing work.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// One run of a program: wall and processor time and peak memory, its own
// and that of every program it started and waited for.
struct Measured {
  bool ok = false;
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time, all threads and children
  long peakKilobytes = 0;
};

inline Measured Measure(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  Measured run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  // wait4 reports the largest resident size of the process and of the
  // children it waited for, and their summed processor time.
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKilobytes = usage.ru_maxrss;
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// Runs a program with its output discarded; true when it exited with 0.
inline bool Run(const std::vector<std::string>& argv) { return Measure(argv).ok; }

// Makes the benches' source at `path`: an AVI of 60 s of a 640 x 480 test picture at 25 frames
// per second in MPEG-4 at quantiser `videoQuality`, with a 44.1 kHz stereo tone coded by
// `soundCodec` (ffmpeg's -c:a value and any options after it). True when ffmpeg succeeded.
inline bool MakeSource(const std::string& path, int videoQuality,
                       const std::vector<std::string>& soundCodec) {
  std::vector<std::string> argv{"ffmpeg",
                                "-y",
                                "-nostdin",
                                "-f",
                                "lavfi",
                                "-i",
                                "testsrc=size=640x480:rate=25:duration=60",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=duration=60:sample_rate=44100",
                                "-ac",
                                "2",
                                "-c:v",
                                "mpeg4",
                                "-q:v",
                                std::to_string(videoQuality),
                                "-c:a"};
  argv.insert(argv.end(), soundCodec.begin(), soundCodec.end());
  argv.push_back(path);
  return Run(argv);
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

template <typename Work>
double MedianSeconds(int runs, Work work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace bench
