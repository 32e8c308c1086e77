/*
 * Saves and restores the placement of toolbar strips through a section and key store. Bounds are
 * stored relative to the client origin of the strip's parent, and a dock is stored as a path of
 * object names that is looked up again on loading. While strips are loaded, the docks that receive
 * them have their layout suspended, and a guard object resumes it at the end. A separate helper
 * asks OpenGL for the renderer's name.
 */
#include "ui/toolbars/dock_io.h"

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <algorithm>
#include <exception>
#include <vector>

#include "core/base/exception_log.h"
#include "core/base/exceptions.h"
#include "ui/toolbars/toolbars.h"
#include "ui/widgets/desktop.h"

namespace quorix {

namespace {

// The order left, top, right, bottom is what WriteBounds and ReadBounds index by. The two tables
// differ in key length, hence the template parameter N.
constexpr char DockedKeys[4][14] = {"docked.left", "docked.top", "docked.right", "docked.bottom"};
constexpr char UndockedKeys[4][16] = {"undocked.left", "undocked.top", "undocked.right", "undocked.bottom"};

template <std::size_t N>
void WriteBounds(IINI* ini, const std::string& section, const char (&keys)[4][N], const QRect& r) {
  ini->writeInteger(section, keys[0], r.x());
  ini->writeInteger(section, keys[1], r.y());
  // Far edges are stored exclusive: 100 x 30 at (10, 5) is written as 10, 5, 110, 35.
  ini->writeInteger(section, keys[2], r.x() + r.width());
  ini->writeInteger(section, keys[3], r.y() + r.height());
}

std::int32_t ReadCoordinate(IINI* ini, const std::string& section, const char* key, std::int32_t current) {
  const std::int32_t value = ini->readInteger(section, key, current);
  // An absurd value is replaced for this edge alone; the other three are still taken from the
  // store.
  return value < -MaxStoredCoordinate || value > MaxStoredCoordinate ? current : value;
}

template <std::size_t N>
QRect ReadBounds(IINI* ini, const std::string& section, const char (&keys)[4][N], const QRect& current) {
  const std::int32_t left = ReadCoordinate(ini, section, keys[0], current.x());
  const std::int32_t top = ReadCoordinate(ini, section, keys[1], current.y());
  const std::int32_t right = ReadCoordinate(ini, section, keys[2], current.x() + current.width());
  const std::int32_t bottom = ReadCoordinate(ini, section, keys[3], current.y() + current.height());
  // Edges are read separately, so a stored left of 50 with no stored right turns a current 10..110
  // into 50..110. Crossed edges give a size of 0, not a negative one.
  return QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

// The strip's bounds in its parent's client coordinates.
QPoint ParentClientOrigin(const TToolbarRibbon& strip) {
  // The offset between the parent's widget coordinates and its client area. Saving subtracts it
  // and loading adds it, so both must get it from here for the parent the strip has at that
  // moment.
  const QWidget* parent = strip.parentWidget();
  if (auto* dock = dynamic_cast<const TToolbarDock*>(parent)) return dock->clientOrigin();
  if (parent && parent == strip.form()) return strip.form()->clientOffset();
  return {0, 0};
}

QRect ClientBounds(const TToolbarRibbon& strip) {
  return strip.geometry().translated(-ParentClientOrigin(strip));
}

void LoadToolbar(TToolbarRibbon& strip, IINI* ini, std::vector<QPointer<TToolbarDock>>& touched) {
  const std::string section = GetToolbarSection(strip);
  // Taken before anything changes, as the default for a missing "docked" key.
  const bool docked = strip.docked();
  TToolbarRibbonForm* form = strip.form();
  const QRect bounds = ReadBounds(ini, section, DockedKeys, ClientBounds(strip));
  // Uses the origin of the present parent; if the strip moves to another dock below, the same
  // client bounds are applied again with that dock's origin.
  strip.setGeometry(bounds.translated(ParentClientOrigin(strip)));
  if (form) {
    form->setBoundsChecked(ReadBounds(ini, section, UndockedKeys, form->geometry()));
    // A shown window is kept on the screen; a hidden one is brought back when it shows.
    if (form->isVisible()) FitFormToWorkArea(form, 0);
  }
  if (ini->readBool(section, "docked", docked)) {
    const std::string path = ini->readString(section, "path", GetComponentPath(strip.parentWidget()));
    // When the path leads nowhere, the strip stays with its present parent and only its geometry
    // has changed.
    if (QObject* found = FindComponentByPath(path)) {
      auto* dock = dynamic_cast<TToolbarDock*>(found);
      // The path names something other than a dock. LoadToolbars catches this and goes on with the
      // next strip; the visibility of this one is then not read.
      if (!dock) throw EInvalidCast();
      // Suspended before the strip arrives, so the dock doesn't rearrange strips while others are
      // still to be placed.
      dock->setNoAlign(true);
      // Removing the dock before adding it keeps each dock in the list once, ordered by its latest
      // strip.
      std::erase(touched, dock);
      touched.emplace_back(dock);
      // The parent changes first, because the geometry that follows is relative to the new dock.
      strip.reparent(dock);
      strip.setGeometry(bounds.translated(dock->clientOrigin()));
      if (form) form->hide();
    }
  } else if (form) {
    strip.reparent(form);
    strip.setGeometry(form->clientRect());
    form->show();
  }
  strip.setVisible(ini->readBool(section, "visible", strip.getVisible()));
}

}  // namespace

std::string GetToolbarSection(const TToolbarRibbon& strip) {
  const QString name = strip.objectName();
  // The name serves as the storage key, so strips need distinct names or captions: two with the
  // same one share a section, and the later save replaces the earlier.
  return "toolbar." + (name.isEmpty() ? strip.caption() : name).toStdString();
}

std::string GetComponentPath(const QObject* component) {
  std::string path;
  for (const QObject* at = component; at && at != QCoreApplication::instance(); at = at->parent()) {
    const std::string name = at->objectName().toStdString();
    if (name.empty()) continue;
    // Walking outwards puts each name in front: "tools" in "top" in "main" gives "main.top.tools".
    path = path.empty() ? name : name + "." + path;
  }
  return path.empty() ? "NIL" : path;
}

QObject* FindComponentByPath(const std::string& path) {
  const QStringList names = QString::fromStdString(path).split('.');
  // Names must not contain a dot, since it separates the parts. Splitting an empty path still
  // gives one empty part, which is rejected here.
  if (names.isEmpty() || names.front().isEmpty()) return nullptr;
  QObject* found = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == names.front()) {
      found = window;
      break;
    }
  }
  for (qsizetype i = 1; found && i < names.size(); ++i) {
    if (names[i].isEmpty()) return nullptr;
    // findChild searches all levels below, which is why GetComponentPath may leave out unnamed
    // objects in between.
    found = found->findChild<QObject*>(names[i]);
  }
  return found;
}

