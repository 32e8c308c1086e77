// Spin edits: an edit box with a pair of arrow buttons at its right edge. The integer spin edit holds
// counts and percentages, the float spin edit angles and factors; the unit spin edit (its own unit)
// holds lengths. The arrows step the value, repeat while held, and the strip between them steps once
// per pixel the mouse is dragged up or down.
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "core/base/exceptions.h"
#include "core/base/types.h"

class QTimer;

namespace quorix {

// A control's notification, as the form that handles it sets it.
using TNotifyEvent = std::function<void(QObject* sender)>;

// Raised, with an empty message, when a value is clamped while both limits are in use and the
// maximum lies below the minimum.
class EInvertedMinMax : public Exception {
 public:
  EInvertedMinMax() : Exception("") {}
};

enum TTimerSpeedButtonKind : std::uint8_t { tbUp, tbDown };

// One flat arrow of a spin button. Held down it clicks again after 400 ms, then every 100 ms while
// it stays pressed; the release clicks it as any button does when the mouse is still over it.
class TTimerSpeedButton final : public QAbstractButton {
 public:
  static constexpr int RepeatDelay = 400;
  static constexpr int RepeatInterval = 100;

  TTimerSpeedButton(TTimerSpeedButtonKind kind, QWidget* parent);

  TTimerSpeedButtonKind getKind() const { return _kind; }
  // The click of the arrow, by the mouse or by the repeat.
  void setOnClick(TNotifyEvent handler) { _onClick = std::move(handler); }
  // Shows the arrow hot while the mouse is over its control; repaints only when the look changes.
  void updateHotTrack(bool hasMouse, bool hasFocus);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void fireClick();
  void repeat();
  void stopRepeat();

  QPointer<QTimer> _repeatTimer;
  bool _hasMouse = false;
  bool _hasFocus = false;
  TTimerSpeedButtonKind _kind;
  TNotifyEvent _onClick;
};

class TSpinSlider;

// The pair of arrows with the slider strip between them.
class TSpinButton final : public QWidget {
 public:
  explicit TSpinButton(QWidget* parent = nullptr);

  // The control that takes the focus when an arrow or the strip is pressed.
  QWidget* getFocusControl() const { return _focusControl; }
  void setFocusControl(QWidget* control) { _focusControl = control; }
  void setOnUpClick(TNotifyEvent handler) { _onUpClick = std::move(handler); }
  void setOnDownClick(TNotifyEvent handler) { _onDownClick = std::move(handler); }

  TTimerSpeedButton* getUpButton() const { return _upButton; }
  TTimerSpeedButton* getDownButton() const { return _downButton; }
  QWidget* getSlider() const;

  void updateHotTrack(bool hasMouse, bool hasFocus);

  QSize sizeHint() const override { return {20, 25}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TSpinSlider;

  void layoutArrows();
  void moveFocus();
  void upClick();
  void downClick();
  // The strip: pressed at y, dragged to y, released.
  void sliderPressed(int y);
  void sliderMoved(int y);
  void sliderReleased();

  TSpinSlider* _slider;
  int _y = 0;
  TTimerSpeedButton* _upButton;
  TTimerSpeedButton* _downButton;
  QPointer<QWidget> _focusControl;
  TNotifyEvent _onUpClick;
  TNotifyEvent _onDownClick;
};

enum TValidationFlag : std::uint8_t { vfValidateOnExit, vfValidateOnReturn, vfValidateEmptyReturn };
using TValidationFlags = TEnumSet<TValidationFlag>;

// The edit with its spin button. Its descendants give the value, the steps and the checks.
class TCustomSpinEdit : public QLineEdit {
 public:
  explicit TCustomSpinEdit(QWidget* parent = nullptr);

  TSpinButton* getButton() const { return _button; }
  // Off: nothing can be typed, pasted or cut; the arrows, the arrow keys and the wheel still step.
  bool getEditorEnabled() const { return _editorEnabled; }
  void setEditorEnabled(bool enabled) { _editorEnabled = enabled; }
  TValidationFlags getValidationFlags() const { return _validationFlags; }
  void setValidationFlags(TValidationFlags flags) { _validationFlags = flags; }
  // Selects the whole text when the control takes the focus other than by a left click.
  bool getAutoSelect() const { return _autoSelect; }
  void setAutoSelect(bool on) { _autoSelect = on; }
  void setOnValidate(TNotifyEvent handler) { _onValidate = std::move(handler); }
  // Told whenever the text changes, by typing or by the program.
  void setOnChange(TNotifyEvent handler) { _onChange = std::move(handler); }

  // The text made the value it stands for (unless it is empty), then onValidate.
  void validate();
  // One step as the arrows make it; a beep in a read-only control.
  void stepUp(bool page);
  void stepDown(bool page);

  // The least height that shows the font whole.
  int minimumEditHeight() const;

