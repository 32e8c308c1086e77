// Units of measure and number formats: every length the user types or reads passes through a
// format settings object, which converts between metres and a display unit, writes the number in a
// style (decimal or fractional) at a precision, optionally with the unit's text, and reads typed
// text back through the typed-number parser.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/interfaces.h"
#include "core/base/list.h"
#include "core/base/named_object.h"

namespace quorix {

// 1 formats a length, 2 an area, 3 a volume.
using TFormatExponent = std::int32_t;

// The format flags, a set stored as a byte.
enum TFormatFlag : std::uint8_t {
  ffUnits = 1 << 0,     // append the unit's text after the number
  ffTruncate = 1 << 1,  // drop what is zero after the integer part
  ffUpround = 1 << 2,   // fractional style: reduce the fraction while its numerator is even
};
using TFormatFlags = std::uint8_t;

struct IFormatUnits : virtual INamedObject {
  static constexpr TGUID iid = "{1EC26748-A7D6-421F-B0B3-1F2E34BBC5A0}"_guid;
  // value * factor^exponent: display units to metres.
  virtual long double toInternal(TFormatExponent exponent, long double value) = 0;
  // value / factor^exponent; raises EZeroDivide when the quotient is infinite or not a number.
  virtual long double toDisplay(TFormatExponent exponent, long double value) = 0;
  // The unit's text for the exponent, such as " мм²" or " sq in".
  virtual std::string getUnitText(TFormatExponent exponent) = 0;
};

struct IFormatStyle : virtual INamedObject {
  static constexpr TGUID iid = "{632D98A3-73BF-4177-A5F3-41AF50ACC9F5}"_guid;
  // One step of the last digit shown at that precision (a page step with page), in display units;
  // raises EZeroDivide when that is infinite or not a number.
  virtual long double roundValue(bool page, std::int32_t precision) = 0;
  // The number as text; ffUnits is not the style's concern. A value that is infinite or not a
  // number gives InvalidValueText.
  virtual std::string formatValue(TFormatFlags flags, std::int32_t precision, long double value) = 0;
};

struct IFormatSettings : virtual INamedObject {
  static constexpr TGUID iid = "{C0259CEA-1ADA-4EAB-8408-44B2B6A3582C}"_guid;
  virtual std::string getStyleName() = 0;
  virtual std::string getUnitsName() = 0;
  virtual IPtr<IFormatStyle> getStyle() = 0;
  virtual IPtr<IFormatUnits> getUnits() = 0;
  virtual std::int32_t getPrecision() = 0;
  virtual TFormatFlags getFlags() = 0;
  // A name that is not in the manager's list changes nothing and notifies nobody.
  virtual void setStyleName(const std::string& name) = 0;
  virtual void setUnitsName(const std::string& name) = 0;
  virtual void setStyle(IFormatStyle* style) = 0;
  virtual void setUnits(IFormatUnits* units) = 0;
  virtual void setPrecision(std::int32_t precision) = 0;
  virtual void setFlags(TFormatFlags flags) = 0;
  // The style's rounding step in metres.
  virtual long double roundValue(bool page) = 0;
  // The value in metres as text in the display units. A value that is infinite or not a number
  // (what a typed division by zero gives) is shown as InvalidValueText and raises nothing.
  virtual std::string formatValue(TFormatExponent exponent, long double value) = 0;
  // The typed text in metres, or def when it does not parse or its value is infinite or not a
  // number. Units typed in the text override the settings' units.
  virtual long double parseValue(const std::string& text, long double def) = 0;
};

// Told by a settings object after each of its changes.
struct IFormatSettingsEvents : virtual IInterface {
  static constexpr TGUID iid = "{ADE329AF-C5C6-466A-B3B6-DDB49D10755A}"_guid;
  virtual void formatSettingsChanged(IFormatSettings* settings) = 0;
};

struct IConversionManager : virtual IInterface {
  static constexpr TGUID iid = "{A18FA8EE-4ED7-46B1-A87A-6E18B310C9AF}"_guid;
  // The eight units in table order.
  virtual IPtr<INamedObjectList<IFormatUnits>> getUnitList() = 0;
  // "decimal", then "fractional".
  virtual IPtr<INamedObjectList<IFormatStyle>> getStyleList() = 0;
  // The named settings in the order of creation.
  virtual IPtr<INamedObjectList<IFormatSettings>> getSettingsList() = 0;
  // Unnamed settings: millimetres, decimal, precision 0, all flags; not in the settings list.
  virtual IPtr<IFormatSettings> getDefaultSettings() = 0;
  // New settings (all flags, precision 0, no style, no units), appended to the settings list.
  virtual IPtr<IFormatSettings> createSettings(const std::string& name, const std::string& caption) = 0;
  // The text parsed over the named units (over no units when the name is unknown), or def when
  // it does not parse or its value is infinite or not a number.
  virtual long double parseWithUnits(const std::string& text, const std::string& unitName,
                                     long double def) = 0;
};

// What formatValue shows for a value that is infinite or not a number.
inline constexpr const char* InvalidValueText = "?";

}  // namespace quorix
