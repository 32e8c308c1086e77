// Where the program and its libraries live, and stored paths that survive a move of the
// installation: a path inside a known folder is stored with a placeholder ("%Furniture%chair")
// in place of the folder, and unfolded into a real path when read. Stored paths may use "\" or
// "/" between names; unfolded paths use "/".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/config/config_intf.h"

namespace quorix {

// The known folders, each an absolute path ending with "/" once init_default_folders ran.
extern std::string FurnitureFolder;
extern std::string ElementsFolder;
extern std::string MaterialsFolder;
extern std::string VariaFolder;  // the clipboard and other files
extern std::string ProjectsFolder;
extern std::string TemplatesFolder;
extern std::string ShapesFolder;
extern std::string PricesFolder;
extern std::string ShapeTemplatesFolder;
extern std::string MaterialTemplatesFolder;
extern std::string PluginsFolder;
extern std::string EnvironmentsFolder;

struct TKnownFolder {
  std::string_view placeholder;    // empty for a folder that has none
  std::string_view defaultFolder;  // below the program folder
  std::string_view settingKey;     // its key in the section "directories"
  std::string* folder;
};

// The known folders in the order folding and unfolding use.
std::span<const TKnownFolder> KnownFolders();

// The running program file, and its folder ending with "/".
std::string program_file_name();
std::string program_folder();

// The program folder in path replaced by "%Program%/", then a trailing delimiter removed: the
// stored form of a folder setting.
std::string collapse_program_folder(const std::string& path);
// "%Program%" unfolded into the program folder; the result names a folder and ends with "/".
std::string expand_program_folder(const std::string& path);

// The converter through which the configuration stores the folder settings (std::string
// variables): collapse_program_folder when writing, expand_program_folder when reading.
IPtr<IVariableConverter> CreateFolderConverter();

// Folds the known folders (then the program folder) into their placeholders.
std::string collapse_path_variables(const std::string& path);
// Unfolds the placeholders (also the older "%Material%" and "%Element%") into real paths.
std::string expand_path_variables(const std::string& path);

// Sets every known folder to its default below the program folder.
void init_default_folders();

// Adds to the INI file target the keys of the INI file source that target lacks, stores target
// and deletes source. Nothing happens without a source. A target the user made read only is not
// made writable: writing it then fails, and the source stays. A read-only source stays too.
void merge_ini_file(const std::string& source, const std::string& target);

// Stored paths ("\\" or "/" between names, any letter case) resolved to the names on disk,
// comparing names by Unicode simple case folding: stored names need not match the case on disk.
// The path on disk of an existing file or folder, or nullopt.
std::optional<std::string> ResolveStoredPath(std::string_view path);
bool StoredPathExists(std::string_view path);
// Where to write the file: the existing one, else its resolved folder with the name as given.
std::string StoredPathForWriting(std::string_view path);
// To call after creating, renaming or removing a file in folder (a path on disk).
void StoredFolderChanged(std::string_view folder);

// A name from project data kept inside root: "\\" and "/" separate names, empty names and "." are
// dropped and ".." is applied; the result is root + "/" + the names. nullopt for an empty root, a
// name holding a NUL, one that would leave root, or one that names root itself.
std::optional<std::string> ConfinedPath(std::string_view root, std::string_view name);
// Whether what the path names (its name on disk found ignoring case) lies, once every link is
// followed, inside the folder root really is. A path that does not exist yet is judged by the
// deepest of its folders that does; a link that leads nowhere, and a root that does not exist, lie
// outside. ConfinedPath keeps a name's text inside a folder; this keeps links there from leading
// out of it.
bool LiesInsideRealFolder(std::string_view root, std::string_view path);

}  // namespace quorix
