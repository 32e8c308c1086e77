/*
 * Turns arrow clicks, strip drags, keys and wheel notches into steps of a number that lives as
 * text in a line edit. Arrows and strip end in the two click callbacks of TSpinButton; the edit
 * points these at stepUp and stepDown, which its keys and wheel call directly. From there
 * incrementValue or decrementValue of the concrete edit reads the text, clamps the number, writes
 * it back and then runs the validation callback. Since the text is the value's one store, whatever
 * does not parse reads as the default. Clamping throws when the limits are crossed, which is why
 * input handlers run guarded.
 */
#include "ui/widgets/spins.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "core/base/sys_utils.h"
#include "ui/widgets/handler_guard.h"

namespace quorix {

// The strip between the arrows: dragged up or down it steps once per pixel.
class TSpinSlider final : public QWidget {
 public:
  explicit TSpinSlider(TSpinButton* owner) : QWidget(owner), _owner(owner) { setCursor(Qt::SplitVCursor); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  // Other buttons go to the base class, which ignores them, so they reach the parent. The left
  // press stays accepted, and that gives the strip the following moves and the release.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    RunGuarded([&] { _owner->sliderPressed(GlobalY(event)); });
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // The strip holds the mouse from the press of the left button until its release.
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    RunGuarded([&] { _owner->sliderMoved(GlobalY(event)); });
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    RunGuarded([&] { _owner->sliderReleased(); });
  }

 private:
  // Screen coordinates keep counting when the pointer leaves the thin strip. Rounding down keeps
  // the pixels equally tall above the screen origin too: -0.5 becomes -1, where a plain cast would
  // give 0.
  static int GlobalY(const QMouseEvent* event) {
    return static_cast<int>(std::floor(event->globalPosition().y()));
  }

  // The parent widget, which deletes the strip with itself, so the pointer stays valid as long as
  // the strip lives.
  TSpinButton* _owner;
};

// TTimerSpeedButton

TTimerSpeedButton::TTimerSpeedButton(TTimerSpeedButtonKind kind, QWidget* parent)
    : QAbstractButton(parent), _kind(kind) {
  // A press on an arrow must not take the focus; the owner's event filter decides where it goes.
  setFocusPolicy(Qt::NoFocus);
  // The base class emits clicked on a release over the arrow, so a short press steps once, at its
  // release.
  connect(this, &QAbstractButton::clicked, this, [this] { RunGuarded([this] { fireClick(); }); });
}

// Both states are told from outside, as they belong to the whole control and not to one arrow; an
// unchanged pair costs no repaint.
void TTimerSpeedButton::updateHotTrack(bool hasMouse, bool hasFocus) {
  if (hasMouse == _hasMouse && hasFocus == _hasFocus) return;
  _hasMouse = hasMouse;
  _hasFocus = hasFocus;
  update();
}

void TTimerSpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton panel;
  panel.initFrom(this);
  // initFrom has filled in this arrow's own mouse and focus states; they are cleared so that the
  // ones given to updateHotTrack can take their place.
  panel.state &= ~(QStyle::State_MouseOver | QStyle::State_HasFocus);
  if (isDown()) {
    panel.state |= QStyle::State_Sunken;
  } else {
    panel.state |= QStyle::State_Raised;
    if (_hasMouse && isEnabled()) panel.state |= QStyle::State_MouseOver;
  }
  if (_hasFocus) panel.state |= QStyle::State_HasFocus;
  // The panel reaches one pixel past the arrow on each side, so the two arrows share their edges.
  panel.rect = rect().adjusted(-1, -1, 1, 1);
  style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &panel, &painter, this);
  QStyleOption arrow = panel;
  arrow.rect = rect();
  style()->drawPrimitive(_kind == tbUp ? QStyle::PE_IndicatorSpinUp : QStyle::PE_IndicatorSpinDown, &arrow,
                         &painter, this);
}

