// The reports' printer: text lines and table rows written onto the printer page by page. Lengths
// are in inches or millimetres; the margins are kept inside what the printer can print; long lines
// wrap at word boundaries; table rows are laid out from a column format ("<0|>40|^8|_": the
// alignment, then the width, 0 taking what is left); every page carries a header and a footer row
// with text macros ($(LINE), $(PAGE), $(DATE), $(TIME), $(TITLE), $(BR)) and optional borders.
#pragma once

#include <QFont>
#include <QPainter>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/types.h"

class QPrinter;

namespace quorix {

// A failure of the printer.
class EPrinter : public Exception {
 public:
  using Exception::Exception;
};

class ELinePrinter : public EPrinter {
 public:
  using EPrinter::EPrinter;
};

inline constexpr const char* kUnableToBeginPrinting = "Unable to begin printing.";
inline constexpr const char* kUnableToFinishPrinting = "Unable to finish printing.";
inline constexpr const char* kUnableToAbortPrinting = "Unable to abort printing.";
inline constexpr const char* kUnableToPrintNewPage = "Unable to print a new page.";

enum class TMeasureUnit { muInches, muMillimeters };
enum class TLineSpacing { lsHalfSpace, lsSingleSpace, lsSingleAndAHalf, lsDoubleSpace };
enum class TPageBorderStyle { pbTop, pbBottom, pbLeft, pbRight };
using TPageBorders = TEnumSet<TPageBorderStyle, std::uint8_t>;
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TPrinterOrientation { poPortrait, poLandscape };

struct TLineFont {
  std::string name = "Courier New";
  double size = 10;  // points
  bool bold = false;
  bool italic = false;

  friend bool operator==(const TLineFont&, const TLineFont&) = default;
};

// The printer as the line printer sees it. Sizes are in printer pixels; the document and page
// calls and the text and line calls raise on failure.
class ILinePrinterDevice {
 public:
  virtual ~ILinePrinterDevice() = default;

  // False when the printer cannot be asked: the geometry then takes fixed sizes.
  virtual bool available() const = 0;
  virtual std::int32_t logPixelsX() const = 0;
  virtual std::int32_t logPixelsY() const = 0;
  // The printable area.
  virtual std::int32_t pageWidth() const = 0;
  virtual std::int32_t pageHeight() const = 0;
  virtual std::int32_t physicalWidth() const = 0;
  virtual std::int32_t physicalHeight() const = 0;
  // Where the printable area starts on the sheet.
  virtual std::int32_t physicalOffsetX() const = 0;
  virtual std::int32_t physicalOffsetY() const = 0;

  virtual void setTitle(const std::string& title) = 0;
  virtual void setOrientation(TPrinterOrientation orientation) = 0;
  virtual void beginDoc() = 0;
  virtual void endDoc() = 0;
  virtual void abortDoc() = 0;
  virtual void newPage() = 0;
  virtual std::int32_t pageNumber() const = 0;
  virtual bool printing() const = 0;
  virtual bool aborted() const = 0;

  virtual void setFont(const TLineFont& font) = 0;
  virtual std::int32_t textWidth(const QString& text) = 0;
  // The font's height with its external leading.
  virtual std::int32_t textHeight() = 0;
  // Text whose top-left is at (x, y), on a transparent background.
  virtual void textOut(std::int32_t x, std::int32_t y, const QString& text) = 0;
  virtual void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                    std::int32_t penWidth) = 0;
};

// The device over a Qt printer; the painter is open from beginDoc to endDoc.
class TQtLinePrinterDevice final : public ILinePrinterDevice {
 public:
  explicit TQtLinePrinterDevice(QPrinter& printer) : _printer(printer) {}

