// Format settings, the conversion manager and the typed-number parser.
#pragma once

#include <string>
#include <string_view>

#include "core/base/interfaced_objects.h"
#include "core/config/config_intf.h"
#include "core/config/conversion_intf.h"

namespace quorix {

// One purpose's number format. Its published properties (style, units, showUnits, truncate,
// upround, precision) are what the configuration stores; every setter tells the connected
// IFormatSettingsEvents targets.
class CFormatSettings final
    : public Implements<TSafeInterfacedObject, ISettingsInstance, IFormatSettings, INamedObject>,
      public TPublished {
 public:
  CFormatSettings(std::string name, std::string caption)
      : _name(std::move(name)), _caption(std::move(caption)) {}

  std::string getName() override { return _name; }
  std::string getCaption() override { return _caption; }

  std::string getStyleName() override;
  std::string getUnitsName() override;
  IPtr<IFormatStyle> getStyle() override { return _style; }
  IPtr<IFormatUnits> getUnits() override { return _units; }
  std::int32_t getPrecision() override { return _precision; }
  TFormatFlags getFlags() override { return _flags; }
  void setStyleName(const std::string& name) override;
  void setUnitsName(const std::string& name) override;
  void setStyle(IFormatStyle* style) override;
  void setUnits(IFormatUnits* units) override;
  void setPrecision(std::int32_t precision) override;
  void setFlags(TFormatFlags flags) override;
  long double roundValue(bool page) override;
  std::string formatValue(TFormatExponent exponent, long double value) override;
  long double parseValue(const std::string& text, long double def) override;

  bool getShowUnits() const { return _flags & ffUnits; }
  void setShowUnits(bool on) { setFlag(ffUnits, on); }
  bool getTruncate() const { return _flags & ffTruncate; }
  void setTruncate(bool on) { setFlag(ffTruncate, on); }
  bool getUpround() const { return _flags & ffUpround; }
  void setUpround(bool on) { setFlag(ffUpround, on); }

  TPublished* getInstance() override { return this; }
  std::span<const TPropertyInfo> getPublishedProperties() const override;

 private:
  void setFlag(TFormatFlag flag, bool on);
  void notify();
  IFormatStyle& style();

  std::string _name;
  std::string _caption;
  IPtr<IFormatStyle> _style;
  IPtr<IFormatUnits> _units;
  TFormatFlags _flags = ffUnits | ffTruncate | ffUpround;
  std::int32_t _precision = 0;
};

class CConversionManager final : public Implements<TSafeInterfacedObject, IConversionManager> {
 public:
  CConversionManager();

  IPtr<INamedObjectList<IFormatUnits>> getUnitList() override { return _units; }
  IPtr<INamedObjectList<IFormatStyle>> getStyleList() override { return _styles; }
  IPtr<INamedObjectList<IFormatSettings>> getSettingsList() override { return _settings; }
  IPtr<IFormatSettings> getDefaultSettings() override { return _defaultSettings; }
  IPtr<IFormatSettings> createSettings(const std::string& name, const std::string& caption) override;
  long double parseWithUnits(const std::string& text, const std::string& unitName, long double def) override;

  // Made once the manager is the process-wide one, since naming units and styles asks it.
  void createDefaultSettings();

 private:
  void RegisterUnits();
  void RegisterStyles();

  IPtr<INamedObjectList<IFormatUnits>> _units;
  IPtr<INamedObjectList<IFormatStyle>> _styles;
  IPtr<INamedObjectList<IFormatSettings>> _settings;
  IPtr<IFormatSettings> _defaultSettings;
};

// The process-wide manager, made with its default settings on the first call.
IPtr<IConversionManager> GetConversionManager();

// Reads a typed length: a sequence of quantities, each an arithmetic expression (+ - * / and
// parentheses; a number followed directly by another number or "(" adds what follows, so that
// "3 1/2" is 3.5) followed by a unit word ("mm", "cm", "dm", "m", "in", "ft", '"', "'"); only the
// last quantity may go without one. Each quantity is converted to metres with its unit, or with
// the parser's units when it has none or names no unit; the quantities add up ("5 ft 3 in" is 63
// inches). Without units at all the numbers are taken as they are.
class CConversionParser {
 public:
  explicit CConversionParser(IFormatUnits* units) : _units(units) {}

  // False on any syntax error, leaving value alone. A text without quantities gives 0.
  bool parse(std::string_view text, long double& value);

 private:
  IPtr<IFormatUnits> _units;
};

}  // namespace quorix
