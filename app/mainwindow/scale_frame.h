// The drawing-scale frame of the View toolbar: an editable combo in which the user picks or types
// the scale of the orthographic views as "1:" and the denominator.
#pragma once

#include <QComboBox>
#include <QFrame>
#include <QStringList>
#include <functional>
#include <string_view>

namespace quorix {

// The combo's entries for a list of denominators separated by ";": each piece, as it stands, after
// "1:" (empty pieces included).
QStringList DrawingScaleItems(std::string_view list);
// The combo's entries from display/drawingScaleList.
void FillDrawingScales(QStringList& items);
// "1:" and the value rounded to a whole denominator.
QString FormatDrawingScale(double value);
// The text without its first "1:" read as a number with the decimal separator; fallback when that
// is no number or not a usable scale (zero, negative or not finite: a view cannot divide by it).
double ParseDrawingScale(const QString& text, double fallback);

class TScaleFrame : public QFrame {
 public:
  // The drop-down shows between these many lines, as many as there are entries.
  static constexpr int MinVisibleItems = 2;
  static constexpr int MaxVisibleItems = 10;

  explicit TScaleFrame(QWidget* parent = nullptr);

  QComboBox* scaleCombo() const { return _scaleCombo; }
  // The typed or picked scale; the last one set when the text is no scale.
  double scale() const;
  // Selects the entry of the value; none (an empty combo) when the list lacks it.
  void setScale(double value);
  // Fires on every edit and on every pick that changes the text.
  std::function<void()> onScaleChange;
  void SetEnabled(bool value);

 private:
  void ScaleComboChange();

  QComboBox* _scaleCombo = nullptr;
  double _currentScale = 0;
};

}  // namespace quorix
