/*
 * Holds a project's order data, streams it and prints it as a table with an optional logo.
 * Start-up registers the class and loads the logo; the setters raise the modified flag, and read
 * and write handle the stored fields in one fixed order. For printing, draw runs drawTable twice,
 * first to measure and then to draw at the chosen corner. Both passes read the same global
 * settings and logo, so these must stay unchanged between them.
 */
#include "prices/model/proj_inf.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "core/raster/dib_files.h"
#include "core/stream/versions.h"
#include "platform/program_files.h"

namespace quorix {

// ---- Dates --------------------------------------------------------------------------------------

namespace {

// Days from 1899-12-30, the day 0 of TDateTime, to 1970-01-01.
constexpr std::int64_t kUnixEpochDay = 25569;

}  // namespace

// The local calendar date is counted as plain days, so no time-zone shift enters the result: 1
// January 1970 gives 25569.
TDateTime LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::chrono::year_month_day ymd{std::chrono::year{local.tm_year + 1900},
                                        std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                        std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  return static_cast<double>(std::chrono::sys_days{ymd}.time_since_epoch().count() + kUnixEpochDay);
}

// Every newly constructed TProjectInfo calls this for its date, so it must point to a function
// before the first one is made.
TDateSource ProjectInfoToday = &LocalToday;

std::string FormatShortDate(TDateTime date) {
  // Three million days is about 8200 years either way; the limit also keeps NaN and infinity out
  // of the integer conversion below.
  if (!std::isfinite(date) || std::abs(date) > 3e6) return {};
  // The time of day is dropped: 25569.75 becomes day 0 and prints as 01.01.1970.
  const auto days = static_cast<std::int64_t>(std::floor(date)) - kUnixEpochDay;
  const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u.%04d", static_cast<unsigned>(ymd.day()),
                static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
  return text;
}

// ---- Settings and logo --------------------------------------------------------------------------

bool InfoPrint = true;
bool InfoPrintFrame = true;
// Bit 1 means right and bit 2 means bottom, so 3 is the bottom right corner. A negative value
// leaves the table at the top left.
std::int32_t InfoPrintAlign = 3;
bool InfoPrintComments = true;
bool InfoPrintPrice = false;
std::string InfoFontName = "Arial";
std::int32_t InfoFontSize = 8;

TLogoDrawer LogoDrawer;

namespace {

// Built on first use, so it does not depend on the order in which globals are initialised.
TDIBHolder& Logo() {
  static TDIBHolder logo;
  return logo;
}

// a * b / c rounded half away from zero, in 64 bits; 0 for c = 0.
std::int32_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (c == 0) return 0;
  const std::int64_t n = a * b;
  // Doubling both sides adds the half without losing it for an odd c. 8 points at 600 pixels per
  // inch: (4800 * 2 + 72) / 144 = 67. The sign is put back afterwards, so negatives round the same
  // way.
  const std::int64_t q = (std::llabs(n) * 2 + std::llabs(c)) / (std::llabs(c) * 2);
  return static_cast<std::int32_t>((n < 0) != (c < 0) ? -q : q);
}

}  // namespace

// The holder keeps ownership; the pointer is good only until the next LoadLogoImage.
const TDIB* GetLogoImage() {
  return Logo().get();
}

void LoadLogoImage(const std::string& fileName) {
  Logo().reset();
  std::error_code error;
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, error)) return;
  try {
    Logo() = LoadDIBFromFile(fileName, TDIBFileKind::dfkDetect);
  } catch (const Exception&) {
    Logo().reset();
  }
  // drawTable divides by the height to scale the logo, so a picture without positive sizes counts
  // as none.
  if (Logo() && (Logo()->dibWidth <= 0 || Logo()->dibHeight <= 0)) Logo().reset();
}

// ---- TProjectInfo -------------------------------------------------------------------------------

TProjectInfo::TProjectInfo() : _date(ProjectInfoToday()) {}

// The flag is only raised here, so an earlier change stays recorded until getModified or
// setModified clears it.
void TProjectInfo::store(TRawString& field, std::string_view text) {
  if (WriteUtf8Field(field, text)) fModified = true;
}

