// The command line over any parameters (the bytes split at each zero): it never fails, the file it
// finds is one of the parameters and no switch, and the splash depends on the first parameter alone.
#include "app/startup/command_line.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  std::vector<std::string> parameters(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      parameters.emplace_back();
    else
      parameters.back() += char(data[i]);
  }
  const TCommandLine line(parameters);
  for (const char* name : {"Embedding", "opengl", "software", "config"}) line.hasSwitch(name);
  if (const std::optional<std::string> file = line.getFileName()) {
    bool found = false;
    for (const std::string& parameter : parameters) found |= parameter == *file;
    if (!found || (!file->empty() && file->front() == '-')) std::abort();
  }
  if (line.showsSplash() == (parameters.front() == "-Embedding")) std::abort();
  if (!line.showsSplash() && !line.isEmbedded()) std::abort();
  return 0;
}
