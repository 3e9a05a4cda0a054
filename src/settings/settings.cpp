#include "settings/settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/files.h"
#include "platform/special_folders.h"
#include "settings/settings_file.h"

namespace clipray {
namespace {

namespace fs = std::filesystem;

// A settings file is a few hundred bytes; only this much of a larger one is
// looked at, so a runaway file cannot exhaust memory at start.
constexpr std::streamsize kMostRead = 1 << 20;

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

struct LoadedSettings {
  bool readable = true;  // false: the file is there but cannot be read
  SettingsFile values;
};

LoadedSettings Load(const std::string& path) {
  LoadedSettings loaded;
  if (path.empty()) {
    loaded.readable = false;
    return loaded;
  }
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) return loaded;
  // Only a regular file is read: opening a named pipe would wait forever.
  if (status.type() != fs::file_type::regular) {
    loaded.readable = false;
    return loaded;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    loaded.readable = false;
    return loaded;
  }
  std::string text(static_cast<size_t>(kMostRead), '\0');
  in.read(text.data(), kMostRead);
  if (in.bad()) {
    loaded.readable = false;
    return loaded;
  }
  text.resize(static_cast<size_t>(in.gcount()));
  // A cut-off last line could hold half a value: drop it.
  if (in.gcount() == kMostRead && in.peek() != std::ifstream::traits_type::eof()) {
    size_t lastEnd = text.find_last_of("\r\n");
    text.resize(lastEnd == std::string::npos ? 0 : lastEnd);
  }
  loaded.values = SettingsFile::Parse(text);
  return loaded;
}

void Save(const SettingsFile& values, const std::string& path) {
  if (path.empty()) throw SettingsError("cannot save the settings: no home folder is known");
  // Write through a symbolic link (kept dot files) rather than replacing it.
  fs::path target = path;
  std::error_code error;
  if (fs::is_symlink(target, error)) {
    fs::path resolved = fs::weakly_canonical(target, error);
    if (!error) target = resolved;
  }
  fs::create_directories(target.parent_path(), error);
  if (error) {
    throw SettingsError("cannot create " + target.parent_path().string() + ": " + error.message());
  }
  try {
    WriteFileAtomically(target.string(), values.Serialize());
  } catch (const PlatformError& failure) {
    throw SettingsError(failure.what());
  }
}

// Reads, changes and writes back the user's file; other values stay as they were.
template <typename Change>
void Update(const std::string& path, Change change) {
  LoadedSettings loaded = Load(path);
  if (!loaded.readable) {
    throw SettingsError("cannot read " + (path.empty() ? std::string("the settings") : path) +
                        "; the settings are not saved");
  }
  change(loaded.values);
  Save(loaded.values, path);
}

std::string ExistingFolderOr(const std::optional<std::string>& folder,
                             const std::string& fallback) {
  std::error_code error;
  if (folder && !folder->empty() && fs::is_directory(*folder, error)) return *folder;
  return fallback;
}

}  // namespace

SettingsPlaces DefaultSettingsPlaces() {
  SettingsPlaces places;
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else if (std::string home = HomeFolder(); !home.empty()) {
    config = home + "/.config";
  }
  if (!config.empty()) places.userFile = config + "/Tervasto/CLIPRAY.conf";
  places.systemFile = "/etc/xdg/Tervasto/CLIPRAY.conf";
  try {
    places.trust = DefaultTrustFolders();
  } catch (const std::exception&) {
    // No home folder: nothing to register the output folder in.
  }
  return places;
}

std::string ProgramFolderWithSlash() {
  std::string folder = SpecialFolder("sys");
  if (folder.empty()) {
    folder = ProgramFolder();
    if (folder.empty() || folder.back() != '/') folder += '/';
  }
  return folder;
}

std::string DefaultUserFolder() {
  std::string folder = UserVideosFolder();
  return folder.empty() ? ProgramFolderWithSlash() : folder;
}

