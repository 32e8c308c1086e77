// Scroll boxes: the surfaces the 3-D views, the shape editor, the print preview and the colour
// pickers draw on. A scroll box never erases its own background (the renderer covers every pixel,
// so an erase would only flicker), reports scrolling and painting as events, and tells its
// listeners when its drawing surface is made and before it goes: the surface is an OpenGL widget
// while the renderers draw with OpenGL, a plain widget otherwise.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "render/data/renderer_intf.h"
#include "ui/widgets/spins.h"

namespace quorix {

class TClearScrollbox;

// The events of a scroll box's surface. The main window hears them from its 3-D view to hook and
// unhook the view's file drops.
struct IWindowHandleEvents : virtual IInterface {
  static constexpr TGUID iid = "{D2E777BA-0B1A-4585-A5A5-16416486C399}"_guid;
  virtual void windowCreated(TClearScrollbox* control) = 0;
  virtual void windowDestroying(TClearScrollbox* control) = 0;
};

// The renderer factory whose renderers draw with OpenGL: while it is the current one, new surfaces
// are OpenGL widgets. Start-up gives it; without it every surface is a plain widget.
void InstallOpenGLSurfaceFactory(CRendererFactoryClass factory);
// True when a surface made now is an OpenGL widget.
bool OpenGLSurfaceWanted();

enum class TBorderStyle { bsNone, bsSingle };

using TScrollEvent = std::function<void(TClearScrollbox* sender, std::int32_t pos, bool endScroll)>;

class TClearScrollbox : public QAbstractScrollArea {
 public:
  static constexpr std::int32_t ScrollStep = 10;

  explicit TClearScrollbox(QWidget* parent = nullptr);
  ~TClearScrollbox() override;

  // Changing the border makes a new surface.
  TBorderStyle borderStyle() const { return _borderStyle; }
  void setBorderStyle(TBorderStyle value);
  // Off (the default): the surface is painted over as it stands.
  bool eraseBkGnd() const { return _eraseBkGnd; }
  void setEraseBkGnd(bool value);
  bool scrollbars() const { return _scrollbars; }
  void setScrollbars(bool value);

  TScrollEvent onVScroll, onHScroll;
  TNotifyEvent onPaint, onCreateWnd, onDestroyWnd, onCancelMode;

  // The painter of the surface while it paints (doPaint and onPaint); nullptr at any other time.
  QPainter* canvas() const { return _canvas; }
  // The drawing surface; before the box is first shown, and between destroying and creating it,
  // none.
  QWidget* surface() const { return _surface; }
  bool handleAllocated() const { return _surface != nullptr; }
  // Makes a new surface of the kind the current renderer factory wants (listeners hear the old one
  // go and the new one come); nothing before the first surface exists.
  void recreateWindow();

  // The source IWindowHandleEvents targets connect to (ConnectEvents).
  IInterface* eventSource() { return &_eventSource; }

  // Paints the surface: called by the surface itself.
  void paintSurface(QPaintDevice* device, const QRect& area);

 protected:
  virtual void doVScroll(std::int32_t pos, bool endScroll);
  virtual void doHScroll(std::int32_t pos, bool endScroll);
  virtual void doPaint();

  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  // Whether the surface's paint covers it wholly, so that nothing is erased beneath it.
  virtual bool paintsOpaque() const { return !_eraseBkGnd; }
  void updateOpacity();

 private:
  class TEventSource final : public TSafeUncountedObject {};

  void createWindow();
  void destroyWindow();
  void scrolled(Qt::Orientation bar, int action);

  TEventSource _eventSource;
  QPainter* _canvas = nullptr;
  QWidget* _surface = nullptr;
  TBorderStyle _borderStyle = TBorderStyle::bsSingle;
  bool _eraseBkGnd = false;
  bool _scrollbars = false;
};

// What a picture holds: the kinds differ in whether one can paint on them.
enum class TGraphicKind { gkNone, gkBitmap, gkJPEG, gkPNG, gkOther };

struct TPicture {
  QImage image;
  TGraphicKind kind = TGraphicKind::gkNone;

  bool empty() const { return image.isNull(); }
  // Reads the file; raises EInvalidGraphic, naming the file, when it holds no picture.
  static TPicture loadFromFile(const QString& path);
};

// Where a picture of pw x ph goes in a client area of cw x ch: stretched to the area, scaled
// without changing its shape (only down, unless stretched), or at its own size; with center in the
// middle of the area, else at its top left.
QRect PictureDestRect(std::int32_t pw, std::int32_t ph, std::int32_t cw, std::int32_t ch, bool stretch,
                      bool proportional, bool center);

// A scroll box that shows a picture the way an image control does.
class TPersistantScrollbox : public TClearScrollbox {
 public:
  explicit TPersistantScrollbox(QWidget* parent = nullptr);

  const TPicture& picture() const { return _picture; }
  void setPicture(TPicture picture);
  bool stretch() const { return _stretch; }
  void setStretch(bool value);
  bool proportional() const { return _proportional; }
  void setProportional(bool value);
  bool center() const { return _center; }
  void setCenter(bool value);
  // A bitmap drawn without the colour of its bottom-left pixel.
  bool transparent() const { return _transparent; }
  void setTransparent(bool value);
  // The box takes the size of a non-empty picture.
  bool autoSize() const { return _autoSize; }
  void setAutoSize(bool value);

  // The picture's bitmap to paint on; an empty picture first becomes a white bitmap of the box's
  // size. Raises EInvalidOperation when the picture holds a JPEG, PNG or other kind of image.
  // Paint, then call pictureChanged.
  QImage& canvas();
  // Shows the picture as it now is.
  void pictureChanged();

  // The rectangle of the surface the picture is drawn into.
  QRect destRect() const;

 protected:
  void doPaint() override;
  bool paintsOpaque() const override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TPicture _picture;
  QImage _shown;  // the picture as drawn: the transparent colour taken out
  bool _stretch = false;
  bool _center = false;
  bool _transparent = false;
  bool _drawing = false;
  bool _proportional = false;
  bool _autoSize = false;
};

}  // namespace quorix
