// Runs a step in a child process as a user whom permissions stop, also when the tests run as root.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "core/base/exceptions.h"

namespace quorix::testing {

// The message of the error the step raised in the child ("" for none). The child runs as the
// unprivileged user "nobody" when the tests run as root; files it must reach need permissions for
// others.
inline std::string MessageAsUnprivileged(const std::function<void()>& step) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string message;
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) message = "cannot drop root";
    try {
      if (message.empty()) step();
    } catch (const Exception& e) {
      message = e.getMessage();
    }
    if (!message.empty() && ::write(pipe[1], message.data(), message.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return message;
}

}  // namespace quorix::testing
