/*
 * Runs a toolbar strip whose controls sit on stacked pages, with the selected page on top. A page
 * keeps its children in an ordered list and lays them out; the notebook picks the page, merges the
 * sizes and hands the result to the strip's own layout. Mouse events on a page's background go
 * back to the notebook, whose drag then moves the whole strip. Layout and hit tests find the
 * current page through fPageIndex, so it must be set before they run.
 */
#include "ui/toolbars/tools.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace quorix {

namespace {

// Compares y only when x is equal: (0, 0), (0, 30), (26, 0). Two widgets at one place compare
// false both ways.
bool LayoutBefore(const QWidget* x, const QWidget* y) {
  return x->x() < y->x() || (x->x() == y->x() && x->y() < y->y());
}

bool HoldsControls(const QWidget* page) {
  for (QObject* child : page->children()) {
    if (child->isWidgetType()) return true;
  }
  return false;
}

}  // namespace

// ---- TToolbarPage

TToolbarPage::TToolbarPage(TToolbarNotebook* notebook) : QWidget(notebook) {
  // Hidden explicitly, so that showing the notebook does not show the page with it; setPageIndex
  // shows the chosen one.
  QWidget::setVisible(false);
  setGeometry(notebook->rect());
}

// Gives null when the notebook is already down to its QWidget destructor, which deletes the pages
// as its children. Callers must test for it.
TToolbarNotebook* TToolbarPage::notebook() const {
  return dynamic_cast<TToolbarNotebook*>(parentWidget());
}

void TToolbarPage::loaded() {
  fAlignList.clear();
  for (QObject* object : children()) {
    auto* child = dynamic_cast<QWidget*>(object);
    if (!child || child->isWindow()) continue;
    // Goes in before the first widget it must precede, so a child at the same place as an earlier
    // one lands behind it.
    fAlignList.insert(std::find_if(fAlignList.begin(), fAlignList.end(),
                                   [child](QWidget* y) { return LayoutBefore(child, y); }),
                      child);
  }
}

void TToolbarPage::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (!event->child()->isWidgetType()) return;
  auto* child = static_cast<QWidget*>(event->child());
  if (event->added() && std::find(fAlignList.begin(), fAlignList.end(), child) == fAlignList.end())
    fAlignList.push_back(child);
  if (event->removed()) std::erase(fAlignList, child);
  // Posted, not sent: an added child may still be inside its constructor, where its size and real
  // type cannot be asked yet.
  if (TToolbarNotebook* book = notebook())
    QCoreApplication::postEvent(book, new QEvent(QEvent::LayoutRequest));
}

// Builds one item per child in list order, so bounds[i] and shown[i] of the answer belong to
// fAlignList[i]. Buttons are asked for their own visibility, since isVisible would be false for
// all of them on a hidden page. Without apply it only measures.
void TToolbarPage::arrangeControls(QSize& size, TToolbarPosition position, bool apply) {
  std::vector<TStripItem> items;
  items.reserve(fAlignList.size());
  for (QWidget* child : fAlignList) {
    if (dynamic_cast<TToolbarSeperator*>(child))
      items.push_back({TStripItemKind::skSeparator, {}, true});
    else if (auto* button = dynamic_cast<TToolbarButtonEx*>(child))
      items.push_back({TStripItemKind::skButton, button->getValidSize(), OwnVisible(button)});
    else
      items.push_back({TStripItemKind::skOther, child->size(), true});
  }
  const TStripArrangement arrangement = ArrangeStrip(items, size.width(), position);
  if (apply) {
    fLineBreaks = arrangement.lineBreaks;
    for (std::size_t i = 0; i < fAlignList.size(); ++i) {
      QWidget* child = fAlignList[i];
      if (child->geometry() != arrangement.bounds[i]) child->setGeometry(arrangement.bounds[i]);
      if (OwnVisible(child) != arrangement.shown[i]) child->setVisible(arrangement.shown[i]);
    }
    update();
  }
  size = arrangement.size;
}

void TToolbarPage::paintEvent(QPaintEvent*) {
  TToolbarNotebook* book = notebook();
  if (!book) return;
  QPainter painter(this);
  book->paintGrip(painter, *this, book->position(), fLineBreaks);
}

void TToolbarPage::mousePressEvent(QMouseEvent* event) {
  if (TToolbarNotebook* book = notebook()) return book->forwardPress(event, mapTo(book, event->pos()));
  QWidget::mousePressEvent(event);
}

void TToolbarPage::mouseMoveEvent(QMouseEvent* event) {
  if (TToolbarNotebook* book = notebook()) return book->forwardMove(event);
  QWidget::mouseMoveEvent(event);
}

void TToolbarPage::mouseReleaseEvent(QMouseEvent* event) {
  if (TToolbarNotebook* book = notebook()) return book->forwardRelease(event);
  QWidget::mouseReleaseEvent(event);
}

// ---- TToolbarNotebook

