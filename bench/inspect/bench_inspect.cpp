// Times `clipray-convert --inspect` on a 60 s 640 x 480 MP4 against what a
// user would otherwise run for the same answers: `ffprobe F` and
// `ffmpeg -ss 1 -i F -frames:v 1 x.png`, measured in the same run.
// Usage: bench_inspect [runs]   (default 5; the median of each side counts)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs a program with its output discarded; true when it exited with 0.
bool Run(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string programs = CLIPRAY_PROGRAM_DIR;
  if (!std::filesystem::exists(programs + "/mmpeg")) {
    std::fprintf(stderr, "bench_inspect: %s/mmpeg is not built\n", programs.c_str());
    return 1;
  }
  char folderName[] = "/tmp/bench-inspect-XXXXXX";
  if (!::mkdtemp(folderName)) return 1;
  const std::string folder = folderName;
  const std::string clip = folder + "/sample.mp4";
  if (!Run({"ffmpeg", "-y",      "-loglevel", "error",
            "-f",     "lavfi",   "-i",        "testsrc=size=640x480:rate=25:duration=60",
            "-f",     "lavfi",   "-i",        "sine=duration=60:sample_rate=44100",
            "-c:v",   "libx264", "-preset",   "veryfast",
            "-c:a",   "aac",     "-ac",       "2",
            clip})) {
    std::fprintf(stderr, "bench_inspect: cannot make the sample\n");
    return 1;
  }

  bool ok = true;
  const double ours = MedianSeconds(runs, [&] {
    ok = Run({programs + "/clipray-convert", "--inspect", clip}) && ok;
  });
  const double reference = MedianSeconds(runs, [&] {
    ok = Run({"ffprobe", "-loglevel", "error", "-show_format", "-show_streams", clip}) && ok;
    ok = Run({"ffmpeg", "-y", "-loglevel", "error", "-ss", "1", "-i", clip, "-frames:v", "1",
              folder + "/x.png"}) &&
         ok;
  });
  std::filesystem::remove_all(folder);
  std::printf("60 s 640x480 H.264 MP4, median of %d runs\n", runs);
  std::printf("clipray-convert --inspect      %8.1f ms\n", ours * 1000);
  std::printf("ffprobe + ffmpeg -ss 1 (1 png) %8.1f ms\n", reference * 1000);
  std::printf("ratio %.2f (goal: at most 1.5)%s\n", ours / reference,
              ok ? "" : "  [some runs failed]");
  return ok ? 0 : 1;
}