void TProjectInfo::setDate(TDateTime date) {
  if (_date == date) return;
  _date = date;
  fModified = true;
}

// Copies the raw fields directly instead of through store, which leaves this object's modified
// flag as it was.
void TProjectInfo::assign(const TProjectInfo& other) {
  _id = other._id;
  _date = other._date;
  _customer = other._customer;
  _designer = other._designer;
  _notes = other._notes;
}

void TProjectInfo::read(IClassReader& reader) {
  TProjectInfoBase::read(reader);
  // With an older format the fields keep their present values, such as the date set by the
  // constructor.
  if (!IsAtLeast<Version344>(reader)) return;
  const Version100& version = *AsVersion(reader.getVersionInfo());
  // From here the order and sizes are the file format and must mirror write exactly.
  _id = version.readRawString(reader);
  reader.readBuffer(&_date, sizeof _date);
  _customer = version.readRawString(reader);
  _designer = version.readRawString(reader);
  _notes = version.readRawString(reader);
}

void TProjectInfo::write(IClassWriter& writer) {
  TProjectInfoBase::write(writer);
  // The same test as in read; an older format simply does not get these fields.
  if (!IsAtLeast<Version344>(writer)) return;
  const Version100& version = *AsVersion(writer.getVersionInfo());
  version.writeRawString(writer, _id);
  writer.writeBuffer(&_date, sizeof _date);
  version.writeRawString(writer, _customer);
  version.writeRawString(writer, _designer);
  version.writeRawString(writer, _notes);
}

TRect TProjectInfo::draw(IInfoCanvas& canvas, std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height, std::int32_t resolution) {
  // The font must be set before either pass, since cell widths are measured with it. The negative
  // height asks for character height: 8 points at 600 pixels per inch gives -67.
  canvas.setFont(InfoFontName, -MulDiv(InfoFontSize, resolution, 72));
  canvas.setBold(false);
  const std::int32_t right = left + width;
  const std::int32_t bottom = top + height;
  TRect rect{};
  if (InfoPrint) {
    // Measured at the area's top left corner, the table is then moved by the gap that remains.
    // With left 100, right 2100 and a measured right edge of 1900, x becomes 300.
    const TRect measured = drawTable(canvas, left, top, resolution, false);
    std::int32_t x = left;
    std::int32_t y = top;
    if (InfoPrintAlign >= 0) {
      const std::int32_t corner = InfoPrintAlign % 4;
      if (corner & 1) x += right - measured.Right;
      if (corner & 2) y += bottom - measured.Bottom;
    }
    rect = drawTable(canvas, x, y, resolution, true);
  }
  if (InfoPrintFrame) {
    canvas.line({left, top}, {right, top});
    canvas.line({right, top}, {right, bottom});
    canvas.line({right, bottom}, {left, bottom});
    canvas.line({left, bottom}, {left, top});
  }
  return rect;
}

