// The plug-in interfaces of the older protocol: a plug-in that answers IPlugin has a name, and the
// editor's plug-in hooks derive from it. Their methods answer a COM-style status; OleCheck turns a
// failure status into an exception in the caller.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/base/exceptions.h"
#include "core/base/interfaces.h"

class QWidget;

namespace quorix {

// A failure status answered by a plug-in.
class EOleSysError : public Exception {
 public:
  explicit EOleSysError(HRESULT errorCode) : Exception(StatusText(errorCode)), _errorCode(errorCode) {}
  HRESULT getErrorCode() const noexcept { return _errorCode; }

 private:
  static std::string StatusText(HRESULT errorCode) {
    char text[48];
    std::snprintf(text, sizeof text, "The plug-in failed with status %08X",
                  static_cast<std::uint32_t>(errorCode));
    return text;
  }

  HRESULT _errorCode;
};

// Raises EOleSysError for a failure status (a negative one).
inline void OleCheck(HRESULT status) {
  if (status < 0) throw EOleSysError(status);
}

struct IPlugin : virtual IInterface {
  static constexpr TGUID iid = "{92B82A44-50E9-45C4-A7CC-3152B611444E}"_guid;
  virtual HRESULT getName(std::string& name) = 0;
};

// Told last when the editor has refreshed.
struct IViewRefreshedPlugin : virtual IPlugin {
  static constexpr TGUID iid = "{82A90522-1011-4367-A1E8-A2F2B79C1D46}"_guid;
  virtual HRESULT viewRefreshed() = 0;
};

// Takes the project information command over; project is the current project's automation object.
struct IProjectPropertiesPlugin : virtual IPlugin {
  static constexpr TGUID iid = "{F0FC0EB5-73D0-4E78-91BD-539E2B8D7897}"_guid;
  virtual HRESULT editProject(IInterface* project) = 0;
};

// A cut optimiser the reports window offers: its menu caption and its run on the project's
// automation object.
struct ICutPlugin : virtual IPlugin {
  static constexpr TGUID iid = "{C8316FC8-43CA-4FC3-99D0-7693EAE1B967}"_guid;
  virtual HRESULT getCaption(std::string& text) = 0;
  virtual HRESULT execute(IInterface* project) = 0;
};

struct ISelectionChangedPlugin : virtual IPlugin {
  static constexpr TGUID iid = "{DFC542F2-BD6D-49C1-AA13-D2B860C623E4}"_guid;
  virtual HRESULT selectionChanged(IInterface* selection) = 0;
};

// Told of an element the insert state has just made, added and selected, before it is placed.
struct ICreateNewElementPlugin : virtual IPlugin {
  static constexpr TGUID iid = "{01E23840-9ABE-4923-974E-3854062E9FDA}"_guid;
  virtual HRESULT createNewElement(IInterface* entity) = 0;
};

// The main window's hooks. project is the project's automation object, settings the application's
// settings object; texts and results come back in the automation style.

// Told before a project closes; cannot refuse.
struct IBeforeCloseHook : virtual IInterface {
  static constexpr TGUID iid = "{A4B9AE28-58D5-43D9-BEBC-6CE9D26B132F}"_guid;
  virtual HRESULT beforeClose(IInterface* project) = 0;
};

struct INProject;

// Asked before a project closes, after the before-close hooks; setting may to false keeps it open.
struct INHook_before_project_close : virtual IInterface {
  static constexpr TGUID iid = "{C762AD6A-270B-419A-81B1-BB258D70CE27}"_guid;
  virtual void execute(INProject* project, bool& may) = 0;
};

// An entry of the File menu's Import submenu.
struct IImportPlugin : virtual IInterface {
  static constexpr TGUID iid = "{73326794-2F24-4E1A-81DA-35F96DA146E5}"_guid;
  virtual HRESULT getCaption(std::string& caption) = 0;
  virtual HRESULT execute(IInterface* project) = 0;
};

// An entry of the File menu's Export submenu.
struct IExportPlugin : virtual IInterface {
  static constexpr TGUID iid = "{9CAD3FED-94FE-4AC6-A990-6C60496768FD}"_guid;
  virtual HRESULT getCaption(std::string& caption) = 0;
  virtual HRESULT execute(IInterface* project) = 0;
};

// Takes the page setup over when it answers handled.
struct IPrintHook : virtual IInterface {
  static constexpr TGUID iid = "{1018ACE2-48D8-4B10-B2BA-D47FABC9B963}"_guid;
  virtual HRESULT pageSetup(IInterface* project, bool& handled) = 0;
};

// The first one replaces the built-in reports window.
struct IReportsPlugin : virtual IInterface {
  static constexpr TGUID iid = "{56538688-3C5C-4F4C-958B-38A2EC9C8641}"_guid;
  virtual HRESULT execute(IInterface* project) = 0;
  virtual HRESULT reloadPrices() = 0;
};

// Told after the options dialog applied its values.
struct ISettingsChangedPlugin : virtual IInterface {
  static constexpr TGUID iid = "{6F4266E6-3BD5-44C9-8598-E91AAEFFF2E4}"_guid;
  virtual HRESULT settingsChanged(IInterface* settings) = 0;
};

// A command of a plug-in that the main window holds an action for.
struct ICommandHook : virtual IInterface {
  static constexpr TGUID iid = "{3763C47D-FF8A-493B-83EE-0B0827E29001}"_guid;
  virtual HRESULT getCaption(std::string& caption) = 0;
  virtual HRESULT execute() = 0;
};

struct ICommandHook2 : virtual ICommandHook {
  static constexpr TGUID iid = "{A376C57A-13BF-4E9D-B4DC-9571475B56F9}"_guid;
  virtual HRESULT getEnabled(bool& enabled) = 0;
};

// A plug-in of the library window. item is the library item's automation object (nil for none),
// folder the shown folder's; both live only for the call.
struct ILibraryPlugin : virtual IPlugin {
  static constexpr TGUID iid = "{72BDE8FC-8773-4FEA-8ED2-1CE3B137891D}"_guid;
  // True while an entry with the index exists; caption "-" is a separator.
  virtual bool getMenuItem(IInterface* item, IInterface* folder, std::int32_t index, std::string& caption,
                           bool& checked) = 0;
  virtual void executeMenuItem(IInterface* item, IInterface* folder, std::int32_t index) = 0;
  // True: the plug-in opened the item itself.
  virtual bool activateItem(IInterface* item, IInterface* folder) = 0;
  // True: the plug-in handles the drag; the library starts none of its own.
  virtual bool beginDrag(IInterface* item, IInterface* folder) = 0;
  virtual void selectItem(IInterface* item, IInterface* folder) = 0;
};

// Supplies the drag object of a drag out of the library's list control; leaving it nil keeps the
// library's own. A supplied object is a drag object made with new, which the library then owns.
struct IDragDropHook : virtual IInterface {
  static constexpr TGUID iid = "{C300914B-DF22-4817-8FED-B9CF3A9F2D62}"_guid;
  virtual void dragDrop(IInterface* item, IInterface* folder, QWidget* control, IInterface*& dragObject) = 0;
};

// Decides whether the library lists an item and under which caption.
struct ILibraryFilterHook : virtual IInterface {
  static constexpr TGUID iid = "{223C648F-5B56-4E77-85D2-4343335E69BF}"_guid;
  virtual void filter(IInterface* item, IInterface* folder, std::string& caption, bool& show) = 0;
};

// The built-in plug-ins the main window finds by their own identifiers.
inline constexpr TGUID UpdateCheckPluginId = "{0B666E53-E08D-4435-B578-82FCC8092818}"_guid;
inline constexpr TGUID ExplodePluginId = "{233F665B-E8DB-4239-92BC-2BA5A016D41B}"_guid;

}  // namespace quorix
