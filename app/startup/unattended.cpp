#include "app/startup/unattended.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "ui/forms/mbox.h"

namespace quorix {

namespace {

int gLog = -1;
std::chrono::steady_clock::time_point gStarted;

void WriteLine(const std::string& line) {
  if (gLog < 0) return;
  std::string text = line;
  text += '\n';
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(gLog, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disk loses log lines, never the run
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// One line per box: the flags in hexadecimal, the answer, then the text with its line breaks kept
// visible.
std::string BoxLine(const std::string& text, std::int32_t flags, std::int32_t answer) {
  std::string shown;
  for (const char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  char head[64];
  std::snprintf(head, sizeof head, "box 0x%X %d ", static_cast<unsigned>(flags), answer);
  return head + shown;
}

}  // namespace

bool StartUnattendedLog(const std::string& fileName, std::chrono::steady_clock::time_point started) {
  StopUnattendedLog();
  // Written for the user alone, and never through a link someone left under the name.
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::cerr << "quorix: cannot open the unattended log " << fileName << ": " << std::strerror(errno)
              << '\n';
    return false;
  }
  gLog = fd;
  gStarted = started;
  SetMessageBoxAnswerer([](const std::string& text, const std::string&, std::int32_t flags) {
    const std::int32_t answer = DefaultMessageBoxAnswer(flags);
    WriteLine(BoxLine(text, flags, answer));
    return answer;
  });
  return true;
}

void StopUnattendedLog() {
  if (gLog < 0) return;
  SetMessageBoxAnswerer(nullptr);
  ::close(gLog);
  gLog = -1;
}

bool IsUnattended() {
  return gLog >= 0;
}

void LogMilestone(std::string_view name) {
  if (gLog < 0) return;
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gStarted)
          .count();
  WriteLine("milestone " + std::string(name) + " " + std::to_string(ms));
}

}  // namespace quorix