void TTimerSpeedButton::mousePressEvent(QMouseEvent* event) {
  QAbstractButton::mousePressEvent(event);
  // The base class has to see the press first, since it is what sets isDown.
  if (event->button() != Qt::LeftButton || !isDown()) return;
  // Drops a timer left by a press whose release never arrived, so two can't run together.
  stopRepeat();
  _repeatTimer = new QTimer(this);
  _repeatTimer->setInterval(RepeatDelay);
  connect(_repeatTimer, &QTimer::timeout, this, [this] { repeat(); });
  _repeatTimer->start();
}

void TTimerSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
  // With the timer gone first, no repeat can follow the click that the base call emits.
  if (event->button() == Qt::LeftButton) stopRepeat();
  QAbstractButton::mouseReleaseEvent(event);
}

void TTimerSpeedButton::fireClick() {
  if (_onClick) _onClick(this);
}

// The first timeout comes after RepeatDelay, later ones after RepeatInterval. An arrow held
// through three timeouts and then released over itself steps four times, as the release clicks as
// well.
void TTimerSpeedButton::repeat() {
  if (!_repeatTimer) return;
  _repeatTimer->setInterval(RepeatInterval);
  // Pressed means held and over the arrow: a mouse moved off it pauses the repeat.
  if (!isDown()) return;
  // RunGuarded would log the failure but let the timer run on, logging it again at every interval;
  // here the repeat ends with the first one.
  try {
    fireClick();
  } catch (...) {
    stopRepeat();
    HandleApplicationException(std::current_exception());
  }
}

void TTimerSpeedButton::stopRepeat() {
  if (!_repeatTimer) return;
  _repeatTimer->stop();
  // This can run inside the timer's own timeout signal, from the failure path of repeat, where
  // deleting the sender at once would pull it from under its signal.
  _repeatTimer->deleteLater();
  _repeatTimer = nullptr;
}

// TSpinButton

TSpinButton::TSpinButton(QWidget* parent)
    : QWidget(parent),
      _slider(new TSpinSlider(this)),
      _upButton(new TTimerSpeedButton(tbUp, this)),
      _downButton(new TTimerSpeedButton(tbDown, this)) {
  setFocusPolicy(Qt::StrongFocus);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setMinimumWidth(13);
  _upButton->setOnClick([this](QObject*) { upClick(); });
  _downButton->setOnClick([this](QObject*) { downClick(); });
  // The filter sees a press before the arrow does and passes it on, so the focus has moved by the
  // time the arrow acts.
  _upButton->installEventFilter(this);
  _downButton->installEventFilter(this);
  resize(sizeHint());
  // A hidden widget gets its resize event only when it is shown, so the first layout is done by
  // hand.
  layoutArrows();
}

QWidget* TSpinButton::getSlider() const {
  return _slider;
}

void TSpinButton::updateHotTrack(bool hasMouse, bool hasFocus) {
  _upButton->updateHotTrack(hasMouse, hasFocus);
  _downButton->updateHotTrack(hasMouse, hasFocus);
}

void TSpinButton::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutArrows();
}

// The arrows take equal halves and the strip the row left over. A height of 17 gives two arrows of
// 8 and a strip of 1 at y 8; an even height leaves the strip no height.
void TSpinButton::layoutArrows() {
  const int w = width(), h = height(), a = h / 2;
  _upButton->setGeometry(0, 0, w, a);
  _downButton->setGeometry(0, h - a, w, a);
  _slider->setGeometry(0, a, w, h - 2 * a);
}

void TSpinButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      RunGuarded([this] { upClick(); });
      break;
    case Qt::Key_Down:
      RunGuarded([this] { downClick(); });
      break;
    default:
      return QWidget::keyPressEvent(event);
  }
  event->accept();
}

bool TSpinButton::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    moveFocus();
  return QWidget::eventFilter(watched, event);
}

// The focus control comes first, then the button itself. When the focus control already has the
// focus, the button is still tried; inside a spin edit it declines, because the edit sets it to
// NoFocus.
void TSpinButton::moveFocus() {
  const auto takes = [](QWidget* control) {
    return (control->focusPolicy() & Qt::TabFocus) && control->isEnabled() && control->isVisible() &&
           !control->hasFocus();
  };
  if (_focusControl && takes(_focusControl)) {
    _focusControl->setFocus(Qt::MouseFocusReason);
  } else if (takes(this)) {
    setFocus(Qt::MouseFocusReason);
  }
}

