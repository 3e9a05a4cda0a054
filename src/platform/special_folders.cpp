/*
 * Finds folders by name from the environment, the XDG user-dirs file and the running executable's
 * path, adding a trailing "/" and checking that the folder exists where asked. NamedFolder turns a
 * name into a path through LookUpSpecialFolder, and SpecialFolder keeps that path only when it is
 * a directory. ProgramFolder is the executable's folder unless OverrideProgramFolder stored
 * another, and DataFolder starts from it, so an override should be set before either is asked.
 */
#include "platform/special_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace clipray {
namespace {

namespace fs = std::filesystem;

// A function-local static, empty until OverrideProgramFolder sets it; empty means no override.
std::string& ProgramFolderOverride() {
  static std::string folder;
  return folder;
}

std::string ExecutableFolder() {
  std::error_code error;
  // The Linux link to the running executable; on any error the folder is empty.
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return exe.parent_path().string();
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() { return EnvironmentValue("HOME"); }

// Reads XDG_<kind>_DIR from user-dirs.dirs as xdg-user-dir does, falling back
// to the usual English folder name in the home folder.
std::string XdgUserFolder(const std::string& kind, const std::string& fallback) {
  std::string config = EnvironmentValue("XDG_CONFIG_HOME");
  if (config.empty()) config = HomeFolder() + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_" + kind + "_DIR=";
  while (std::getline(in, line)) {
    // Only lines that begin with the key count. A file that cannot be opened yields no lines and
    // so gives the fallback.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    // "$HOME/Videos" becomes the HOME value followed by "/Videos"; any other value stays as
    // written.
    if (value.rfind("$HOME", 0) == 0) value = HomeFolder() + value.substr(5);
    return value;
  }
  return HomeFolder() + "/" + fallback;
}

std::string LookUpSpecialFolder(const std::string& name) {
  if (name == "temp") {
    std::string temp = EnvironmentValue("TMPDIR");
    return temp.empty() ? "/tmp" : temp;
  }
  if (name == "sys") return ProgramFolder();
  if (name == "win" || name == "sys32" || name == "sys64") return "/";
  if (name == "mypictures") return XdgUserFolder("PICTURES", "Pictures");
  if (name == "mydocuments") return XdgUserFolder("DOCUMENTS", "Documents");
  return {};
}

// The folder `name` stands for, ending in "/", whether or not it exists.
std::string NamedFolder(const std::string& name) {
  std::string folder = LookUpSpecialFolder(name);
  while (!folder.empty() && static_cast<unsigned char>(folder.back()) <= ' ') folder.pop_back();
  if (name == "sys32") folder += "System32/";
  if (name == "sys64") folder += "SysWOW64/";
  // An unknown name, or one that looks up empty, becomes "/". "win" gives "/" and "sys32" gives
  // "/System32/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string SpecialFolder(const std::string& name) {
  std::string folder = NamedFolder(name);
  std::error_code error;
  return fs::is_directory(folder, error) ? folder : std::string();
}

std::string NamedTemporaryFolder() { return NamedFolder("temp"); }

std::string ExistingAbsolutePath(const std::string& path) {
  std::error_code error;
  if (path.empty() || !fs::exists(path, error)) return {};
  fs::path absolute = fs::absolute(path, error);
  // lexically_normal folds "." and ".." without looking at links: "a/./b/../c" becomes "a/c" under
  // the working folder.
  return error ? std::string() : absolute.lexically_normal().string();
}

std::string UserVideosFolder() {
  std::error_code error;
  for (std::string folder : {XdgUserFolder("VIDEOS", "Videos"), HomeFolder()}) {
    if (folder.empty() || !fs::is_directory(folder, error)) continue;
    if (folder.back() != '/') folder += '/';
    return folder;
  }
  return {};
}

std::string ProgramFolder() {
  const std::string& folder = ProgramFolderOverride();
  return folder.empty() ? ExecutableFolder() : folder;
}

void OverrideProgramFolder(const std::string& folder) { ProgramFolderOverride() = folder; }

std::string DataFolder() {
  const std::string programs = ProgramFolder();
  std::error_code error;
  if (!ProgramFolderOverride().empty() || fs::is_directory(programs + "/Languages", error)) {
    return programs;
  }
  // For an executable in /usr/bin this is /usr/share/clipray.
  const fs::path installed = fs::path(programs).parent_path() / "share" / "clipray";
  return fs::is_directory(installed, error) ? installed.string() : programs;
}

}  // namespace clipray
