// Files dragged from the desktop onto a window: the window's handler chain accepts drags that
// carry local files and hands each drop, as the files' paths with the drop point, to a target. The
// main window is the target of its 3-D view. Only local files are taken: remote addresses and
// other data in a drop are left out, never fetched.
#pragma once

#include <QMimeData>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/types.h"
#include "ui/forms/subclass_wnd.h"

namespace quorix {

struct IFMDragDropInfo : virtual IInterface {
  static constexpr TGUID iid = "{49443528-134B-49A9-88F6-7D4D23B3DAC0}"_guid;
  // Whether the point lies inside the window.
  virtual bool getInClientArea() = 0;
  // In the coordinates of the window that received the drop.
  virtual TPoint getDropPoint() = 0;
  // The full path of every dropped file (UTF-8), in the order the drag lists them.
  virtual const std::vector<std::string>& getFiles() = 0;
};

struct IFMDragDropTarget : virtual IInterface {
  static constexpr TGUID iid = "{F9C48C2A-AFA5-48DF-8652-8FBD4A70FC31}"_guid;
  // Called while the window handles the drop; the info stays valid as long as it is held.
  virtual void filesDropped(IFMDragDropInfo* info) = 0;
};

class CFMDragDropInfo final : public Implements<TSafeInterfacedObject, IFMDragDropInfo> {
 public:
  CFMDragDropInfo(bool inClientArea, TPoint dropPoint, std::vector<std::string> files)
      : fInClientArea(inClientArea), fDropPoint(dropPoint), fFiles(std::move(files)) {}

  bool getInClientArea() override { return fInClientArea; }
  TPoint getDropPoint() override { return fDropPoint; }
  const std::vector<std::string>& getFiles() override { return fFiles; }

 private:
  bool fInClientArea;
  TPoint fDropPoint;
  std::vector<std::string> fFiles;
};

// The paths of the local files among the data's URLs, in their order; remote and malformed
// entries are left out.
std::vector<std::string> DroppedFileNames(const QMimeData& data);

// In a window's chain: takes drags and drops of local files, passes every other event on. Without
// a target, drops are taken and ignored.
class CFMDragDropHandler final : public Implements<TSafeInterfacedObject, IWndProcHandler> {
 public:
  explicit CFMDragDropHandler(IFMDragDropTarget* target) : fTarget(target) {}

  bool handleMessage(QObject* window, QEvent* event, ISubclassChain* chain) override;

 private:
  IPtr<IFMDragDropTarget> fTarget;
};

// The window's drop registration, for as long as it lives.
class CHandlerProxy final : public TSafeInterfacedObject {
 public:
  CHandlerProxy(IFMDragDropTarget* target, QWidget* window);
  ~CHandlerProxy() override;

 private:
  IPtr<IWndProcHandler> fHandler;
  QPointer<QWidget> fWnd;  // the window may go first
};

// Makes the window a drop target for files until the last reference to the answer is released.
IPtr<IInterface> CreateFileDropHandler(IFMDragDropTarget* target, QWidget* window);

}  // namespace quorix
