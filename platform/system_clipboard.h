// The system clipboard as the program uses it: named formats, each holding a block of bytes. The
// shell hands the model the one over the window system's clipboard; tests use the one in memory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::platform {

class ISystemClipboard {
 public:
  virtual ~ISystemClipboard() = default;

  // The names of the formats the clipboard holds now.
  virtual std::vector<std::string> formats() = 0;
  // The bytes held under the format; nullopt when it holds none or they cannot be had.
  virtual std::optional<std::vector<std::uint8_t>> getBytes(std::string_view format) = 0;
  // Empties the clipboard and puts the bytes on it under the format. Raises std::runtime_error
  // when the clipboard cannot be written.
  virtual void setBytes(std::string_view format, std::vector<std::uint8_t> bytes) = 0;

  bool hasFormat(std::string_view format);
};

// A clipboard of this process alone.
class TMemoryClipboard final : public ISystemClipboard {
 public:
  std::vector<std::string> formats() override;
  std::optional<std::vector<std::uint8_t>> getBytes(std::string_view format) override;
  void setBytes(std::string_view format, std::vector<std::uint8_t> bytes) override;

  // Adds a format beside those already held, as another program putting several formats does.
  void addBytes(std::string_view format, std::vector<std::uint8_t> bytes);
  void clear() noexcept { _formats.clear(); }

 private:
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> _formats;
};

// The clipboard of the process for the windows that reach it directly: start-up gives the window
// system's, tests one in memory. None until one is given.
void SetSystemClipboard(std::shared_ptr<ISystemClipboard> clipboard);
std::shared_ptr<ISystemClipboard> GetSystemClipboard();

}  // namespace quorix::platform
