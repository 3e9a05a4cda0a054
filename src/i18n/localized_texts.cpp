/*
 * Holds the table of every text key with its English default and answers lookups against it.
 * LocalizedTexts keeps a map from key to current text. ResetToEnglish refills that map from
 * kTexts, and SetTranslated overwrites single entries, adding the layout blanks that BlanksOf
 * chooses. Only keys in kTexts ever enter the map, so a value for any other key is dropped. The
 * static functions read kTexts directly and need no instance.
 */
#include "i18n/localized_texts.h"

#include <algorithm>
#include <array>
#include <map>

#include "platform/special_folders.h"

namespace clipray {
namespace {

struct TextEntry {
  std::string_view key;
  std::string_view english;
  // A text this program added to the classic set: older language files lack
  // it, so a file without it leaves it English rather than showing its key.
  bool added = false;
};

// The table of every named text. "msgNotEnoughSpace" is completed with the
// temporary folder when it is read (see EnglishDefault), named even when it is
// missing, since that may be why the conversion failed.
constexpr std::array kTexts = {
    TextEntry{"mnuAbout", "About"},
    TextEntry{"mnuHelp", "Help..."},
    TextEntry{"mnuSelectLanguage", "Select language"},
    TextEntry{"txtVideoSettings", " Video Settings "},
    TextEntry{"txtQuaitySize", "Quality / file size: "},
    TextEntry{"txtPoor", "Poor"},
    TextEntry{"txtBest", "Best"},
    TextEntry{"txtKeyframe", "Keyframe interval:"},
    TextEntry{"txtWidth", "Width (in pixels):"},
    TextEntry{"txtHeight", "Height (in pixels):"},
    TextEntry{"txtAspect", "Preserve aspect ratio"},
    TextEntry{"txtResize", "Resize the movie"},
    TextEntry{"txtLink", "Link to URL:"},
    TextEntry{"txtAudioSettings", " Audio Settings "},
    TextEntry{"txtAudioQuality", "Audio quality:"},
    TextEntry{"txtEnableAudio", "Enable audio"},
    TextEntry{"txtStereo", "Stereo"},
    TextEntry{"txtOutputFormat", " Output Format "},
    TextEntry{"txtLoopPlayback", "Loop playback"},
    TextEntry{"btnConvertNow", "Convert Now"},
    TextEntry{"txtOutputFolder", " Output Folder "},
    TextEntry{"btnSelect", "Select..."},
    TextEntry{"txtFLVPplayer", "FLV+player"},
    TextEntry{"txtSelectPlayer", "Select player:"},
    TextEntry{"btnSelectFolder", "Select folder:"},
    TextEntry{"infoFilename", "Filename: "},
    TextEntry{"infoFileType", "Filetype: "},
    TextEntry{"infoVideo", "Video: "},
    TextEntry{"infoWidthHeight", "Width x Height: "},
    TextEntry{"infoFrames", "Frames: "},
    TextEntry{"infoFrameRate", "FrameRate: "},
    TextEntry{"infoDuration", "Duration: "},
    TextEntry{"infoSound", "Sound: "},
    TextEntry{"infoSoundNo", "Sound: No"},
    TextEntry{"infoPixels", " pixels"},
    TextEntry{"infoCodec", "Codec: "},
    TextEntry{"infoUnknownCodec", "Codec: Unknown"},
    TextEntry{"infoNotInstalled", "- not installed"},
    TextEntry{"infoFPS", " fps"},
    TextEntry{"infoSeconds", " seconds"},
    TextEntry{"msgCouldNotOpen", "Could not open the video file"},
    TextEntry{"msgUnknownFormat", "Unknown video format"},
    TextEntry{"msgCodecNotInstalled",
              "The required video codec %1 for the file %2 is not installed or cannot be "
              "located. Please install or re-install the required video codec and try again."},
    TextEntry{"msgFileExists", "The file %1 already exists. Do you want to owerwrite it?"},
    TextEntry{"msgFileCreated", "The file %1 has been successfully created."},
    TextEntry{"msgError", "Error"},
    TextEntry{"msgFatalError",
              "Fatal error: Could not load the library. Please re-install this program."},
    TextEntry{"msgCouldNotWrite",
              "Could not write the file to the output folder. Check permissions or disk space."},
    TextEntry{"msgAborted", "File conversion has been aborted."},
    TextEntry{"msgErrorConverting",
              "There was an error while converting the file. Conversion has been terminated."},
    TextEntry{"msgNotEnoughSpace",
              "There was an error while converting the file. Probably not enough space in the "
              "temporary folder "},
    TextEntry{"infoExtractingAudio", "Extracting audio "},
    TextEntry{"infoExtractingVideo", "Extracting video "},
    TextEntry{"infoFLVencoding", "FLV encoding "},
    TextEntry{"infoSWFcreation", "SWF stream creation "},
    TextEntry{"infoSWFsaving", "SWF saving "},
    TextEntry{"msgESCtoAbort", "Press ESC to abort"},
    TextEntry{"msgNoFileSelected", "No file selected"},
    // Captions of the window and its dialogs that the language files translate too.
    TextEntry{"txtFLV", "FLV", true},
    TextEntry{"txtSWF", "SWF", true},
    TextEntry{"txtRuffle", "How the test pages load Ruffle, the Flash player of today's browsers",
              true},
    TextEntry{"txtRufflePublic", "Ruffle: web", true},
    TextEntry{"txtRuffleCopy", "Ruffle: copy", true},
    TextEntry{"txtRuffleNone", "No Ruffle", true},
    TextEntry{"txtAudioBest", "Best (44,100 kHz; 128 KB/s)", true},
    TextEntry{"txtAudioGood", "Good (22,050 kHz; 64 KB/s)", true},
    TextEntry{"txtAudioPoor", "Poor (11,025 kHz; 32 KB/s)", true},
    TextEntry{"mnuTranslate", "Translate to your language...", true},
    TextEntry{"btnOK", "&OK", true},
    TextEntry{"txtHomepage", "Homepage:", true},
    TextEntry{"txtEmail", "E-mail:", true},
    TextEntry{"txtTrademarks",
              "Macromedia, Flash, and Shockwave are trademarks or registered trademarks of "
              "Macromedia, Inc.",
              true},
    TextEntry{"txtTranslateCaption", "Translate me to %f!", true},
    TextEntry{"txtTranslateInvitation",
              "Currently there is no %f translation of this program, but you can translate it by "
              "yourself, it is not very hard. You can edit the file:",
              true},
    TextEntry{"mnuPreviewLastOutput", "Preview last output in browser", true},
    TextEntry{"txtColumnName", "Name", true},
    TextEntry{"txtColumnSize", "Size", true},
    TextEntry{"txtColumnDate", "Date Modified", true},
    TextEntry{"txtCouldNotPreview", "Could not preview", true},
};

// Only "msgNotEnoughSpace" is built at call time, from whatever NamedTemporaryFolder returns then;
// every other default is the table text unchanged.
std::string EnglishText(const TextEntry& entry) {
  std::string text(entry.english);
  if (entry.key == "msgNotEnoughSpace") {
    // The table text ends in a blank, so the folder name follows "folder " and this line closes
    // the sentence.
    text += NamedTemporaryFolder() + ". Conversion has been terminated.";
  }
  return text;
}

// The blanks that a few texts get around their translated value, as the window's layout
// expects them.
enum class Blanks { kNone, kAround, kAfter, kBefore, kProgramName };

// Keys that are in none of the lists, unknown keys included, get kNone.
Blanks BlanksOf(std::string_view key) {
  // Looked up once per text, as every text of a language file is set.
  static const std::map<std::string_view, Blanks> kRules = [] {
    // The string_view keys refer to string literals of static storage duration, so they stay valid
    // for as long as the map exists.
    std::map<std::string_view, Blanks> rules;
    for (std::string_view around :
         {"txtVideoSettings", "txtAudioSettings", "txtOutputFormat", "txtOutputFolder"}) {
      rules.emplace(around, Blanks::kAround);
    }
    for (std::string_view after :
         {"txtQuaitySize", "infoFilename", "infoFileType", "infoVideo", "infoWidthHeight",
          "infoFrames", "infoFrameRate", "infoDuration", "infoSound", "infoCodec",
          "infoExtractingAudio", "infoExtractingVideo", "infoFLVencoding", "infoSWFcreation",
          "infoSWFsaving"}) {
      rules.emplace(after, Blanks::kAfter);
    }
    for (std::string_view before : {"infoPixels", "infoFPS", "infoSeconds"}) {
      rules.emplace(before, Blanks::kBefore);
    }
    // Only "mnuAbout" gets the program name appended, so a file value "Info" shows as "Info
    // CLIPRAY".
    rules.emplace("mnuAbout", Blanks::kProgramName);
    return rules;
  }();
  const auto found = kRules.find(key);
  return found == kRules.end() ? Blanks::kNone : found->second;
}

}  // namespace

// An empty marker would match at every position, so it returns the text unchanged. Each search
// resumes after the inserted value, so a value that contains the marker is not replaced again:
// "%1%1" with "x%1" gives "x%1x%1" and the loop ends.
std::string ReplaceAll(std::string text, std::string_view marker, std::string_view value) {
  if (marker.empty()) return text;
  for (size_t at = text.find(marker); at != std::string::npos;
       at = text.find(marker, at + value.size())) {
    text.replace(at, marker.size(), value);
  }
  return text;
}

// Filling the map at construction means Get finds every table key at once and only falls back to
// the key for names outside the table.
LocalizedTexts::LocalizedTexts() { ResetToEnglish(); }

// The returned views point at the table's literals, so they stay valid after the vector is gone.
std::vector<std::string_view> LocalizedTexts::Keys() {
  std::vector<std::string_view> keys;
  for (const TextEntry& entry : kTexts) keys.push_back(entry.key);
  return keys;
}

// Linear scan of the table; an unknown key gives false.
bool LocalizedTexts::AddedByProgram(std::string_view key) {
  return std::any_of(kTexts.begin(), kTexts.end(),
                     [&](const TextEntry& entry) { return entry.key == key && entry.added; });
}

// Linear search in which the first entry with the key decides; an unknown key gives an empty
// string.
std::string LocalizedTexts::EnglishDefault(std::string_view key) {
  for (const TextEntry& entry : kTexts) {
    if (entry.key == key) return EnglishText(entry);
  }
  return {};
}

void LocalizedTexts::ResetToEnglish() {
  // Clearing first drops every translated value. Since SetTranslated never adds keys, the map ends
  // up holding exactly the table's keys.
  texts_.clear();
  // Straight from the table: looking each key up again would take its square.
  for (const TextEntry& entry : kTexts) texts_.emplace(std::string(entry.key), EnglishText(entry));
}

std::string LocalizedTexts::Get(std::string_view key) const {
  auto found = texts_.find(key);
  // Returns a copy, so a caller can keep the text across a later ResetToEnglish or SetTranslated.
  return found != texts_.end() ? found->second : std::string(key);
}

void LocalizedTexts::SetTranslated(std::string_view key, const std::string& value) {
  auto found = texts_.find(key);
  // A key outside the table is ignored here, so no caller can add a text the table does not name.
  if (found == texts_.end()) return;
  std::string text;
  switch (BlanksOf(key)) {
    // For example, "Video" for "txtVideoSettings" becomes " Video ", matching the spacing of the
    // English " Video Settings ".
    case Blanks::kAround:
      text = " " + value + " ";
      break;
    case Blanks::kAfter:
      // For example, "Dateiname" for "infoFilename" becomes "Dateiname ", like the trailing blank
      // of the English "Filename: ".
      text = value + " ";
      break;
    case Blanks::kBefore:
      // For example, "fps" for "infoFPS" becomes " fps", like the English default.
      text = " " + value;
      break;
    case Blanks::kProgramName:
      text = value + " CLIPRAY";
      break;
    case Blanks::kNone:
      text = value;
      break;
  }
  found->second = std::move(text);
}

}  // namespace clipray
