// Project information: the order data every project carries (order number, date, customer,
// designer, notes) and a price text filled in for printing, stored in the project file from
// Version344 on as raw string ID, 8-byte date, raw strings customer, designer and notes. It is
// printed as a table in a corner of the page with the firm's logo at its left; the drawing goes
// through a small canvas interface so that any device (a printer, an image, a test) can take it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/code_page.h"
#include "core/base/types.h"
#include "core/raster/graphics_dibs.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"

namespace quorix {

// A date-time as days since 30 December 1899, the fraction being the time of day.
using TDateTime = double;

// Today's date without the time of day; the clock may be replaced (tests).
using TDateSource = TDateTime (*)();
extern TDateSource ProjectInfoToday;
TDateTime LocalToday();
// dd.mm.yyyy.
std::string FormatShortDate(TDateTime date);

// What the table is drawn on, in device pixels. Text is drawn in black with a white background;
// lines are black, one pixel wide.
class IInfoCanvas {
 public:
  virtual ~IInfoCanvas() = default;

  // height: the font's height in pixels (negative: the height of its characters, without
  // the internal leading).
  virtual void setFont(const std::string& name, std::int32_t height) = 0;
  virtual void setBold(bool bold) = 0;
  virtual std::int32_t textWidth(std::string_view text) = 0;
  virtual void fillRect(const TRect& rect) = 0;
  virtual void line(TPoint from, TPoint to) = 0;
  // Text whose top-left is at (x, y), cut to the clip rectangle.
  virtual void textRect(const TRect& clip, std::int32_t x, std::int32_t y, std::string_view text) = 0;
  // The bitmap stretched into the rectangle.
  virtual void stretchDIB(const TRect& rect, const TDIB& dib) = 0;
  // The state the logo drawers may change, saved and restored around them.
  virtual void saveState() = 0;
  virtual void restoreState() = 0;
};

// Draws a logo in place of the picture at the rectangle's top-left with its height (not when
// measureOnly) and moves the rectangle's left edge past it; false when no logo drawer is there.
// The printing layer fills it with the logo plug-ins.
using TLogoDrawer =
    std::function<bool(IInfoCanvas& canvas, TRect& rect, std::int32_t resolution, bool measureOnly)>;
extern TLogoDrawer LogoDrawer;

// The logo picture; nullptr without one.
const TDIB* GetLogoImage();
// Frees the logo and loads the file as one when the name is not empty and the file exists; a
// file that cannot be read leaves no logo.
void LoadLogoImage(const std::string& fileName);

// The settings the drawing reads (section info).
extern bool InfoPrint;               // print: draw the table
extern bool InfoPrintFrame;          // print.frame: frame the used area
extern std::int32_t InfoPrintAlign;  // print.align: the corner, taken modulo 4
extern bool InfoPrintComments;       // print.comments: the notes row
extern bool InfoPrintPrice;          // print.price: the price row
extern std::string InfoFontName;     // infoFont.name
extern std::int32_t InfoFontSize;    // infoFont.size, in points

class TProjectInfoBase : public TStreamable {
 public:
  // Answers the flag and clears it.
  bool getModified() noexcept { return std::exchange(fModified, false); }
  void setModified(bool modified) noexcept { fModified = modified; }

  // Draws into the area (device pixels at the resolution in pixels per inch) and answers the
  // rectangle of the table.
  virtual TRect draw(IInfoCanvas& canvas, std::int32_t left, std::int32_t top, std::int32_t width,
                     std::int32_t height, std::int32_t resolution) = 0;

 protected:
  bool fModified = false;
};

class TProjectInfo : public Streamable<TProjectInfo, TProjectInfoBase, "TProjectInfo", TStreamableClass> {
 public:
  TProjectInfo();

  std::string getID() const { return ReadUtf8Field(_id); }
  void setID(std::string_view text) { store(_id, text); }
  std::string getCustomer() const { return ReadUtf8Field(_customer); }
  void setCustomer(std::string_view text) { store(_customer, text); }
  std::string getDesigner() const { return ReadUtf8Field(_designer); }
  void setDesigner(std::string_view text) { store(_designer, text); }
  std::string getNotes() const { return ReadUtf8Field(_notes); }
  void setNotes(std::string_view text) { store(_notes, text); }
  TDateTime getDate() const noexcept { return _date; }
  void setDate(TDateTime date);
  // Filled in for printing; never stored.
  const std::string& getPrice() const noexcept { return fPrice; }
  void setPrice(std::string text) { fPrice = std::move(text); }

  // The stored fields; neither the price nor the modified flag.
  void assign(const TProjectInfo& other);

  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  TRect draw(IInfoCanvas& canvas, std::int32_t left, std::int32_t top, std::int32_t width,
             std::int32_t height, std::int32_t resolution) override;

 private:
  void store(TRawString& field, std::string_view text);
  // The table at (x, y); drawn only when drawing, measured always.
  TRect drawTable(IInfoCanvas& canvas, std::int32_t x, std::int32_t y, std::int32_t resolution, bool drawing);

  TRawString _id = TRawString::utf8("");
  TRawString _customer = TRawString::utf8("");
  TRawString _designer = TRawString::utf8("");
  TRawString _notes = TRawString::utf8("");
  TDateTime _date;
  std::string fPrice;
};

// Registers TProjectInfo as a streamable class and loads the logo from "LOGO.BMP" in the program
// folder; runs when the program starts.
void RegisterProjectInfoClasses();

}  // namespace quorix
