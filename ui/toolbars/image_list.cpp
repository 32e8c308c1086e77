/*
 * Keeps equal-sized images side by side in one strip and ties actions to them by an index stored
 * on the action. A drawing call goes through draw, which checks the index, to the virtual doDraw,
 * which subclasses can replace. Changing an action's index or a list's images emits the action's
 * changed signal, so that whatever shows the action can refresh.
 */
#include "ui/toolbars/image_list.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QStyleOption>
#include <QVariant>

namespace quorix {

namespace {
constexpr char ImageIndexProperty[] = "quorixImageIndex";

// Revisions are unique across all lists, so a cache never takes one list's images for another's.
std::uint64_t NextRevision() {
  static std::uint64_t revision = 0;
  // The first number is 1, so 0 marks a list whose images were never set. The counter has no lock
  // and expects callers on one thread.
  return ++revision;
}
}  // namespace

TCustomImageList::TCustomImageList(int width, int height, QObject* parent)
    : QObject(parent), _width(std::max(width, 1)), _height(std::max(height, 1)) {}

int TCustomImageList::count() const {
  // Whole images only: a strip 70 wide with images of 16 counts 4 and ignores the last 6 columns.
  return _strip.isNull() ? 0 : _strip.width() / _width;
}

void TCustomImageList::setImages(const QImage& strip) {
  _strip = strip.isNull() ? QImage() : strip.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  _revision = NextRevision();
}

int TCustomImageList::add(const QImage& image) {
  const int index = count();
  // With two images of width 16 the new strip is 48 wide and the image goes to x = 32. Each call
  // copies the whole strip.
  QImage next(_width * (index + 1), _height, QImage::Format_ARGB32_Premultiplied);
  next.fill(Qt::transparent);
  {
    QPainter painter(&next);
    if (!_strip.isNull()) painter.drawImage(0, 0, _strip);
    painter.drawImage(QRect(index * _width, 0, _width, _height), image);
  }
  _strip = next;
  _revision = NextRevision();
  return index;
}

QImage TCustomImageList::image(int index) const {
  if (index < 0 || index >= count()) return {};
  return _strip.copy(index * _width, 0, _width, _height);
}

void TCustomImageList::draw(QPainter& painter, int x, int y, int index, TDrawingStyle style,
                            bool enabled) const {
  // Overrides of doDraw can rely on a valid index because of this check.
  if (index < 0 || index >= count()) return;
  doDraw(index, painter, x, y, style, enabled);
}

void TCustomImageList::doDraw(int index, QPainter& painter, int x, int y, TDrawingStyle, bool enabled) const {
  const QPixmap pixmap = QPixmap::fromImage(image(index));
  if (enabled) {
    painter.drawPixmap(x, y, pixmap);
    return;
  }
  QStyleOption option;
  option.palette = QApplication::palette();
  painter.drawPixmap(x, y, QApplication::style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option));
}

void TActionList::setImages(TCustomImageList* images) {
  _images = images;
  // Only direct children are told, the same rule of membership as in ActionListOf.
  for (QObject* child : children()) {
    if (auto* action = dynamic_cast<QAction*>(child)) Q_EMIT action->changed();
  }
}

int ImageIndex(const QAction* action) {
  const QVariant value = action ? action->property(ImageIndexProperty) : QVariant();
  // Index 0 is a real image, so a missing property is recognised by its validity and not by its
  // value.
  return value.isValid() ? value.toInt() : -1;
}

void SetImageIndex(QAction* action, int index) {
  if (!action || ImageIndex(action) == index) return;
  action->setProperty(ImageIndexProperty, index);
  // Setting a dynamic property doesn't emit changed() by itself.
  Q_EMIT action->changed();
}

TActionList* ActionListOf(const QAction* action) {
  return action ? dynamic_cast<TActionList*>(action->parent()) : nullptr;
}

}  // namespace quorix
