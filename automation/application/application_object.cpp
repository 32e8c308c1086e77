/*
 * Exposes the running program to automation clients and plug-ins. Calls by name go through a
 * dispatch table to small adapters, which call the status-returning methods; StatusOf turns
 * exceptions into statuses there, and Check turns failed statuses back into exceptions for the
 * dispatcher. An object in client mode keeps the main window disabled and the view in wireframe,
 * and lifts both only while a command runs. A shared count admits one such client at a time. The
 * plug-in list and the service objects are thin layers over the program's global registries and
 * the editor.
 */
#include "automation/application/application_object.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <exception>

#include "app/host/main_form_intf.h"
#include "app/startup/quor_tools.h"
#include "automation/application/quor_settings.h"
#include "core/base/exception_log.h"
#include "core/base/named_object.h"
#include "core/config/config_impl.h"
#include "core/config/format_settings.h"
#include "core/runtime/fibers.h"
#include "core/runtime/generators.h"
#include "editor/forms/material_property_form.h"
#include "editor/partsed.h"
#include "scene/entities/pimp_structure_entity.h"
#include "ui/forms/mbox.h"

namespace quorix {

namespace {

// The number of objects in client mode. It stays at 0 or 1, because Initialize waits for 0 before
// it adds one.
int gClientCount = 0;

// The work of an automation method as its status; a failure that carries a status keeps it.
template <class F>
HRESULT StatusOf(F&& work) {
  // The order of the handlers matters. EStopFiber must pass through, since it unwinds a fiber that
  // is being stopped and swallowing it would let the fiber run on. The two exceptions with a
  // status come next, and whatever is left becomes E_UNEXPECTED, so that no other exception
  // crosses the automation boundary.
  try {
    work();
    return S_OK;
  } catch (const EStopFiber&) {
    throw;
  } catch (const EAutomationError& error) {
    return error.getStatus();
  } catch (const EOleSysError& error) {
    return error.getErrorCode();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// The counterpart of StatusOf for the dispatch adapters. Only negative values are failures, so
// S_FALSE (1) passes like S_OK. The text of the first exception was lost when it became a status;
// the new one can name only the code, for example 80004001 for E_NOTIMPL.
void Check(HRESULT status) {
  if (status >= 0) return;
  char text[64];
  // In UTF-8 the text takes 49 bytes before the code and 57 with its eight digits, which fits the
  // buffer with the terminator. A longer wording needs a larger buffer, or snprintf cuts the code
  // off.
  std::snprintf(text, sizeof text, "Операция не выполнена, код %08X", static_cast<std::uint32_t>(status));
  throw EAutomationError(status, text);
}

IMainForm& MainForm() {
  IMainForm* form = GetMainForm();
  if (!form) throw EAutomationError(E_UNEXPECTED, "Главное окно программы не открыто");
  return *form;
}

// For work that cannot go on without an editor: a missing window or editor becomes an exception,
// and through StatusOf the status E_UNEXPECTED.
TPartsEditor& Editor() {
  TPartsEditor* editor = MainForm().getEditor();
  if (!editor) throw EAutomationError(E_UNEXPECTED, "Редактор проекта не открыт");
  return *editor;
}

// The render settings of the editor, when there is one.
IRenderSettings* EditorRenderSettings() {
  // Unlike Editor, this answers nil instead of throwing, because the user interface is also
  // switched when no window or project editor exists, such as during shutdown.
  IMainForm* form = GetMainForm();
  TPartsEditor* editor = form ? form->getEditor() : nullptr;
  return editor ? editor->getRenderSettings() : nullptr;
}

// Raised when a maker slot is empty; the caller receives E_NOTIMPL, which tells it apart from the
// E_UNEXPECTED of a missing window or editor.
[[noreturn]] void NotBuilt(const char* what) {
  throw EAutomationError(E_NOTIMPL, std::string("Объект автоматизации недоступен: ") + what);
}

}  // namespace

// The slots through which other areas supply the project, user interface and price-list objects.
// An empty slot makes only its own property fail.
TApplicationMakers& ApplicationMakers() {
  static TApplicationMakers makers;
  return makers;
}

CApplicationObject::CApplicationObject() : TAutomatedObject(IApplication::iid) {}

void CApplicationObject::Initialize() {}

CQuor_Application::CQuor_Application(bool internal) : _internal(internal) {}

// Gives the window back to the user when the client lets go. An object that never entered client
// mode changed nothing and has nothing to undo.
CQuor_Application::~CQuor_Application() {
  if (!_clientMode) return;
  try {
    enableUserInterface();
  } catch (...) {
    // The exception is logged and goes no further: leaving a destructor it would end the program,
    // and the count below would not be lowered, so the next client would wait for ever.
    LogException(std::current_exception(), this);
  }
  --gClientCount;
}

int CQuor_Application::ClientCount() noexcept {
  return gClientCount;
}

// Puts the object into client mode once; an internal object and a repeated call return at once.
// The wait keeps handling events, because the release of the earlier client may itself arrive as
// one. The count is tested again after each round, so of several waiting objects only one gets
// through.
void CQuor_Application::Initialize() {
  if (_internal || _clientMode) return;
  // One client at a time: the next waits for the one before to be released.
  while (gClientCount != 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  ++gClientCount;
  // This must be set before the next call, which does nothing outside client mode.
  _clientMode = true;
  disableUserInterface();
}

// Saves the render quality and switches to wireframe, then disables the window. Calls must
// alternate with enableUserInterface: a second one in a row would save wireframe as the quality to
// restore.
void CQuor_Application::disableUserInterface() {
  if (!_clientMode) return;
  if (IRenderSettings* settings = EditorRenderSettings()) {
    _lastQuality = settings->getQuality();
    settings->setQuality(rqWireframe);
  }
  if (IMainForm* form = GetMainForm()) form->setEnabled(false);
}

// Restores the saved quality and enables the window, but stays in client mode, so that
// disableUserInterface can follow after a command.
void CQuor_Application::enableUserInterface() {
  if (!_clientMode) return;
  if (IRenderSettings* settings = EditorRenderSettings()) settings->setQuality(_lastQuality);
  if (IMainForm* form = GetMainForm()) form->setEnabled(true);
}

// Runs a command with the window enabled, so that the user can answer the dialogs it opens, and
// disables it again afterwards. For an internal object both switches do nothing and the command
// simply runs.
template <class F>
HRESULT CQuor_Application::userInterfaceCommand(F&& command) {
  return StatusOf([&] {
    enableUserInterface();
    try {
      command();
    } catch (...) {
      // The window is disabled on failure as well, before the exception goes on to StatusOf to
      // become the status; otherwise a failed command would leave the user working beside the
      // client.
      disableUserInterface();
      throw;
    }
    disableUserInterface();
  });
}

HRESULT CQuor_Application::newProject() {
  return userInterfaceCommand([] { MainForm().getCommands()->fileNew(); });
}

HRESULT CQuor_Application::openProject() {
  return userInterfaceCommand([] { MainForm().getCommands()->fileOpen(); });
}

HRESULT CQuor_Application::saveProject() {
  return userInterfaceCommand([] { MainForm().getCommands()->fileSave(); });
}

HRESULT CQuor_Application::saveProjectAs() {
  return userInterfaceCommand([] { MainForm().getCommands()->fileSaveAs(); });
}

HRESULT CQuor_Application::centerView() {
  return userInterfaceCommand([] { MainForm().getCommands()->viewCenter(); });
}

HRESULT CQuor_Application::messageBox(const std::string& text, std::int32_t flags, std::int32_t& button) {
  // The output is set before any work, here and in the other methods with one, so a failed call
  // leaves a defined value and not the caller's old one.
  button = 0;
  return userInterfaceCommand([&] { button = ShowMessageBox(text, flags); });
}

HRESULT CQuor_Application::browseLibrary(const std::string& fileName, std::int32_t kind, std::int32_t tab,
                                         bool& confirmed) {
  confirmed = false;
  return userInterfaceCommand([&] { confirmed = MainForm().showLibraryDialog(fileName, kind, tab); });
}

// Runs as a command although it only returns a value, so the window is enabled while the editor
// decides.
HRESULT CQuor_Application::canClose(bool& canClose) {
  canClose = false;
  return userInterfaceCommand([&] { canClose = Editor().getCanClose(); });
}

HRESULT CQuor_Application::getProject(IPtr<IInterface>& project) {
  project = nullptr;
  return StatusOf([&] {
    // The slot is tested before the editor is looked up: when both are missing the client gets
    // E_NOTIMPL, and with only the editor missing E_UNEXPECTED.
    const auto& maker = ApplicationMakers().project;
    if (!maker) NotBuilt("проект");
    project = maker(&Editor());
  });
}

HRESULT CQuor_Application::getUserInterface(IPtr<IUserInterface>& ui) {
  ui = nullptr;
  return StatusOf([&] {
    const auto& maker = ApplicationMakers().userInterface;
    if (!maker) NotBuilt("интерфейс пользователя");
    ui = maker();
  });
}

HRESULT CQuor_Application::getSettings(IPtr<ISettings>& settings) {
  settings = nullptr;
  return StatusOf([&] { settings = make<CQuor_Settings>(); });
}

HRESULT CQuor_Application::getVisible(bool& visible) {
  visible = false;
  return StatusOf([&] { visible = MainForm().getVisible(); });
}

HRESULT CQuor_Application::getRegistryKey(std::string& key) {
  key.clear();
  return StatusOf([&] { key = GetConfigurationKey(""); });
}

HRESULT CQuor_Application::getPriceLists(IPtr<IInterface>& priceLists) {
  priceLists = nullptr;
  return StatusOf([&] {
    const auto& maker = ApplicationMakers().priceLists;
    if (!maker) NotBuilt("прайс-листы");
    priceLists = maker();
  });
}

HRESULT CQuor_Application::setVisible(bool visible) {
  return userInterfaceCommand([&] { MainForm().setVisible(visible); });
}

HRESULT CQuor_Application::getPluginList(IPtr<IPluginList>& plugins) {
  plugins = nullptr;
  return StatusOf([&] { plugins = make<CPluginList>(); });
}

// Hands out the editor's own container, where getProject returns an object built by the maker. An
// editor without a container gives S_OK and nil; only a missing window or editor is a failure.
HRESULT CQuor_Application::getProjectObject(IPtr<IInterface>& project) {
  project = nullptr;
  return StatusOf([&] {
    if (TContainer* container = Editor().getContainer()) project = static_cast<IInterface*>(container);
  });
}

// Made on first request and then kept, so that later requests to this application object receive
// the same one. The NC sync and UI services below work the same way.
IPtr<IEventDispatcher> CQuor_Application::getDispatcher() {
  if (!_dispatcher) _dispatcher = make<CDispatcher>();
  return _dispatcher;
}

IPtr<INCSync> CQuor_Application::getNCSync() {
  if (!_ncsync) _ncsync = make<CNCSync>();
  return _ncsync;
}

IPtr<IFormatSettings> CQuor_Application::getFormatSettings() {
  return InputFormatSettings;
}

IPtr<INUI> CQuor_Application::getUI() {
  if (!_ui) _ui = make<CUI>();
  return _ui;
}

// Answers the application and host-service interfaces itself, the locale interfaces through an
// inner object, and leaves the rest to the base class.
bool CQuor_Application::getInterface(const TGUID& iid, void** obj) {
  IApplication* application = this;
  IHostServices3* services = this;
  // IApplication2 is not answered: clients of it ask for IApplication.
  if (AnswerFace<IApplication>(application, iid, obj) || AnswerFace<IApplication1>(application, iid, obj) ||
      AnswerFace<IHostServices3>(services, iid, obj) || AnswerFace<IHostServices2>(services, iid, obj) ||
      AnswerFace<IHostServices>(services, iid, obj))
    return true;
  // The locale is made on the first query for either interface and kept by its inner identity. As
  // usual in COM aggregation, that identity answers for the inner object itself, whereas a query
  // through its ILocale pointer would be handed back to this object.
  if (iid == ILocale::iid || iid == INamedValue::iid) {
    if (!_locale) _locale = GetInnerIdentity(static_cast<ILocale*>(make<CLocale>(application)));
    return _locale->QueryInterface(iid, obj) == S_OK;
  }
  return CApplicationObject::getInterface(iid, obj);
}

// Adapts a getter with one output parameter to the dispatch table, which wants the value as the
// result. The getter is a template argument, so each table entry is a separate function and needs
// no stored pointer.
template <class T, HRESULT (CQuor_Application::*Get)(T&)>
T CQuor_Application::dispatchGet() {
  T value{};
  Check((this->*Get)(value));
  return value;
}

template <HRESULT (CQuor_Application::*Run)()>
void CQuor_Application::dispatchRun() {
  Check((this->*Run)());
}

// Has its own adapter because the method takes arguments besides its output; the pressed button
// becomes the result of the call by name.
std::int32_t CQuor_Application::dispatchMessageBox(std::string text, std::int32_t flags) {
  std::int32_t button = 0;
  Check(messageBox(text, flags, button));
  return button;
}

bool CQuor_Application::dispatchBrowseLibrary(std::string fileName, std::int32_t kind, std::int32_t tab) {
  bool confirmed = false;
  Check(browseLibrary(fileName, kind, tab, confirmed));
  return confirmed;
}

void CQuor_Application::dispatchSetVisible(bool visible) {
  Check(setVisible(visible));
}

const TDispatchTable& CQuor_Application::dispatchTable() const {
  using A = CQuor_Application;
  // Built on the first call and shared by all application objects, since the entries are member
  // pointers and hold nothing of a particular object. Scripts find members by these strings, so
  // renaming one breaks them. Visible alone has a setter.
  static const TDispatchTable table =
      TDispatchTable()
          .method("newProject", &A::dispatchRun<&A::newProject>)
          .method("openProject", &A::dispatchRun<&A::openProject>)
          .method("saveProject", &A::dispatchRun<&A::saveProject>)
          .method("saveProjectAs", &A::dispatchRun<&A::saveProjectAs>)
          .method("centerView", &A::dispatchRun<&A::centerView>)
          .method("messageBox", &A::dispatchMessageBox)
          .method("browseLibrary", &A::dispatchBrowseLibrary)
          .method("canClose", &A::dispatchGet<bool, &A::canClose>)
          .property("Project", &A::dispatchGet<IPtr<IInterface>, &A::getProject>)
          .property("UserInterface", &A::dispatchGet<IPtr<IUserInterface>, &A::getUserInterface>)
          .property("Settings", &A::dispatchGet<IPtr<ISettings>, &A::getSettings>)
          .property("Visible", &A::dispatchGet<bool, &A::getVisible>, &A::dispatchSetVisible)
          .property("RegistryKey", &A::dispatchGet<std::string, &A::getRegistryKey>)
          .property("PriceLists", &A::dispatchGet<IPtr<IInterface>, &A::getPriceLists>)
          .property("PluginList", &A::dispatchGet<IPtr<IPluginList>, &A::getPluginList>)
          .property("ProjectObject", &A::dispatchGet<IPtr<IInterface>, &A::getProjectObject>);
  return table;
}

// With getValue this forms one name and value pair, "locale" and the program's language code.
std::string CLocale::getName() {
  return "locale";
}

std::string CLocale::getValue() {
  return GetLanguageCode();
}

// The dispatcher keeps no connections itself. It forwards to the program-wide event registry, so
// connections made through one dispatcher can be undone through another.
void CDispatcher::connect(IInterface* source, IInterface* target) {
  ConnectEvents(source, target);
}

bool CDispatcher::disconnect(IInterface* source, IInterface* target) {
  return DisconnectEvents(source, target);
}

void CDispatcher::disconnectSource(IInterface* source) {
  DisconnectEventSource(source);
}

void CDispatcher::disconnectTarget(IInterface* target) {
  DisconnectEventTarget(target);
}

bool CDispatcher::addListener(const TGUID& iid, IInterface* target) {
  return AddEventListener(iid, target);
}

bool CDispatcher::removeListener(const TGUID& iid, IInterface* target) {
  return RemoveEventListener(iid, target);
}

IPtr<IEventTargetIterator> CDispatcher::getTargets(const TGUID& iid, IInterface* source) {
  return GetEventTargets(iid, source);
}

void CNCSync::registerWindow(QWidget* window) {
  RegisterNCSyncWindow(window);
}

void CNCSync::unregisterWindow(QWidget* window) {
  UnregisterNCSyncWindow(window);
}

// Nil is ignored, while an object that is no entity raises EInvalidCast. These service methods
// return no status, so their exceptions, including a missing editor, reach the caller directly.
void CUI::showEntityProperties(IInterface* entity) {
  if (!entity) return;
  const IPtr<INEntity> face = query<INEntity>(entity);
  if (!face) throw EInvalidCast();
  Editor().entityProperties(EntityOf(face.get()));
}

void CUI::showProperties() {
  Editor().properties();
}

// Only the material's name is passed on, so the object needs to offer INamedObject and nothing
// more.
void CUI::editMaterial(IInterface* material) {
  const IPtr<INamedObject> named = query<INamedObject>(material);
  if (!named) throw EInvalidCast();
  editMaterialByName(named->getName());
}

void CUI::editMaterialByName(const std::string& name) {
  TMaterialPropertyForm* form = GetMaterialPropertyForm();
  // The name must be set before exec, which returns only when the dialog is closed.
  form->setMaterialName(name);
  form->exec();
}

CPluginList::CPluginList() : TAutomatedObject(IPluginList::iid) {}

// Counts the index down while walking the plug-ins: for index 2 the comparisons see 2, 1 and 0, so
// the third plug-in is returned. A negative index or one past the end gives nil, not an error.
IPtr<IPluginInfo> CPluginList::infoAt(std::int32_t index) {
  if (index < 0) return nullptr;
  for (const IPtr<IPlugin>& plugin : CPlugins<IPlugin>::plugins()) {
    if (index-- == 0) return make<CPluginInfo>(plugin);
  }
  return nullptr;
}

// Counts by walking the plug-ins on each call, so the result follows the registry and is not
// stored. An index obtained earlier may mean another plug-in once the registry has changed.
std::int32_t CPluginList::getCount() {
  std::int32_t count = 0;
  const IPtr<IIterator<IPlugin>> plugins = CPlugins<IPlugin>::plugins();
  while (plugins->moveNext()) ++count;
  return count;
}

TVariant CPluginList::getItem(std::int32_t index) {
  return TVariant(infoAt(index));
}

HRESULT CPluginList::_NewEnum(IPtr<IInterface>& enumerator) {
  enumerator = nullptr;
  return StatusOf([&] { enumerator = newEnumVariant(this, 0); });
}

// An index out of range still returns S_OK, so the caller has to test info for nil.
HRESULT CPluginList::item(std::int32_t index, IPtr<IPluginInfo>& info) {
  info = nullptr;
  return StatusOf([&] { info = infoAt(index); });
}

HRESULT CPluginList::count(std::int32_t& count) {
  count = 0;
  return StatusOf([&] { count = getCount(); });
}

bool CPluginList::getInterface(const TGUID& iid, void** obj) {
  return AnswerFace<IPluginList>(this, iid, obj) || AnswerFace<IVariantList>(this, iid, obj) ||
         TAutomatedObject::getInterface(iid, obj);
}

const TDispatchTable& CPluginList::dispatchTable() const {
  // These entries use the value-returning methods directly, so an exception reaches the dispatcher
  // with its own text instead of passing through a status.
  static const TDispatchTable table =
      TDispatchTable().property("Count", &CPluginList::getCount).method("item", &CPluginList::infoAt);
  return table;
}

CPluginInfo::CPluginInfo(IPtr<IPlugin> plugin)
    : TAutomatedObject(IPluginInfo::iid), _plugin(std::move(plugin)) {}

// A plug-in without a description gives an empty text. A failed status from one that has it is
// raised by OleCheck, and getInfo turns it back into a status for its caller.
std::string CPluginInfo::info(std::int32_t index) {
  std::string text;
  if (const IPtr<IPluginDescription> description = query<IPluginDescription>(_plugin.get()))
    OleCheck(description->getInfo(index, text));
  return text;
}

std::string CPluginInfo::name() {
  std::string text;
  OleCheck(_plugin->getName(text));
  return text;
}

HRESULT CPluginInfo::getInfo(std::int32_t index, std::string& text) {
  text.clear();
  return StatusOf([&] { text = info(index); });
}

HRESULT CPluginInfo::getName(std::string& name) {
  name.clear();
  // The parameter hides the method of the same name, so this-> is needed to call it.
  return StatusOf([&] { name = this->name(); });
}

HRESULT CPluginInfo::getPluginObject(IPtr<IInterface>& plugin) {
  plugin = _plugin;
  return S_OK;
}

// A query for IPlugin is answered with the wrapped plug-in's own pointer, so the caller then talks
// to the plug-in and no longer to this object.
bool CPluginInfo::getInterface(const TGUID& iid, void** obj) {
  return AnswerFace<IPluginInfo>(this, iid, obj) || AnswerFace<IPlugin>(_plugin.get(), iid, obj) ||
         TAutomatedObject::getInterface(iid, obj);
}

const TDispatchTable& CPluginInfo::dispatchTable() const {
  static const TDispatchTable table = TDispatchTable()
                                          .method("getInfo", &CPluginInfo::info)
                                          .property("Name", &CPluginInfo::name)
                                          .property("PluginObject", &CPluginInfo::pluginObject);
  return table;
}

// The object for the program's own use. Being internal, it never enters client mode: it waits for
// no client, is not counted as one and leaves the window enabled.
IPtr<IApplication> create_application_object() {
  return IPtr<IApplication>(make<CQuor_Application>(true));
}

}  // namespace quorix