TRect TProjectInfo::drawTable(IInfoCanvas& canvas, std::int32_t x, std::int32_t y, std::int32_t resolution,
                              bool drawing) {
  // The number and date share a row, and customer and designer take one each. This count must
  // match the cell calls below, or the bottom line misses the last row.
  const std::int32_t rows = 3 + (InfoPrintComments ? 1 : 0) + (InfoPrintPrice ? 1 : 0);
  // All sizes follow from the character height. For h = 67 a row is 67 + 33 + 1 = 101 pixels, the
  // insets are 50 and 16, and the table is 2010 wide.
  const std::int32_t h = std::abs(MulDiv(InfoFontSize, resolution, 72));
  const std::int32_t r = h + h / 2 + 1;
  const std::int32_t insetX = r / 2;
  const std::int32_t insetY = r / 6;
  TRect rect{x, y, x + 30 * h, y + r * rows};

  // A logo drawer may change the font or other state; restoring it keeps the text measurements
  // below valid.
  canvas.saveState();
  const bool drawnByPlugin = LogoDrawer && LogoDrawer(canvas, rect, resolution, !drawing);
  if (!drawnByPlugin) {
    if (const TDIB* logo = GetLogoImage()) {
      // Keeps the picture's proportions at the table's height: 404 pixels high with a 200 by 100
      // bitmap gives 808 wide.
      const std::int32_t logoWidth = MulDiv(rect.Bottom - rect.Top, logo->dibWidth, logo->dibHeight);
      if (drawing) {
        const TRect logoRect{rect.Left, rect.Top, rect.Left + logoWidth, rect.Bottom};
        canvas.fillRect(logoRect);
        canvas.stretchDIB(logoRect, *logo);
        // Only three sides are drawn; the left lines of the cells close the fourth.
        canvas.line({logoRect.Left, logoRect.Top}, {logoRect.Right, logoRect.Top});
        canvas.line({logoRect.Left, logoRect.Top}, {logoRect.Left, logoRect.Bottom});
        canvas.line({logoRect.Left, logoRect.Bottom}, {logoRect.Right, logoRect.Bottom});
      }
      // Both edges move, so the logo widens the whole and the cells keep their width.
      rect.Left += logoWidth;
      rect.Right += logoWidth;
    }
  }
  canvas.restoreState();

  TPoint cursor{rect.Left, rect.Top};
  const auto cell = [&](std::string_view caption, std::string_view value, bool endsRow) {
    const TRect cellRect{cursor.X, cursor.Y, endsRow ? rect.Right : rect.Left + (rect.Right - rect.Left) / 2,
                         cursor.Y + r};
    if (drawing) {
      const std::string label = std::string(caption) + ": ";
      canvas.setBold(false);
      canvas.fillRect(cellRect);
      canvas.textRect(cellRect, cellRect.Left + insetX, cellRect.Top + insetY, label);
      // Measured before the switch to bold, because the caption is drawn in the regular face.
      const std::int32_t valueStart = cellRect.Left + canvas.textWidth(label) + insetX;
      canvas.setBold(true);
      // The value is right-aligned, but never starts before the caption ends. In a cell from 0 to
      // 1000 with inset 50 and a 200-pixel caption, a 300-pixel value starts at 650; a 900-pixel
      // one starts at 250 and is cut at the right edge.
      const std::int32_t valueX = std::max(valueStart, cellRect.Right - insetX - canvas.textWidth(value));
      const TRect valueClip{valueStart, cellRect.Top, cellRect.Right, cellRect.Bottom};
      if (valueClip.Left < valueClip.Right) canvas.textRect(valueClip, valueX, cellRect.Top + insetY, value);
      canvas.setBold(false);
      // Each cell draws just its top and left, so neighbours share one line; the outer right and
      // bottom follow after the last cell.
      canvas.line({cellRect.Left, cellRect.Top}, {cellRect.Right, cellRect.Top});
      canvas.line({cellRect.Left, cellRect.Top}, {cellRect.Left, cellRect.Bottom});
    }
    cursor = endsRow ? TPoint{rect.Left, cellRect.Bottom} : TPoint{cellRect.Right, cellRect.Top};
  };
  cell("Заказ №", getID(), false);
  cell("Дата", FormatShortDate(_date), true);
  cell("Клиент", getCustomer(), true);
  cell("Дизайнер", getDesigner(), true);
  if (InfoPrintComments) cell("Примечание", getNotes(), true);
  if (InfoPrintPrice) cell("Цена с НДС", fPrice, true);

  // Takes the logo back into the rectangle, so the bottom line runs under it and draw aligns the
  // two as one block.
  rect.Left = x;
  if (drawing) {
    canvas.line({rect.Right, rect.Top}, {rect.Right, rect.Bottom});
    canvas.line({rect.Left, rect.Bottom}, {rect.Right, rect.Bottom});
  }
  return rect;
}

void RegisterProjectInfoClasses() {
  GetStreamableRegistry().registerClass(&TProjectInfo::classInfo);
  // A missing picture is no error here; the table is then printed without it unless LogoDrawer
  // supplies one.
  LoadLogoImage(platform::BesideProgramForReading("LOGO.BMP"));
}

}  // namespace quorix
