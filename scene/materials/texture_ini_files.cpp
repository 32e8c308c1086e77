/*
 * Caches parsed settings files by path and checks each read against the file's current state on
 * disk. A match returns the shared object, a mismatch parses again, and a missing or unreadable
 * file drops its entry.
 */
#include "scene/materials/texture_ini_files.h"

#include <sys/stat.h>

#include <unordered_map>

#include "core/config/config_impl.h"

namespace quorix {

namespace {

struct TParsedFile {
  struct timespec modified {};
  off_t size = 0;
  ino_t inode = 0;
  IPtr<IINI> ini;
};

std::unordered_map<std::string, TParsedFile>& ParsedFiles() {
  static std::unordered_map<std::string, TParsedFile> files;
  return files;
}

}  // namespace

IPtr<IINI> ReadTextureIniFile(const std::string& path) {
  struct stat st {};
  auto& files = ParsedFiles();
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    files.erase(path);
    return nullptr;
  }
  // A new path gets an entry with a null ini, which fails the test below and leads to parsing.
  TParsedFile& file = files[path];
  if (file.ini && file.size == st.st_size && file.inode == st.st_ino &&
      file.modified.tv_sec == st.st_mtim.tv_sec && file.modified.tv_nsec == st.st_mtim.tv_nsec) {
    return file.ini;
  }
  // The stamp was taken before parsing, so a file altered meanwhile differs from it at the next
  // read and is parsed again.
  file = TParsedFile{st.st_mtim, st.st_size, st.st_ino, nullptr};
  try {
    file.ini = CreateFileINI(path);
  } catch (const Exception&) {
    // An unreadable settings file reads as no settings.
    files.erase(path);
    return nullptr;
  }
  return file.ini;
}

void TextureIniFileWritten(const std::string& path) {
  ParsedFiles().erase(path);
}

}  // namespace quorix
