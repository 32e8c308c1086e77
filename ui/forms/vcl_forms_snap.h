// Small tool windows that keep to a corner of a master window and follow it when it moves or is
// resized. The user may move such a window: the distance to its corner is kept from then on.
#pragma once

#include <QPoint>
#include <QWidget>
#include <cstdint>

#include "core/base/interfaced_objects.h"
#include "core/base/types.h"
#include "core/base/update.h"
#include "ui/forms/subclass_wnd.h"

namespace quorix {

enum TAutoSnapCorner { snapLeftTop, snapRightTop, snapBottomLeft, snapBottomRight };

// The top left of a form of width x height that keeps offset to its corner of the master's window
// rectangle shrunk by margin.
TPoint SnapPosition(TAutoSnapCorner corner, const TRect& masterWindow, TPoint margin, TPoint offset,
                    std::int32_t width, std::int32_t height);
// The offset a form's window rectangle has to its corner of base (the master's client-sized
// rectangle at its window's top left) shrunk by margin.
TPoint MeasureOffset(TAutoSnapCorner corner, const TRect& base, TPoint margin, const TRect& form);

class TAutoSnapForm : public QWidget, public Implements<TSafeUncountedObject, IWndProcHandler> {
 public:
  // A form owned by a window snaps to it.
  explicit TAutoSnapForm(QWidget* owner = nullptr);
  ~TAutoSnapForm() override;

  TPoint margin() const { return _margin; }
  void setMargin(TPoint value) { _margin = value; }
  TAutoSnapCorner corner() const { return _corner; }
  void setCorner(TAutoSnapCorner value) { _corner = value; }
  TPoint offset() const { return _offset; }
  // The window followed; the form watches it and its top-level window until it or they go.
  QWidget* master() const { return _master; }
  void setMaster(QWidget* value);

  void snapToMaster();
  void measureOffset();

  bool handleMessage(QObject* window, QEvent* event, ISubclassChain* chain) override;
  void setVisible(bool visible) override;

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void hook();
  void unhook();

  TPoint _margin{10, 10};
  TPoint _offset;
  TAutoSnapCorner _corner = snapBottomRight;
  TBinaryLock _lock;  // set while the form moves itself
  QWidget* _master = nullptr;
  QWidget* _root = nullptr;  // the master's top-level window, hooked with it
  QMetaObject::Connection _masterGone, _rootGone;
};

}  // namespace quorix
