// A folder of its own for a test, removed afterwards, with helpers for the files in it.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quorix::testing {

class TTempFolder {
 public:
  TTempFolder() {
    static std::atomic<int> counter{0};
    _path = std::filesystem::temp_directory_path() /
            ("quorix-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(_path);
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& path() const noexcept { return _path; }
  // The path of a file in the folder (with "/" at the end for a folder name ending with "/").
  std::string file(const std::string& name) const { return (_path / name).string(); }

  // Writes the bytes of text to the file, creating its folders.
  std::string write(const std::string& name, const std::string& text) const {
    const std::filesystem::path target = _path / name;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << text;
    return target.string();
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path _path;
};

}  // namespace quorix::testing