void SaveToolbars(std::span<QWidget* const> strips, IINI* ini) {
  for (QWidget* widget : strips) {
    auto* strip = dynamic_cast<TToolbarRibbon*>(widget);
    if (!strip) continue;
    const std::string section = GetToolbarSection(*strip);
    // Clears old keys first; otherwise a strip that now floats would keep the "path" from when it
    // was docked.
    ini->eraseSection(section);
    WriteBounds(ini, section, DockedKeys, ClientBounds(*strip));
    // A strip without a floating window gets four zeros.
    WriteBounds(ini, section, UndockedKeys, strip->form() ? strip->form()->geometry() : QRect());
    ini->writeBool(section, "docked", strip->docked());
    if (strip->docked()) ini->writeString(section, "path", GetComponentPath(strip->parentWidget()));
    ini->writeBool(section, "visible", strip->getVisible());
  }
  ini->updateFile();
}

void LoadToolbars(std::span<QWidget* const> strips, IINI* ini) {
  // Declared before the guard so that it outlives it: the guard's destructor still reads this
  // list. QPointer turns null if a dock is deleted meanwhile.
  std::vector<QPointer<TToolbarDock>> touched;
  // Every dock touched lays out once at the end, also when the loop is left by an error.
  struct TRealign {
    std::vector<QPointer<TToolbarDock>>& docks;
    ~TRealign() {
      // Two passes, so that every dock is released before the first one lays out.
      for (const auto& dock : docks) {
        if (dock) dock->setNoAlign(false);
      }
      for (const auto& dock : docks) {
        if (dock) dock->alignControls();
      }
    }
  } realign{touched};
  for (QWidget* widget : strips) {
    auto* strip = dynamic_cast<TToolbarRibbon*>(widget);
    if (!strip) continue;
    try {
      LoadToolbar(*strip, ini, touched);
    } catch (const std::exception&) {
      LogException(std::current_exception(), nullptr);
    }
  }
}

std::string GetGLRendererName() {
  auto rendererOf = [](QOpenGLContext* context) {
    const auto* text = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    return text ? std::string(text) : std::string();
  };
  // A context that is already current is only read and stays current.
  if (QOpenGLContext* current = QOpenGLContext::currentContext()) return rendererOf(current);
  QOpenGLContext* shared = QOpenGLContext::globalShareContext();
  if (!shared || !shared->isValid()) return {};
  QOffscreenSurface surface;
  // The surface takes the context's format, because makeCurrent needs the two to be compatible.
  surface.setFormat(shared->format());
  surface.create();
  if (!surface.isValid() || !shared->makeCurrent(&surface)) return {};
  // glGetString needs a current context, so the name is copied before doneCurrent. No context was
  // current on entry to this branch, and none is left current.
  const std::string name = rendererOf(shared);
  shared->doneCurrent();
  return name;
}

}  // namespace quorix
