// The application object: the root of the automation objects and the one object every plug-in is
// initialised with, with the host services a plug-in reaches through it. The object made at
// start-up is internal; one made for an outside client keeps the main window disabled and the view
// at wireframe quality while it lives, lifting both for each of its user-interface commands.
#pragma once

#include <functional>
#include <string>

#include "automation/base/automated_object.h"
#include "core/runtime/papi_application.h"
#include "core/runtime/papi_plugins.h"
#include "render/data/renderer_settings.h"
#include "ui/forms/nc_sync.h"

namespace quorix {

class TPartsEditor;

// The automation objects of other areas that the application hands out; each area fills its maker
// from its Register function. Without one the call answers E_NOTIMPL.
struct TApplicationMakers {
  // The project automation object of the editor.
  std::function<IPtr<IInterface>(TPartsEditor* editor)> project;
  std::function<IPtr<IUserInterface>()> userInterface;
  std::function<IPtr<IInterface>()> priceLists;
};
TApplicationMakers& ApplicationMakers();

class CApplicationObject : public TAutomatedObject {
 public:
  CApplicationObject();
  // Run by whoever makes an object for an outside client, right after making it.
  virtual void Initialize();
};

class CQuor_Application final : public CApplicationObject,
                                public virtual IApplication,
                                public virtual IHostServices3 {
 public:
  // internal: the object of start-up, which never disables anything.
  explicit CQuor_Application(bool internal);
  // A client leaves client mode here; a failure to restore the window is logged.
  ~CQuor_Application() override;

  // A client waits, processing events, while another client is alive, then disables the window.
  void Initialize() override;

  HRESULT newProject() override;
  HRESULT openProject() override;
  HRESULT saveProject() override;
  HRESULT saveProjectAs() override;
  HRESULT centerView() override;
  HRESULT messageBox(const std::string& text, std::int32_t flags, std::int32_t& button) override;
  HRESULT browseLibrary(const std::string& fileName, std::int32_t kind, std::int32_t tab,
                        bool& confirmed) override;
  HRESULT canClose(bool& canClose) override;
  HRESULT getProject(IPtr<IInterface>& project) override;
  HRESULT getUserInterface(IPtr<IUserInterface>& ui) override;
  HRESULT getSettings(IPtr<ISettings>& settings) override;
  HRESULT getVisible(bool& visible) override;
  HRESULT getRegistryKey(std::string& key) override;
  HRESULT getPriceLists(IPtr<IInterface>& priceLists) override;
  HRESULT setVisible(bool visible) override;
  HRESULT getPluginList(IPtr<IPluginList>& plugins) override;
  HRESULT getProjectObject(IPtr<IInterface>& project) override;

  IPtr<IEventDispatcher> getDispatcher() override;
  IPtr<INCSync> getNCSync() override;
  IPtr<IFormatSettings> getFormatSettings() override;
  IPtr<INUI> getUI() override;

  // The number of client objects alive: 0 or 1.
  static int ClientCount() noexcept;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;
  const TDispatchTable& dispatchTable() const override;

 private:
  // Lifts and restores client mode around a user-interface command; nothing for the internal object.
  void enableUserInterface();
  void disableUserInterface();
  template <class F>
  HRESULT userInterfaceCommand(F&& command);

  // The status methods as the dispatch table calls them: the value returned, a failure raised.
  template <class T, HRESULT (CQuor_Application::*Get)(T&)>
  T dispatchGet();
  template <HRESULT (CQuor_Application::*Run)()>
  void dispatchRun();
  std::int32_t dispatchMessageBox(std::string text, std::int32_t flags);
  bool dispatchBrowseLibrary(std::string fileName, std::int32_t kind, std::int32_t tab);
  void dispatchSetVisible(bool visible);

  IPtr<IEventDispatcher> _dispatcher;
  IPtr<INCSync> _ncsync;
  IPtr<INUI> _ui;
  TRenderQuality _lastQuality = rqWireframe;
  bool _internal;
  IPtr<IInterface> _locale;
  bool _clientMode = false;  // entered by Initialize, so that only an entered client leaves
};

// The language of the program, a part of the application object.
class CLocale final : public Implements<TSafeAggregatedObject, ILocale, INamedValue> {
 public:
  using Implements::Implements;
  std::string getName() override;
  std::string getValue() override;
};

// The program's event connections, for a plug-in module that has tables of its own.
class CDispatcher final : public Implements<TSafeInterfacedObject, IEventDispatcher> {
 public:
  void connect(IInterface* source, IInterface* target) override;
  bool disconnect(IInterface* source, IInterface* target) override;
  void disconnectSource(IInterface* source) override;
  void disconnectTarget(IInterface* target) override;
  bool addListener(const TGUID& iid, IInterface* target) override;
  bool removeListener(const TGUID& iid, IInterface* target) override;
  IPtr<IEventTargetIterator> getTargets(const TGUID& iid, IInterface* source) override;
};

// The caption group of the main window, for tool windows of plug-ins.
class CNCSync final : public Implements<TSafeInterfacedObject, INCSync> {
 public:
  void registerWindow(QWidget* window) override;
  void unregisterWindow(QWidget* window) override;
};

// The scene editor's dialogs. Answers INUI alone, not INUI1.
class CUI final : public Implements<TSafeInterfacedObject, INUI> {
 public:
  void showEntityProperties(IInterface* entity) override;
  void showProperties() override;
  // The material is asked for its name (INamedObject).
  void editMaterial(IInterface* material) override;
  void editMaterialByName(const std::string& name) override;
};

// The registered plug-ins that answer IPlugin; holds nothing, walks the host's list on every call.
class CPluginList final : public TAutomatedObject, public virtual IPluginList, public virtual IVariantList {
 public:
  CPluginList();

  HRESULT _NewEnum(IPtr<IInterface>& enumerator) override;
  HRESULT item(std::int32_t index, IPtr<IPluginInfo>& info) override;
  HRESULT count(std::int32_t& count) override;

  std::int32_t getCount() override;
  TVariant getItem(std::int32_t index) override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;
  const TDispatchTable& dispatchTable() const override;

 private:
  // The index-th plug-in's info, or nullptr past the end.
  IPtr<IPluginInfo> infoAt(std::int32_t index);
};

// One plug-in as the plug-in list shows it; asked for IPlugin it hands out the plug-in itself.
class CPluginInfo final : public TAutomatedObject, public virtual IPluginInfo {
 public:
  explicit CPluginInfo(IPtr<IPlugin> plugin);

  HRESULT getInfo(std::int32_t index, std::string& text) override;
  HRESULT getName(std::string& name) override;
  HRESULT getPluginObject(IPtr<IInterface>& plugin) override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;
  const TDispatchTable& dispatchTable() const override;

 private:
  std::string info(std::int32_t index);
  std::string name();
  IPtr<IInterface> pluginObject() const { return _plugin; }

  IPtr<IPlugin> _plugin;
};

// The internal application object of start-up.
IPtr<IApplication> create_application_object();

}  // namespace quorix