  bool available() const override;
  std::int32_t logPixelsX() const override;
  std::int32_t logPixelsY() const override;
  std::int32_t pageWidth() const override;
  std::int32_t pageHeight() const override;
  std::int32_t physicalWidth() const override;
  std::int32_t physicalHeight() const override;
  std::int32_t physicalOffsetX() const override;
  std::int32_t physicalOffsetY() const override;
  void setTitle(const std::string& title) override;
  void setOrientation(TPrinterOrientation orientation) override;
  void beginDoc() override;
  void endDoc() override;
  void abortDoc() override;
  void newPage() override;
  std::int32_t pageNumber() const override { return _pageNumber; }
  bool printing() const override { return _painter.isActive(); }
  bool aborted() const override { return _aborted; }
  void setFont(const TLineFont& font) override;
  std::int32_t textWidth(const QString& text) override;
  std::int32_t textHeight() override;
  void textOut(std::int32_t x, std::int32_t y, const QString& text) override;
  void line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
            std::int32_t penWidth) override;

 private:
  QRect paintRect() const;
  QRect fullRect() const;

  QPrinter& _printer;
  QPainter _painter;
  QFont _font;
  std::int32_t _pageNumber = 0;
  bool _aborted = false;
};

class TLinePrinter {
 public:
  using TEvent = std::function<void(TLinePrinter& sender)>;

  // The margins start as the printer's gutters.
  explicit TLinePrinter(ILinePrinterDevice& device);

  // Read back as the effective margins, kept within the gutters and the page.
  float getMarginTop() const;
  float getMarginBottom() const;
  float getMarginLeft() const;
  float getMarginRight() const;
  void setMarginTop(float value) { fMarginTop = value; }
  void setMarginBottom(float value) { fMarginBottom = value; }
  void setMarginLeft(float value) { fMarginLeft = value; }
  void setMarginRight(float value) { fMarginRight = value; }

  const std::string& getHeaderFormat() const { return fHeaderFormat; }
  void setHeaderFormat(std::string value) { fHeaderFormat = std::move(value); }
  const std::string& getFooterFormat() const { return fFooterFormat; }
  void setFooterFormat(std::string value) { fFooterFormat = std::move(value); }
  const std::string& getTableFormat() const { return fTableFormat; }
  void setTableFormat(std::string value) { fTableFormat = std::move(value); }
  const std::string& getHeader() const { return fHeader; }
  void setHeader(std::string value) { fHeader = std::move(value); }
  const std::string& getFooter() const { return fFooter; }
  void setFooter(std::string value) { fFooter = std::move(value); }
  const std::string& getTitle() const { return fTitle; }
  void setTitle(std::string value) { fTitle = std::move(value); }
  const std::vector<std::string>& getLines() const { return fLines; }
  void setLines(std::vector<std::string> value) { fLines = std::move(value); }
  const TLineFont& getFont() const { return fFont; }
  void setFont(const TLineFont& value);
  float getDefaultColWidth() const { return fDefaultColWidth; }
  // Negative widths become 0.
  void setDefaultColWidth(float value) { fDefaultColWidth = value < 0 ? 0 : value; }
  TPrinterOrientation getOrientation() const { return fOrientation; }
  void setOrientation(TPrinterOrientation value) { fOrientation = value; }
  TMeasureUnit getMeasureUnit() const { return fMeasureUnit; }
  // Converts the effective margins, the border offset and the default column width.
  void setMeasureUnit(TMeasureUnit value);
  TLineSpacing getLineSpacing() const { return fLineSpacing; }
  void setLineSpacing(TLineSpacing value);
  TLineSpacing getWrappedLineSpacing() const { return fWrappedLineSpacing; }
  void setWrappedLineSpacing(TLineSpacing value);
  bool getWordWrap() const { return fWordWrap; }
  void setWordWrap(bool value) { fWordWrap = value; }
  std::int32_t getTabSize() const { return fTabSize; }
  void setTabSize(std::int32_t value) { fTabSize = value; }
  TAlignment getAlignment() const { return fAlignment; }
  void setAlignment(TAlignment value) { fAlignment = value; }
  TPageBorders getPageBorders() const { return fPageBorders; }
  void setPageBorders(TPageBorders value) { fPageBorders = value; }
  float getBorderOffset() const { return fBorderOffset; }
  void setBorderOffset(float value) { fBorderOffset = value; }
  float getSpacer() const { return fSpacer; }
  void setSpacer(float value) { fSpacer = value; }

