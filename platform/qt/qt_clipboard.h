// The system clipboard through Qt Gui. A format name travels as the MIME-like type Qt gives a
// registered clipboard format, so other programs see the names the program registers.
#pragma once

#include <string>
#include <string_view>

#include "platform/system_clipboard.h"

namespace quorix::platform {

// "application/x-qt-windows-mime;value=\"<format>\"".
std::string ClipboardMimeType(std::string_view format);

// Used on the GUI thread, with the application object made. Reading a clipboard another program
// holds waits for that program's answer, as Qt does.
class TQtClipboard final : public ISystemClipboard {
 public:
  std::vector<std::string> formats() override;
  std::optional<std::vector<std::uint8_t>> getBytes(std::string_view format) override;
  // Raises std::runtime_error without an application object or when the window system refuses
  // the data.
  void setBytes(std::string_view format, std::vector<std::uint8_t> bytes) override;
};

}  // namespace quorix::platform
