#include "ui/forms/vcl_forms_splash.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <limits>

#include "ui/widgets/desktop.h"

namespace quorix {

namespace {

void Arm(QTimer& timer, std::uint32_t interval) {
  timer.stop();
  if (interval == 0) return;
  timer.setInterval(static_cast<int>(std::min<std::uint32_t>(interval, std::numeric_limits<int>::max())));
  timer.start();
}

}  // namespace

TSplashForm::TSplashForm(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // A coarse timer may fire early, and the forced time is a promise.
  for (QTimer* timer : {&_timer_forced, &_timer_autohide}) {
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
  }
  connect(&_timer_forced, &QTimer::timeout, this, [this] {
    if (_closed) close();
  });
  connect(&_timer_autohide, &QTimer::timeout, this, [this] { close(); });
  setContentsMargins(1, 1, 1, 1);
}

TSplashForm::~TSplashForm() {
  if (qApp) qApp->removeEventFilter(this);
}

void TSplashForm::setShadow(bool value) {
  if (value == _shadow) return;
  _shadow = value;
  SetDropShadow(this, value);
}

void TSplashForm::setFrame(bool value) {
  _frame = value;
  const int margin = value ? 1 : 0;
  setContentsMargins(margin, margin, margin, margin);
  update();
}

void TSplashForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  update();
  _closed = false;
  _pressedSince = false;
  // Shown while no window of the program is active, a menu or popup holds the activation for a
  // moment (a menu command shows the about window so): it comes back to the windows shown now (each
  // of its widgets is told), and that return asks for nothing.
  _activationHolders.clear();
  if (!QApplication::activeWindow()) {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window != this && window->isVisible() && window->windowType() != Qt::Popup)
        _activationHolders.push_back(window);
  }
  Arm(_timer_autohide, _autohide);
  Arm(_timer_forced, _forced);
  qApp->installEventFilter(this);
}

void TSplashForm::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  _timer_autohide.stop();
  _timer_forced.stop();
  QWidget::hideEvent(event);
}

bool TSplashForm::eventFilter(QObject* watched, QEvent* event) {
  if (!isVisible()) return false;
  switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
      // The release of a key or button pressed before the window showed ends the gesture that
      // showed it, a menu command above all: no request to close.
      if (!_pressedSince) return false;
      close();
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      close();
      return false;
    case QEvent::WindowActivate:
      if (watched->isWidgetType()) {
        const QWidget* window = static_cast<QWidget*>(watched)->window();
        // Its own activation is no request to close, nor the return of the one held for a moment.
        if (window == this) return false;
        if (std::find(_activationHolders.begin(), _activationHolders.end(), window) !=
            _activationHolders.end())
          return false;
      }
      [[fallthrough]];
    case QEvent::KeyPress:
    case QEvent::Shortcut:
      if (event->type() == QEvent::KeyPress) _pressedSince = true;
      if (_timer_forced.isActive()) {
        _closed = true;
        return true;
      }
      close();
      return false;
    default:
      return false;
  }
}

void TSplashForm::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!_frame) return;
  QPainter painter(this);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace quorix
