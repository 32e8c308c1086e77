// The plug-in drag API: what is dragged over a window. Each kind of dragged object (a model file,
// a material, a plug-in's own) answers its own interface beside this one; handler drags carry the
// plug-in's handler, which the target asks about the entity under the pointer.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/interfaces.h"
#include "core/geometry/papi_structure.h"

namespace quorix {

// Where a drag is over a target.
enum TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

// The point under the pointer and the entity there (its automation object, or nil).
struct TAdvancedDragInfo {
  double x = 0;
  double y = 0;
  double z = 0;
  IPtr<IInterface> entity;
};

inline TAdvancedDragInfo MakeAdvancedDragInfo(IInterface* entity, double x, double y, double z) {
  return {x, y, z, IPtr<IInterface>(entity)};
}

struct ICorrelationHandler;
struct INCorrelationHandler;
struct IAdvancedHandler;

struct IDragObject : virtual IInterface {
  static constexpr TGUID iid = "{95873612-31CD-4B74-9480-70CA2A47F37D}"_guid;
  // Hides the drag image while the window under it redraws, and shows it again.
  virtual void HideDragImage() = 0;
  virtual void ShowDragImage() = 0;
};

struct IFileDragObject : virtual IDragObject {
  static constexpr TGUID iid = "{40F92FA2-9491-4033-9FEC-43C9B8D29EC2}"_guid;
  virtual std::string getFileName() = 0;
};

// An element file, imported at the drop point.
struct IModelDragObject : virtual IFileDragObject {
  static constexpr TGUID iid = "{530A99B2-5C1F-4431-BCE8-46B9B7170638}"_guid;
};

// A material file, applied to the entity or wall dropped on.
struct IMaterialDragObject : virtual IFileDragObject {
  static constexpr TGUID iid = "{9B7904FD-BB8E-4154-89BB-A040D754D378}"_guid;
};

struct ICorrelationDragObject : virtual IDragObject {
  static constexpr TGUID iid = "{CF56E3D4-0731-44F1-B1E9-8B91CEF316E2}"_guid;
  virtual IPtr<ICorrelationHandler> getHandler() = 0;
};

struct INCorrelationDragObject : virtual IDragObject {
  static constexpr TGUID iid = "{E62FB639-FABB-42D3-8E8C-D7B35BC8CAFE}"_guid;
  virtual IPtr<INCorrelationHandler> getHandler() = 0;
};

struct IAdvancedDragObject : virtual IDragObject {
  static constexpr TGUID iid = "{7C001BC7-940C-4315-B87E-8AF2D53F5029}"_guid;
  virtual IPtr<IAdvancedHandler> getHandler() = 0;
};

struct IDragHandler : virtual IInterface {
  static constexpr TGUID iid = "{8B57B0DB-5C1F-424A-883C-AF758430D674}"_guid;
};

struct ICorrelationHandler : virtual IDragHandler {
  static constexpr TGUID iid = "{E5655373-16BC-4E2C-AC0B-FF18F5956806}"_guid;
  // The entity dropped on, as its automation object.
  virtual void correlate(IInterface* entity) = 0;
};

struct INCorrelationHandler : virtual IDragHandler {
  static constexpr TGUID iid = "{6BBF022D-82C7-4256-93DA-86B9BB6141D8}"_guid;
  virtual void correlate(INEntity* entity) = 0;
};

struct IAdvancedHandler : virtual IDragHandler {
  static constexpr TGUID iid = "{1791E305-E56B-45D6-8FD0-31C46321C348}"_guid;
  // Whether a drop at the point would be taken; asked on entering, on every move and on leaving.
  virtual bool dragOver(const TAdvancedDragInfo& info, TDragState state) = 0;
  virtual void dragDrop(const TAdvancedDragInfo& info) = 0;
};

}  // namespace quorix
