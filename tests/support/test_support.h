// Helpers shared by the tests: temporary folders, running programs, sample
// media made with the ffmpeg program, and a user interface that records.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_interface.h"

namespace clipray::testing {

// A fresh folder under the temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The program's locale set to `name` (as setlocale(LC_ALL, name) sets it)
// while the object lives; Active() is false when the system lacks that locale
// (./test makes tr_TR.UTF-8 where it can).
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool Active() const { return active_; }

 private:
  std::string before_;
  bool active_ = false;
};

struct ProcessResult {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs `argv` (no shell) and waits for it, with standard input from /dev/null.
ProcessResult RunProgram(const std::vector<std::string>& argv);

// The build's program folder (bin/), where clipray-convert and mmpeg live.
std::string ProgramDir();
std::string SourceDir();

// The start of a command line that runs a program of ours in a home of its own: `env` without
// the job engines' indexes, with HOME, XDG_CONFIG_HOME and TMPDIR inside `home` (whose tmp/
// the caller makes).
std::vector<std::string> IsolatedEnvironment(const std::string& home);

// Makes a sample with the ffmpeg program: `ffmpeg -y -loglevel error <args> <output>`.
// Fails the current test when ffmpeg fails.
void MakeMedia(const std::vector<std::string>& args, const std::string& output);

void WriteFile(const std::string& path, const std::string& bytes);

// zlib's inflate of one whole zlib stream (its Adler-32 checked); fails the current test on any
// error or on bytes after the stream's end.
std::string InflateZlib(const std::string& compressed);

// "78 00 05": the bytes as upper-case hex, one blank between bytes.
std::string HexOfBytes(std::string_view bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

// Runs `work` in a child process as another user (uid and gid 65534), and
// waits for it: false when this process cannot become another user (it does
// not run as the superuser), or when `work` returned false.
bool RunAsAnotherUser(const std::function<bool()>& work);

// Records everything said to the user; answers questions with `answerYes`.
class RecordingUserInterface : public UserInterface {
 public:
  void ShowGauge(bool visible) override { gaugeVisible = visible; }
  void SetGaugeHint(const std::string& hint) override { hints.push_back(hint); }
  void SetGauge(int percent) override { gauge.push_back(percent); }
  void SetStatus(const std::string& text) override { status = text; }
  void ShowMessage(const std::string& text, MessageIcon icon) override {
    messages.push_back(text);
    icons.push_back(icon);
  }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    return answerYes;
  }
  void ProcessEvents() override { ++eventsProcessed; }
  void OpenFolder(const std::string& folder) override { opened.push_back(folder); }
  void OpenDocument(const std::string& path) override { opened.push_back(path); }
  void ShowHelpTopic(int topic) override { helpTopics.push_back(topic); }

  bool answerYes = true;
  bool gaugeVisible = false;
  int eventsProcessed = 0;
  std::string status;
  std::vector<std::string> hints, messages, questions, opened;
  std::vector<int> gauge, helpTopics;
  std::vector<MessageIcon> icons;
};

}  // namespace clipray::testing
