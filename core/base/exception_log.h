// The exception log. The program never shows an uncaught exception to the user: the application's
// handler and the last-chance handler hand it here, and when logging is on (the debug switch
// "exceptionLogging") it is appended to the program's ".log" file beside the program.
#pragma once

#include <exception>
#include <string>

namespace quorix {

// The process-wide exception-log flag, set at start-up from the debug switches.
bool ExceptionLogging() noexcept;
void SetExceptionLogging(bool on) noexcept;

// Formats the exception's description and appends it to the log when logging is on; shows nothing.
// address locates the failure: its module and offset are named in the description.
void LogException(const std::exception_ptr& exception, const void* address) noexcept;

// Appends one entry (a date-time line, the text, an empty line) to the log file. Failures to open
// or write the file lose the entry and are never reported.
void AppendExceptionLog(const std::string& text) noexcept;

// The application's exception handler, for exceptions escaping message handling, idle work,
// synchronised calls and fiber bodies: silent aborts pass unnoticed, everything else is logged.
// C++ exceptions carry no address of their own; the description names the code that caught it.
void HandleApplicationException(const std::exception_ptr& exception) noexcept;

// Makes an exception that escapes the program's main routine or a start-up routine end the
// process with exit code 1 after logging it.
void InstallLastChanceHandler();

}  // namespace quorix
