// The strip under the scene: on the left the projections of the current camera, on the right one
// tab per camera of the project, where the selected camera's tab carries a delete button and its
// name can be edited in place. The strip follows the camera list through its events and fills the
// camera menus (its own popup's and one of the main window's) with one radio item per camera.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QWidget>
#include <array>

#include "app/mainwindow/b_tab_set.h"
#include "core/base/interfaced_objects.h"
#include "scene/cameras/figures_views.h"

namespace quorix {

class TCameraTabSet;

class TViewsFrame final
    : public QWidget,
      public Implements<TSafeUncountedObject, ICameraEvents, IViewListEvents, IViewChangeEvents> {
 public:
  // The projection tabs' captions and actions, by the orientation's ordinal.
  static constexpr int ProjectionCount = 7;

  explicit TViewsFrame(QWidget* parent = nullptr);
  ~TViewsFrame() override;

  INCameras* cameras() const { return _cameras.get(); }
  // Leaves the old list's events, joins the new one's and rebuilds the tabs and menus.
  void set_cameras(INCameras* cameras);
  // The outside menu that also lists the cameras (not owned).
  void set_menuitem(QMenu* menu);

  TBetterTabSet* projectionTab() const { return _projectionTab; }
  TBetterTabSet* cameraTab() const;
  QMenu* cameraPopup() const { return _cameraPopup; }
  QMenu* cameraItem() const { return _cameraItem; }
  QAction* action(const char* name) const;

  void CameraAddExecute();
  void CameraDeleteExecute();
  void CameraRenameExecute();

  // ICameraEvents, IViewListEvents, IViewChangeEvents
  void currentChanged(INCameras* cameras, INView* previous) override;
  void viewAdded(INViews* list, std::int32_t index) override;
  void viewRemoved(INViews* list, std::int32_t index) override;
  void viewRenamed(INViews* list, std::int32_t index) override;
  void viewsReset(INViews* list) override;
  void viewChanged(INView* view) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class TCameraTabSet;

  void rebuildCameraTabs();
  void rebuildMenus();
  void fillCameraMenu(QMenu* menu);
  void layoutRows();
  void showCurrent();
  void showOrientation(INView* view);
  void setOrientation(int index);
  void deleteCamera(int index);

  TBetterTabSet* _projectionTab;
  TCameraTabSet* _cameraTab;
  QToolBar* _toolbar;
  QMenu* _cameraPopup;
  QMenu* _cameraItem;
  QMenu* _projectionItem;
  QAction* _cameraAdd;
  QAction* _cameraDelete;
  QAction* _cameraRename;
  std::array<QAction*, ProjectionCount> _projections{};
  IPtr<INCameras> _cameras;
  QPointer<QMenu> _menuitem;
  bool _updating = false;
};

}  // namespace quorix
