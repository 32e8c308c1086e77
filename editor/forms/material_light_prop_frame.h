// The eight lighting sliders of a material: each row a label, a track bar and a spin edit of 0-100
// that follow each other. The change is reported once per user step, never for a value set by the
// program.
#pragma once

#include <QWidget>
#include <array>

#include "core/base/update.h"
#include "editor/forms/material_schemes.h"
#include "ui/widgets/spins.h"

class QSlider;

namespace quorix {

class TIntSpinEdit;

class TMaterialLightPropFrame : public QWidget {
 public:
  explicit TMaterialLightPropFrame(QWidget* parent = nullptr);

  const TMaterialInfo& getMaterial() const { return current; }
  // Shows the material without a notification.
  void setMaterial(const TMaterialInfo& material);
  void setOnChange(TNotifyEvent handler) { onChange = std::move(handler); }

  QSlider* slider(TLightRow row) const { return _sliders[row]; }
  TIntSpinEdit* spin(TLightRow row) const { return _spins[row]; }

 private:
  void refresh(bool notify);
  void spinChanged(TLightRow row);
  void sliderChanged(TLightRow row);

  TMaterialInfo current;
  TMaterialInfo previous;
  TBinaryLock _spinLock;
  TBinaryLock _sliderLock;
  TNotifyEvent onChange;
  std::array<QSlider*, LightRowCount> _sliders{};
  std::array<TIntSpinEdit*, LightRowCount> _spins{};
};

}  // namespace quorix
