// A font setting and a list of installed families, both of any bytes: the pick is always one of the
// setting's names (or "Arial" when it names none), never a crash.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "app/mainwindow/main_frm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  // The setting, a line break, then one installed family per line.
  const std::string input(reinterpret_cast<const char*>(bytes), size);
  const std::size_t split = input.find('\n');
  const std::string value = input.substr(0, split);
  QStringList families;
  if (split != std::string::npos) families = QString::fromUtf8(input.substr(split + 1).c_str()).split('\n');
  const std::string picked = quorix::PickInstalledFont(value, families);
  if (value.find(';') == std::string::npos) {
    if (picked != value) throw std::logic_error("a single name was changed");
    return 0;
  }
  if (picked.empty() || picked.find(';') != std::string::npos)
    throw std::logic_error("no single name picked");
  if (picked != "Arial" && (";" + value).find(";" + picked + ";") == std::string::npos)
    throw std::logic_error("a name the setting does not list");
  return 0;
}
