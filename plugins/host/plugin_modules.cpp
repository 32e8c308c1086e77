/*
 * Finds the module files of one folder, opens them in turn and hands the plug-in each creates to
 * the host. A file meets its checks in a fixed order: name, place and rights, opening, entry, ABI,
 * created object. The first failure after the name check adds one line to the result, and the loop
 * goes on with the next file. Opened modules stay recorded with their handles until the destructor
 * closes them, because the plug-ins run code inside them.
 */
#include "plugins/host/plugin_modules.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace quorix {

namespace fs = std::filesystem;

namespace {

// Takes the file name and then the reason; the texts below are the reasons. kVersionText takes
// numbers and so cannot go through Format.
constexpr const char* kNotLoadedText = "Модуль расширения %s не загружен: %s";
constexpr const char* kNoEntryText = "нет точки входа";
constexpr const char* kVersionText = "версия %d, требуется %d";
constexpr const char* kStartFailedText = "ошибка при запуске: %s";
constexpr const char* kNotModuleText = "не является модулем расширения";
constexpr const char* kUnsafeText = "небезопасные права доступа";

std::string Format(const char* format, const std::string& a, const std::string& b) {
  // The first call only measures, in bytes; the + 1 below lets the second write its terminator
  // over the string's own. A format with a single %s ignores b.
  const int size = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
  std::string text(static_cast<std::size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, format, a.c_str(), b.c_str());
  return text;
}

bool HasModuleExtension(const std::string& name) {
  // A bare ".plg" has no name before the extension and is passed over; "A.PLG" is taken.
  if (name.size() <= 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".plg";
}

// The file to load into file: the entry itself, or where its links lead when that stays inside
// folder. False for anything but a regular file, and for one that others could have changed.
bool SafeModuleFile(const fs::path& folder, const fs::path& entry, std::string& file) {
  std::error_code error;
  // Resolving links first makes the later checks apply to the real file. The folder must be
  // canonical too, or the comparison would fail; a target in a subfolder is refused as well.
  const fs::path target = fs::canonical(entry, error);
  if (error || target.parent_path() != folder) return false;
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Mode 0664 is refused for its group bit, 0644 passes.
  if (info.st_mode & (S_IWGRP | S_IWOTH)) return false;
  if (info.st_uid != ::geteuid() && info.st_uid != 0) return false;
  file = target.string();
  return true;
}

}  // namespace

CPluginModules::~CPluginModules() {
  for (auto module = _modules.rbegin(); module != _modules.rend(); ++module) ::dlclose(module->handle);
}

std::vector<std::string> CPluginModules::load(const std::string& folder, IPluginHost* host) {
  std::vector<std::string> failures;
  std::error_code error;
  const fs::path root = fs::canonical(folder, error);
  // A missing folder is no failure: nothing is loaded and nothing reported.
  if (error || !fs::is_directory(root, error)) return failures;
  std::vector<fs::path> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
    if (HasModuleExtension(entry.path().filename().string())) entries.push_back(entry.path());
  }
  // Directory order is unspecified; sorting fixes the order of loading and of registration.
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    const std::string shown = entry.filename().string();
    const auto fail = [&](const std::string& reason, const std::string& detail) {
      const std::string line = Format(kNotLoadedText, shown, reason);
      // The detail goes to the log only; the returned line leaves it out.
      std::clog << "quorix: " << line << (detail.empty() ? "" : " (" + detail + ")") << '\n';
      failures.push_back(line);
    };
    std::string file;
    if (!SafeModuleFile(root, entry, file)) {
      fail(kUnsafeText, "");
      continue;
    }
    // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
    // keeps a module's symbols from resolving those of later ones.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* reason = ::dlerror();
      fail(kNotModuleText, reason ? reason : "");
      continue;
    }
    const auto entryFunction =
        reinterpret_cast<TPluginModuleEntryFunction>(::dlsym(handle, PluginModuleEntryName));
    const TPluginModuleEntry* description = entryFunction ? entryFunction() : nullptr;
    if (!description) {
      ::dlclose(handle);
      fail(kNoEntryText, "");
      continue;
    }
    if (description->abi != QUORIX_PLUGIN_ABI || !description->create) {
      // Copied first, since description lies in the module about to be closed.
      const int abi = description->abi;
      ::dlclose(handle);
      char reason[64];
      std::snprintf(reason, sizeof reason, kVersionText, abi, QUORIX_PLUGIN_ABI);
      fail(reason, "");
      continue;
    }
    IPtr<IInterface> plugin;
    try {
      plugin = IPtr<IInterface>::adopt(description->create());
    } catch (const std::exception& failure) {
      ::dlclose(handle);
      fail(Format(kStartFailedText, failure.what(), ""), "");
      continue;
    } catch (...) {
      ::dlclose(handle);
      fail(Format(kStartFailedText, "", ""), "");
      continue;
    }
    if (!Supports(plugin.get(), IPlugin::iid) && !Supports(plugin.get(), INPlugin::iid)) {
      // The object's code is in the module, so the object must go before dlclose.
      plugin = nullptr;
      ::dlclose(handle);
      fail(kNotModuleText, "no plug-in");
      continue;
    }
    // Recorded before add, so the handle is kept even if add throws. The strings are copied, a
    // null one becoming empty.
    _modules.push_back({file, description->name ? description->name : "",
                        description->version ? description->version : "", handle});
    host->add(plugin.get());
  }
  return failures;
}

std::string PluginModulesWarning(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace quorix
