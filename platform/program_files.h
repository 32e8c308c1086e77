// Where the program is and where the files "beside the program" live. The program reads them from
// the executable's folder; what it writes there goes to that folder when it is writable (a build
// tree, a portable install), else to the user's configuration folder, whose copy is then read first.
#pragma once

#include <string>

namespace quorix::platform {

// The running executable's full path.
std::string ExecutablePath();
// The executable's folder, ending with "/".
std::string ProgramFolder();
// The executable's name without folder and extension ("quorix").
std::string ProgramName();

// The user's configuration root for this program's files: $XDG_CONFIG_HOME/Orvek/QUORIX/ (or
// ~/.config/...), ending with "/". Tests point it elsewhere with SetUserFilesFolder.
std::string UserFilesFolder();
void SetUserFilesFolder(const std::string& folder);
// Tests may also stand in for the program folder.
void SetProgramFolder(const std::string& folder);

// The path to read a file beside the program from: the user's copy when there is one.
std::string BesideProgramForReading(const std::string& name);
// The path to write a file beside the program to; creates the user's folder when it is chosen.
std::string BesideProgramForWriting(const std::string& name);

}  // namespace quorix::platform