void TSpinButton::upClick() {
  if (_onUpClick) _onUpClick(this);
}

void TSpinButton::downClick() {
  if (_onDownClick) _onDownClick(this);
}

void TSpinButton::sliderPressed(int y) {
  moveFocus();
  _y = y;
  // Both arrows look pressed while the strip is dragged; they never click, since only a release of
  // the mouse over an arrow, or its own repeat, clicks it.
  _upButton->setDown(true);
  _downButton->setDown(true);
}

// Screen y grows downward, so a move from 100 to 97 makes three up clicks. The position advances
// before each click: should a click throw, it counts as done and the next move continues from
// there.
void TSpinButton::sliderMoved(int y) {
  while (y < _y) {
    --_y;
    upClick();
  }
  while (y > _y) {
    ++_y;
    downClick();
  }
}

void TSpinButton::sliderReleased() {
  _upButton->setDown(false);
  _downButton->setDown(false);
}

// TCustomSpinEdit

namespace {

bool IsControlCharacter(QChar c) {
  return c.unicode() < 32 || c.unicode() == 127;
}

}  // namespace

TCustomSpinEdit::TCustomSpinEdit(QWidget* parent) : QLineEdit(parent), _button(new TSpinButton(this)) {
  _button->resize(12, 17);
  // The edit keeps the focus, so keys go on reaching it after a click on an arrow.
  _button->setFocusPolicy(Qt::NoFocus);
  _button->setFocusControl(this);
  _button->setCursor(Qt::ArrowCursor);
  _button->setOnUpClick([this](QObject*) { stepUp(false); });
  _button->setOnDownClick([this](QObject*) { stepDown(false); });
  // Keeps the text clear of the button with two pixels between. resize does not go below the
  // button's minimum width of 13, so the margin is 15.
  setTextMargins(0, 0, _button->width() + 2, 0);
  // Text dropped from elsewhere would pass the checks of typing and pasting.
  setAcceptDrops(false);
  setMinimumHeight(minimumEditHeight());
  // textChanged also follows setText, so the change callback runs for steps and for values set
  // from code, not just for typing.
  connect(this, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { change(); }); });
}

// An empty text is left empty instead of becoming the default, but the validation callback runs
// either way.
void TCustomSpinEdit::validate() {
  if (!text().isEmpty()) validateValue();
  doValidate();
}

void TCustomSpinEdit::stepUp(bool page) {
  if (isReadOnly())
    invalidInput();
  else
    incrementValue(page);
}

void TCustomSpinEdit::stepDown(bool page) {
  if (isReadOnly())
    invalidInput();
  else
    decrementValue(page);
}

int TCustomSpinEdit::minimumEditHeight() const {
  // Four border lines, the text, and a quarter of the smaller of the two fonts as room.
  const int own = fontMetrics().height();
  const int system = QFontMetrics(QApplication::font()).height();
  // With an own font height of 16 and a system one of 20 this is 4 + 16 + 4 + 1 = 25.
  return 4 + own + std::min(system, own) / 4 + 1;
}

// Judges a character alone, not its place, so 1-+ can be typed; what it is worth is settled when
// the value is read.
bool TCustomSpinEdit::isValidChar(QChar c) {
  return c == u'+' || c == u'-' || (c >= u'0' && c <= u'9');
}

void TCustomSpinEdit::doValidate() {
  if (_onValidate) _onValidate(this);
}

void TCustomSpinEdit::invalidInput() {
  QApplication::beep();
}

// The base class has no value to step and just reports. Derived edits step first and call this
// last, so the callback finds the new text.
void TCustomSpinEdit::incrementValue(bool) {
  doValidate();
}

void TCustomSpinEdit::decrementValue(bool) {
  doValidate();
}

void TCustomSpinEdit::validateValue() {}

// Without a notion of value every text counts as valid, and Enter passes on to the dialog.
bool TCustomSpinEdit::isValidValue() {
  return true;
}

