// The program's settings: a per-user INI file restored when the window opens
// and saved when it closes, and a read-only system-wide file that holds the
// installer's language. Both fronts (window and terminal) share them.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "i18n/languages.h"
#include "request/ruffle_mode.h"
#include "settings/trust_file.h"

namespace clipray {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every place outside the program that the settings touch; tests point them
// into a temporary folder.
struct SettingsPlaces {
  std::string userFile;    // $XDG_CONFIG_HOME/Tervasto/CLIPRAY.conf (~/.config by default)
  std::string systemFile;  // /etc/xdg/Tervasto/CLIPRAY.conf, only ever read
  TrustFolders trust;      // where LoadSettings registers the output folder
};
SettingsPlaces DefaultSettingsPlaces();

// The program's folder, ending in "/": where missing folders fall back to.
std::string ProgramFolderWithSlash();

// Where the folders start when none was saved or the saved one is gone: the
// user's videos folder, else the home folder (the installed program's folder
// is not the user's to write), else the program's folder; ending in "/".
std::string DefaultUserFolder();

struct RestoredSettings {
  std::string lastFolder;          // an existing folder, else DefaultUserFolder()
  std::string outputFolder;        // an existing folder, else DefaultUserFolder()
  bool outputFolderSaved = false;  // outputFolder is the saved one
  // "L", "T", "W", "H" up to the first one missing or not an integer; apply
  // the ones present, the window keeps its designed value for the rest.
  std::optional<int> left, top, width, height;
  // "SWF_Q" when all of "L" to "SWF_Q" were read and it lies in 1 to 100, else 90.
  int quality = 90;
  // "PreviewInBrowser": test pages open through the browser preview; on
  // unless stored as 0.
  bool previewInBrowser = true;
  // "Ruffle": how the test pages bring Ruffle, "public", "copy" or "none";
  // public when missing or unknown.
  RuffleMode ruffle = RuffleMode::kPublic;
  // Why registering the output folder with the Flash Player failed; empty
  // when it succeeded. Starting goes on either way.
  std::string trustError;
};

// Reads the user's settings file (a missing, unreadable or damaged file
// counts as one without the values it lacks) and registers the output folder
// with AddTrustedFolder.
RestoredSettings LoadSettings(const SettingsPlaces& places = DefaultSettingsPlaces());

struct SavedSettings {
  std::string lastFolder;
  std::string outputFolder;
  int left = 0, top = 0, width = 0, height = 0;  // of the whole window
  int quality = 90;
  bool previewInBrowser = true;
  RuffleMode ruffle = RuffleMode::kPublic;
};

// Writes the settings, keeping the stored "Language". The file is written
// beside the old one and renamed over it, so a crash or a full disk never
// loses the previous settings. Raises SettingsError when the folder cannot
// be created, the file cannot be written, or an existing file cannot be read
// (saving over it would lose the language stored in it).
void SaveSettings(const SavedSettings& settings,
                  const SettingsPlaces& places = DefaultSettingsPlaces());

// The interface language to use: the user's stored "Language", else
// characters 4 and 5 of the installer's "StrLanguage" (then stored as
// "Language" for the next start), else English (9). 0 means none. `unchosen`
// is the language when neither file names one: the locale's when a file for
// it is installed; it is not stored.
int StoredInterfaceLanguage(const SettingsPlaces& places = DefaultSettingsPlaces(),
                            int unchosen = kEnglishLanguage);

// A language chosen in the menu: stores `id` as "Language" and returns the
// language to apply. When it cannot be stored the choice still holds for this
// run.
int ChooseLanguage(int id, const SettingsPlaces& places = DefaultSettingsPlaces());

// Stores `id` as "Language"; raises SettingsError as SaveSettings does.
void StoreLanguage(int id, const SettingsPlaces& places = DefaultSettingsPlaces());

}  // namespace clipray
