/*
 * Paints a toolbar's background as three gradient bands and takes over the painting of its tool
 * buttons. When an action is added, its button gets this toolbar as event filter; from then on
 * each paint event of the button passes through the filter to paintButton. That draws the image if
 * the action has a usable index in a list with images, and otherwise the button paints itself.
 */
#include "ui/toolbars/blended_toolbar.h"

#include <QActionEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include "core/raster/blend_colors.h"
#include "ui/toolbars/image_list.h"

namespace quorix {

namespace {

// Red goes into the low byte and alpha is dropped: red 255, green 128, blue 0 gives 0x0080FF.
TColor ToTColor(const QColor& c) {
  return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}
QColor ToQColor(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

std::array<TGradientBand, 3> ToolbarGradient(const QColor& color, int top, int bottom) {
  const TColor base = BlendColors(ToTColor(color), clBlack, 12, 1);
  // Rows 0 to 30 give m = 15 and bands 0..13, 13..15 and 15..30. A very low bar makes the first
  // band empty or reversed (0..-1 for two rows), which paintEvent has to skip.
  const int m = (top + bottom) / 2;
  auto mix = [base](int white, int weight) { return ToQColor(BlendColors(clWhite, base, white, weight)); };
  return {TGradientBand{top, m - 2, mix(20, 1), mix(1, 2)}, TGradientBand{m - 2, m, mix(1, 4), mix(1, 20)},
          TGradientBand{m, bottom, mix(1, 10), mix(1, 3)}};
}

TBlendedToolbar::TBlendedToolbar(QWidget* parent) : QToolBar(parent) {}

void TBlendedToolbar::setDrawingStyle(TToolbarDrawingStyle style) {
  if (style == _drawingStyle) return;
  _drawingStyle = style;
  update();
}

void TBlendedToolbar::actionEvent(QActionEvent* event) {
  // The base class creates the button here, so widgetForAction has nothing to find before this
  // call.
  QToolBar::actionEvent(event);
  if (event->type() != QEvent::ActionAdded) return;
  if (auto* button = dynamic_cast<QToolButton*>(widgetForAction(event->action())))
    button->installEventFilter(this);
}

bool TBlendedToolbar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    // Returning true stops the event, so the button's own painting doesn't run over the image.
    if (auto* button = dynamic_cast<QToolButton*>(watched); button && paintButton(button)) return true;
  }
  return QToolBar::eventFilter(watched, event);
}

bool TBlendedToolbar::paintButton(QToolButton* button) {
  QAction* action = button->defaultAction();
  const TActionList* list = ActionListOf(action);
  const TCustomImageList* images = list ? list->images() : nullptr;
  const int index = ImageIndex(action);
  if (!images || index < 0 || index >= images->count()) return false;
  QPainter painter(button);
  QStyleOptionToolButton option;
  option.initFrom(button);
  option.rect = button->rect();
  option.state |= QStyle::State_AutoRaise;
  const bool hot = button->underMouse() && button->isEnabled();
  const bool selected = button->isDown() || button->isChecked();
  if (button->isDown()) option.state |= QStyle::State_Sunken;
  if (button->isChecked()) option.state |= QStyle::State_On;
  if (hot) option.state |= QStyle::State_MouseOver | QStyle::State_Raised;
  // An idle button gets no panel, so the bar's gradient stays visible behind its image.
  if (hot || selected) button->style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &painter, button);
  // A 16 wide image in a 24 wide button lies at x = 4, or at 5 while pressed or checked.
  const int x = (button->width() - images->width()) / 2 + (selected ? 1 : 0);
  const int y = (button->height() - images->height()) / 2;
  images->draw(painter, x, y, index, hot ? TDrawingStyle::dsFocus : TDrawingStyle::dsNormal,
               button->isEnabled());
  return true;
}

void TBlendedToolbar::paintEvent(QPaintEvent* event) {
  if (_drawingStyle == TToolbarDrawingStyle::dsNormal) return QToolBar::paintEvent(event);
  QPainter painter(this);
  const QRect r = rect();
  // QRect::bottom() is the last row inside, so one is added for the exclusive end.
  for (const TGradientBand& band :
       ToolbarGradient(palette().color(QPalette::Button), r.top(), r.bottom() + 1)) {
    if (band.bottom <= band.top) continue;
    QLinearGradient gradient(0, band.top, 0, band.bottom);
    gradient.setColorAt(0, band.from);
    gradient.setColorAt(1, band.to);
    painter.fillRect(QRect(r.left(), band.top, r.width(), band.bottom - band.top), gradient);
  }
}

}  // namespace quorix
