#include "core/base/exception_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/runtime/fibers.h"
#include "support/log_capture.h"

namespace quorix {

class EProbeError : public Exception {
 public:
  using Exception::Exception;
};

namespace {

std::exception_ptr Raised(const std::string& message) {
  return std::make_exception_ptr(EProbeError(message));
}

// One entry: the date-time line (classic locale), the description's first line, then what follows it.
std::string EntryPattern(const std::string& rest) {
  return R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\r\n)"
         R"(Exception EProbeError in module core_runtime_tests at [0-9A-F]{8}\.\r\n)" +
         rest;
}
// The message line, the description's line end and the two empty lines of the entry.
std::string Rest(const std::string& messageLine) {
  return messageLine + "\r\n\r\n\r\n";
}

TEST(ExceptionLog, TwoLoggedExceptionsGiveTwoEntries) {
  testing::TLogCapture log;
  HandleApplicationException(Raised("broken thing"));
  HandleApplicationException(Raised("already ends."));
  EXPECT_TRUE(std::regex_match(log.text(), std::regex(EntryPattern(Rest(R"(broken thing\.)")) +
                                                      EntryPattern(Rest(R"(already ends\.)")))))
      << log.text();
}

TEST(ExceptionLog, DescriptionIsCutAndWrittenInTheAnsiCodePage) {
  struct Case {
    std::string message;
    std::string rest;  // the file's bytes after the first description line, as a pattern
  };
  // The first description line holds 65 characters; the cut at 1023 takes the final line end too.
  const Case cases[] = {
      {"", Rest("")},
      // Windows-1251: Ф а й л, the euro sign 0x88; a character the code page lacks becomes "?".
      {"Файл € ✓", Rest("\xD4\xE0\xE9\xEB \x88 \\?\\.")},
      {std::string(2000, 'x'), std::string(1023 - 65, 'x') + "\r\n\r\n"},
  };
  for (const Case& c : cases) {
    testing::TLogCapture log;
    HandleApplicationException(Raised(c.message));
    EXPECT_TRUE(std::regex_match(log.text(), std::regex(EntryPattern(c.rest)))) << c.message.substr(0, 20);
  }
}

TEST(ExceptionLog, WritesNothingWhenOffOrForSilentAborts) {
  {
    testing::TLogCapture log(false);
    HandleApplicationException(Raised("unseen"));
    LogException(Raised("unseen"), nullptr);
    EXPECT_FALSE(log.written());
  }
  testing::TLogCapture log;
  HandleApplicationException(std::make_exception_ptr(EAbort()));
  HandleApplicationException(std::make_exception_ptr(EStopFiber()));
  EXPECT_FALSE(log.written());
}

TEST(ExceptionLogDeathTest, LastChanceHandlerLogsAndEndsWithExitCodeOne) {
  testing::TLogCapture log;
  EXPECT_EXIT(
      {
        InstallLastChanceHandler();
        try {
          throw EProbeError("escaped main");
        } catch (...) {
          std::terminate();
        }
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_NE(
      log.text().find("Exception EProbeError in module core_runtime_tests at 00000000.\r\nescaped main.\r\n"),
      std::string::npos)
      << log.text();
}

}  // namespace
}  // namespace quorix
