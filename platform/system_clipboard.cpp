/*
 * Keeps one shared clipboard pointer for the process and implements the in-memory clipboard as a
 * map from format name to bytes. The base class answers hasFormat through the virtual formats(),
 * so an implementation only has to list its names.
 */
#include "platform/system_clipboard.h"

#include <algorithm>

namespace quorix::platform {

namespace {

std::shared_ptr<ISystemClipboard>& ProcessClipboard() {
  static std::shared_ptr<ISystemClipboard> clipboard;
  return clipboard;
}

}  // namespace

bool ISystemClipboard::hasFormat(std::string_view format) {
  const std::vector<std::string> held = formats();
  return std::find(held.begin(), held.end(), format) != held.end();
}

std::vector<std::string> TMemoryClipboard::formats() {
  std::vector<std::string> names;
  names.reserve(_formats.size());
  for (const auto& [name, bytes] : _formats) names.push_back(name);
  return names;
}

std::optional<std::vector<std::uint8_t>> TMemoryClipboard::getBytes(std::string_view format) {
  // The map's std::less<> comparator lets the string_view be looked up without building a string
  // first.
  const auto found = _formats.find(format);
  if (found == _formats.end()) return std::nullopt;
  return found->second;
}

void TMemoryClipboard::setBytes(std::string_view format, std::vector<std::uint8_t> bytes) {
  _formats.clear();
  addBytes(format, std::move(bytes));
}

void TMemoryClipboard::addBytes(std::string_view format, std::vector<std::uint8_t> bytes) {
  // A format already held has its bytes replaced, so a name never appears twice in formats().
  _formats.insert_or_assign(std::string(format), std::move(bytes));
}

void SetSystemClipboard(std::shared_ptr<ISystemClipboard> clipboard) {
  ProcessClipboard() = std::move(clipboard);
}

std::shared_ptr<ISystemClipboard> GetSystemClipboard() {
  return ProcessClipboard();
}

}  // namespace quorix::platform