TToolbarNotebook::TToolbarNotebook(QWidget* parent) : TToolbarRibbon(parent) {
  setPageCount(1);
  setPageIndex(0);
}

TToolbarNotebook::~TToolbarNotebook() {
  fDestroying = true;
}

TToolbarPage* TToolbarNotebook::page(int index) const {
  return index >= 0 && index < pageCount() ? fPageList[static_cast<std::size_t>(index)] : nullptr;
}

void TToolbarNotebook::loaded() {
  for (TToolbarPage* p : fPageList) p->loaded();
  TToolbarRibbon::loaded();
  // setPageIndex returns early for the page already selected, so the index is reset first. A
  // stored 2 becomes -1, and page 2 is then selected again and laid out from the lists just built.
  const int stored = fPageIndex;
  fPageIndex = -1;
  setPageIndex(stored);
}

void TToolbarNotebook::setPageIndex(int index) {
  index = std::clamp(index, 0, std::max(pageCount() - 1, 0));
  if (index == fPageIndex || !page(index)) return;
  TToolbarPage* previous = page(fPageIndex);
  fPageIndex = index;
  TToolbarPage* current = page(index);
  current->raise();
  current->setGeometry(rect());
  current->setVisible(true);
  // Hidden only after the new page is up, so the strip does not go blank in between.
  if (previous) previous->setVisible(false);
  alignControls();
  if (TToolbarRibbonForm* window = form(); window && parentWidget() == window) {
    // Asked for one line of up to 1000 pixels, the size rule fits the window to the new page.
    const bool visible = window->isVisible();
    window->hide();
    window->setBoundsChecked(QRect(window->pos(), QSize(1000, 0)));
    window->setBoundsChecked(window->geometry());
    window->setVisible(visible);
  }
  if (onPageChanged) onPageChanged();
}

void TToolbarNotebook::setPageCount(int count) {
  while (count > pageCount()) fPageList.push_back(new TToolbarPage(this));
  if (count > 0 && count < pageCount()) {
    // Runs from the end, so an erase does not shift the pages still to be checked. Pages with
    // controls stay: cutting four pages to two with a button on page 2 deletes page 3 and leaves
    // three.
    for (std::size_t i = fPageList.size(); i-- > static_cast<std::size_t>(count);) {
      if (HoldsControls(fPageList[i])) continue;
      delete fPageList[i];
      fPageList.erase(fPageList.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (fPageIndex >= pageCount()) {
      fPageIndex = -1;
      setPageIndex(pageCount() - 1);
    }
  }
}

void TToolbarNotebook::showControl(QWidget* control) {
  const auto found = std::find(fPageList.begin(), fPageList.end(), control);
  if (found != fPageList.end()) {
    setPageIndex(static_cast<int>(found - fPageList.begin()));
  } else if (control) {
    control->show();
  }
}

void TToolbarNotebook::arrangeControls(QSize& size, TToolbarPosition position, bool apply) {
  if (fDestroying) return;
  TToolbarPage* current = page(fPageIndex);
  if (!current) return;
  current->arrangeControls(size, position, apply);
  if (position == TToolbarPosition::tpFloating) return;
  const bool vertical = position == TToolbarPosition::tpVertical;
  int longest = vertical ? size.height() : size.width();
  QSize s = size;
  // Docked, the hidden pages are laid out too. The longest sets the length, while the thickness
  // stays that of the current page: pages 120, 200 and 80 wide give a horizontal strip 200 wide,
  // whichever one shows.
  for (TToolbarPage* p : fPageList) {
    p->arrangeControls(s, position, apply);
    longest = std::max(longest, vertical ? s.height() : s.width());
  }
  if (vertical)
    size.setHeight(longest);
  else
    size.setWidth(longest);
}

bool TToolbarNotebook::canStartDragAt(QPoint point) const {
  const TToolbarPage* current = page(fPageIndex);
  if (!current) return true;
  for (QWidget* control : current->alignList()) {
    // A visible control blocks the drag even when it is disabled; separators let it through.
    if (control->isVisible() && !dynamic_cast<TToolbarSeperator*>(control) &&
        control->geometry().contains(current->mapFrom(this, point)))
      return false;
  }
  return true;
}

void TToolbarNotebook::resizeEvent(QResizeEvent* event) {
  for (TToolbarPage* p : fPageList) p->setGeometry(rect());
  TToolbarRibbon::resizeEvent(event);
}

void TToolbarNotebook::forwardPress(QMouseEvent* event, QPoint point) {
  if (event->button() == Qt::LeftButton && !moving() && canStartDragAt(point)) {
    mouseDown(event->button(), event->modifiers(), point.x(), point.y());
  }
}

// Needs no mapping: the pages fill the notebook from its origin, so a point has the same
// coordinates in both.
void TToolbarNotebook::forwardMove(QMouseEvent* event) {
  mouseMoveEvent(event);
}
void TToolbarNotebook::forwardRelease(QMouseEvent* event) {
  mouseReleaseEvent(event);
}

}  // namespace quorix
