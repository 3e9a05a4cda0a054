// Special folders (temporary, program, pictures, documents) and the absolute
// form of paths that encoder command lines use.
#pragma once

#include <string>

namespace clipray {

// The folder named by `name` ("temp", "sys", "win", "sys32", "sys64",
// "mypictures", "mydocuments"), ending in "/", or empty when it does not exist.
// "sys" is the program's folder. An unknown name gives "/".
std::string SpecialFolder(const std::string& name);

// The temporary folder that TMPDIR names (else /tmp), ending in "/", even when it does not
// exist: what a message about a temporary folder that cannot be used names.
std::string NamedTemporaryFolder();

// The absolute, normalized form of an existing path; empty when the path does
// not exist.
std::string ExistingAbsolutePath(const std::string& path);

// Where a user's own files go when no folder was chosen yet: the XDG videos
// folder when it exists, else the home folder; ending in "/", empty when
// neither is known.
std::string UserVideosFolder();

// The folder that holds the programs (the encoder is looked for there):
// where this executable lives, unless overridden (tests and tools run from
// elsewhere and point it at the build's program folder).
std::string ProgramFolder();
void OverrideProgramFolder(const std::string& folder);

// The folder that holds Players/, Languages/ and the help pages: the program's
// folder when it has them (a build folder, or an override), else the shared
// data folder of an installed program, ../share/clipray beside its bin/.
std::string DataFolder();

}  // namespace clipray