RestoredSettings LoadSettings(const SettingsPlaces& places) {
  const SettingsFile values = Load(places.userFile).values;
  RestoredSettings restored;
  const std::string defaultFolder = DefaultUserFolder();

  const std::optional<std::string> savedOutput = values.String("OutputFolder");
  restored.outputFolder = ExistingFolderOr(savedOutput, defaultFolder);
  restored.outputFolderSaved = savedOutput && restored.outputFolder == *savedOutput;
  if (places.trust.user.empty()) {
    restored.trustError = "cannot find the home folder for the Flash Player trust file";
  } else {
    try {
      AddTrustedFolder(restored.outputFolder, places.trust);
    } catch (const std::exception& failure) {
      restored.trustError = failure.what();
    }
  }
  restored.lastFolder = ExistingFolderOr(values.String("LastDir"), defaultFolder);
  restored.previewInBrowser = values.Integer("PreviewInBrowser").value_or(1) != 0;
  restored.ruffle =
      ParseRuffleMode(values.String("Ruffle").value_or("")).value_or(RuffleMode::kPublic);

  // Each value is applied as it is read; the first one missing ends the step.
  std::optional<int>* placement[] = {&restored.left, &restored.top, &restored.width,
                                     &restored.height};
  const char* names[] = {"L", "T", "W", "H"};
  for (int i = 0; i < 4; ++i) {
    *placement[i] = values.Integer(names[i]);
    if (!*placement[i]) return restored;
  }
  std::optional<int> quality = values.Integer("SWF_Q");
  if (quality && *quality >= 1 && *quality <= 100) restored.quality = *quality;
  return restored;
}

void SaveSettings(const SavedSettings& settings, const SettingsPlaces& places) {
  Update(places.userFile, [&](SettingsFile& values) {
    values.SetString("LastDir", settings.lastFolder);
    values.SetString("OutputFolder", settings.outputFolder);
    values.SetInteger("L", settings.left);
    values.SetInteger("T", settings.top);
    values.SetInteger("W", settings.width);
    values.SetInteger("H", settings.height);
    values.SetInteger("SWF_Q", settings.quality);
    // Only a setting changed from its default is written down.
    if (!settings.previewInBrowser || values.Integer("PreviewInBrowser")) {
      values.SetInteger("PreviewInBrowser", settings.previewInBrowser ? 1 : 0);
    }
    if (settings.ruffle != RuffleMode::kPublic || values.String("Ruffle")) {
      values.SetString("Ruffle", std::string(RuffleModeName(settings.ruffle)));
    }
  });
}

void StoreLanguage(int id, const SettingsPlaces& places) {
  Update(places.userFile, [&](SettingsFile& values) { values.SetInteger("Language", id); });
}

int StoredInterfaceLanguage(const SettingsPlaces& places, int unchosen) {
  LoadedSettings user = Load(places.userFile);
  if (!user.readable) return kEnglishLanguage;
  int id = 0;
  if (std::optional<int> stored = user.values.Integer("Language")) {
    id = *stored;
  } else {
    std::optional<std::string> installer = Load(places.systemFile).values.String("StrLanguage");
    // Only the two digits at characters 4 and 5 count; a sign there is no language.
    if (installer && installer->size() >= 4) {
      std::string digits = installer->substr(3, 2);
      if (digits.find_first_of("+-") == std::string::npos) {
        id = SettingsFile::ParseInteger(digits).value_or(0);
      }
    }
    if (id != 0) {
      try {
        StoreLanguage(id, places);
      } catch (const SettingsError&) {
        // Chosen all the same; the installer's value is read again next time.
      }
    }
  }
  return id == 0 ? (unchosen == 0 ? kEnglishLanguage : unchosen) : id;
}

int ChooseLanguage(int id, const SettingsPlaces& places) {
  try {
    StoreLanguage(id, places);
    return StoredInterfaceLanguage(places);
  } catch (const SettingsError&) {
    return id == 0 ? kEnglishLanguage : id;
  }
}

}  // namespace clipray
