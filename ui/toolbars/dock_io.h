// Storing the arrangement of the toolbar strips from one run to the next: for every strip where it
// lies in its dock, where its floating window lies, whether it is docked and in which dock, and
// whether it shows. One section per strip in a section and key store.
#pragma once

#include <QObject>
#include <QWidget>
#include <span>
#include <string>

#include "core/config/config_intf.h"

namespace quorix {

class TToolbarRibbon;

// "toolbar." followed by the strip's object name, or by its caption when it has none.
std::string GetToolbarSection(const TToolbarRibbon& strip);
// The object names along the component's parent chain up to, not including, the application
// (which owns the top-level windows), outermost first, joined with "."; objects without a name are
// passed over. "NIL" for no component or an empty path.
std::string GetComponentPath(const QObject* component);
// The object that a component path names below the application: a top-level window of the first
// name, then for each further name the first object of that name below the one found; nullptr
// when a name is not found.
QObject* FindComponentByPath(const std::string& path);

// Stored bounds beyond this are no bounds a screen can show; they count as missing.
constexpr std::int32_t MaxStoredCoordinate = 32767;

// Writes every strip of the list (others are skipped), then the file.
void SaveToolbars(std::span<QWidget* const> strips, IINI* ini);
// Restores every strip of the list from its section, each strip by itself: a strip whose stored
// state cannot be restored keeps the rest of its state as it was, and the others go on. Missing
// keys keep the current state. Each dock touched lays out once, after all its strips are in place.
void LoadToolbars(std::span<QWidget* const> strips, IINI* ini);

// The OpenGL renderer's text of the current context, else of the shared context of the
// application (made current on an offscreen surface for the question); empty without either.
std::string GetGLRendererName();

}  // namespace quorix
