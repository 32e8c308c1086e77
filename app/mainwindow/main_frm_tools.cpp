// The main window's engine switch, tool palettes and drawing scale: the window's side of the
// render engine, tool palette and scale frame units.
#include <QCursor>
#include <QToolBar>
#include <string_view>
#include <vector>

#include "app/mainwindow/main_frm.h"
#include "app/mainwindow/render_engine.h"
#include "app/mainwindow/scale_frame.h"
#include "app/mainwindow/tool_palette.h"
#include "core/geometry/papi_structure.h"
#include "core/view/view3d.h"

namespace quorix {

namespace {

// The action names are viewed, not owned: the lists stay valid because each row is initialised
// straight in static storage. A row built inside a function and kept longer would hold a dangling
// list.
struct TPaletteRow {
  std::string_view popup;
  std::initializer_list<const char*> actions;
  int rows;
};

// The popup text must equal the object name of the action that opens the palette. A name changed
// on one side makes ToolPaletteExecute find no row and return without a message.
const TPaletteRow kPalettes[] = {
    {"ElementAlignRoomPopup",
     {"ElementAlignRoomLeft", "ElementAlignRoomRight", "ElementAlignRoomTop", "ElementAlignRoomBottom",
      "ElementAlignRoomFront", "ElementAlignRoomBack"},
     3},
    {"ElementAlignPopup",
     {"ElementAlignLeft", "ElementAlignXCenter", "ElementAlignRight", "ElementAlignTop",
      "ElementAlignYCenter", "ElementAlignBottom", "ElementAlignFront", "ElementAlignZCenter",
      "ElementAlignBack"},
     3},
    {"ElementDistancePopup",
     {"ElementDistanceLeft", "ElementDistanceXCenter", "ElementDistanceRight", "ElementDistanceTop",
      "ElementDistanceYCenter", "ElementDistanceBottom", "ElementDistanceFront", "ElementDistanceZCenter",
      "ElementDistanceBack"},
     3},
    {"ElementDistributePopup",
     {"ElementDistributeXAxis", "ElementDistributeYAxis", "ElementDistributeZAxis"},
     3},
    {"ViewZoomPopup", {"ViewZoomSelect", "ViewZoomOut", "ViewZoomPrevious", "ViewZoomToPage"}, 1},
};

}  // namespace

void TMainForm::ViewEngineOpenGLExecute(QAction* action) {
  SetMainFormOpenGL(*this, action->isChecked());
}

// Finds the row by the triggering action's object name and turns its action names into the
// window's own actions, so a palette entry is the same QAction a menu uses. An unknown name opens
// nothing.
void TMainForm::ToolPaletteExecute(QAction* action) {
  const std::string name = action->objectName().toStdString();
  for (const TPaletteRow& row : kPalettes) {
    if (row.popup != name) continue;
    std::vector<QAction*> actions;
    for (const char* each : row.actions) actions.push_back(this->action(each));
    // Null when the action has no button on this toolbar, which is why the position below needs a
    // fallback. With a visible button the palette starts at its top right corner.
    QWidget* button = toolbar("ToolsToolbar")->widgetForAction(action);
    // From the menu or a shortcut the palette opens where the pointer is.
    const QPoint at =
        button && button->isVisible() ? button->mapToGlobal(QPoint(button->width(), 0)) : QCursor::pos();
    PopupToolPalette(at, actions, row.rows);
    return;
  }
}

// Carries the frame's scale into the current camera's view, then has the editor update. Without an
// editor, cameras or a view with view info there is nothing to scale, and the call does nothing.
void TMainForm::scale_changed() {
  if (!_editor || !_editor->cameras()) return;
  const IPtr<INViewEx> view = QueryViewEx(_editor->cameras()->getCurrent().get());
  if (!view || !view->getViewInfo()) return;
  view->getViewInfo()->setDrawScale(_scaleFrame->scale());
  _editor->update(false, true);
}

// The opposite direction of scale_changed. setScale blocks the combo's signals, so showing a scale
// here does not fire onScaleChange and write it back to the view.
void TMainForm::showViewScale() {
  if (!_editor || !_editor->cameras()) return;
  const IPtr<INViewEx> view = QueryViewEx(_editor->cameras()->getCurrent().get());
  if (view && view->getViewInfo()) _scaleFrame->setScale(view->getViewInfo()->getDrawScale());
}

}  // namespace quorix
