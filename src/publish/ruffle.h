// The Ruffle Flash runtime in the test pages: its address, the script element
// that loads it, and the copy beside the page.
#pragma once

#include <string>
#include <string_view>

#include "request/ruffle_mode.h"

namespace clipray {

// The version of Ruffle the program ships in Players/ruffle.
std::string_view RuffleVersion();

// Ruffle's public address: its npm package on the CDN that Ruffle's own
// documentation names, pinned to the version the program ships, so that pages
// keep playing as they were tested: kRufflePublicPackage + version + "/ruffle.js".
inline constexpr std::string_view kRufflePublicPackage = "https://unpkg.com/@ruffle-rs/ruffle@";
std::string RufflePublicAddress();

// The Subresource Integrity value of that ruffle.js ("sha384-" and the hash in
// Base64): a browser runs the public copy only when it is that very file.
std::string_view RufflePublicIntegrity();

// Where a page of the copy mode loads Ruffle from, beside itself.
inline constexpr std::string_view kRuffleCopyFolder = "ruffle";
inline constexpr std::string_view kRuffleCopyAddress = "ruffle/ruffle.js";

// The script element that loads Ruffle in `mode`; empty for None. The public
// one carries the integrity value, and asks for the file without credentials
// as the check requires of a file from another site.
std::string RuffleScriptElement(RuffleMode mode);

// Copies what a browser loads of Ruffle (its scripts and WebAssembly modules)
// and its licence texts from `runtimeFolder` into `workFolder`/ruffle/,
// replacing older copies file by file. A file that another folder beside
// `workFolder` holds already (the same bytes in its ruffle/) is hard-linked to
// it instead, where the file system allows. Returns false when the runtime is
// missing or a file could not be copied; a file or folder that could not be
// written is named with its cause in `failure`, when given.
bool CopyRuffle(const std::string& runtimeFolder, const std::string& workFolder,
                std::string* failure = nullptr);

// The runtime shipped in the program's folder: Players/ruffle.
std::string ShippedRuffleFolder();

}  // namespace clipray
