// Reading the text files of prices: the whole file decoded by its byte-order mark (UTF-8, UTF-16),
// else as UTF-8 when it is valid, else in the ANSI code page, and split into lines at CR LF, LF or
// CR. A file over 64 MB or a line over 1 MB is refused unread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorix {

inline constexpr std::int64_t MaxPriceFileSize = 64 << 20;
inline constexpr std::size_t MaxPriceLineSize = 1 << 20;

// A file's text and its lines without their line ends; a final line end adds no empty line. The
// lines are views into the text, so the object stays where it was made.
class TPriceText {
 public:
  // Raises EFOpenError for a file that cannot be opened and EPrices for one over the limits.
  explicit TPriceText(const std::string& fileName);
  TPriceText(const TPriceText&) = delete;
  TPriceText& operator=(const TPriceText&) = delete;

  const std::vector<std::string_view>& getLines() const noexcept { return _lines; }

 private:
  std::string _text;
  std::vector<std::string_view> _lines;
};

// The files of the folder whose extension is ext (ignoring case), regular files only, in the order
// of their paths ignoring case.
std::vector<std::string> ListPriceFiles(const std::string& folder, std::string_view ext);

}  // namespace quorix
