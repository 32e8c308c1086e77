// The number format of one format settings object: style, units, precision and the three flags.
// Its values reach the settings only through getData.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "core/base/interfaces.h"
#include "core/config/conversion_intf.h"

class QCheckBox;
class QComboBox;

namespace quorix {

inline constexpr const char* kUnitsShowUnits = "Показать ед.изм.";
inline constexpr const char* kUnitsTruncate = "Точность после запятой:  (0.10 => 0.1)";
inline constexpr const char* kUnitsUpRound = "Точность дробных значений:  (2/8 => 1/4)";
inline constexpr int UnitsPrecisionCount = 9;  // precisions 0 to 8

// The precision list of a style: for each precision, the style's rounding step written in it.
QStringList UnitsPrecisionItems(IFormatStyle* style);

class TUnitsFrame : public QWidget {
 public:
  explicit TUnitsFrame(QWidget* owner = nullptr);

  IPtr<IFormatSettings> settings() const { return _settings; }
  void setSettings(IFormatSettings* settings) { _settings = settings; }
  // Any control changed.
  void setOnChanged(std::function<void()> handler) { _onChanged = std::move(handler); }

  void setData();
  void getData();

  QComboBox* styleComboBox() const { return StyleComboBox; }
  QComboBox* unitsComboBox() const { return UnitsComboBox; }
  QComboBox* precisionComboBox() const { return PrecisionComboBox; }
  QCheckBox* showUnitsCheckBox() const { return ShowUnitsCheckBox; }
  QCheckBox* truncateCheckBox() const { return TruncateCheckBox; }
  QCheckBox* upRoundCheckBox() const { return UpRoundCheckBox; }

 private:
  void fillPrecisions();
  void changed();

  IPtr<IFormatSettings> _settings;
  std::function<void()> _onChanged;
  bool _filling = false;
  QComboBox* StyleComboBox;
  QComboBox* UnitsComboBox;
  QComboBox* PrecisionComboBox;
  QCheckBox* ShowUnitsCheckBox;
  QCheckBox* TruncateCheckBox;
  QCheckBox* UpRoundCheckBox;
};

}  // namespace quorix
