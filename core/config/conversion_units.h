// The units of measure (millimetres to feet, with the inch and foot signs) and the two number
// styles, decimal and fractional.
#pragma once

#include <array>
#include <string>

#include "core/base/interfaced_objects.h"
#include "core/config/conversion_intf.h"

namespace quorix {

struct TUnitsRec {
  std::string urName;     // the key name
  std::string urCaption;  // shown to the user
  // The unit's text for a length, an area and a volume; "%s" receives the caption.
  std::array<std::string, 3> urFormats;
  long double urFactor;  // metres per unit
};

// The eight units in the order of the unit list.
extern const std::array<TUnitsRec, 8> UnitTable;

class CUnits final : public Implements<TSafeInterfacedObject, IFormatUnits, INamedObject> {
 public:
  explicit CUnits(TUnitsRec info) : _info(std::move(info)) {}

  std::string getName() override { return _info.urName; }
  std::string getCaption() override { return _info.urCaption; }
  long double toInternal(TFormatExponent exponent, long double value) override;
  long double toDisplay(TFormatExponent exponent, long double value) override;
  std::string getUnitText(TFormatExponent exponent) override;

 private:
  TUnitsRec _info;
};

// Digits after the point, rounded as text is (halves away from zero).
class CDecimal final : public Implements<TSafeInterfacedObject, IFormatStyle, INamedObject> {
 public:
  std::string getName() override { return "decimal"; }
  std::string getCaption() override { return "десятичный"; }
  long double roundValue(bool page, std::int32_t precision) override;
  std::string formatValue(TFormatFlags flags, std::int32_t precision, long double value) override;
};

// A whole part and a fraction whose denominator is 2^precision ("1 5/16").
class CFractional final : public Implements<TSafeInterfacedObject, IFormatStyle, INamedObject> {
 public:
  std::string getName() override { return "fractional"; }
  std::string getCaption() override { return "дробный"; }
  long double roundValue(bool page, std::int32_t precision) override;
  std::string formatValue(TFormatFlags flags, std::int32_t precision, long double value) override;
};

// The value written with digits + 3 decimals and read back: removes the noise of floating-point
// arithmetic (12.4999999999 becomes 12.5) before a style rounds for display. Raises
// EConvertError for a value that is infinite or not a number.
long double RoundDecimals(std::int32_t digits, long double value);

}  // namespace quorix
