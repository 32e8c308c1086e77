// Small aids that several windows share: tool-button drop-downs, keeping a window in its screen's
// work area, the shell's icons and its one image list, scroll bars, track bars and drop shadows.
#pragma once

#include <QAbstractSlider>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

class QAbstractScrollArea;
class QSlider;
class QToolButton;
class QWidget;

namespace quorix {

// Makes the whole button open its menu (on), or only a held press (off); the button comes up.
void SetToolButtonDropDown(QToolButton* button, bool on);

// Moves a top-level window back into the work area of the screen that shows it, keeping the margin
// to its edges; a window inside another does not move. Returns whether it moved.
bool FitFormToWorkArea(QWidget* form, std::int32_t margin);

// What GetShellFileInfo is asked for.
enum TShellInfoFlag : std::uint32_t {
  sfIcon = 1 << 0,         // the icon
  sfIconIndex = 1 << 1,    // the index in the system image list
  sfDisplayName = 1 << 2,  // the name as the shell shows it
  sfTypeName = 1 << 3,     // the description of the file's type
};
using TShellInfoFlags = std::uint32_t;

struct TShellFileInfo {
  QPixmap icon;
  std::int32_t iconIndex = -1;
  QString displayName;
  QString typeName;
};

// What the shell tells of an existing file or folder, filled as the flags ask; nothing for a path
// that does not exist. open asks for a folder's open look, small for the small icon size,
// shellSize for the shell's own size (the large one).
std::optional<TShellFileInfo> GetShellFileInfo(const QString& path, TShellInfoFlags flags, bool open,
                                               bool small, bool shellSize);
// The file's icon at the asked size; a null pixmap when the path does not exist.
QPixmap GetShellIcon(const QString& path, bool open, bool small, bool shellSize);
// The index of the file's icon in the system image list: one entry per kind of file (its type, and
// for folders the open or closed look), the same in the small and the large list; -1 for a path
// that does not exist.
std::int32_t GetShellIconIndex(const QString& path, bool open, bool small, bool shellSize);

// The process-wide list of the shell's icons at one size. The small and the large list share their
// indexes, so an index from GetShellIconIndex picks one kind of file in either.
class TSystemImageList {
 public:
  QSize iconSize() const { return _size; }
  std::int32_t count() const;
  // The icon at the index at this list's size; a null pixmap outside the list.
  QPixmap pixmap(std::int32_t index) const;

 private:
  friend TSystemImageList* GetSystemImageList(bool open, bool small, bool shellSize);
  explicit TSystemImageList(QSize size) : _size(size) {}

  QSize _size;
};

// The small list, or the large one for !small or shellSize; open is the same list either way.
TSystemImageList* GetSystemImageList(bool open, bool small, bool shellSize);

// A scroll bar's values as the desktop keeps them: the range min..max holds the whole content,
// page is the visible part, so the position goes from min to max - page + 1.
struct TScrollBarInfo {
  std::int32_t min = 0;
  std::int32_t trackPosition = 0;  // where the thumb is while it is dragged
  std::int32_t position = 0;
  std::int32_t page = 0;
  std::int32_t max = 0;

  friend bool operator==(const TScrollBarInfo&, const TScrollBarInfo&) = default;
};

// Sets one scroll bar of the area (the track position follows the position). A bar with nothing to
// scroll is hidden, or with disableNoScroll shown disabled. Returns the position the bar kept.
std::int32_t SetScrollBarInfo(QAbstractScrollArea* window, Qt::Orientation bar, const TScrollBarInfo& info,
                              bool disableNoScroll);
TScrollBarInfo GetScrollBarInfo(QAbstractScrollArea* window, Qt::Orientation bar);
// Moves the bar as the action asks: a line by step, a page by the page size, the thumb to where it
// is dragged, to the start or to the end; then writes it back (disabled, not hidden, when nothing
// scrolls) and returns the position it kept.
std::int32_t CalcScrollPos(QAbstractScrollArea* window, Qt::Orientation bar,
                           QAbstractSlider::SliderAction action, std::int32_t step);

// Applies style changes that a track bar takes only when it is polished.
void RecreateTrackBar(QSlider* trackBar);

// Gives a window the window system's drop shadow or takes it away; set before the window is shown,
// since changing a shown window's hints shows it again.
void SetDropShadow(QWidget* window, bool on);

}  // namespace quorix
