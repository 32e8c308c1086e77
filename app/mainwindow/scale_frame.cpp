/*
 * Turns scales into "1:" texts and back, and runs the combo that shows them. The frame remembers
 * the last scale set by the program, and this stands in whenever the combo's text cannot be read
 * as a scale. User edits are reported through onScaleChange without a value, so the listener asks
 * scale() for it, while scales set by the program are shown silently.
 */
#include "app/mainwindow/scale_frame.h"

#include <QHBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/startup/program_settings.h"
#include "core/base/sys_utils.h"

namespace quorix {

namespace {

constexpr std::string_view kScalePrefix = "1:";

}  // namespace

// "50;100" gives "1:50" and "1:100". An empty list still gives one entry, a bare "1:", because
// splitting keeps empty pieces.
QStringList DrawingScaleItems(std::string_view list) {
  QStringList items = QString::fromUtf8(list.data(), static_cast<qsizetype>(list.size())).split(';');
  for (QString& item : items) item.prepend(QLatin1String(kScalePrefix.data(), kScalePrefix.size()));
  return items;
}

void FillDrawingScales(QStringList& items) {
  items = DrawingScaleItems(ProgramSettings.display.drawingScaleList);
}

QString FormatDrawingScale(double value) {
  return QString::fromStdString(std::string(kScalePrefix) + FloatToStrFixed(value, 0, DecimalSeparator()));
}

// The prefix is optional: "1:50" and "50" both give 50, while "1:0" gives the fallback.
double ParseDrawingScale(const QString& text, double fallback) {
  std::string typed = text.toStdString();
  if (const std::size_t at = typed.find(kScalePrefix); at != std::string::npos)
    typed.erase(at, kScalePrefix.size());
  const std::optional<long double> value = TextToFloat(typed, DecimalSeparator());
  if (!value) return fallback;
  // Tested as the view gets it: beyond double's range a scale becomes infinite or zero.
  const auto scale = static_cast<double>(*value);
  return std::isfinite(scale) && scale > 0 ? scale : fallback;
}

TScaleFrame::TScaleFrame(QWidget* parent) : QFrame(parent) {
  setObjectName("ScaleFrame");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _scaleCombo = new QComboBox(this);
  _scaleCombo->setObjectName("ScaleCombo");
  _scaleCombo->setEditable(true);
  _scaleCombo->setInsertPolicy(QComboBox::NoInsert);
  QStringList items;
  FillDrawingScales(items);
  _scaleCombo->addItems(items);
  // Three entries show three lines, 25 entries show ten.
  _scaleCombo->setMaxVisibleItems(
      std::clamp(static_cast<int>(items.size()), MinVisibleItems, MaxVisibleItems));
  // Adding entries to an empty combo selects the first one, which would pass for a chosen scale.
  // The signal is connected after this, so the set-up reports no change.
  _scaleCombo->setCurrentIndex(-1);
  layout->addWidget(_scaleCombo);
  connect(_scaleCombo, &QComboBox::editTextChanged, this, [this](const QString&) { ScaleComboChange(); });
}

// Typing does not alter _currentScale, so half-typed text keeps yielding the last scale that was
// set.
double TScaleFrame::scale() const {
  return ParseDrawingScale(_scaleCombo->currentText(), _currentScale);
}

void TScaleFrame::setScale(double value) {
  // Kept unrounded, while the combo is searched for the rounded text.
  _currentScale = value;
  // Showing the view's scale is no edit of the user's.
  const QSignalBlocker blocker(_scaleCombo);
  const int index = _scaleCombo->findText(FormatDrawingScale(value), Qt::MatchExactly);
  _scaleCombo->setCurrentIndex(index);
  // If no entry was selected before, setting the index to -1 changes nothing, and text the user
  // typed would remain.
  if (index < 0) _scaleCombo->setEditText(QString());
}

void TScaleFrame::SetEnabled(bool value) {
  setEnabled(value);
  _scaleCombo->setEnabled(value);
}

void TScaleFrame::ScaleComboChange() {
  // Calling an empty std::function throws, and the callback is optional.
  if (onScaleChange) onScaleChange();
}

}  // namespace quorix
