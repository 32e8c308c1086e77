// Points the exception log at a folder of its own for one test and turns logging on.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/base/exception_log.h"
#include "platform/program_files.h"

namespace quorix::testing {

class TLogCapture {
 public:
  explicit TLogCapture(bool logging = true)
      : _root(std::filesystem::temp_directory_path() / ("quorix-log-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(_root);
    platform::SetProgramFolder(_root.string());
    platform::SetUserFilesFolder((_root / "user").string());
    ::setenv("LC_ALL", "C", 1);  // a date-time line of a known form
    SetExceptionLogging(logging);
  }
  ~TLogCapture() {
    SetExceptionLogging(false);
    platform::SetProgramFolder("");
    platform::SetUserFilesFolder("");
    std::filesystem::remove_all(_root);
  }
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;

  std::filesystem::path path() const { return _root / (platform::ProgramName() + ".log"); }
  bool written() const { return std::filesystem::exists(path()); }
  std::string text() const {
    std::ifstream in(path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path _root;
};

}  // namespace quorix::testing