void TCustomSpinEdit::change() {
  if (_onChange) _onChange(this);
}

bool TCustomSpinEdit::returnValidationApplies() const {
  return _validationFlags.contains(vfValidateOnReturn) &&
         (_validationFlags.contains(vfValidateEmptyReturn) || !text().isEmpty());
}

// Control characters have to pass so that combinations like Ctrl+C reach the line edit. With the
// editor disabled, backspace is the exception, since it would change the text.
bool TCustomSpinEdit::acceptsCharacter(QChar c) {
  if (c == u'\r') return false;
  if (_editorEnabled) return IsControlCharacter(c) || isValidChar(c);
  return IsControlCharacter(c) && c != u'\b';
}

bool TCustomSpinEdit::event(QEvent* event) {
  // The arrow and page keys step the value: no shortcut may take them.
  if (event->type() == QEvent::ShortcutOverride) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        // Accepting the override makes Qt deliver the key as an ordinary key press, which
        // keyPressEvent then handles.
        event->accept();
        return true;
      default:
        break;
    }
  }
  return QLineEdit::event(event);
}

void TCustomSpinEdit::keyPressEvent(QKeyEvent* event) {
  RunGuarded([&] {
    switch (event->key()) {
      case Qt::Key_Up:
        stepUp(false);
        return event->accept();
      case Qt::Key_Down:
        stepDown(false);
        return event->accept();
      case Qt::Key_PageUp:
        stepUp(true);
        return event->accept();
      case Qt::Key_PageDown:
        stepDown(true);
        return event->accept();
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // A text that is not its value yet takes Enter to become it; otherwise Enter goes on to the
        // dialog, whose default button answers it.
        if (returnValidationApplies() && !isValidValue()) {
          validate();
          selectAll();
          return event->accept();
        }
        // The base class is not called for Enter, so QLineEdit's returnPressed signal does not
        // fire.
        return event->ignore();
      default:
        break;
    }
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) {
      if (canEdit()) QLineEdit::keyPressEvent(event);
      return event->accept();
    }
    // Tested ahead of the character loop: Delete may carry character 127 or no text at all, and
    // the loop would let both through.
    const bool deletes = event->key() == Qt::Key_Delete || event->matches(QKeySequence::DeleteEndOfWord) ||
                         event->matches(QKeySequence::DeleteStartOfWord) ||
                         event->matches(QKeySequence::DeleteEndOfLine) ||
                         event->matches(QKeySequence::DeleteCompleteLine);
    if (deletes && !_editorEnabled) {
      invalidInput();
      return event->accept();
    }
    // One key can carry several characters; a single unfit one refuses the whole key.
    for (const QChar c : event->text()) {
      if (c == u'\n') return event->accept();  // Ctrl+Enter
      if (!acceptsCharacter(c)) {
        invalidInput();
        return event->accept();
      }
    }
    QLineEdit::keyPressEvent(event);
  });
}

// Composed text arrives without key presses, so the typing rule is applied here again. Only the
// committed text is checked, and it goes in whole or not at all.
void TCustomSpinEdit::inputMethodEvent(QInputMethodEvent* event) {
  RunGuarded([&] {
    for (const QChar c : event->commitString()) {
      if (!acceptsCharacter(c)) {
        invalidInput();
        return event->accept();
      }
    }
    QLineEdit::inputMethodEvent(event);
  });
}

void TCustomSpinEdit::wheelEvent(QWheelEvent* event) {
  // An unfocused edit leaves the wheel to its parent, so scrolling a page past it does not change
  // its value.
  if (!hasFocus()) return event->ignore();
  RunGuarded([&] {
    // One step per notch; fine-grained wheels add up to notches.
    _wheelDelta += event->angleDelta().y();
    // A notch is 120 units. Three turns of 50 make 150: one step, with 30 kept for the next event.
    // Downward turns mirror this below.
    for (; _wheelDelta >= QWheelEvent::DefaultDeltasPerStep; _wheelDelta -= QWheelEvent::DefaultDeltasPerStep)
      stepUp(false);
    for (; _wheelDelta <= -QWheelEvent::DefaultDeltasPerStep;
         _wheelDelta += QWheelEvent::DefaultDeltasPerStep)
      stepDown(false);
  });
  event->accept();
}

void TCustomSpinEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A held left button means that a click brought the focus, and selecting everything would undo
  // the caret or selection it sets. Presses on the arrows count as well.
  if (_autoSelect && !(QGuiApplication::mouseButtons() & Qt::LeftButton)) selectAll();
  updateHotTrack();
}

void TCustomSpinEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  updateHotTrack();
  // A context menu of the edit takes the focus only for its while.
  if (event->reason() != Qt::PopupFocusReason && _validationFlags.contains(vfValidateOnExit))
    RunGuarded([this] { validate(); });
}

// The button is a child of the edit, so moving onto it sends the edit no leave event and the
// arrows stay lit.
void TCustomSpinEdit::enterEvent(QEnterEvent* event) {
  QLineEdit::enterEvent(event);
  _button->updateHotTrack(true, hasFocus());
}

void TCustomSpinEdit::leaveEvent(QEvent* event) {
  QLineEdit::leaveEvent(event);
  _button->updateHotTrack(false, hasFocus());
}

void TCustomSpinEdit::updateHotTrack() {
  _button->updateHotTrack(underMouse(), hasFocus());
}

void TCustomSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  placeButton();
}

void TCustomSpinEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) setMinimumHeight(minimumEditHeight());
  if (event->type() == QEvent::StyleChange) placeButton();
}

// Sets the button against the right edge inside the frame. With width 100, height 25, a border of
// 2 and a button 13 wide, it lands at x 85 with height 21.
void TCustomSpinEdit::placeButton() {
  QStyleOptionFrame frame;
  initStyleOption(&frame);
  const int border = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this) : 0;
  const int w = _button->width();
  _button->setGeometry(width() - border - w, border, w, height() - 2 * border);
}

void TCustomSpinEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // The edit's own entries, known by the edit's own (translated) texts before their shortcuts.
  const QString cut = QLineEdit::tr("Cu&t"), paste = QLineEdit::tr("&Paste"), erase = QLineEdit::tr("Delete");
  for (QAction* action : menu->actions()) {
    const QString entry = action->text().section(u'\t', 0, 0);
    if ((entry == cut || entry == paste) && !canEdit()) action->setEnabled(false);
    if (entry == erase && !_editorEnabled) action->setEnabled(false);
  }
  // popup returns at once, so the menu has to free itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// TIntSpinEdit

TIntSpinEdit::TIntSpinEdit(QWidget* parent) : TCustomSpinEdit(parent) {}

// Takes 64 bits so that a step past the 32-bit range can be compared before it is narrowed.
// Crossed limits throw only while both are in use; equal ones pin the value.
std::int64_t TIntSpinEdit::clamp(std::int64_t value) const {
  if (_useMinValue && _useMaxValue && _maxValue < _minValue) throw EInvertedMinMax();
  if (_useMaxValue && value > _maxValue) value = _maxValue;
  if (_useMinValue && value < _minValue) value = _minValue;
  return value;
}

std::int32_t TIntSpinEdit::getValue() const {
  // The default is clamped too: an unreadable text with default 0 and minimum 5 reads as 5.
  const std::optional<std::int32_t> typed = TextToInt(text().toStdString());
  return static_cast<std::int32_t>(clamp(typed.value_or(_defaultValue)));
}

void TIntSpinEdit::setValue(std::int32_t value) {
  setText(QString::number(clamp(value)));
}

void TIntSpinEdit::step(std::int32_t direction) {
  // Guards the division below; the callers still run the validation callback.
  if (_increment == 0) return;
  // With increment 5, a value of 7 goes up to 10 (12 cut to a multiple) and down to 0 (2 cut
  // likewise).
  const std::int64_t next = std::int64_t{getValue()} + std::int64_t{direction} * _increment;
  // Snapped onto a multiple of the increment, the division truncating toward zero.
  const std::int64_t snapped = _increment * (next / _increment);
  if (snapped < std::numeric_limits<std::int32_t>::min() ||
      snapped > std::numeric_limits<std::int32_t>::max())
    return;
  // A step beyond a limit is dropped, not shortened: with maximum 12 and increment 5, a value of
  // 10 stays 10.
  if (clamp(snapped) != snapped) return;
  setValue(static_cast<std::int32_t>(snapped));
}

