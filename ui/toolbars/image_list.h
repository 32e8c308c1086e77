// Image lists and action lists: the pictures of a window's actions as one strip of equal-sized
// images, and the list that ties a window's actions to that strip. A button bound to an action of
// a list draws the action's image from the list's image list (toolbars.h).
#pragma once

#include <QAction>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPointer>
#include <cstdint>

namespace quorix {

// How an image is drawn: dsFocus is the look of a hot button.
enum class TDrawingStyle { dsNormal, dsFocus };

class TCustomImageList : public QObject {
 public:
  // The strip holds the images side by side, each width x height.
  TCustomImageList(int width, int height, QObject* parent = nullptr);

  int width() const { return _width; }
  int height() const { return _height; }
  int count() const;
  // Replaces the artwork; its height is the images' height, its width a multiple of their width.
  void setImages(const QImage& strip);
  // Appends an image (scaled to the list's size when it differs); answers its index.
  int add(const QImage& image);
  // The image at the index, a null image outside the list.
  QImage image(int index) const;
  const QImage& strip() const { return _strip; }
  // A number that changes whenever the images do, never the same for two lists (for caches of
  // drawn images).
  std::uint64_t revision() const { return _revision; }

  // Draws the image with its top-left corner at (x, y); nothing for an index outside the list.
  void draw(QPainter& painter, int x, int y, int index, TDrawingStyle style, bool enabled) const;

 protected:
  // The drawing of one image; the plain list draws it as it is, disabled in the style's disabled look.
  virtual void doDraw(int index, QPainter& painter, int x, int y, TDrawingStyle style, bool enabled) const;

 private:
  int _width, _height;
  QImage _strip;
  std::uint64_t _revision = 0;
};

// The actions whose parent object is the list belong to it; each names its image by an index into
// the list's image list.
class TActionList : public QObject {
 public:
  explicit TActionList(QObject* parent = nullptr) : QObject(parent) {}

  TCustomImageList* images() const { return _images; }
  void setImages(TCustomImageList* images);

 private:
  QPointer<TCustomImageList> _images;
};

// The action's image index (-1: none), kept with the action; setting it announces the action changed.
int ImageIndex(const QAction* action);
void SetImageIndex(QAction* action, int index);
// The list the action belongs to, or nullptr.
TActionList* ActionListOf(const QAction* action);

}  // namespace quorix
