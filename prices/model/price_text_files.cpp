/*
 * Loads a price text file whole, decodes it and cuts it into lines, and lists a folder's files of
 * one extension. The constructor works in a fixed order: size check, read, decode, split. The
 * lines point into the decoded text, which must not change afterwards.
 */
#include "prices/model/price_text_files.h"

#include <algorithm>
#include <filesystem>

#include "core/base/byte_stream.h"
#include "core/base/sys_utils.h"
#include "core/config/ini_files.h"
#include "prices/model/tarvello.h"

namespace quorix {

TPriceText::TPriceText(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::fmOpenRead);
  const std::int64_t size = file.getSize();
  if (size > MaxPriceFileSize) throw EPrices("Файл больше 64 МБ: " + fileName);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.readBuffer(bytes.data(), size);
  _text = DecodeIniText(bytes);

  const std::string_view text = _text;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    if (end - start > MaxPriceLineSize) {
      throw EPrices("Строка длиннее 1 МБ: " + fileName + "   Строка: " + std::to_string(_lines.size() + 1));
    }
    _lines.push_back(text.substr(start, end - start));
    if (end == text.size()) break;
    start = end + 1;
    // CR LF counts as one line end: "a\r\n\r\nb" gives three lines, the middle one empty.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

std::vector<std::string> ListPriceFiles(const std::string& folder, std::string_view ext) {
  namespace fs = std::filesystem;
  std::vector<std::pair<std::string, std::string>> found;  // folded path, path
  std::error_code ec;
  // A folder that cannot be read ends the loop through ec instead of an exception, with what was
  // found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statError;
    if (!it->is_regular_file(statError)) continue;
    const std::string path = it->path().string();
    if (!AnsiSameText(it->path().extension().string(), ext)) continue;
    found.emplace_back(AnsiFoldCase(path), path);
  }
  // Equal folded paths are ordered by the path itself, so of A.txt and a.txt the first is kept.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              found.end());
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (auto& entry : found) paths.push_back(std::move(entry.second));
  return paths;
}

}  // namespace quorix
