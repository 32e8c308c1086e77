// A scale list and typed scales of any bytes: the combo gets one "1:" entry per piece, and every
// reading is a usable scale (finite and above zero) or the fallback, never a crash.
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "app/mainwindow/scale_frame.h"
#include "app/startup/program_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(bytes), size);
  quorix::ProgramSettings.display.drawingScaleList = input;
  QStringList items;
  quorix::FillDrawingScales(items);
  const QString decoded = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));
  if (items.size() != decoded.count(';') + 1) throw std::logic_error("one entry per piece expected");
  constexpr double fallback = 7;
  for (const QString& item : items) {
    if (!item.startsWith("1:")) throw std::logic_error("an entry without its prefix");
    const double scale = quorix::ParseDrawingScale(item, fallback);
    if (!std::isfinite(scale) || scale <= 0) throw std::logic_error("an unusable scale");
    if (scale != fallback && !quorix::FormatDrawingScale(scale).startsWith("1:"))
      throw std::logic_error("a scale written without its prefix");
  }
  const double typed = quorix::ParseDrawingScale(decoded, fallback);
  if (!std::isfinite(typed) || typed <= 0) throw std::logic_error("an unusable typed scale");
  return 0;
}