// page makes no difference to whole numbers: the page keys step by the same increment as the
// arrows.
void TIntSpinEdit::incrementValue(bool page) {
  step(1);
  TCustomSpinEdit::incrementValue(page);
}

void TIntSpinEdit::decrementValue(bool page) {
  step(-1);
  TCustomSpinEdit::decrementValue(page);
}

void TIntSpinEdit::validateValue() {
  setValue(getValue());
}

// Compares with the spelling setValue would write, so +5 is not yet a value and Enter rewrites it.
bool TIntSpinEdit::isValidValue() {
  return text() == QString::number(getValue());
}

// TAbstractFloatSpinEdit

TAbstractFloatSpinEdit::TAbstractFloatSpinEdit(QWidget* parent) : TCustomSpinEdit(parent) {}

long double TAbstractFloatSpinEdit::clamp(long double value) const {
  if (_useMinValue && _useMaxValue && _maxValue < _minValue) throw EInvertedMinMax();
  if (_useMaxValue && value > _maxValue) value = _maxValue;
  if (_useMinValue && value < _minValue) value = _minValue;
  return value;
}

long double TAbstractFloatSpinEdit::getValue() {
  return clamp(getFloatValue());
}

void TAbstractFloatSpinEdit::setValue(long double value) {
  setFloatValue(clamp(value));
}

// Adds the decimal separator and nothing else, so an exponent letter can't be typed.
bool TAbstractFloatSpinEdit::isValidChar(QChar c) {
  return TCustomSpinEdit::isValidChar(c) || c == QChar::fromLatin1(DecimalSeparator());
}

long double TAbstractFloatSpinEdit::roundValue(bool page) {
  return page ? _increment * 10 : _increment;
}

void TAbstractFloatSpinEdit::step(int direction, bool page) {
  const long double s = roundValue(page);
  // Dividing by a zero or infinite step below would leave no usable number.
  if (s == 0 || !std::isfinite(s)) return;
  // With step 0.25, 1.1 goes up to 1.35, which is 5.4 steps, rounded to 5, so 1.25. With step 1,
  // 1.5 goes to 2.5 and, as a half, to the even 2. Unlike the integer edit, setValue clamps here,
  // so a step past a limit lands on it.
  const long double next = getValue() + direction * s;
  // Onto a multiple of the step, halves to the even one (the rounding mode is never changed).
  setValue(std::nearbyint(next / s) * s);
}

void TAbstractFloatSpinEdit::incrementValue(bool page) {
  step(1, page);
  TCustomSpinEdit::incrementValue(page);
}

void TAbstractFloatSpinEdit::decrementValue(bool page) {
  step(-1, page);
  TCustomSpinEdit::decrementValue(page);
}

void TAbstractFloatSpinEdit::validateValue() {
  setValue(getValue());
}

// TFloatSpinEdit

TFloatSpinEdit::TFloatSpinEdit(QWidget* parent) : TAbstractFloatSpinEdit(parent) {}

// Both the writing and the validity check go through this one format, so a text just written
// counts as valid unless the limits change.
QString TFloatSpinEdit::textOf(long double value) const {
  return QString::fromStdString(FloatToStrFixed(value, _decimals, DecimalSeparator()));
}

bool TFloatSpinEdit::isValidValue() {
  return text() == textOf(getValue());
}

// Returned without clamping; getValue of the base class applies the limits, to the default as
// well.
long double TFloatSpinEdit::getFloatValue() {
  return TextToFloat(text().toStdString(), DecimalSeparator()).value_or(getDefaultValue());
}

void TFloatSpinEdit::setFloatValue(long double value) {
  setText(textOf(value));
}

}  // namespace quorix
