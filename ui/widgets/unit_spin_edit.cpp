#include "ui/widgets/unit_spin_edit.h"

#include <cmath>

#include "core/base/events.h"
#include "core/base/interfaced_objects.h"
#include "core/config/conversion_impl.h"
#include "core/config/format_settings.h"
#include "ui/widgets/handler_guard.h"

namespace quorix {

namespace {

// What a new unit spin edit takes: the program's, once start-up set them, else the defaults.
IPtr<IFormatSettings> StartSettings() {
  return DefaultUnitSpinFormat ? DefaultUnitSpinFormat : GetConversionManager()->getDefaultSettings();
}

}  // namespace

// The face through which the settings tell the control of their changes. The control owns it, so it
// is not counted; a failure of the control is logged here, so the settings' other targets are told.
class TUnitSpinEdit::TSettingsEvents final : public Implements<TSafeUncountedObject, IFormatSettingsEvents> {
 public:
  explicit TSettingsEvents(TUnitSpinEdit& edit) : _edit(edit) {}

  void formatSettingsChanged(IFormatSettings* settings) override {
    RunGuarded([&] { _edit.formatSettingsChanged(settings); });
  }

 private:
  TUnitSpinEdit& _edit;
};

TUnitSpinEdit::TUnitSpinEdit(QWidget* parent)
    : TAbstractFloatSpinEdit(parent), _events(std::make_unique<TSettingsEvents>(*this)) {
  connectSettings(StartSettings());
}

TUnitSpinEdit::~TUnitSpinEdit() {
  DisconnectEvents(_settings.get(), _events.get());
}

void TUnitSpinEdit::connectSettings(IPtr<IFormatSettings> settings) {
  if (_settings) DisconnectEvents(_settings.get(), _events.get());
  _settings = std::move(settings);
  ConnectEvents(_settings.get(), _events.get(), "unit spin edit -> format settings");
}

void TUnitSpinEdit::setFormatSettings(IFormatSettings* settings) {
  IPtr<IFormatSettings> next = settings ? IPtr<IFormatSettings>(settings) : StartSettings();
  if (next == _settings) return;
  connectSettings(std::move(next));
  formatSettingsChanged(_settings.get());
}

void TUnitSpinEdit::formatSettingsChanged(IFormatSettings* settings) {
  if (settings != _settings.get()) return;
  TBinaryLock::TGuard guard(_lock);
  if (!guard) return;
  setValue(getValue());
}

bool TUnitSpinEdit::isValidChar(QChar) {
  return true;
}

bool TUnitSpinEdit::isValidValue() {
  const std::string shown = text().toStdString();
  return shown == _settings->formatValue(1, clamp(_settings->parseValue(shown, _lastValue)));
}

long double TUnitSpinEdit::getFloatValue() {
  if (_lastValueValid) return _lastValue;
  return _settings->parseValue(text().toStdString(), _lastValue);
}

void TUnitSpinEdit::setFloatValue(long double value) {
  _lastValue = value;
  _lastValueValid = true;
  const std::string shown = _settings->formatValue(1, value);
  const long double back = _settings->parseValue(shown, value);
  const QString next =
      QString::fromStdString(std::fabs(value - back) > _settings->roundValue(false) ? " < " + shown : shown);
  // The text is set under the lock, so that it keeps the exact value written; a write of the
  // program still tells the change, unless it re-shows the value for new settings.
  bool tell = false;
  {
    TBinaryLock::TGuard guard(_lock);
    tell = guard && next != text();
    setText(next);
  }
  if (tell) TAbstractFloatSpinEdit::change();
}

long double TUnitSpinEdit::roundValue(bool page) {
  return _settings->roundValue(page);
}

void TUnitSpinEdit::change() {
  if (_lock.locked()) return;
  _lastValueValid = false;
  TAbstractFloatSpinEdit::change();
}

}  // namespace quorix
