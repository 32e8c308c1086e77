/*
 * Folds absolute paths into placeholder form and back, merges INI files, and checks that names and
 * links stay inside a folder. Folding and unfolding walk one table that ties each placeholder to a
 * global folder variable, so they depend on what those variables hold at the time of the call.
 * Lookups of stored names share a single resolver, which has to be told when a folder's contents
 * change. The two confinement checks complement each other: one works on text alone, the other
 * asks the file system.
 */
#include "core/config/paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/sys_utils.h"
#include "core/config/config_impl.h"
#include "platform/file_names.h"
#include "platform/program_files.h"

namespace quorix {

// Empty until init_default_folders or a loaded setting fills them. While one is empty, folding
// skips it and unfolding leaves its placeholder in the text.
std::string FurnitureFolder;
std::string ElementsFolder;
std::string MaterialsFolder;
std::string VariaFolder;
std::string ProjectsFolder;
std::string TemplatesFolder;
std::string ShapesFolder;
std::string PricesFolder;
std::string ShapeTemplatesFolder;
std::string MaterialTemplatesFolder;
std::string PluginsFolder;
std::string EnvironmentsFolder;

namespace {

constexpr std::string_view kProgram = "%Program%";

// Row order decides which placeholder wins when one folder lies inside another: the earlier row
// replaces its part first, and the later one no longer finds its full path. The row without a
// placeholder takes part in defaults only, as both path loops skip it.
const TKnownFolder kKnownFolders[] = {
    {"%Furniture%", "Библиотека/Мебель", "furnitures", &FurnitureFolder},
    {"%Elements%", "Библиотека/Элементы", "elements", &ElementsFolder},
    {"%Materials%", "Библиотека/Материалы", "materials", &MaterialsFolder},
    {"%Varia%", "Другое", "clipboard", &VariaFolder},
    {"%Projects%", "Проекты", "projects", &ProjectsFolder},
    {"%Templates%", "Шаблоны/Проекты", "templates", &TemplatesFolder},
    {"%Shapes%", "Формы", "shapes", &ShapesFolder},
    {"%Prices%", "Цены", "prices", &PricesFolder},
    {"%ShapeTemplates%", "Шаблоны/Формы", "shapeTemplates", &ShapeTemplatesFolder},
    {"", "Шаблоны/Материалы", "materialTemplates", &MaterialTemplatesFolder},
    {"%Plugins%", "plugins", "plugins", &PluginsFolder},
    {"%Environments%", "environments", "environments", &EnvironmentsFolder},
};

bool IsDelimiter(char c) {
  return c == '/' || c == '\\';
}

// A lone "/" is kept, since removing it would turn the root folder into an empty path.
std::string WithoutTrailingDelimiter(std::string path) {
  if (path.size() > 1 && IsDelimiter(path.back())) path.pop_back();
  return path;
}

std::string WithTrailingDelimiter(std::string path) {
  if (path.empty() || !IsDelimiter(path.back())) path += '/';
  return path;
}

// Stored paths may separate names with "\".
std::string NativeDelimiters(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Every placeholder followed by a delimiter, then every bare one, becomes the folder.
std::string ExpandPlaceholder(const std::string& path, std::string_view placeholder,
                              const std::string& folder) {
  // The form with a delimiter must go first. With the folder "/opt/q/", "%Program%/a" becomes
  // "/opt/q/a"; replacing the bare placeholder first would give "/opt/q//a". The second pass
  // handles "%Program%a", which gives the same path.
  const std::string withDelimiter = WithTrailingDelimiter(folder);
  const std::string expanded = AnsiReplaceText(path, std::string(placeholder) + "/", withDelimiter);
  return AnsiReplaceText(expanded, placeholder, withDelimiter);
}

class CFolderConverter final : public Implements<TSafeInterfacedObject, IVariableConverter> {
 public:
  // The untyped pointer must point to a std::string, here and in string_to_variable; nothing
  // checks it.
  std::string variable_to_string(const void* variable) override {
    return collapse_program_folder(*static_cast<const std::string*>(variable));
  }
  void string_to_variable(const std::string& text, void* variable) override {
    *static_cast<std::string*>(variable) = expand_program_folder(text);
  }
};

}  // namespace

std::span<const TKnownFolder> KnownFolders() {
  return kKnownFolders;
}

std::string program_file_name() {
  return platform::ExecutablePath();
}

std::string program_folder() {
  return platform::ProgramFolder();
}

std::string collapse_program_folder(const std::string& path) {
  return WithoutTrailingDelimiter(AnsiReplaceText(path, program_folder(), std::string(kProgram) + "/"));
}

// Delimiters are converted first because ExpandPlaceholder looks for the placeholder followed by
// "/", not "\".
std::string expand_program_folder(const std::string& path) {
  return WithTrailingDelimiter(ExpandPlaceholder(NativeDelimiters(path), kProgram, program_folder()));
}

IPtr<IVariableConverter> CreateFolderConverter() {
  return make<CFolderConverter>();
}

std::string collapse_path_variables(const std::string& path) {
  std::string result = path;
  for (const TKnownFolder& known : kKnownFolders) {
    if (known.placeholder.empty() || known.folder->empty()) continue;
    // Matching the folder with its trailing delimiter keeps "/lib/furn" from matching inside
    // "/lib/furniture/a". The placeholder takes the delimiter's place too, so "/lib/furn/chair"
    // becomes "%Furniture%chair".
    result = WithoutTrailingDelimiter(
        AnsiReplaceText(result, WithTrailingDelimiter(*known.folder), known.placeholder));
  }
  // The program folder comes last because the default folders lie below it: folded earlier, it
  // would remove the prefix by which they are recognised.
  return WithoutTrailingDelimiter(AnsiReplaceText(result, program_folder(), kProgram));
}

std::string expand_path_variables(const std::string& path) {
  std::string result = NativeDelimiters(path);
  const auto expand = [&](std::string_view placeholder, const std::string& folder) {
    if (!folder.empty()) result = WithoutTrailingDelimiter(ExpandPlaceholder(result, placeholder, folder));
  };
  for (const TKnownFolder& known : kKnownFolders) {
    if (!known.placeholder.empty()) expand(known.placeholder, *known.folder);
  }
  // Paths stored by older versions.
  expand("%Material%", MaterialsFolder);
  // The closing "%" keeps this from matching inside "%Elements%".
  expand("%Element%", ElementsFolder);
  expand(kProgram, program_folder());
  return result;
}

void init_default_folders() {
  // The placeholder is joined to the folder name without a delimiter, which the expansion supplies
  // along with the one at the end.
  for (const TKnownFolder& known : kKnownFolders) {
    *known.folder = expand_program_folder(std::string(kProgram) + std::string(known.defaultFolder));
  }
}

void merge_ini_file(const std::string& source, const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(source, ec)) return;
  const IPtr<IINI> from = CreateFileINI(source);
  const IPtr<IINI> to = CreateFileINI(target);
  for (const std::string& section : from->readSections()) {
    for (const std::string& key : from->readSection(section)) {
      const std::string value = from->readString(section, key, std::string());
      // The source value serves as the default of the read, so a value the target already has is
      // written back unchanged and only a missing one is taken from the source.
      to->writeString(section, key, to->readString(section, key, value));
    }
  }
  // Must come before the removal: if storing throws, the source is still there for another
  // attempt.
  to->updateFile();
  // A source the user protected stays; merging it again changes nothing.
  if (!FileIsReadOnly(source)) fs::remove(source, ec);
}

namespace {

// One resolver, created on first use, serves the four functions below, so a change reported
// through StoredFolderChanged reaches the object that answers the lookups.
platform::TFileNameResolver& StoredPaths() {
  static platform::TFileNameResolver resolver(&AnsiFoldCase);
  return resolver;
}

}  // namespace

std::optional<std::string> ResolveStoredPath(std::string_view path) {
  return StoredPaths().resolve(path);
}

bool StoredPathExists(std::string_view path) {
  return StoredPaths().exists(path);
}

std::string StoredPathForWriting(std::string_view path) {
  return StoredPaths().forWriting(path);
}

void StoredFolderChanged(std::string_view folder) {
  StoredPaths().folderChanged(folder);
}

bool LiesInsideRealFolder(std::string_view root, std::string_view path) {
  std::string text(root);
  std::replace(text.begin(), text.end(), '\\', '/');
  char real[PATH_MAX];
  if (text.empty() || !::realpath(text.c_str(), real)) return false;
  std::string realRoot = real;
  // The delimiter makes the prefix test compare whole names: "/data/library" does not lie inside
  // "/data/lib".
  if (realRoot.back() != '/') realRoot += '/';
  std::string probe = ResolveStoredPath(path).value_or(std::string(path));
  std::replace(probe.begin(), probe.end(), '\\', '/');
  // Shortens the path by one name until something real is left. With "new" missing,
  // "/data/lib/new/a.txt" is tried, then "/data/lib/new", then "/data/lib", which decides the
  // answer. The error code is tested before lstat, which may overwrite it.
  while (!::realpath(probe.c_str(), real)) {
    struct stat info;
    // Something is there that leads nowhere: a dangling link, a loop, a folder we may not enter.
    if ((errno != ENOENT && errno != ENOTDIR) || ::lstat(probe.c_str(), &info) == 0) return false;
    const std::size_t slash = probe.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    probe.resize(slash);
  }
  // The delimiter added here lets the root itself count as inside.
  return (std::string(real) + '/').starts_with(realRoot);
}

std::optional<std::string> ConfinedPath(std::string_view root, std::string_view name) {
  // A NUL would end the path early for system calls that take C strings, so the checked name and
  // the opened one could differ.
  if (root.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  while (!name.empty()) {
    const std::size_t cut = name.find_first_of("/\\");
    const std::string_view part = name.substr(0, cut);
    name = cut == std::string_view::npos ? std::string_view() : name.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    // Applying ".." to the collected names keeps the root out of reach: "a\..\b" gives root/b,
    // while "a/../../b" finds the list empty at its second ".." and is refused.
    if (part != "..") {
      parts.push_back(part);
    } else if (parts.empty()) {
      return std::nullopt;
    } else {
      parts.pop_back();
    }
  }
  if (parts.empty()) return std::nullopt;
  std::string path(root);
  if (path.back() != '/') path += '/';
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) path += '/';
    path += parts[i];
  }
  return path;
}

}  // namespace quorix
