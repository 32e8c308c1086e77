/*
 * Supplies file icons and type names, and small helpers for windows, scroll bars, sliders and tool
 * buttons. The icon functions and the system image lists share one table, created on first use,
 * that gives an index to each kind of file it meets; the size is applied only when a pixmap is
 * drawn. The scroll functions translate between a range with an inclusive maximum and Qt's range,
 * which ends at the last scroll position.
 */
#include "ui/widgets/desktop.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <limits>
#include <vector>

#include "platform/desktop.h"

namespace quorix {

namespace {

// The one table behind the system image lists: an icon per kind of file, found by its mime type.
// Owned by the application, since icons must go before it does.
class TShellIcons final : public QObject {
 public:
  explicit TShellIcons(QObject* application) : QObject(application) {}

  // The index of the kind of the existing file; -1 when it does not exist.
  std::int32_t indexOf(const QFileInfo& info, bool open) {
    if (!info.exists()) return -1;
    const QMimeType type = _mimes.mimeTypeForFile(info);
    const bool folder = info.isDir();
    // Only a folder looks different when open.
    QString key = type.name();
    if (folder && open) key += QStringLiteral(";open");
    if (const auto found = _indexes.constFind(key); found != _indexes.constEnd()) return *found;
    QIcon icon;
    if (folder && open) {
      icon = QIcon::fromTheme(QStringLiteral("folder-open"),
                              QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon));
    } else {
      // The first file of a kind supplies the icon for all later files of the same mime type.
      icon = _provider.icon(info);
    }
    // The index is the size before the append: 0 for the first kind, 1 for the next. Entries are
    // not removed or reordered, so an index stays valid as long as the table lives.
    const auto index = static_cast<std::int32_t>(_icons.size());
    _icons.push_back(icon);
    _indexes.insert(key, index);
    return index;
  }

  QString typeName(const QFileInfo& info) { return _mimes.mimeTypeForFile(info).comment(); }

  std::int32_t count() const { return static_cast<std::int32_t>(_icons.size()); }
  QPixmap pixmap(std::int32_t index, QSize size) const {
    // Takes the -1 that indexOf gives for a missing file and answers with a null pixmap.
    if (index < 0 || index >= count()) return {};
    return _icons[static_cast<std::size_t>(index)].pixmap(size);
  }

 private:
  QMimeDatabase _mimes;
  QFileIconProvider _provider;
  std::vector<QIcon> _icons;
  QHash<QString, std::int32_t> _indexes;
};

TShellIcons* ShellIcons() {
  // Turns null when the application deletes the table, so callers must expect null whenever no
  // application exists.
  static QPointer<TShellIcons> icons;
  if (!icons && qApp) icons = new TShellIcons(qApp);
  return icons.data();
}

QSize IconSize(bool small, bool shellSize) {
  // shellSize overrides small: only small without shellSize gives the small extent.
  const QStyle::PixelMetric metric =
      small && !shellSize ? QStyle::PM_SmallIconSize : QStyle::PM_LargeIconSize;
  const int extent = QApplication::style()->pixelMetric(metric);
  return {extent, extent};
}

QScrollBar* ScrollBar(QAbstractScrollArea* window, Qt::Orientation bar) {
  return bar == Qt::Horizontal ? window->horizontalScrollBar() : window->verticalScrollBar();
}

}  // namespace

void SetToolButtonDropDown(QToolButton* button, bool on) {
  button->setDown(false);
  button->setPopupMode(on ? QToolButton::InstantPopup : QToolButton::DelayedPopup);
}

