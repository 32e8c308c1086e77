/*
 * Edits one format settings object through three combo boxes and three check boxes. setData copies
 * the object into the controls and getData copies them back. The style and units rows follow the
 * order of the conversion manager's lists, so a row number leads back to its object. A change of
 * style rebuilds the precision list, whose texts depend on it. While _filling is set, changes made
 * by the code itself are not reported to _onChanged.
 */
#include "app/dialogs/units_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/config/conversion_impl.h"

namespace quorix {

namespace {

// Fills the combo with the list's objects, each item's text the object's name and its data the
// index in the list; selects the first.
template <class T>
void FillNamed(QComboBox* combo, INamedObjectList<T>* list) {
  combo->clear();
  if (!list) return;
  for (std::int32_t i = 0, n = list->getCount(); i < n; ++i)
    combo->addItem(QString::fromStdString(list->getItem(i)->getName()), i);
  // The popup is tall enough to show the whole list without scrolling; the limit stays at 1 when
  // the list is empty.
  combo->setMaxVisibleItems(std::max(1, combo->count()));
  combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

// The item carrying the object, or -1.
template <class T>
int IndexOfObject(INamedObjectList<T>* list, T* object) {
  if (!list || !object) return -1;
  // Objects are matched by address, so one with the same name that is not the list's own gives -1,
  // which clears the combo's selection.
  for (std::int32_t i = 0, n = list->getCount(); i < n; ++i)
    if (list->getItem(i).get() == object) return i;
  return -1;
}

// The reverse of IndexOfObject: the row serves as list index, which holds because FillNamed adds
// one item per object in list order. Null when nothing is selected or the list has become shorter
// than the row.
template <class T>
IPtr<T> SelectedObject(QComboBox* combo, INamedObjectList<T>* list) {
  const int index = combo->currentIndex();
  if (!list || index < 0 || index >= list->getCount()) return nullptr;
  return list->getItem(index);
}

}  // namespace

QStringList UnitsPrecisionItems(IFormatStyle* style) {
  QStringList items;
  if (!style) return items;
  // Row n stands for precision n; setData and getData rely on this when they use the row number as
  // the precision.
  for (std::int32_t precision = 0; precision < UnitsPrecisionCount; ++precision)
    items << QString::fromStdString(style->formatValue(0, precision, style->roundValue(false, precision)));
  return items;
}

TUnitsFrame::TUnitsFrame(QWidget* owner) : QWidget(owner) {
  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  StyleComboBox = new QComboBox(this);
  UnitsComboBox = new QComboBox(this);
  PrecisionComboBox = new QComboBox(this);
  grid->addWidget(new QLabel("Стиль", this), 0, 0);
  grid->addWidget(StyleComboBox, 0, 1);
  grid->addWidget(new QLabel("Ед.изм.", this), 1, 0);
  grid->addWidget(UnitsComboBox, 1, 1);
  grid->addWidget(new QLabel("Точность", this), 2, 0);
  grid->addWidget(PrecisionComboBox, 2, 1);
  grid->setColumnStretch(1, 1);
  ShowUnitsCheckBox = new QCheckBox(kUnitsShowUnits, this);
  TruncateCheckBox = new QCheckBox(kUnitsTruncate, this);
  UpRoundCheckBox = new QCheckBox(kUnitsUpRound, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(grid);
  layout->addWidget(ShowUnitsCheckBox);
  layout->addWidget(TruncateCheckBox);
  layout->addWidget(UpRoundCheckBox);
  layout->addStretch(1);

  // Filled before the signals are connected, so building the frame reports no change. The styles
  // come before fillPrecisions, which reads the selected style.
  const IPtr<IConversionManager> manager = GetConversionManager();
  FillNamed(StyleComboBox, manager->getStyleList().get());
  FillNamed(UnitsComboBox, manager->getUnitList().get());
  fillPrecisions();

  connect(StyleComboBox, &QComboBox::currentIndexChanged, this, [this](int) {
    // setData rebuilds the precision list itself after setting the style.
    if (_filling) return;
    // A new style writes its steps differently; the chosen precision stays.
    const int precision = PrecisionComboBox->currentIndex();
    // Rebuilding loses the selected row, so it is read before and set again after. _filling is off
    // by then, so restoring the row can report a change of its own before the call below.
    fillPrecisions();
    PrecisionComboBox->setCurrentIndex(precision);
    changed();
  });
  connect(UnitsComboBox, &QComboBox::currentIndexChanged, this, [this](int) { changed(); });
  connect(PrecisionComboBox, &QComboBox::currentIndexChanged, this, [this](int) { changed(); });
  // toggled also fires when setChecked changes a box, which is why setData needs _filling.
  for (QCheckBox* box : {ShowUnitsCheckBox, TruncateCheckBox, UpRoundCheckBox})
    connect(box, &QCheckBox::toggled, this, [this](bool) { changed(); });
}

void TUnitsFrame::fillPrecisions() {
  // The old value is put back at the end instead of false: when setData calls this, its remaining
  // assignments must stay silent too.
  const bool filling = _filling;
  _filling = true;
  const IPtr<IConversionManager> manager = GetConversionManager();
  const IPtr<IFormatStyle> style = SelectedObject(StyleComboBox, manager->getStyleList().get());
  PrecisionComboBox->clear();
  PrecisionComboBox->addItems(UnitsPrecisionItems(style.get()));
  PrecisionComboBox->setMaxVisibleItems(UnitsPrecisionCount);
  _filling = filling;
}

void TUnitsFrame::changed() {
  if (!_filling && _onChanged) _onChanged();
}

void TUnitsFrame::setData() {
  if (!_settings) return;
  _filling = true;
  const IPtr<IConversionManager> manager = GetConversionManager();
  const IPtr<IFormatStyle> style = _settings->getStyle();
  // The style goes first, because the precision rows are built from the selected one and must
  // exist before a row is chosen.
  StyleComboBox->setCurrentIndex(IndexOfObject(manager->getStyleList().get(), style.get()));
  fillPrecisions();
  const IPtr<IFormatUnits> units = _settings->getUnits();
  UnitsComboBox->setCurrentIndex(IndexOfObject(manager->getUnitList().get(), units.get()));
  const std::int32_t precision = _settings->getPrecision();
  // Nine rows accept precisions 0 to 8; a 9 selects nothing, and getData then leaves the stored
  // precision alone. The same happens when the style is not in the list, as there are no rows
  // then.
  PrecisionComboBox->setCurrentIndex(precision >= 0 && precision < PrecisionComboBox->count() ? precision
                                                                                              : -1);
  const TFormatFlags flags = _settings->getFlags();
  ShowUnitsCheckBox->setChecked(flags & ffUnits);
  TruncateCheckBox->setChecked(flags & ffTruncate);
  UpRoundCheckBox->setChecked(flags & ffUpround);
  _filling = false;
}

void TUnitsFrame::getData() {
  if (!_settings) return;
  const IPtr<IConversionManager> manager = GetConversionManager();
  // A combo without a selection writes nothing, so a style or unit the lists do not hold survives
  // a setData and getData round trip.
  if (const IPtr<IFormatStyle> style = SelectedObject(StyleComboBox, manager->getStyleList().get()))
    _settings->setStyle(style.get());
  if (const IPtr<IFormatUnits> units = SelectedObject(UnitsComboBox, manager->getUnitList().get()))
    _settings->setUnits(units.get());
  if (PrecisionComboBox->currentIndex() >= 0) _settings->setPrecision(PrecisionComboBox->currentIndex());
  // Built from zero and written as a whole, so the boxes alone decide which flags are set.
  TFormatFlags flags = 0;
  if (ShowUnitsCheckBox->isChecked()) flags |= ffUnits;
  if (TruncateCheckBox->isChecked()) flags |= ffTruncate;
  if (UpRoundCheckBox->isChecked()) flags |= ffUpround;
  _settings->setFlags(flags);
}

}  // namespace quorix