  virtual bool isValidChar(QChar c);
  virtual void doValidate();
  virtual void invalidInput();
  virtual void incrementValue(bool page);
  virtual void decrementValue(bool page);
  virtual void validateValue();
  virtual bool isValidValue();

 protected:
  // The change notification of the text.
  virtual void change();

  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool returnValidationApplies() const;
  bool canEdit() const { return _editorEnabled && !isReadOnly(); }
  bool acceptsCharacter(QChar c);
  void placeButton();
  void updateHotTrack();

  TSpinButton* _button;
  bool _editorEnabled = true;
  bool _autoSelect = true;
  TValidationFlags _validationFlags{vfValidateOnExit, vfValidateOnReturn, vfValidateEmptyReturn};
  int _wheelDelta = 0;
  TNotifyEvent _onValidate;
  TNotifyEvent _onChange;
};

class TIntSpinEdit : public TCustomSpinEdit {
 public:
  explicit TIntSpinEdit(QWidget* parent = nullptr);

  std::int32_t getIncrement() const { return _increment; }
  void setIncrement(std::int32_t increment) { _increment = increment; }
  bool getUseMinValue() const { return _useMinValue; }
  void setUseMinValue(bool use) { _useMinValue = use; }
  bool getUseMaxValue() const { return _useMaxValue; }
  void setUseMaxValue(bool use) { _useMaxValue = use; }
  std::int32_t getMinValue() const { return _minValue; }
  void setMinValue(std::int32_t value) { _minValue = value; }
  std::int32_t getMaxValue() const { return _maxValue; }
  void setMaxValue(std::int32_t value) { _maxValue = value; }
  std::int32_t getDefaultValue() const { return _defaultValue; }
  void setDefaultValue(std::int32_t value) { _defaultValue = value; }

  // The text as a decimal integer (the default value when it is none), clamped to the limits.
  std::int32_t getValue() const;
  // Shows the value clamped to the limits.
  void setValue(std::int32_t value);

  void incrementValue(bool page) override;
  void decrementValue(bool page) override;
  void validateValue() override;
  bool isValidValue() override;

 private:
  std::int64_t clamp(std::int64_t value) const;
  void step(std::int32_t direction);

  std::int32_t _minValue = 0;
  std::int32_t _maxValue = 0;
  bool _useMinValue = true;
  bool _useMaxValue = true;
  std::int32_t _defaultValue = 0;
  std::int32_t _increment = 1;
};

// A spin edit of a real value, which its descendants show and read.
class TAbstractFloatSpinEdit : public TCustomSpinEdit {
 public:
  explicit TAbstractFloatSpinEdit(QWidget* parent = nullptr);

  long double getIncrement() const { return _increment; }
  void setIncrement(long double increment) { _increment = increment; }
  bool getUseMinValue() const { return _useMinValue; }
  void setUseMinValue(bool use) { _useMinValue = use; }
  bool getUseMaxValue() const { return _useMaxValue; }
  void setUseMaxValue(bool use) { _useMaxValue = use; }
  long double getMinValue() const { return _minValue; }
  void setMinValue(long double value) { _minValue = value; }
  long double getMaxValue() const { return _maxValue; }
  void setMaxValue(long double value) { _maxValue = value; }
  long double getDefaultValue() const { return _defaultValue; }
  void setDefaultValue(long double value) { _defaultValue = value; }

  // The value the text stands for, clamped to the limits in use, so that a cleared or mistyped
  // field never hands on a value outside them (ask the text whether there is a value).
  long double getValue();
  // Shows the value clamped to the limits.
  void setValue(long double value);

  bool isValidChar(QChar c) override;
  void incrementValue(bool page) override;
  void decrementValue(bool page) override;
  void validateValue() override;

  virtual long double getFloatValue() = 0;
  virtual void setFloatValue(long double value) = 0;
  // The step: the increment, ten of them for a page.
  virtual long double roundValue(bool page);

 protected:
  long double clamp(long double value) const;

 private:
  void step(int direction, bool page);

  long double _minValue = 0;
  long double _maxValue = 0;
  bool _useMaxValue = true;
  bool _useMinValue = true;
  long double _defaultValue = 0;
  long double _increment = 1;
};

// A real number written with a fixed count of decimals and the program's decimal separator.
class TFloatSpinEdit : public TAbstractFloatSpinEdit {
 public:
  explicit TFloatSpinEdit(QWidget* parent = nullptr);

  std::int32_t getDecimals() const { return _decimals; }
  void setDecimals(std::int32_t decimals) { _decimals = decimals; }

  bool isValidValue() override;
  long double getFloatValue() override;
  void setFloatValue(long double value) override;

 private:
  QString textOf(long double value) const;

  std::int32_t _decimals = 2;
};

}  // namespace quorix
