// The unattended mode of a scripted run (QUORIX_UNATTENDED=<file>): no message box waits for a
// person. Each box is written to the file with the answer it takes, its default button, and the
// run's milestones (settings read, window shown, project opened, first frame, shutdown) are
// written with the milliseconds since the program started, so a script can follow the run.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace quorix {

// Opens the log (created for the user alone; never through a symbolic link) and answers every
// message box from now on. False, with the reason on stderr, when the file cannot be opened.
bool StartUnattendedLog(const std::string& fileName, std::chrono::steady_clock::time_point started);
// Closes the log; boxes show again.
void StopUnattendedLog();
bool IsUnattended();

// "milestone NAME MS" in the log; nothing outside the unattended mode.
void LogMilestone(std::string_view name);

}  // namespace quorix
