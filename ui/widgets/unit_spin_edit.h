// The spin edit of a length: it holds metres and shows and reads them through its format settings,
// so the user may type "1200", "1,2 m" or "600+18" and sees the value in the settings' units. A new
// one takes the settings every unit spin edit starts with, and shows its value again whenever its
// settings change.
#pragma once

#include <memory>

#include "core/base/interfaces.h"
#include "core/base/update.h"
#include "core/config/conversion_intf.h"
#include "ui/widgets/spins.h"

namespace quorix {

class TUnitSpinEdit : public TAbstractFloatSpinEdit {
 public:
  explicit TUnitSpinEdit(QWidget* parent = nullptr);
  ~TUnitSpinEdit() override;

  IPtr<IFormatSettings> getFormatSettings() const { return _settings; }
  // Follows the new settings and shows the value in them; nil goes back to the settings a new unit
  // spin edit takes.
  void setFormatSettings(IFormatSettings* settings);
  // Told by its settings after each of their changes.
  void formatSettingsChanged(IFormatSettings* settings);

  bool isValidChar(QChar c) override;
  bool isValidValue() override;
  // The value last written while its text is still shown, else the text read in the settings' units
  // (the value last written when the text is no length).
  long double getFloatValue() override;
  // Shows the value; a value the text cannot show exactly within the settings' step gets " < " before
  // it.
  void setFloatValue(long double value) override;
  // The settings' step: the last digit shown (ten of them for a page).
  long double roundValue(bool page) override;

 protected:
  void change() override;

 private:
  class TSettingsEvents;

  void connectSettings(IPtr<IFormatSettings> settings);

  long double _lastValue = 0;
  bool _lastValueValid = false;
  TBinaryLock _lock;
  IPtr<IFormatSettings> _settings;
  std::unique_ptr<TSettingsEvents> _events;
};

}  // namespace quorix
