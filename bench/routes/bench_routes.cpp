// Times each route of clipray-convert against the ffmpeg program's one command
// for the same result, the two taking turns in the same run: wall time,
// processor time (the converter's encoder runs included) and peak memory.
// Sources, made at bench time: 60 s 640x480 MPEG-4 with stereo MP3 in an AVI,
// and 20 s 1920x1080 H.264 with AAC in an MP4, as a phone records. Also times
// mmpeg's encode alone and the programs' starts (--version).
// Usage: bench_routes [runs] [earlier-programs-folder]   (default 3 runs; the
// median of each side counts). With a folder holding an earlier build's
// clipray-convert and mmpeg (and its Players/ and Languages/), that build takes
// its turns too, so that before and after are measured in the same run.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

using bench::Measure;
using bench::Measured;
using bench::Median;

namespace {

// The sides of a comparison: this build, an optional earlier build, ffmpeg.
constexpr int kOurs = 0, kEarlier = 1, kFfmpeg = 2;

struct Sides {
  std::vector<double> wall[3], cpu[3];
  long peak[3] = {0, 0, 0};
  bool ok = true;
};

// Runs the commands in turn `runs` times; an empty command is left out.
Sides Compare(int runs, const std::vector<std::string> (&commands)[3]) {
  Sides sides;
  for (int i = 0; i < runs; ++i) {
    for (int side = 0; side < 3; ++side) {
      if (commands[side].empty()) continue;
      const Measured run = Measure(commands[side]);
      sides.ok = sides.ok && run.ok;
      sides.wall[side].push_back(run.seconds);
      sides.cpu[side].push_back(run.cpuSeconds);
      sides.peak[side] = std::max(sides.peak[side], run.peakKilobytes);
    }
  }
  return sides;
}

bool Print(const char* what, const Sides& sides) {
  for (int side : {kOurs, kEarlier}) {
    if (sides.wall[side].empty()) continue;
    const double wall = Median(sides.wall[side]), cpu = Median(sides.cpu[side]);
    const double wallFfmpeg = Median(sides.wall[kFfmpeg]), cpuFfmpeg = Median(sides.cpu[kFfmpeg]);
    std::printf(
        "%-26s %-7s %6.2f s / %6.2f s  cpu %6.2f s / %6.2f s  peak %7ld / %7ld KiB"
        "  ratio wall %.2f cpu %.2f peak %.2f%s\n",
        what, side == kOurs ? "this" : "earlier", wall, wallFfmpeg, cpu, cpuFfmpeg,
        sides.peak[side], sides.peak[kFfmpeg], wall / wallFfmpeg, cpu / cpuFfmpeg,
        static_cast<double>(sides.peak[side]) / static_cast<double>(sides.peak[kFfmpeg]),
        sides.ok ? "" : "  [some runs failed]");
  }
  return sides.ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  // Programs folders: this build's, and an earlier build's when one is given.
  const std::string folders[2] = {CLIPRAY_PROGRAM_DIR, argc > 2 ? argv[2] : ""};
  for (const std::string& programs : folders) {
    if (!programs.empty() && (!std::filesystem::exists(programs + "/mmpeg") ||
                              !std::filesystem::exists(programs + "/clipray-convert"))) {
      std::fprintf(stderr, "bench_routes: %s holds no mmpeg or clipray-convert\n",
                   programs.c_str());
      return 1;
    }
  }
  char folderName[] = "/tmp/bench-routes-XXXXXX";
  if (!::mkdtemp(folderName)) return 1;
  const std::string folder = folderName;
  const std::string clip = folder + "/clip.avi", phone = folder + "/phone.mp4";
  const std::string wav = folder + "/sound.wav";
  const bool made = bench::MakeSource(clip, 3, {"libmp3lame", "-b:a", "192k"}) &&
                    Measure({"ffmpeg",
                             "-y",
                             "-nostdin",
                             "-f",
                             "lavfi",
                             "-i",
                             "testsrc2=size=1920x1080:rate=30:duration=20",
                             "-f",
                             "lavfi",
                             "-i",
                             "sine=duration=20:sample_rate=48000",
                             "-ac",
                             "2",
                             "-c:v",
                             "libx264",
                             "-preset",
                             "veryfast",
                             "-pix_fmt",
                             "yuv420p",
                             "-c:a",
                             "aac",
                             "-b:a",
                             "128k",
                             phone})
                        .ok &&
                    Measure({folders[0] + "/mmpeg", "-i", clip, "-vn", wav}).ok;
  if (!made) {
    std::fprintf(stderr, "bench_routes: cannot make the sources\n");
    std::filesystem::remove_all(folder);
    return 1;
  }

  using Commands = std::vector<std::string>[3];
  // Quality 90 is quantiser 6; the best sound is 44.1 kHz at 128 kbit/s.
  auto converter = [&](const std::string& format, const std::string& source,
                       const std::vector<std::string>& more, Commands& commands) {
    for (int side : {kOurs, kEarlier}) {
      if (folders[side].empty()) continue;
      commands[side] = {folders[side] + "/clipray-convert",
                        "--format",
                        format,
                        "--quality",
                        "90",
                        "--keyframe",
                        "20",
                        "--audio-quality",
                        "best",
                        "--stereo",
                        "--overwrite",
                        "--ruffle",
                        "none",
                        "-q",
                        "--output-folder",
                        folder + "/out" + std::to_string(side)};
      commands[side].insert(commands[side].end(), more.begin(), more.end());
      commands[side].push_back(source);
    }
  };
  auto ffmpeg = [&](const std::string& source, const std::string& target,
                    const std::vector<std::string>& more, Commands& commands) {
    commands[kFfmpeg] = {"ffmpeg", "-y",   "-nostdin",   "-i",  source,
                         "-c:v",   "flv1", "-q:v",       "6",   "-g",
                         "20",     "-c:a", "libmp3lame", "-ar", "44100",
                         "-b:a",   "128k", "-ac",        "2",   folder + "/" + target};
    commands[kFfmpeg].insert(commands[kFfmpeg].end(), more.begin(), more.end());
  };
  // The player's page shows the first frame: ffmpeg writes it as a second output.
  const std::vector<std::string> picture{"-ss", "1",   "-frames:v",
                                         "1",   "-an", folder + "/first.png"};

  // The machine may be shared: its load is part of the figures.
  char load[64] = "unknown\n";
  if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(load, sizeof load, file)) load[0] = '\0';
    std::fclose(file);
  }
  std::printf("median of %d runs, ours / ffmpeg's; load averages before: %s", runs, load);
  std::fflush(stdout);
  bool ok = true;
  struct Route {
    const char* name;
    const char* format;
    const std::string* source;
    std::vector<std::string> options;
    const char* target;
    const std::vector<std::string>* more;
  };
  const std::vector<std::string> none;
  const Route routes[] = {
      {"flv", "flv", &clip, {}, "t.flv", &none},
      {"flv-player", "flv-player", &clip, {}, "t.flv", &picture},
      {"swf", "swf", &clip, {}, "t.swf", &none},
      {"swf --link", "swf", &clip, {"--link", "https://example.com/"}, "t.swf", &none},
      {"flv, 1080p H.264 + AAC", "flv", &phone, {}, "t.flv", &none},
  };
  for (const Route& route : routes) {
    Commands commands;
    converter(route.format, *route.source, route.options, commands);
    ffmpeg(*route.source, route.target, *route.more, commands);
    ok = Print(route.name, Compare(runs, commands)) && ok;
    std::fflush(stdout);
  }
  {
    Commands commands;
    for (int side : {kOurs, kEarlier}) {
      if (folders[side].empty()) continue;
      commands[side] = {folders[side] + "/mmpeg",
                        "-qscale",
                        "6",
                        "-i",
                        clip,
                        "-g",
                        "20",
                        "-s",
                        "320x240",
                        "-i",
                        wav,
                        "-ar",
                        "44100",
                        "-ab",
                        "128",
                        "-ac",
                        "2",
                        "-y",
                        folder + "/m" + std::to_string(side) + ".flv"};
    }
    commands[kFfmpeg] = {"ffmpeg", "-y",    "-nostdin", "-i",   clip,   "-i",   wav,
                         "-map",   "0:v",   "-map",     "1:a",  "-q:v", "6",    "-g",
                         "20",     "-s",    "320x240",  "-c:v", "flv1", "-c:a", "libmp3lame",
                         "-ar",    "44100", "-b:a",     "128k", "-ac",  "2",    folder + "/t.flv"};
    ok = Print("mmpeg alone, to 320x240", Compare(runs, commands)) && ok;
  }
  // Starts are short: more of them.
  const int starts = std::max(runs, 9);
  for (const char* program : {"mmpeg", "clipray-convert"}) {
    Commands commands;
    for (int side : {kOurs, kEarlier}) {
      if (folders[side].empty()) continue;
      commands[side] = {folders[side] + "/" + program,
                        program[0] == 'm' ? "-version" : "--version"};
    }
    commands[kFfmpeg] = {"ffmpeg", "-version"};
    const std::string name = std::string(program) + " version";
    ok = Print(name.c_str(), Compare(starts, commands)) && ok;
  }
  std::printf("goals: routes at most 0.80 wall, 1.10 cpu, 1.00 peak; mmpeg alone at most 0.60\n");
  std::filesystem::remove_all(folder);
  return ok ? 0 : 1;
}
