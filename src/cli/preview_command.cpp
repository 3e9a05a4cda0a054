// --preview FOLDER [--no-open]: serves a converted folder to today's browsers
// through the Flash runtime until Ctrl+C.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "preview/preview_content.h"
#include "preview/preview_error.h"
#include "preview/preview_server.h"
#include "publish/ruffle.h"

extern char** environ;

namespace clipray {
namespace {

// The test pages directly in `folder`, by name.
std::vector<std::string> PagesIn(const std::string& folder) {
  std::vector<std::string> pages;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    if (name.front() != '.' && IsPage(name) && entry.is_regular_file(error)) {
      pages.push_back(name);
    }
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

// Starts xdg-open without waiting for it (it may stay as long as the browser
// it started); its output goes to standard error, away from the addresses.
void OpenInBrowser(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  // This program ignores SIGPIPE; the browser it starts must not.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t child = 0;
  int failure = posix_spawnp(&child, "xdg-open", &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failure != 0) {
    std::cerr << "clipray-convert: cannot start xdg-open; open the address above yourself\n";
    return;
  }
  std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
}

}  // namespace

int PreviewCommand(const Arguments& args) {
  std::vector<std::string> targets;
  bool noOpen = false;
  auto app = MakeApp("clipray-convert --preview",
                     "Serves a converted folder (or one test page) on 127.0.0.1 and opens it in "
                     "the browser, where the Flash runtime Ruffle plays the movies, until Ctrl+C. "
                     "Also: clipray-convert preview FOLDER");
  app->add_flag("--no-open", noOpen, "only print the addresses; open no browser");
  app->add_option("folder", targets, "a converted folder or a test page (.html)")
      ->type_name("FOLDER")
      ->option_text("FOLDER");
  if (auto status = Parse(*app, args, targets)) return *status;
  if (targets.empty()) return UsageError("--preview needs a folder");
  if (targets.size() > 1) return UsageError("--preview takes one folder");
  const std::string& target = targets.front();
  const bool open = !noOpen;

  // A page names its folder; a folder shows its pages.
  std::error_code error;
  std::string folder = target;
  std::vector<std::string> pages;
  if (std::filesystem::is_regular_file(target, error) && IsPage(target)) {
    folder = std::filesystem::absolute(target, error).parent_path().string();
    pages.push_back(std::filesystem::path(target).filename().string());
  } else if (std::filesystem::is_directory(target, error)) {
    pages = PagesIn(target);
  } else {
    std::cerr << "clipray-convert: " << target << " is not a folder\n";
    return 1;
  }
  if (pages.empty()) {
    std::cerr << "clipray-convert: " << target << " holds no test page (.html) to preview\n";
    return 1;
  }

  // Ctrl+C is taken here, not by a handler: the server's threads inherit
  // the blocked signals and this thread waits for them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::unique_ptr<PreviewServer> server;
  try {
    server = std::make_unique<PreviewServer>(PreviewOptions{folder, ShippedRuffleFolder()});
  } catch (const PreviewError& failure) {
    std::cerr << "clipray-convert: " << failure.what() << "\n";
    return 1;
  }
  for (const std::string& page : pages) std::cout << server->UrlFor(page) << "\n";
  std::cout.flush();
  std::cerr << "Serving " << folder << " on 127.0.0.1 until Ctrl+C "
            << "(or 30 minutes without a request).\n";
  if (open) OpenInBrowser(server->UrlFor(pages.front()));

  const timespec wait{1, 0};
  while (server->Running()) {
    if (sigtimedwait(&stopSignals, nullptr, &wait) > 0) server->Stop();
  }
  server->WaitUntilStopped();
  std::cerr << "Preview stopped.\n";
  return 0;
}

}  // namespace clipray
