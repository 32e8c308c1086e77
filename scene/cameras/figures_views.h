// The cameras of a project: named views, each wrapping one view state, kept in an ordered list
// with one current camera. The project stores the list inline in its file and hands the current
// camera to the editor and the renderers; the views panel and plug-ins follow the changes through
// the events below, sent to the targets connected to each list or view.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/update.h"
#include "core/geometry/papi_structure.h"
#include "core/stream/class_io.h"
#include "core/view/view3d.h"

namespace quorix {

// Sent by a view.
struct IViewEvents : virtual IInterface {
  static constexpr TGUID iid = "{9B2E725D-A987-4A8F-906F-2C5485DFDE0C}"_guid;
  virtual void viewChanged(INView* view) = 0;
  virtual void viewRenamed(INView* view) = 0;
};

// Sent by a list of views; the index is the position of the view concerned.
struct IViewListEvents : virtual IInterface {
  static constexpr TGUID iid = "{CC884AA3-3275-4DA4-A9F1-AB3211207174}"_guid;
  virtual void viewAdded(INViews* list, std::int32_t index) = 0;
  virtual void viewRemoved(INViews* list, std::int32_t index) = 0;
  virtual void viewRenamed(INViews* list, std::int32_t index) = 0;
  virtual void viewsReset(INViews* list) = 0;
};

// Sent by a list of views when the view state of one of them changed (for cameras: the current
// camera's).
struct IViewChangeEvents : virtual IInterface {
  static constexpr TGUID iid = "{360DE597-96D4-425B-B185-46B42AEAAB9D}"_guid;
  virtual void viewChanged(INView* view) = 0;
};

// Sent by the cameras when another camera became current.
struct ICameraEvents : virtual IInterface {
  static constexpr TGUID iid = "{6978E0CD-CEC4-488A-B84F-5AF4CD81CE5A}"_guid;
  virtual void currentChanged(INCameras* cameras, INView* previous) = 0;
};

// The name pattern of new views; %d is the view's number.
inline constexpr std::string_view ViewNamePattern = "Камера %d";
// The factory name of views in the class factory registry.
inline constexpr std::string_view ViewFactoryName = "view";

// One named view. A change of its view state (however made) goes out as IViewEvents.viewChanged;
// an update bracket defers that to the outermost close.
class CView : public Implements<TSafeInterfacedObject, IStreamableEx, IStreamable, IStructureUpdate, INCamera,
                                INViewEx, INView> {
 public:
  // A fresh view state, or a full copy of the template's when it has one.
  CView(std::string name, INView* templ);
  ~CView() override;

  // The name as a wide string, then the view state as an object record.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;
  std::string getFactoryName() override { return std::string(ViewFactoryName); }

  void beginUpdate() override { _info->beginUpdate(); }
  void endUpdate() override { _info->endUpdate(false); }
  void changed(TNUpdateFlags) override {}

  double getFocus() override { return _info->getFocus(); }
  float3 getDirection() override { return _info->getDirection(); }
  float3 getOrigin() override { return VectorToFloat3(_info->getOrigin()); }
  double getDistance() override { return _info->getDistance(); }
  float3 getLocation() override { return _info->getLocation(); }
  double getFocal() override { return _info->calc_focal(); }
  TNViewOrientation getOrientation() override { return _info->getOrientation(); }
  void setFocus(double focus) override { _info->setFocus(focus); }
  void setDirection(const float3& direction) override { _info->setDirection(direction); }
  void setOrigin(const float3& origin) override { _info->setOrigin(Float3ToVector(origin)); }
  void setDistance(double distance) override { _info->setDistance(distance); }
  void setLocation(const float3& location) override { _info->setLocation(location); }
  void setOrientation(TNViewOrientation orientation) override { _info->setOrientation(orientation); }
  float2 getProjectionRect() override;

  TViewInfo* getViewInfo() override { return _info.get(); }

  std::string getName() override { return _name; }
  // Renaming to the same text (exactly) sends nothing.
  void setName(std::string_view name) override;

 private:
  void hookViewInfo();

  TStreamablePtr<TViewInfo> _info;
  std::string _name;
};

// An ordered list of views that owns them and listens to each. It is stored inline by its owner
// (its factory name is never registered) and fixes itself up once the whole file is read.
class CViews : public TSafeInterfacedObject,
               public virtual IViewEvents,
               public virtual IFixable,
               public virtual IStreamableEx,
               public virtual INViews {
 public:
  CViews() = default;
  // Lets go of the views without telling anybody.
  ~CViews() override;

  IPtr<IIterator<INView>> getEnumerator() override;
  std::int32_t getCount() override { return static_cast<std::int32_t>(_views.size()); }
  // ERangeError outside the list.
  IPtr<INView> getItem(std::int32_t index) override;
  void clear() override;
  // A new view named with the first free number, after the template (first when the template is
  // nil or not listed).
  IPtr<INView> add(INView* templ) override;
  void remove(INView* view) override;

  void viewChanged(INView* view) override;
  void viewRenamed(INView* view) override;

  // The count, then each view as an interface record. Reading drops the views held before, without
  // events, and keeps the views read before a failure.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;
  std::string getFactoryName() override { return "errorex"; }
  // Tells the targets that the whole list is new.
  void afterRead(IClassReader& reader) override;
  void afterWrite(IClassWriter&) override {}

  // The position of the view, or -1.
  std::int32_t indexOf(INView* view) const;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;

  // Inserts a view made from the template and announces it.
  IPtr<INView> insertView(INView* templ);
  // Deletes the view at the index and announces it.
  void deleteView(std::int32_t index);
  // Disconnects from every view and empties the list, without events.
  void dropViews();
  void sendViewsReset();
  std::string freeName() const;

  std::vector<IPtr<INView>> _views;
};

// The cameras of a project: never empty once made, cleared, removed from or fixed up after
// reading, and one of them current. Only the current camera's changes go to the targets, once per
// update bracket.
class CCameras final : public CViews, public virtual INCameras, public virtual IStructureUpdate {
 public:
  // One camera, current.
  CCameras();

  IPtr<INView> getCurrent() override { return _current; }
  std::int32_t getCurrentIndex() override { return indexOf(_current.get()); }
  void setCurrent(INView* view) override;

  IPtr<INView> add(INView* templ) override;
  // The camera now at the removed one's index (the last when it was the end) becomes current; a
  // camera is made when none is left. A view not in the list changes nothing.
  void remove(INView* view) override;
  // Leaves one new camera, current.
  void clear() override;

  void viewChanged(INView* view) override;

  void beginUpdate() override;
  void endUpdate() override;
  void changed(TNUpdateFlags) override {}

  // The list, then (from Version540 on) the index of the current camera; an index outside the list
  // counts as none.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;
  // After the list's own fix-up: a camera is made when none was read, the first becomes current
  // when none is, and the targets hear of the current camera (previous nil).
  void afterRead(IClassReader& reader) override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;

 private:
  void sendViewChanged(INView* view);

  IPtr<INView> _current;
  TSimpleLock _lock;
  bool _changed = false;
};

// A new camera list: one camera, current.
IPtr<INCameras> CreateCameras();

// The class factory of views: a view with an empty name and a fresh view state.
IPtr<IInterface> ViewFactory(IInterface* controller);
// Start-up registers the factory under ViewFactoryName; shutdown removes it.
void RegisterViewFactory();
void UnregisterViewFactory();

}  // namespace quorix