  TEvent OnAbortDoc, OnBeginDoc, OnEndDoc, OnNewLine, OnNewPage;

  std::int32_t getLineNumber() const { return fLineNumber; }
  // In printer pixels from the printable origin.
  std::int32_t getPixelPrintWidth() const;
  std::int32_t getPixelPrintHeight() const;
  std::int32_t getStartingLeft() const;
  std::int32_t getStartingTop() const;
  std::int32_t getStartingRight() const;
  std::int32_t getStartingBottom() const;
  // In the measure unit.
  float getAvailablePageWidth() const;
  float getAvailablePageHeight() const;
  float getPhysicalPageWidth() const;
  float getPhysicalPageHeight() const;
  float getPrintableWidth() const;
  float getPrintableHeight() const;
  float getGutterTop() const;
  float getGutterBottom() const;
  float getGutterLeft() const;
  float getGutterRight() const;
  std::int32_t getPageNumber() const;
  bool getPrinting() const;
  bool getAborted() const;
  ILinePrinterDevice& getCanvas() { return _device; }

  void BeginDoc();
  void EndDoc();
  void AbortDoc();
  std::int32_t NewPage();
  std::int32_t NewLine(bool wrapped);
  void WriteLine(const std::string& line);
  void WriteLineLeft(const std::string& line);
  void WriteLineRight(const std::string& line);
  void WriteLineCenter(const std::string& line);
  void WriteTableLine(const std::string& line);
  void PrintLines(bool asTable);

 private:
  struct TColumn {
    TAlignment alignment = TAlignment::taLeftJustify;
    bool takesText = true;
    std::int32_t width = 0;  // pixels
  };
  using TColumns = std::vector<TColumn>;

  double unitsPerInch() const;
  std::int32_t dpiX() const;
  std::int32_t dpiY() const;
  std::int32_t pixelsX(double length) const;
  std::int32_t pixelsY(double length) const;
  double lengthX(std::int32_t pixels) const;
  double lengthY(std::int32_t pixels) const;
  void computeSpacings();
  std::int32_t spacing(TLineSpacing kind, std::int32_t height) const;
  void pageStart();
  TColumns columns(const std::string& format) const;
  QString expandMacros(const QString& text) const;
  // The width of the text, 0 when it cannot be measured.
  std::optional<std::int32_t> measure(const QString& text);
  // Takes the part of text that fits width from its front; at least one character.
  QString fit(QString& text, std::int32_t width);
  void writeTableRow(const QString& row, const TColumns& columns);
  void writeWrapped(QString rest);
  // One line that fits, aligned, then the next line.
  void writeAligned(const QString& line);
  void textOut(std::int32_t x, std::int32_t y, const QString& text);

  ILinePrinterDevice& _device;
  float fMarginTop = 0, fMarginBottom = 0, fMarginLeft = 0, fMarginRight = 0;
  std::string fHeaderFormat, fFooterFormat, fTableFormat;
  std::string fHeader, fFooter, fTitle;
  std::vector<std::string> fLines;
  TLineFont fFont;
  float fDefaultColWidth = 0;
  TPrinterOrientation fOrientation = TPrinterOrientation::poPortrait;
  TMeasureUnit fMeasureUnit = TMeasureUnit::muInches;
  TLineSpacing fLineSpacing = TLineSpacing::lsSingleSpace;
  TLineSpacing fWrappedLineSpacing = TLineSpacing::lsSingleSpace;
  bool fWordWrap = true;
  std::int32_t fTabSize = 8;
  TAlignment fAlignment = TAlignment::taLeftJustify;
  TPageBorders fPageBorders;
  float fBorderOffset = 0;
  float fSpacer = 0;
  std::int32_t fLineNumber = 0;
  std::int32_t fLineSpace = 0;
  std::int32_t fWrappedLineSpace = 0;
  std::int32_t fCurrentX = 0;
  std::int32_t fCurrentY = 0;
};

}  // namespace quorix
