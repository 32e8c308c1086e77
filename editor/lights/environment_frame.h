// The environment map of the reflections, picked from the maps in the environments folder: a map
// is a cube of six pictures whose ".posx" file names it. A map's value is the path of that file
// relative to the folder without the extension ("outdoor/sky"); the empty value means none.
// Projects written on Windows hold the value with "\", which matches as "/".
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

#include "ui/widgets/spins.h"

namespace quorix {

struct TEnvironmentMap {
  std::string caption;
  std::string value;
};

// "пусто" with the empty value, then every map below the folder (its own files first, then each
// sub-folder in turn), captioned by its name; a map named "default" by its folder's name, or
// "по-умолчанию" at the top. A name's ".environmentmap" is left out of the caption.
std::vector<TEnvironmentMap> ListEnvironmentMaps(const std::string& folder);

class TEnvironmentFrame final : public QWidget {
 public:
  static constexpr int DesignWidth = 451;
  static constexpr int DesignHeight = 304;
  static constexpr const char* EnvironmentCaption = "Карта окружения";
  static constexpr const char* NoneCaption = "пусто";
  static constexpr const char* DefaultCaption = "по-умолчанию";

  // Lists the maps of the environments folder, once.
  explicit TEnvironmentFrame(QWidget* parent = nullptr);

  // The selected map's value; the empty value while nothing is selected.
  std::string environment() const;
  // Selects the map of the value (ignoring case; "\" matches "/"), or nothing when none has it.
  void set_environment(std::string_view value);
  bool hasSelection() const { return EnvironmentCombo->currentIndex() >= 0; }

  const TNotifyEvent& on_change() const { return _on_change; }
  void set_on_change(TNotifyEvent handler) { _on_change = std::move(handler); }

  QLabel* EnvironmentLabel;
  QComboBox* EnvironmentCombo;

 private:
  void EnvironmentComboChange();

  std::vector<std::string> _maps;
  TNotifyEvent _on_change;
};

}  // namespace quorix
