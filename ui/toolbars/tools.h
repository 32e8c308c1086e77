// A toolbar strip with several pages, one showing at a time: the main window's strip of the
// controls that depend on what is selected. It docks, floats, drags and binds to a menu entry as a
// plain strip does; every page lays out its own buttons and separators, and docked, the notebook
// is as long as its longest page so that switching pages does not move its neighbours.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "ui/toolbars/toolbars.h"

namespace quorix {

class TToolbarNotebook;

class TToolbarPage final : public QWidget {
 public:
  explicit TToolbarPage(TToolbarNotebook* notebook);

  // Lists the children in layout order; children added later go to the end of the list.
  void loaded();
  const std::vector<QWidget*>& alignList() const { return fAlignList; }
  const std::vector<int>& lineBreaks() const { return fLineBreaks; }
  // Lays the page out for the position; the size on entry is the width a floating page may take.
  void arrangeControls(QSize& size, TToolbarPosition position, bool apply);
  TToolbarNotebook* notebook() const;

 protected:
  void childEvent(QChildEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  // The page's background drags the notebook.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::vector<int> fLineBreaks;
  std::vector<QWidget*> fAlignList;
};

class TToolbarNotebook final : public TToolbarRibbon {
 public:
  explicit TToolbarNotebook(QWidget* parent = nullptr);
  ~TToolbarNotebook() override;

  std::function<void()> onPageChanged;

  int pageIndex() const { return fPageIndex; }
  // Clamped to the pages; a floating window is refitted to the new page.
  void setPageIndex(int index);
  int pageCount() const { return static_cast<int>(fPageList.size()); }
  // Adds pages, or frees the pages from n on that hold no controls.
  void setPageCount(int count);
  TToolbarPage* page(int index) const;
  // Shows the page when it is one of the notebook's.
  void showControl(QWidget* control);

  void loaded() override;
  void arrangeControls(QSize& size, TToolbarPosition position, bool apply) override;

 protected:
  bool canStartDragAt(QPoint point) const override;
  bool bindsCaption() const override { return false; }
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TToolbarPage;
  void forwardPress(QMouseEvent* event, QPoint point);
  void forwardMove(QMouseEvent* event);
  void forwardRelease(QMouseEvent* event);

  std::vector<TToolbarPage*> fPageList;
  int fPageIndex = -1;
  bool fDestroying = false;
};

}  // namespace quorix
