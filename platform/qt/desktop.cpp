#include "platform/qt/desktop.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unordered_set>

namespace quorix::platform {

namespace {

// Follows which keys are down from the key events of every object of the program. Made on the
// first question and owned by the application, so it lives as long as the events it watches.
class TKeyStateTracker final : public QObject {
 public:
  explicit TKeyStateTracker(QCoreApplication* application) : QObject(application) {
    application->installEventFilter(this);
  }

  bool isDown(std::int32_t key) const { return _down.contains(key); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The window system repeats a held key as release and press pairs.
        if (key->isAutoRepeat()) break;
        if (const std::int32_t code = VirtualKeyFromQtKey(key->key())) {
          if (event->type() == QEvent::KeyPress)
            _down.insert(code);
          else
            _down.erase(code);
        }
        break;
      }
      case QEvent::ApplicationStateChange:
        // Keys released while another program has the keyboard send no event here.
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
          _down.clear();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::unordered_set<std::int32_t> _down;
};

// A folder of ours made in the trash; false when it cannot be made or is not a plain folder.
bool MakePrivateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// A trash with its two folders, made when missing; nothing when one cannot be made.
std::optional<std::filesystem::path> PrepareTrash(const std::filesystem::path& trash) {
  std::error_code error;
  std::filesystem::create_directories(trash.parent_path(), error);
  if (error) return std::nullopt;
  if (!MakePrivateFolder(trash) || !MakePrivateFolder(trash / "files") || !MakePrivateFolder(trash / "info"))
    return std::nullopt;
  return trash;
}

std::optional<dev_t> DeviceOf(std::filesystem::path path) {
  // The nearest folder that exists tells the device a folder made there would be on.
  for (;;) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return info.st_dev;
    if (!path.has_relative_path()) return std::nullopt;
    path = path.parent_path();
  }
}

// The trash that takes a file of the device without copying it: the user's own when it lies on
// that device, else a trash of the user's at the top of the file's mount.
std::optional<std::filesystem::path> TrashFor(const std::filesystem::path& file, dev_t device) {
  std::filesystem::path data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    data = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home == '/') {
    data = std::filesystem::path(home) / ".local/share";
  }
  if (!data.empty() && DeviceOf(data) == device) return PrepareTrash(data / "Trash");
  std::filesystem::path top = file.parent_path();
  while (top.has_relative_path()) {
    struct stat info {};
    if (::stat(top.parent_path().c_str(), &info) != 0 || info.st_dev != device) break;
    top = top.parent_path();
  }
  return PrepareTrash(top / (".Trash-" + std::to_string(::geteuid())));
}

TKeyStateTracker* KeyStateTracker() {
  static QPointer<TKeyStateTracker> tracker;
  if (!tracker) {
    if (QCoreApplication* application = QCoreApplication::instance())
      tracker = new TKeyStateTracker(application);
  }
  return tracker.data();
}

}  // namespace

std::int32_t VirtualKeyFromQtKey(int key) {
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
      return VK_MENU;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    default:
      return 0;
  }
}

bool IsKeyDown(std::int32_t virtualKey) {
  Qt::KeyboardModifier modifier = Qt::NoModifier;
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
      modifier = Qt::ShiftModifier;
      break;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
      modifier = Qt::ControlModifier;
      break;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
      modifier = Qt::AltModifier;
      break;
    default:
      break;
  }
  if (modifier != Qt::NoModifier) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(modifier);
  }
  const TKeyStateTracker* tracker = KeyStateTracker();
  return tracker && tracker->isDown(virtualKey);
}

QSize GetScreenSize() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {0, 0};
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {0, 0};
  return screen->size() * screen->devicePixelRatio();
}

bool ShellRenameFile(const std::string& oldPath, const std::string& newPath) {
  // The names' bytes as they are (a name need not be UTF-8), refusing an existing target, also
  // one that appears meanwhile.
  if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: QFile::rename refuses an existing target too.
  return QFile::rename(QString::fromStdString(oldPath), QString::fromStdString(newPath));
}

bool ShellDeleteFile(const std::string& path) {
  struct stat source {};
  if (path.empty() || ::lstat(path.c_str(), &source) != 0) return false;
  const std::filesystem::path absolute = std::filesystem::absolute(path).lexically_normal();
  if (!absolute.has_filename()) return false;
  const std::optional<std::filesystem::path> trash = TrashFor(absolute, source.st_dev);
  if (!trash) return false;
  // The entry of the trash's information folder reserves the name; it is made first and goes
  // again when the move fails.
  const std::string base = absolute.filename().string();
  for (int attempt = 0; attempt < 10000; ++attempt) {
    const std::string name = attempt == 0 ? base : base + "." + std::to_string(attempt);
    const std::filesystem::path info = *trash / "info" / (name + ".trashinfo");
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const QByteArray text =
        "[Trash Info]\nPath=" + QUrl::toPercentEncoding(QString::fromStdString(absolute.string()), "/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
    const bool written = ::write(fd, text.constData(), static_cast<std::size_t>(text.size())) == text.size();
    ::close(fd);
    const std::filesystem::path target = *trash / "files" / name;
    if (written && ::renameat2(AT_FDCWD, absolute.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return true;
    const bool taken = errno == EEXIST;
    ::unlink(info.c_str());
    if (!written || !taken) return false;
  }
  return false;
}

void DrawSolidRect(QPainter& painter, const QRect& rect, const QMargins& extents, const QColor& colour) {
  const QPen pen = painter.pen();
  const QBrush brush = painter.brush();
  const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(colour, 1, Qt::SolidLine));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel outline of a QRect covers one pixel more than the rectangle on the right and bottom.
  const QRect outline = rect.marginsAdded(extents + QMargins(1, 1, 1, 1));
  painter.drawRect(outline.adjusted(0, 0, -1, -1));
  painter.setRenderHint(QPainter::Antialiasing, antialiased);
  painter.setPen(pen);
  painter.setBrush(brush);
}

}  // namespace quorix::platform
