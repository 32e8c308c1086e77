// Element (".meb") and project (".sto") files open the program from the desktop: a shared-mime-info
// package names the two file types and a desktop entry offers the program for both, below the
// user's data folder, with the program's icon beside them.
#pragma once

#include <string>
#include <string_view>

namespace quorix {

inline constexpr const char* kElementMimeType = "application/x-quorix-element";
inline constexpr const char* kProjectMimeType = "application/x-quorix-project";
inline constexpr const char* kElementFileDescription = "Элемент программы QUORIX";
inline constexpr const char* kProjectFileDescription = "Проект программы Quorix";

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; ends without "/".
std::string DefaultDataHome();

// The program's path as one argument of a desktop entry's Exec key: quoted, with the characters
// the quoting and the string escapes name escaped, and "%" doubled.
std::string DesktopExecArgument(std::string_view programFile);
// The text of the two files.
std::string MimePackageText();
std::string DesktopEntryText(std::string_view programFile);

// Writes mime/packages/quorix.xml, applications/quorix.desktop and
// icons/hicolor/256x256/apps/quorix.png below dataHome, each by the safe save, then refreshes the
// mime and desktop databases there with their tools when they are installed. A file that cannot be
// written is skipped without a message, and so is a tool that fails.
void RegisterFileAssociations(const std::string& dataHome);
void RegisterFileAssociations(const std::string& dataHome, const std::string& programFile);

}  // namespace quorix
