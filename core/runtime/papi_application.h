// The application object every plug-in receives, and what a plug-in reaches through it: the host
// services, the locale, the list of registered plug-ins. The automation interfaces answer a status
// and give their result in a trailing out parameter (cleared first); the host services, the locale
// and the user-interface service raise instead.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/events.h"
#include "core/base/interfaces.h"
#include "core/runtime/papi_docker.h"
#include "core/runtime/papi_settings.h"

class QWidget;

namespace quorix {

// Declared with the caption group and the number formats.
struct INCSync;
struct IFormatSettings;

struct IPluginInfo;

// The registered plug-ins that answer IPlugin, walked anew on every call.
struct IPluginList : virtual IInterface {
  static constexpr TGUID iid = "{B93843B0-555C-45C5-99D6-EED88A6DC7EB}"_guid;
  // An enumerator of the plug-in infos from the first.
  virtual HRESULT _NewEnum(IPtr<IInterface>& enumerator) = 0;
  // None, and success, for an index outside the list.
  virtual HRESULT item(std::int32_t index, IPtr<IPluginInfo>& info) = 0;
  virtual HRESULT count(std::int32_t& count) = 0;
};

struct IPluginInfo : virtual IInterface {
  static constexpr TGUID iid = "{8FA9494C-0EE8-4505-B8D2-FC0C7C10DF3F}"_guid;
  // The plug-in's own description text of that index; empty when it describes nothing.
  virtual HRESULT getInfo(std::int32_t index, std::string& text) = 0;
  virtual HRESULT getName(std::string& name) = 0;
  virtual HRESULT getPluginObject(IPtr<IInterface>& plugin) = 0;
};

// Answered by a plug-in that describes itself: its description texts by index.
struct IPluginDescription : virtual IInterface {
  static constexpr TGUID iid = "{28360D9B-3F2F-471B-A66F-7BDB8B1681A2}"_guid;
  virtual HRESULT getInfo(std::int32_t index, std::string& text) = 0;
};

// The application as an automation client sees it. The commands run the main window's actions as if
// the user had chosen them.
struct IApplication1 : virtual IInterface {
  static constexpr TGUID iid = "{CB4AF0E4-71A9-47D4-8277-3FF69114C57F}"_guid;
  virtual HRESULT newProject() = 0;
  virtual HRESULT openProject() = 0;
  virtual HRESULT saveProject() = 0;
  virtual HRESULT saveProjectAs() = 0;
  virtual HRESULT centerView() = 0;
  // The button that closed the box.
  virtual HRESULT messageBox(const std::string& text, std::int32_t flags, std::int32_t& button) = 0;
  // kind mod 4: open, save, material, template dialog; for the first two tab mod 3: furniture,
  // elements, varia. True when the user confirmed; the chosen name is not handed back.
  virtual HRESULT browseLibrary(const std::string& fileName, std::int32_t kind, std::int32_t tab,
                                bool& confirmed) = 0;
  virtual HRESULT canClose(bool& canClose) = 0;
  // The current project's automation object.
  virtual HRESULT getProject(IPtr<IInterface>& project) = 0;
  virtual HRESULT getUserInterface(IPtr<IUserInterface>& ui) = 0;
  // A new settings object on every call.
  virtual HRESULT getSettings(IPtr<ISettings>& settings) = 0;
  virtual HRESULT getVisible(bool& visible) = 0;
  virtual HRESULT getRegistryKey(std::string& key) = 0;
  virtual HRESULT getPriceLists(IPtr<IInterface>& priceLists) = 0;
  virtual HRESULT setVisible(bool visible) = 0;
};

struct IApplication2 : virtual IApplication1 {
  static constexpr TGUID iid = "{9692391B-CCB6-4EFF-A090-59378807D498}"_guid;
  // A new list on every call.
  virtual HRESULT getPluginList(IPtr<IPluginList>& plugins) = 0;
};

struct IApplication : virtual IApplication2 {
  static constexpr TGUID iid = "{58FF9736-001F-427D-BFF1-36D030505BCD}"_guid;
  // The current project container itself, for the structure interfaces.
  virtual HRESULT getProjectObject(IPtr<IInterface>& project) = 0;
};

// The scene editor's dialogs a plug-in may show.
struct INUI1 : virtual IInterface {
  static constexpr TGUID iid = "{5DDAA108-4492-40F1-825F-8BC3B8EA9EB8}"_guid;
  // Nothing for nil; an object that is no scene entity raises.
  virtual void showEntityProperties(IInterface* entity) = 0;
  // The element properties command on the selection.
  virtual void showProperties() = 0;
  // The material properties dialog on the material's name.
  virtual void editMaterial(IInterface* material) = 0;
};

struct INUI : virtual INUI1 {
  static constexpr TGUID iid = "{CC946348-52DC-422D-89BF-33FE17656996}"_guid;
  virtual void editMaterialByName(const std::string& name) = 0;
};

// The services of the host, each made once per application object.
struct IHostServices : virtual IInterface {
  static constexpr TGUID iid = "{41370837-D179-4DDD-8602-B3EDF9D9ED49}"_guid;
  virtual IPtr<IEventDispatcher> getDispatcher() = 0;
  virtual IPtr<INCSync> getNCSync() = 0;
};

struct IHostServices2 : virtual IHostServices {
  static constexpr TGUID iid = "{72E5C194-E983-4FCE-8A0B-357F718F8D5B}"_guid;
  // The program's default number format itself, not a copy.
  virtual IPtr<IFormatSettings> getFormatSettings() = 0;
};

struct IHostServices3 : virtual IHostServices2 {
  static constexpr TGUID iid = "{518DB834-9E4C-4240-A5D8-1A251FF62DDF}"_guid;
  virtual IPtr<INUI> getUI() = 0;
};

// The program's language, as a named value.
struct INamedValue : virtual IInterface {
  static constexpr TGUID iid = "{EC448680-028E-4FE1-B865-3FA215F21C23}"_guid;
  virtual std::string getName() = 0;
  virtual std::string getValue() = 0;
};

struct ILocale : virtual INamedValue {
  static constexpr TGUID iid = "{074EFE88-6591-474A-81B9-DA91F904C198}"_guid;
};

}  // namespace quorix
