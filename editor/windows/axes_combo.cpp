/*
 * Draws a combo box of the three axes with a colour swatch beside each name. The delegate paints
 * the rows of the open list and paintEvent the closed box, both through DrawItem. The row number
 * alone picks the colour, so the items must stay in the order X, Y, Z.
 */
#include "editor/windows/axes_combo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace quorix {

namespace {

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The swatch of an item drawn in rect: a white square as high as the item, its inside in the axis
// colour, and the text 8 pixels to its right.
void DrawItem(QPainter& painter, const QRect& rect, int item, const QString& text, bool colored, bool inEdit,
              const QColor& textColor) {
  // For a list row 16 high at left 0 the swatch covers 2 to 17, its white square 4 to 15 and the
  // colour 5 to 14; the text starts at 26. In the edit field everything lies 2 pixels further
  // left.
  QRect swatch(rect.left(), rect.top(), rect.height(), rect.height());
  if (!inEdit) swatch.translate(2, 0);
  const QRect white = swatch.adjusted(2, 2, -2, -2);
  painter.fillRect(white, Qt::white);
  painter.fillRect(white.adjusted(1, 1, -1, -1), AxisSwatchColor(item, colored));
  painter.setPen(textColor);
  // QRect::right() is the last pixel inside, hence the + 1; the width makes the text end exactly
  // at the right edge of rect.
  const QRect textRect(swatch.right() + 1 + 8, rect.top(), rect.right() - swatch.right() - 8, rect.height());
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace

// Without colours every item is the same grey.
QColor AxisSwatchColor(int item, bool colored) {
  if (!colored) return QColor(192, 192, 192);
  switch (item) {
    case 0:
      return QColor(255, 0, 0);
    case 1:
      return QColor(0, 255, 0);
    default:
      return QColor(0, 0, 255);
  }
}

class TAxesComboBox::TSwatchDelegate final : public QStyledItemDelegate {
 public:
  // The combo is also the parent, so it deletes the delegate and _combo stays valid until then.
  explicit TSwatchDelegate(TAxesComboBox* combo) : QStyledItemDelegate(combo), _combo(combo) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QPalette& palette = option.palette;
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    DrawItem(*painter, option.rect, index.row(), index.data().toString(), _combo->colored(), false,
             selected ? palette.highlightedText().color() : palette.text().color());
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The extra width is the square swatch, the shift of 2 and the gap of 8.
    return {QStyledItemDelegate::sizeHint(option, index).width() + AxesItemHeight + 10, AxesItemHeight};
  }

 private:
  TAxesComboBox* _combo;
};

TAxesComboBox::TAxesComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new TSwatchDelegate(this));
  addItems({Text(SAxisX), Text(SAxisY), Text(SAxisZ)});
  // The second item, Y, is chosen at the start.
  setCurrentIndex(1);
}

void TAxesComboBox::setColored(bool value) {
  if (_colored == value) return;
  _colored = value;
  update();
  // The list is a widget of its own, which update() on the combo does not repaint.
  view()->viewport()->update();
}

QSize TAxesComboBox::sizeHint() const {
  return QComboBox::sizeHint() + QSize(AxesItemHeight + 10, 0);
}

QSize TAxesComboBox::minimumSizeHint() const {
  return QComboBox::minimumSizeHint() + QSize(AxesItemHeight + 10, 0);
}

void TAxesComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // DrawItem writes the text itself, beside the swatch.
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  // With no item chosen, just the empty frame is drawn.
  if (currentIndex() < 0) return;
  const QRect edit =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  DrawItem(painter, edit, currentIndex(), currentText(), _colored, true, palette().text().color());
}

}  // namespace quorix
