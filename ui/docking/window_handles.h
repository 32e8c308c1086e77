// The widget handle registry: windows that cross the plug-in boundary are named by small ids that
// this registry hands out, so no handle is ever cast to a pointer. An id stays unique for the run;
// it is forgotten when its widget is destroyed, and an unknown id finds nothing.
#pragma once

#include <QWidget>

#include "core/runtime/papi_docker.h"

namespace quorix {

// The widget's id, registered on first use; 0 for none.
TWindowHandle GetWindowHandle(QWidget* widget);
// The widget of the id; nullptr for 0, an id never handed out or one whose widget is gone.
QWidget* FindWindowHandle(TWindowHandle handle);

}  // namespace quorix
