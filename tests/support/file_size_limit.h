// A disk that is full after a number of bytes of any file, for one scope: the process's file-size
// limit, with the signal it would raise ignored so that writes fail with EFBIG instead.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace quorix::testing {

class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) : _oldHandler(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &_oldLimit);
    rlimit limit = _oldLimit;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &_oldLimit);
    std::signal(SIGXFSZ, _oldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  void (*_oldHandler)(int);
  rlimit _oldLimit{};
};

}  // namespace quorix::testing
