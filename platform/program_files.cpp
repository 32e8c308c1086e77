/*
 * Finds the program's folder and the user's folder, and picks between them for a file by testing
 * what exists and what can be written. The choice is made afresh on each call, so a reader follows
 * a user's copy as soon as one appears. Both folders can be overridden through process-wide
 * strings.
 */
#include "platform/program_files.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quorix::platform {

namespace fs = std::filesystem;

namespace {

std::string& programFolderOverride() {
  static std::string folder;
  return folder;
}

std::string& userFolderOverride() {
  static std::string folder;
  return folder;
}

std::string withSlash(std::string folder) {
  // An empty folder stays empty instead of turning into the root "/"; passing one to a setter
  // therefore switches its override off.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool writable(const std::string& path) {
  return ::access(path.c_str(), W_OK) == 0;
}

}  // namespace

std::string ExecutablePath() {
  std::error_code ec;
  const fs::path path = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::string ProgramFolder() {
  if (!programFolderOverride().empty()) return programFolderOverride();
  return withSlash(fs::path(ExecutablePath()).parent_path().string());
}

std::string ProgramName() {
  return fs::path(ExecutablePath()).stem().string();
}

std::string UserFilesFolder() {
  if (!userFolderOverride().empty()) return userFolderOverride();
  std::string root;
  // A variable set to nothing counts as unset. With only HOME=/home/u the root becomes
  // /home/u/.config.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    root = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    root = std::string(home) + "/.config";
  } else {
    root = "/tmp";
  }
  return withSlash(root) + "Orvek/QUORIX/";
}

void SetUserFilesFolder(const std::string& folder) {
  userFolderOverride() = withSlash(folder);
}

void SetProgramFolder(const std::string& folder) {
  programFolderOverride() = withSlash(folder);
}

std::string BesideProgramForReading(const std::string& name) {
  const std::string user = UserFilesFolder() + name;
  // The error_code form does not throw; a failed check counts as no user copy.
  std::error_code ec;
  if (fs::exists(user, ec)) return user;
  return ProgramFolder() + name;
}

std::string BesideProgramForWriting(const std::string& name) {
  const std::string beside = ProgramFolder() + name;
  std::error_code ec;
  // An existing file must be writable itself, while a new one needs only a writable folder.
  const bool exists = fs::exists(beside, ec);
  // A user's copy, once made, stays the one that is read and written.
  if (!fs::exists(UserFilesFolder() + name, ec) && writable(ProgramFolder()) &&
      (!exists || writable(beside))) {
    return beside;
  }
  // A failure here is not reported; the path is returned anyway and the caller finds out on
  // opening it.
  fs::create_directories(UserFilesFolder(), ec);
  return UserFilesFolder() + name;
}

}  // namespace quorix::platform