bool FitFormToWorkArea(QWidget* form, std::int32_t margin) {
  if (!form || !form->isWindow()) return false;
  const QScreen* screen = form->screen();
  if (!screen) return false;
  const QRect area = screen->availableGeometry();
  const QRect bounds = form->frameGeometry();
  std::int32_t left = bounds.left(), top = bounds.top();
  // QRect's right and bottom are the last pixels inside, while these are the edges just past them:
  // a screen from 0 that is 1920 wide has right() 1919 and passes 1920.
  const platform::TWorkArea workArea{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
  if (!platform::ClampToWorkArea(left, top, bounds.width(), workArea, margin, bounds.height())) return false;
  form->move(left, top);
  return true;
}

std::optional<TShellFileInfo> GetShellFileInfo(const QString& path, TShellInfoFlags flags, bool open,
                                               bool small, bool shellSize) {
  const QFileInfo info(path);
  TShellIcons* icons = ShellIcons();
  if (!icons || !info.exists()) return std::nullopt;
  TShellFileInfo result;
  if (flags & (sfIcon | sfIconIndex)) {
    const std::int32_t index = icons->indexOf(info, open);
    if (flags & sfIconIndex) result.iconIndex = index;
    if (flags & sfIcon) result.icon = icons->pixmap(index, IconSize(small, shellSize));
  }
  // The file name is empty for a root or a path ending in a slash, so the path itself is shown.
  if (flags & sfDisplayName)
    result.displayName = info.fileName().isEmpty() ? info.filePath() : info.fileName();
  if (flags & sfTypeName) result.typeName = icons->typeName(info);
  return result;
}

QPixmap GetShellIcon(const QString& path, bool open, bool small, bool shellSize) {
  TShellIcons* icons = ShellIcons();
  if (!icons) return {};
  return icons->pixmap(icons->indexOf(QFileInfo(path), open), IconSize(small, shellSize));
}

// The sizes are ignored because one index serves both image lists.
std::int32_t GetShellIconIndex(const QString& path, bool open, bool /*small*/, bool /*shellSize*/) {
  TShellIcons* icons = ShellIcons();
  return icons ? icons->indexOf(QFileInfo(path), open) : -1;
}

std::int32_t TSystemImageList::count() const {
  const TShellIcons* icons = ShellIcons();
  return icons ? icons->count() : 0;
}

QPixmap TSystemImageList::pixmap(std::int32_t index) const {
  const TShellIcons* icons = ShellIcons();
  return icons ? icons->pixmap(index, _size) : QPixmap();
}

// Both lists are static, so the caller must not delete them, and they keep the icon sizes read on
// the first call. The open flag is not needed here, as an open folder has an index of its own.
TSystemImageList* GetSystemImageList(bool /*open*/, bool small, bool shellSize) {
  static TSystemImageList smallList(IconSize(true, false));
  static TSystemImageList largeList(IconSize(false, false));
  return small && !shellSize ? &smallList : &largeList;
}

std::int32_t SetScrollBarInfo(QAbstractScrollArea* window, Qt::Orientation bar, const TScrollBarInfo& info,
                              bool disableNoScroll) {
  QScrollBar* scrollBar = ScrollBar(window, bar);
  // With min 0, max 99 and page 10 the last position is 90, which shows 90 to 99. A page of 0
  // leaves it at 99, and a page larger than the range pulls it back to min, so nothing scrolls.
  const std::int32_t page = std::max(info.page, 0);
  // The last position shows the last page whole.
  const std::int32_t last = std::max(info.min, info.max - std::max(page - 1, 0));
  const bool scrolls = last > info.min;
  // The range goes in before the value, because Qt clamps a value to the range in force.
  scrollBar->setRange(info.min, last);
  scrollBar->setPageStep(page);
  scrollBar->setValue(std::clamp(info.position, info.min, last));
  const Qt::ScrollBarPolicy policy = disableNoScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
  if (bar == Qt::Horizontal)
    window->setHorizontalScrollBarPolicy(policy);
  else
    window->setVerticalScrollBarPolicy(policy);
  // With disableNoScroll the bar stays visible and is greyed when there is nothing to scroll.
  scrollBar->setEnabled(scrolls || !disableNoScroll);
  return scrollBar->value();
}

// Undoes the page correction of SetScrollBarInfo: maximum 90 with page 10 reads back as 99. The
// slider position follows a drag even while the value waits for the release.
TScrollBarInfo GetScrollBarInfo(QAbstractScrollArea* window, Qt::Orientation bar) {
  const QScrollBar* scrollBar = ScrollBar(window, bar);
  const std::int32_t page = scrollBar->pageStep();
  return {scrollBar->minimum(), scrollBar->sliderPosition(), scrollBar->value(), page,
          scrollBar->maximum() + std::max(page - 1, 0)};
}

std::int32_t CalcScrollPos(QAbstractScrollArea* window, Qt::Orientation bar,
                           QAbstractSlider::SliderAction action, std::int32_t step) {
  TScrollBarInfo info = GetScrollBarInfo(window, bar);
  // Summed in 64 bits so that a large step cannot overflow, then cut to 32. The real limit comes
  // from SetScrollBarInfo: from 85, a page of 10 gives 95, which ends at 90 when that is the last
  // position.
  std::int64_t position = info.position;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      position -= step;
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      position += step;
      break;
    case QAbstractSlider::SliderPageStepSub:
      position -= info.page;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      position += info.page;
      break;
    case QAbstractSlider::SliderMove:
      position = info.trackPosition;
      break;
    case QAbstractSlider::SliderToMinimum:
      position = info.min;
      break;
    case QAbstractSlider::SliderToMaximum:
      position = info.max;
      break;
    case QAbstractSlider::SliderNoAction:
      break;
  }
  info.position = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      position, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  return SetScrollBarInfo(window, bar, info, true);
}

void RecreateTrackBar(QSlider* trackBar) {
  QStyle* style = trackBar->style();
  // Unpolishing first lets the style undo its old setup before it applies a new one; the size hint
  // may change with it.
  style->unpolish(trackBar);
  style->polish(trackBar);
  trackBar->updateGeometry();
  trackBar->update();
}

void SetDropShadow(QWidget* window, bool on) {
  // The Qt flag is a negative one, hence the inversion. Changing window flags hides a visible
  // window, so the caller has to show it again.
  window->setWindowFlag(Qt::NoDropShadowWindowHint, !on);
}

}  // namespace quorix
