/*
 * Edits a material's lighting values through paired sliders and spin edits. A user step in either
 * control stores its row into the current material, then refresh copies the material to the
 * controls and reports a change. Two locks, one per kind of control, stop the copied values from
 * coming back as new edits.
 */
#include "editor/forms/material_light_prop_frame.h"

#include <QGridLayout>
#include <QLabel>
#include <QSlider>

namespace quorix {

TMaterialLightPropFrame::TMaterialLightPropFrame(QWidget* parent) : QWidget(parent) {
  auto* layout = new QGridLayout(this);
  layout->setColumnStretch(1, 1);
  for (int n = 0; n < LightRowCount; ++n) {
    const auto row = TLightRow(n);
    auto* label = new QLabel(kLightRowLabels[n], this);
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, 100);
    slider->setMinimumWidth(160);
    auto* spin = new TIntSpinEdit(this);
    spin->setMinValue(0);
    spin->setMaxValue(100);
    spin->setUseMinValue(true);
    spin->setUseMaxValue(true);
    spin->setFixedWidth(64);
    layout->addWidget(label, n, 0);
    layout->addWidget(slider, n, 1);
    layout->addWidget(spin, n, 2);
    _sliders[n] = slider;
    _spins[n] = spin;
    connect(slider, &QSlider::valueChanged, this, [this, row] { sliderChanged(row); });
    spin->setOnChange([this, row](QObject*) { spinChanged(row); });
  }
  refresh(false);
}

void TMaterialLightPropFrame::setMaterial(const TMaterialInfo& material) {
  current = material;
  previous = material;
  refresh(false);
}

void TMaterialLightPropFrame::refresh(bool notify) {
  // When spinChanged calls, it already holds _spinLock, so this guard fails and the spin being
  // typed in is not rewritten; only the sliders follow. A slider step is the mirror case.
  if (const TBinaryLock::TGuard guard(_spinLock); guard) {
    for (int n = 0; n < LightRowCount; ++n) _spins[n]->setValue(LightRowValue(current, TLightRow(n)));
  }
  if (const TBinaryLock::TGuard guard(_sliderLock); guard) {
    for (int n = 0; n < LightRowCount; ++n) _sliders[n]->setValue(LightRowValue(current, TLightRow(n)));
  }
  // Compared before previous is overwritten, so a step that leaves the material the same reports
  // nothing.
  const bool changed = !SameMaterialInfo(current, previous);
  previous = current;
  if (notify && onChange && changed) onChange(this);
}

void TMaterialLightPropFrame::spinChanged(TLightRow row) {
  const TBinaryLock::TGuard guard(_spinLock);
  if (!guard) return;
  // A text being typed that is no number yet changes nothing.
  if (_spins[row]->text().isEmpty()) return;
  StoreLightRow(current, row, _spins[row]->getValue());
  refresh(true);
}

void TMaterialLightPropFrame::sliderChanged(TLightRow row) {
  const TBinaryLock::TGuard guard(_sliderLock);
  if (!guard) return;
  StoreLightRow(current, row, _sliders[row]->value());
  refresh(true);
}

}  // namespace quorix
