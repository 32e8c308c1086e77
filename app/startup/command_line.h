// The program's command line: the switches "Embedding", "opengl", "software" and "config", written
// after "-" or "/" in any letter case, and the file to open. "opengl", "software" and "config" take
// the next parameter as their value, which is never the file. A parameter after "/" is a switch only
// when a known switch name follows: on this system "/" begins every absolute path, and those are
// files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

class TCommandLine {
 public:
  TCommandLine() = default;
  // The parameters without the program's own name.
  explicit TCommandLine(std::vector<std::string> parameters) : _parameters(std::move(parameters)) {}
  // From main's arguments; argv[0] is the program.
  TCommandLine(int argc, const char* const* argv);

  const std::vector<std::string>& getParameters() const noexcept { return _parameters; }

  // True when any parameter is the switch name, after "-" or "/", in any letter case.
  bool hasSwitch(std::string_view name) const;
  // The first parameter that is no switch and does not directly follow one that takes a value.
  std::optional<std::string> getFileName() const;
  // The splash window shows unless the first parameter is exactly "-Embedding".
  bool showsSplash() const;
  // The switch "Embedding" in any of its forms: the main window stays hidden and opens nothing.
  bool isEmbedded() const { return hasSwitch("Embedding"); }

 private:
  std::vector<std::string> _parameters;
};

}  // namespace quorix
