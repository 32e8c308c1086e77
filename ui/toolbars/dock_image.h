// The image that shows where a dragged toolbar strip would land: a translucent rectangle in the
// highlight colour where the window system composites windows, else a frame of four thin bands in
// a checker pattern. Both are windows of their own above every other, never taking the mouse, so
// nothing is drawn on the desktop itself.
#pragma once

#include <QRect>
#include <QWidget>
#include <array>
#include <memory>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"

namespace quorix {

struct IDockImage : virtual IInterface {
  static constexpr TGUID iid = "{68DD8392-79A2-42A8-878A-9CBFD967B7C3}"_guid;
  // rect in screen coordinates; frameWidth is how far the image reaches around (translucent) or
  // into (frame) it.
  virtual void showImage(const QRect& rect, int frameWidth) = 0;
  virtual void hideImage() = 0;
};

// The constant opacity of the translucent image, of 255.
constexpr int DockImageAlpha = 120;

// A window above every other that the mouse passes through: the translucent image's window and
// the frame's bands.
class TAlphaDockImageWindow final : public QWidget {
 public:
  explicit TAlphaDockImageWindow(const QBrush& brush);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QBrush _brush;
};

class TAlphaDockImage final : public Implements<TSafeInterfacedObject, IDockImage> {
 public:
  TAlphaDockImage();
  void showImage(const QRect& rect, int frameWidth) override;
  void hideImage() override {}  // the window goes with the image object

  const QWidget* window() const { return fImageWindow.get(); }

 private:
  std::unique_ptr<TAlphaDockImageWindow> fImageWindow;
};

// The frame drawn by inverting: showing it again at the same place takes it away.
class TAncientDockImage final : public Implements<TSafeInterfacedObject, IDockImage> {
 public:
  TAncientDockImage();
  void showImage(const QRect& rect, int frameWidth) override;
  void hideImage() override;

  // Top, right, bottom, left.
  const std::array<std::unique_ptr<TAlphaDockImageWindow>, 4>& bands() const { return fBands; }

 private:
  QRect fBounds;
  int fFrameWidth = 0;
  bool fShown = false;
  QBrush fBrush;  // the 8 x 8 black-and-white checker
  std::array<std::unique_ptr<TAlphaDockImageWindow>, 4> fBands;
};

// Whether windows are composited: on X11 a compositing manager owns the selection _NET_WM_CM_S0 of
// the screen; other window systems composite always; the offscreen platform never.
bool WindowsComposited();

// The translucent image when windows are composited, else the frame.
IPtr<IDockImage> MakeDockImage();

}  // namespace quorix
