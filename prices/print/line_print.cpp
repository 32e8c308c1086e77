/*
 * Lays out text lines and table rows and sends them to a printer device in pixels. TLinePrinter
 * keeps lengths in the current measure unit and converts them through the device's dpi;
 * TQtLinePrinterDevice draws them with a QPainter on a QPrinter. A document runs BeginDoc, then
 * the writes, then EndDoc or AbortDoc, and BeginDoc sets the line heights the writes rely on. The
 * writes share one cursor, fCurrentX and fCurrentY, counted from the margin corner. NewLine moves
 * it down and turns the page when no further line fits; pageStart then draws borders, header and
 * footer and resets it.
 */
#include "prices/print/line_print.h"

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPageLayout>
#include <QPrinter>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorix {

namespace {

constexpr double kMillimetresPerInch = 25.4;
// What the geometry takes when the printer cannot be asked.
constexpr std::int32_t kFallbackDpi = 300;
// The two values are separate sizes, not conversions of each other: 8.5 inches would be 215.9 mm,
// but the pair for the physical width holds 210.
struct TFallback {
  double inches;
  double millimetres;
};
constexpr TFallback kAvailableWidth{8, 198}, kAvailableHeight{10.5, 284};
constexpr TFallback kPhysicalWidth{8.5, 210}, kPhysicalHeight{11, 297};
constexpr TFallback kGutter{0.25, 6};

constexpr QChar kCellSeparator = '|';
// Stands for a forced line break inside a cell: expandMacros puts it in for $(BR), and fit ends a
// part at it.
constexpr QChar kBreak = '\r';

// Counts every code up to the space, so tabs and kBreak are whitespace too, but a no-break space
// (160) is not.
bool IsWhitespace(QChar c) {
  return c.unicode() <= 32;
}

QString RightTrimmed(const QString& text) {
  qsizetype n = text.size();
  while (n > 0 && IsWhitespace(text[n - 1])) --n;
  return text.left(n);
}

// A width in the measure unit; empty or not a number is none.
std::optional<float> ParseWidth(QString text) {
  // A decimal comma is accepted by turning it into a dot, because from_chars reads only the dot
  // whatever the locale: "2,5" gives 2.5.
  const std::string s = text.replace(',', '.').trimmed().toStdString();
  if (s.empty()) return std::nullopt;
  float value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The number must use up the whole text. "40mm" stops at the "m" and gives none, so columns()
  // falls back to the default width.
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

// The Qt printer.

QRect TQtLinePrinterDevice::paintRect() const {
  return _printer.pageLayout().paintRectPixels(_printer.resolution());
}

QRect TQtLinePrinterDevice::fullRect() const {
  return _printer.pageLayout().fullRectPixels(_printer.resolution());
}

bool TQtLinePrinterDevice::available() const {
  return _printer.isValid();
}

std::int32_t TQtLinePrinterDevice::logPixelsX() const {
  return _printer.logicalDpiX();
}

std::int32_t TQtLinePrinterDevice::logPixelsY() const {
  return _printer.logicalDpiY();
}

std::int32_t TQtLinePrinterDevice::pageWidth() const {
  return paintRect().width();
}

std::int32_t TQtLinePrinterDevice::pageHeight() const {
  return paintRect().height();
}

std::int32_t TQtLinePrinterDevice::physicalWidth() const {
  return fullRect().width();
}

std::int32_t TQtLinePrinterDevice::physicalHeight() const {
  return fullRect().height();
}

std::int32_t TQtLinePrinterDevice::physicalOffsetX() const {
  // The paint rectangle is placed relative to the full sheet, so its left edge is the unprintable
  // strip on that side.
  return paintRect().left();
}

std::int32_t TQtLinePrinterDevice::physicalOffsetY() const {
  return paintRect().top();
}

void TQtLinePrinterDevice::setTitle(const std::string& title) {
  _printer.setDocName(QString::fromStdString(title));
}

void TQtLinePrinterDevice::setOrientation(TPrinterOrientation orientation) {
  _printer.setPageOrientation(orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                              : QPageLayout::Portrait);
}

void TQtLinePrinterDevice::beginDoc() {
  _aborted = false;
  if (!_painter.begin(&_printer)) throw EPrinter("the printer did not start");
  // QPainter::begin resets the painter's state, so the font kept by setFont has to be applied
  // again after it.
  _painter.setFont(_font);
  _pageNumber = 1;
}

void TQtLinePrinterDevice::endDoc() {
  if (!_painter.isActive() || !_painter.end()) throw EPrinter("the printer did not finish");
}

void TQtLinePrinterDevice::abortDoc() {
  // The printer is aborted before the painter is closed. If the abort fails, the painter stays
  // open and printing() remains true.
  if (!_printer.abort()) throw EPrinter("the printer did not abort");
  _aborted = true;
  if (_painter.isActive()) _painter.end();
}

void TQtLinePrinterDevice::newPage() {
  if (!_printer.newPage()) throw EPrinter("the printer gave no new page");
  // Counted only once the printer has accepted the page, so a failed call leaves the number
  // unchanged.
  ++_pageNumber;
}

void TQtLinePrinterDevice::setFont(const TLineFont& font) {
  // The font is kept even while no painter is open, since textWidth and textHeight measure with
  // _font and not with the painter.
  _font = QFont(QString::fromStdString(font.name));
  _font.setPointSizeF(font.size);
  _font.setBold(font.bold);
  _font.setItalic(font.italic);
  if (_painter.isActive()) _painter.setFont(_font);
}

std::int32_t TQtLinePrinterDevice::textWidth(const QString& text) {
  // Passing the printer as the paint device gives the width in printer pixels; metrics without it
  // would follow the screen's resolution.
  return QFontMetrics(_font, &_printer).horizontalAdvance(text);
}

std::int32_t TQtLinePrinterDevice::textHeight() {
  const QFontMetrics metrics(_font, &_printer);
  // Some fonts report a negative leading; the limit at 0 keeps it from pulling the lines into each
  // other.
  return metrics.height() + std::max(metrics.leading(), 0);
}

void TQtLinePrinterDevice::textOut(std::int32_t x, std::int32_t y, const QString& text) {
  if (!_painter.isActive()) throw EPrinter("the printer is not printing");
  _painter.setPen(Qt::black);
  // drawText takes the baseline, while callers give the top of the text, so the ascent is added to
  // y.
  _painter.drawText(x, y + QFontMetrics(_font, &_printer).ascent(), text);
}

void TQtLinePrinterDevice::line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                std::int32_t penWidth) {
  if (!_painter.isActive()) throw EPrinter("the printer is not printing");
  _painter.setPen(QPen(Qt::black, penWidth));
  _painter.drawLine(x1, y1, x2, y2);
}

// The line printer.

TLinePrinter::TLinePrinter(ILinePrinterDevice& device) : _device(device) {
  // The gutters come out in inches here, because fMeasureUnit already has its default value when
  // the body runs. The device is kept by reference and must outlive this object.
  fMarginTop = getGutterTop();
  fMarginBottom = getGutterBottom();
  fMarginLeft = getGutterLeft();
  fMarginRight = getGutterRight();
}

double TLinePrinter::unitsPerInch() const {
  return fMeasureUnit == TMeasureUnit::muMillimeters ? kMillimetresPerInch : 1.0;
}

std::int32_t TLinePrinter::dpiX() const {
  return _device.available() ? _device.logPixelsX() : kFallbackDpi;
}

std::int32_t TLinePrinter::dpiY() const {
  return _device.available() ? _device.logPixelsY() : kFallbackDpi;
}

std::int32_t TLinePrinter::pixelsX(double length) const {
  // Goes through inches and rounds to the nearest pixel: 10 mm at 300 dpi is 10 / 25.4 * 300 =
  // 118.1, so 118.
  return static_cast<std::int32_t>(std::lround(length / unitsPerInch() * dpiX()));
}

std::int32_t TLinePrinter::pixelsY(double length) const {
  return static_cast<std::int32_t>(std::lround(length / unitsPerInch() * dpiY()));
}

double TLinePrinter::lengthX(std::int32_t pixels) const {
  // The inverse of pixelsX. The lower limit of 1 avoids a division by zero if the device reports
  // no resolution.
  return double(pixels) / std::max(dpiX(), 1) * unitsPerInch();
}

double TLinePrinter::lengthY(std::int32_t pixels) const {
  return double(pixels) / std::max(dpiY(), 1) * unitsPerInch();
}

namespace {
float Fallback(const TFallback& value, TMeasureUnit unit) {
  return static_cast<float>(unit == TMeasureUnit::muMillimeters ? value.millimetres : value.inches);
}
}  // namespace

float TLinePrinter::getAvailablePageWidth() const {
  return _device.available() ? float(lengthX(_device.pageWidth())) : Fallback(kAvailableWidth, fMeasureUnit);
}

float TLinePrinter::getAvailablePageHeight() const {
  return _device.available() ? float(lengthY(_device.pageHeight()))
                             : Fallback(kAvailableHeight, fMeasureUnit);
}

float TLinePrinter::getPhysicalPageWidth() const {
  return _device.available() ? float(lengthX(_device.physicalWidth()))
                             : Fallback(kPhysicalWidth, fMeasureUnit);
}

float TLinePrinter::getPhysicalPageHeight() const {
  return _device.available() ? float(lengthY(_device.physicalHeight()))
                             : Fallback(kPhysicalHeight, fMeasureUnit);
}

float TLinePrinter::getGutterLeft() const {
  return _device.available() ? float(lengthX(_device.physicalOffsetX())) : Fallback(kGutter, fMeasureUnit);
}

float TLinePrinter::getGutterTop() const {
  return _device.available() ? float(lengthY(_device.physicalOffsetY())) : Fallback(kGutter, fMeasureUnit);
}

float TLinePrinter::getGutterRight() const {
  // What remains of the sheet after the left gutter and the printable width. With the fallback
  // inches this is 8.5 - (0.25 + 8) = 0.25.
  return getPhysicalPageWidth() - (getGutterLeft() + getAvailablePageWidth());
}

float TLinePrinter::getGutterBottom() const {
  return getPhysicalPageHeight() - (getGutterTop() + getAvailablePageHeight());
}

float TLinePrinter::getMarginLeft() const {
  // Raises the margin to the gutter, then limits it to the far edge of the printable area. With
  // the fallback inches, 0.1 becomes 0.25 and 9 becomes 8.25. The stored value is left as it was
  // set, so it is clamped anew if the device's geometry changes.
  return std::min(std::max(fMarginLeft, getGutterLeft()), getPhysicalPageWidth() - getGutterRight());
}

float TLinePrinter::getMarginTop() const {
  return std::min(std::max(fMarginTop, getGutterTop()), getPhysicalPageHeight() - getGutterBottom());
}

float TLinePrinter::getMarginRight() const {
  return std::min(std::max(fMarginRight, getGutterRight()), getPhysicalPageWidth() - getGutterLeft());
}

float TLinePrinter::getMarginBottom() const {
  return std::min(std::max(fMarginBottom, getGutterBottom()), getPhysicalPageHeight() - getGutterTop());
}

std::int32_t TLinePrinter::getStartingLeft() const {
  // Device coordinates start at the printable area and not at the sheet's edge, so the gutter is
  // taken off. A margin of 1 inch with a gutter of 0.25 at 300 dpi starts at pixel 225.
  return pixelsX(getMarginLeft() - getGutterLeft());
}

std::int32_t TLinePrinter::getStartingTop() const {
  return pixelsY(getMarginTop() - getGutterTop());
}

std::int32_t TLinePrinter::getStartingRight() const {
  return pixelsX(getMarginRight() - getGutterRight());
}

std::int32_t TLinePrinter::getStartingBottom() const {
  return pixelsY(getMarginBottom() - getGutterBottom());
}

std::int32_t TLinePrinter::getPixelPrintWidth() const {
  // Each margin is clamped on its own, so two large ones can together exceed the page; the width
  // then becomes 0 instead of negative. With 2400 printable pixels and 225 taken on both sides,
  // 1950 remain.
  return std::max(0, pixelsX(getAvailablePageWidth()) - getStartingLeft() - getStartingRight());
}

std::int32_t TLinePrinter::getPixelPrintHeight() const {
  return std::max(0, pixelsY(getAvailablePageHeight()) - getStartingTop() - getStartingBottom());
}

float TLinePrinter::getPrintableWidth() const {
  return getPhysicalPageWidth() - (getMarginLeft() + getMarginRight());
}

float TLinePrinter::getPrintableHeight() const {
  return getPhysicalPageHeight() - (getMarginTop() + getMarginBottom());
}

std::int32_t TLinePrinter::getPageNumber() const {
  return _device.available() ? _device.pageNumber() : 1;
}

bool TLinePrinter::getPrinting() const {
  return _device.available() && _device.printing();
}

bool TLinePrinter::getAborted() const {
  return _device.available() && _device.aborted();
}

void TLinePrinter::setFont(const TLineFont& value) {
  fFont = value;
  // Outside a document nothing needs computing yet, because BeginDoc works out the spacings
  // itself.
  if (getPrinting()) computeSpacings();
}

void TLinePrinter::setMeasureUnit(TMeasureUnit value) {
  if (value == fMeasureUnit) return;
  const float factor =
      value == TMeasureUnit::muMillimeters ? float(kMillimetresPerInch) : float(1 / kMillimetresPerInch);
  // Read before fMeasureUnit changes, because the getters clamp against gutters expressed in the
  // current unit. The clamped values are what gets stored: a margin set below the gutter comes out
  // as the converted gutter.
  const float top = getMarginTop(), bottom = getMarginBottom(), left = getMarginLeft(),
              right = getMarginRight();
  fMeasureUnit = value;
  fMarginTop = top * factor;
  fMarginBottom = bottom * factor;
  fMarginLeft = left * factor;
  fMarginRight = right * factor;
  fBorderOffset *= factor;
  fDefaultColWidth *= factor;
}

void TLinePrinter::setLineSpacing(TLineSpacing value) {
  fLineSpacing = value;
  if (getPrinting()) computeSpacings();
}

void TLinePrinter::setWrappedLineSpacing(TLineSpacing value) {
  fWrappedLineSpacing = value;
  if (getPrinting()) computeSpacings();
}

std::int32_t TLinePrinter::spacing(TLineSpacing kind, std::int32_t h) const {
  // Halves are rounded down: a height of 25 gives 12 for half spacing and 37 for one and a half.
  switch (kind) {
    case TLineSpacing::lsHalfSpace:
      return h / 2;
    case TLineSpacing::lsSingleSpace:
      return h;
    case TLineSpacing::lsSingleAndAHalf:
      return h + h / 2;
    case TLineSpacing::lsDoubleSpace:
      return 2 * h;
  }
  return h;
}

void TLinePrinter::computeSpacings() {
  std::int32_t h = 0;
  try {
    // This also selects the font on the device, and measure() depends on that: its widths are
    // those of the font set last.
    _device.setFont(fFont);
    h = _device.textHeight();
  } catch (const std::exception&) {
    // A font the printer cannot measure leaves the lines without height.
  }
  fLineSpace = spacing(fLineSpacing, h);
  fWrappedLineSpace = spacing(fWrappedLineSpacing, h);
}

void TLinePrinter::BeginDoc() {
  // Runs before anything reaches the device, so a handler can still change the title, orientation,
  // margins or header of this document.
  if (OnBeginDoc) OnBeginDoc(*this);
  try {
    // Title and orientation go in before beginDoc, so that the document starts with them and the
    // first page has its final shape.
    _device.setTitle(fTitle);
    _device.setOrientation(fOrientation);
    _device.beginDoc();
  } catch (const std::exception&) {
    throw ELinePrinter(kUnableToBeginPrinting);
  }
  // Must precede pageStart, which places the header one fLineSpace above the text area. It follows
  // beginDoc so that the metrics belong to the started document.
  computeSpacings();
  pageStart();
}

void TLinePrinter::EndDoc() {
  try {
    _device.endDoc();
  } catch (const std::exception&) {
    throw ELinePrinter(kUnableToFinishPrinting);
  }
  if (OnEndDoc) OnEndDoc(*this);
}

void TLinePrinter::AbortDoc() {
  try {
    _device.abortDoc();
  } catch (const std::exception&) {
    throw ELinePrinter(kUnableToAbortPrinting);
  }
  if (OnAbortDoc) OnAbortDoc(*this);
}

std::int32_t TLinePrinter::NewPage() {
  try {
    _device.newPage();
  } catch (const std::exception&) {
    throw ELinePrinter(kUnableToPrintNewPage);
  }
  pageStart();
  return getPageNumber();
}

std::int32_t TLinePrinter::NewLine(bool wrapped) {
  fCurrentX = 0;
  fCurrentY += wrapped ? fWrappedLineSpace : fLineSpace;
  // After the move there must be room for at least the smaller of the two spacings. With a height
  // of 100 and spacings of 30 and 15, a cursor at 60 stays on the page (75 < 100), but at 90 the
  // page turns (105).
  if (fCurrentY + std::min(fLineSpace, fWrappedLineSpace) < getPixelPrintHeight()) {
    ++fLineNumber;
  } else {
    NewPage();
  }
  // After a page turn pageStart has already raised OnNewLine once, so handlers get it a second
  // time here. The returned line number is then 0, unless a handler has moved on.
  if (OnNewLine) OnNewLine(*this);
  return fLineNumber;
}

void TLinePrinter::pageStart() {
  const std::int32_t left = getStartingLeft(), top = getStartingTop();
  const std::int32_t width = getPixelPrintWidth(), height = getPixelPrintHeight();
  // The same offset is converted once for each axis, since a printer can have different
  // resolutions across and down.
  const std::int32_t b = pixelsY(fBorderOffset), d = pixelsX(fBorderOffset);
  // The division is between integers, so the pen grows in steps: 300 dpi gives 2, 600 gives 4, and
  // anything under 300 gives 0, which Qt draws as a one-pixel line.
  const std::int32_t across = (dpiY() / kFallbackDpi) * 2, down = (dpiX() / kFallbackDpi) * 2;
  try {
    if (fPageBorders.contains(TPageBorderStyle::pbTop))
      _device.line(left - b, top - b, left + width + b, top - b, across);
    if (fPageBorders.contains(TPageBorderStyle::pbBottom))
      _device.line(left - b, top + height + b, left + width + b, top + height + b, across);
    if (fPageBorders.contains(TPageBorderStyle::pbLeft))
      _device.line(left - d, top - d, left - d, top + height + d, down);
    if (fPageBorders.contains(TPageBorderStyle::pbRight))
      _device.line(left + width + d, top - d, left + width + d, top + height + d, down);
  } catch (const std::exception&) {
    // Borders the printer cannot draw are left out.
  }
  if (!fHeader.empty()) {
    // A negative cursor puts the header above the text area and the top border. With top 225, b 30
    // and a line of 50 it is -80, so the row is drawn at 145; with top 60 it would land at -20 and
    // is skipped.
    fCurrentY = -b - fLineSpace;
    fCurrentX = 0;
    if (top + fCurrentY >= 0) writeTableRow(QString::fromStdString(fHeader), columns(fHeaderFormat));
  }
  if (!fFooter.empty()) {
    // The footer starts right below the text area and border offset, and is drawn only if its top
    // edge is still on the printable page.
    fCurrentY = height + b;
    fCurrentX = 0;
    const std::int32_t pageHeight =
        _device.available() ? _device.pageHeight() : pixelsY(getAvailablePageHeight());
    if (top + fCurrentY < pageHeight) writeTableRow(QString::fromStdString(fFooter), columns(fFooterFormat));
  }
  // Header and footer borrowed the cursor, so it is reset only after both are drawn and before the
  // handlers run, which may write text themselves.
  fCurrentX = 0;
  fCurrentY = 0;
  fLineNumber = 0;
  if (OnNewPage) OnNewPage(*this);
  if (OnNewLine) OnNewLine(*this);
}

// Gives no value on failure, which fit needs to tell apart from a width of 0: it then hands out
// the whole text without searching for a break.
std::optional<std::int32_t> TLinePrinter::measure(const QString& text) {
  try {
    return _device.textWidth(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Cuts the part off the front of text and leaves the rest there for the caller's next round. For
// non-empty text at least one character goes each time, which is what lets the callers' loops end.
QString TLinePrinter::fit(QString& text, std::int32_t width) {
  const std::optional<std::int32_t> whole = measure(text);
  QString part;
  if (!whole || (*whole <= width && !text.contains(kBreak))) {
    part = text;
  } else {
    if (fWordWrap) {
      qsizetype start = 0;
      while (start < text.size()) {
        // Adds one word at a time while the part still fits. With room for 8 equal characters,
        // "aaa bbb ccc" tries "aaa ", then "aaa bbb " (8, fits), then all 11 (too wide), so "ccc"
        // is left over. A backslash also ends a word, which lets long paths wrap.
        qsizetype end = start;
        while (end < text.size() && text[end] != ' ' && text[end] != '\\' && text[end] != kBreak) ++end;
        if (end < text.size()) ++end;  // the delimiter belongs to the word
        const QString candidate = text.left(end);
        if (measure(candidate).value_or(0) > width) break;
        part = candidate;
        start = end;
        // A forced break ends the part even if more words would fit.
        if (part.endsWith(kBreak)) break;
      }
    } else {
      part = text;
    }
    if (part.isEmpty() || measure(part).value_or(0) > width) {
      // The longest prefix that fits, but never less than one character: a column narrower than
      // a character must still take something, or the row would never end.
      qsizetype low = 1, high = text.size();
      while (low < high) {
        // Rounded up so that low = mid always advances. For 5 characters of 10 pixels in 35: mid 3
        // fits (30), mid 4 does not (40), so the part is 3 characters.
        const qsizetype mid = (low + high + 1) / 2;
        if (measure(text.left(mid)).value_or(0) <= width) {
          low = mid;
        } else {
          high = mid - 1;
        }
      }
      part = text.left(std::min(low, text.size()));
    }
  }
  // Removal comes before the replacement below, which swaps one character for one and only keeps
  // the break from being drawn.
  text.remove(0, part.size());
  part.replace(kBreak, ' ');
  return part;
}

void TLinePrinter::textOut(std::int32_t x, std::int32_t y, const QString& text) {
  try {
    _device.textOut(x, y, text);
  } catch (const std::exception&) {
    // A line the printer refuses is lost, the rest still prints.
  }
}

void TLinePrinter::writeAligned(const QString& line) {
  const std::int32_t width = measure(line).value_or(0);
  const std::int32_t printWidth = getPixelPrintWidth();
  std::int32_t x = 0;
  if (fAlignment == TAlignment::taRightJustify) x = printWidth - width;
  if (fAlignment == TAlignment::taCenter) x = (printWidth - width) / 2;
  // NewLine checks for the smaller spacing only, so with a tighter wrapped spacing the cursor can
  // stand where a full line no longer fits. That case is caught here, before drawing.
  if (fCurrentY + fLineSpace >= getPixelPrintHeight()) NewPage();
  textOut(getStartingLeft() + x, getStartingTop() + fCurrentY, line);
  NewLine(false);
}

void TLinePrinter::writeWrapped(QString rest) {
  while (!rest.isEmpty()) {
    QString part = fit(rest, getPixelPrintWidth());
    // One blank at the cut is dropped, so that the next line does not start with it.
    if (!rest.isEmpty() && IsWhitespace(rest[0])) {
      rest.remove(0, 1);
    } else if (!rest.isEmpty()) {
      // The cut may fall after a backslash or inside a word. Everything after the last blank in
      // the part then moves to the next line: "see C:\" followed by "dir" becomes "see " and
      // "C:\dir". Without a blank the part stays as cut, and otherwise it keeps at least that
      // blank, so the loop still advances.
      qsizetype last = part.size() - 1;
      while (last >= 0 && !IsWhitespace(part[last])) --last;
      if (last >= 0) {
        rest.prepend(part.mid(last + 1));
        part.truncate(last + 1);
      }
    }
    writeAligned(part);
  }
}

void TLinePrinter::WriteLine(const std::string& line) {
  QString text;
  for (const QChar c : QString::fromStdString(line)) {
    if (c == '\t') {
      const qsizetype tab = std::max(fTabSize, 1);
      // Fills up to the next tab stop: with a size of 8, a tab after 3 characters adds 5 spaces,
      // and after 8 it adds 8. The limit of 1 above prevents a modulo by zero.
      text.append(QString(tab - text.size() % tab, ' '));
    } else {
      text.append(c);
    }
  }
  if (measure(text).value_or(0) > getPixelPrintWidth()) {
    if (fWordWrap) {
      writeWrapped(text);
    } else {
      // Without word wrap only the part that fits is printed; what fit leaves in text is dropped.
      writeAligned(fit(text, getPixelPrintWidth()));
    }
    return;
  }
  writeAligned(text);
}

void TLinePrinter::WriteLineLeft(const std::string& line) {
  // WriteLine reads the alignment from the field, so it is swapped for this one call. A change
  // made by an event handler meanwhile is overwritten on return.
  const TAlignment saved = std::exchange(fAlignment, TAlignment::taLeftJustify);
  WriteLine(line);
  fAlignment = saved;
}

void TLinePrinter::WriteLineRight(const std::string& line) {
  const TAlignment saved = std::exchange(fAlignment, TAlignment::taRightJustify);
  WriteLine(line);
  fAlignment = saved;
}

void TLinePrinter::WriteLineCenter(const std::string& line) {
  const TAlignment saved = std::exchange(fAlignment, TAlignment::taCenter);
  WriteLine(line);
  fAlignment = saved;
}

TLinePrinter::TColumns TLinePrinter::columns(const std::string& format) const {
  TColumns result;
  // An empty format still yields one empty entry and so one column of the default width; if that
  // is 0, it takes the whole print width.
  for (const QString& spec : QString::fromStdString(format).split(kCellSeparator)) {
    TColumn column;
    QString width = spec;
    if (!spec.isEmpty()) {
      switch (spec[0].unicode()) {
        case '<':
          width.remove(0, 1);
          break;
        case '>':
          column.alignment = TAlignment::taRightJustify;
          width.remove(0, 1);
          break;
        case '^':
          column.alignment = TAlignment::taCenter;
          width.remove(0, 1);
          break;
        case '_':
          column.takesText = false;
          width.remove(0, 1);
          break;
        default:
          break;
      }
    }
    column.width = pixelsX(ParseWidth(width).value_or(fDefaultColWidth));
    result.push_back(column);
  }
  // Only the first column of zero pixels takes the remaining space. For "<0|>40|^8|_" in
  // millimetres at 254 dpi, with 1900 pixels, no spacer and a default width of 0, the columns are
  // 0, 400, 80 and 0, and the first becomes 1420.
  const auto fill = std::find_if(result.begin(), result.end(), [](const TColumn& c) { return c.width == 0; });
  if (fill != result.end()) {
    std::int32_t others = 0;
    for (const TColumn& c : result) others += c.width;
    const std::int32_t spacers = pixelsX(fSpacer) * static_cast<std::int32_t>(result.size() - 1);
    fill->width = std::max(0, getPixelPrintWidth() - others - spacers);
  }
  return result;
}

QString TLinePrinter::expandMacros(const QString& text) const {
  QString result = text;
  const QLocale locale;
  result.replace("$(LINE)", QString::number(fLineNumber), Qt::CaseInsensitive);
  result.replace("$(PAGE)", QString::number(getPageNumber()), Qt::CaseInsensitive);
  result.replace("$(DATE)", locale.toString(QDate::currentDate(), QLocale::ShortFormat), Qt::CaseInsensitive);
  result.replace("$(TIME)", locale.toString(QTime::currentTime(), QLocale::LongFormat), Qt::CaseInsensitive);
  result.replace("$(TITLE)", QString::fromStdString(fTitle), Qt::CaseInsensitive);
  // Replaced after the title, so a $(BR) inside the title breaks the line as well.
  result.replace("$(BR)", QString(kBreak), Qt::CaseInsensitive);
  return result;
}

void TLinePrinter::writeTableRow(const QString& row, const TColumns& columns) {
  QString text = row;
  for (;;) {
    // Each pass prints one physical line: every cell gives what fits its column, and the
    // remainders are joined into the next pass's row.
    const QStringList cells = text.split(kCellSeparator);
    qsizetype next = 0;
    QString continuation;
    bool more = false;
    fCurrentX = 0;
    for (const TColumn& column : columns) {
      QString cell;
      // A column marked "_" uses up width but no cell. Missing cells count as empty, and cells
      // beyond the last text column are not printed.
      if (column.takesText && next < cells.size()) cell = cells[next++];
      if (cell.contains("$(")) cell = expandMacros(cell);
      cell = RightTrimmed(cell);
      const QString part = cell.isEmpty() ? QString() : fit(cell, column.width);
      std::int32_t offset = 0;
      if (column.alignment != TAlignment::taLeftJustify) {
        const std::int32_t free = column.width - measure(part).value_or(0);
        offset = column.alignment == TAlignment::taCenter ? free / 2 : free;
      }
      if (!part.isEmpty())
        textOut(getStartingLeft() + fCurrentX + offset, getStartingTop() + fCurrentY, part);
      fCurrentX += column.width + pixelsX(fSpacer);
      // Only the columns that take text give cells to the continuation row.
      if (column.takesText) {
        more = more || !cell.isEmpty();
        continuation += cell + kCellSeparator;
      }
    }
    // Without word wrap the remainders are dropped after the first line.
    more = more && fWordWrap;
    // The header and footer rows normally lie outside the text area and must not advance the
    // cursor: NewLine could turn the page, and pageStart would draw them again without end.
    if (fCurrentY >= 0 && fCurrentY < getPixelPrintHeight()) NewLine(more);
    if (!more) return;
    text = continuation;
  }
}

void TLinePrinter::WriteTableLine(const std::string& line) {
  writeTableRow(QString::fromStdString(line), columns(fTableFormat));
}

void TLinePrinter::PrintLines(bool asTable) {
  for (const std::string& line : fLines) {
    // Without a table format the lines are printed as plain text even when a table is asked for.
    // Event handlers run during this loop, so they must not replace the lines through setLines.
    if (asTable && !fTableFormat.empty()) {
      WriteTableLine(line);
    } else {
      WriteLine(line);
    }
  }
}

}  // namespace quorix
