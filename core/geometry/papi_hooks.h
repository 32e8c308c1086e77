// The hooks through which plug-ins take part in the scene editor's commands. Each has one method.
// The automation objects they receive (project, entity, selection) come as IInterface; the others
// receive the plug-in structure view of the scene. Lengths are in metres.
#pragma once

#include <string_view>

#include "core/base/interfaces.h"
#include "core/geometry/papi_structure.h"

namespace quorix {

// ---- Hooks called with automation objects -----------------------------------------------------

struct IBeforeRefreshHook : virtual IInterface {
  static constexpr TGUID iid = "{B1DC0F81-F2AC-4974-82D4-4397B06909B7}"_guid;
  virtual void beforeRefresh() = 0;
};

struct IAfterRefreshHook : virtual IInterface {
  static constexpr TGUID iid = "{E049BDE9-581E-443E-B580-82DBC4B88495}"_guid;
  virtual void afterRefresh() = 0;
};

// True takes the element properties command over: the built-in dialog stays closed.
struct IPropertiesHook : virtual IInterface {
  static constexpr TGUID iid = "{DD83FAB6-78E6-47B9-8170-49653946BDB1}"_guid;
  virtual bool showProperties(IInterface* selection) = 0;
};

// Before a resize: the size changes may be altered; mx, my, mz are the per-axis modifiers of the
// 3-D cursor (1 when applying typed data). entity is nil for a resize of the whole selection.
struct ISizeHook : virtual IInterface {
  static constexpr TGUID iid = "{60E61268-72CC-4817-B701-854F2A8B44C5}"_guid;
  virtual void resize(IInterface* entity, IInterface* selection, double& dx, double& dy, double& dz,
                      double mx, double my, double mz) = 0;
};

struct IAfterLoadHook : virtual IInterface {
  static constexpr TGUID iid = "{B47ADF35-F1C3-43FC-9154-EF7BC773455B}"_guid;
  virtual void afterLoad(IInterface* selection) = 0;
};

struct IAfterOpenHook : virtual IInterface {
  static constexpr TGUID iid = "{B253094D-41B2-49D1-B06A-6FC0EF1866D6}"_guid;
  virtual void afterOpen(IInterface* project) = 0;
};

struct IBeforeSaveHook : virtual IInterface {
  static constexpr TGUID iid = "{F5E759DC-6792-4889-8202-619335901866}"_guid;
  virtual void beforeSave(IInterface* project) = 0;
};

struct IBeforePasteHook : virtual IInterface {
  static constexpr TGUID iid = "{303E2A88-D2C0-4698-9F68-FF9B70AB896F}"_guid;
  virtual void beforePaste(IInterface* selection) = 0;
};

struct IAfterPasteHook : virtual IInterface {
  static constexpr TGUID iid = "{F573D4EE-7502-401D-A4D0-33F05EFDC495}"_guid;
  virtual void afterPaste(IInterface* selection) = 0;
};

struct IBeforeDeleteHook : virtual IInterface {
  static constexpr TGUID iid = "{5B6AE9D1-C16B-400E-92D4-58E2CAC07C16}"_guid;
  virtual void beforeDelete(IInterface* selection) = 0;
};

struct IAfterDeleteHook : virtual IInterface {
  static constexpr TGUID iid = "{BB256A61-54DE-4E66-AC4C-EAA9A94CB7E4}"_guid;
  virtual void afterDelete(IInterface* selection) = 0;
};

// True keeps the editor from starting a move: it stays in its select state.
struct IMoveHook : virtual IInterface {
  static constexpr TGUID iid = "{A196254E-2545-4A78-BE0F-DF3640AD94F9}"_guid;
  virtual bool move(IInterface* selection) = 0;
};

// ---- Hooks called with the structure view -----------------------------------------------------

struct INHook_after_viewport_changed : virtual IInterface {
  static constexpr TGUID iid = "{D1C29629-906F-43FD-9783-BF3BCCC27C55}"_guid;
  virtual void execute(INRenderer* renderer) = 0;
};

struct INHook_before_project_open : virtual IInterface {
  static constexpr TGUID iid = "{23833D2E-2308-4684-B768-FAE05F63BB70}"_guid;
  virtual void execute(INProject* project, std::string_view fileName) = 0;
};

struct INHook_after_project_open : virtual IInterface {
  static constexpr TGUID iid = "{6A90CF13-1243-4A23-AD5F-F2B7DDF764BF}"_guid;
  virtual void execute(INProject* project) = 0;
};

struct INHook_before_project_save : virtual IInterface {
  static constexpr TGUID iid = "{0A14D99A-7AF2-4399-9AA2-296562D5428D}"_guid;
  virtual void execute(INProject* project, std::string_view fileName) = 0;
};

// Also after a write that failed.
struct INHook_after_project_save : virtual IInterface {
  static constexpr TGUID iid = "{5EEA8E47-57DB-4428-B9D1-3884908C6F38}"_guid;
  virtual void execute(INProject* project) = 0;
};

struct INHook_after_selection_change : virtual IInterface {
  static constexpr TGUID iid = "{984501D2-BF20-41DD-91A0-7DB8FF27EEEF}"_guid;
  virtual void execute(INSelection* selection) = 0;
};

struct INHook_after_view_changed : virtual IInterface {
  static constexpr TGUID iid = "{19E150BC-DD09-4F48-8C70-6BC78FB98EAE}"_guid;
  virtual void execute(INCamera* camera) = 0;
};

// Bracket a resize of the selection (and the shape editor's session on a flat part).
struct INHook_before_selection_resize : virtual IInterface {
  static constexpr TGUID iid = "{5051F61C-D640-4305-986E-878CB133FF60}"_guid;
  virtual void execute(INSelection* selection) = 0;
};

struct INHook_after_selection_resize : virtual IInterface {
  static constexpr TGUID iid = "{D5051136-9C14-4EFB-B173-E283721A5161}"_guid;
  virtual void execute(INSelection* selection) = 0;
};

}  // namespace quorix
