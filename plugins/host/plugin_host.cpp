/*
 * Keeps the registered plug-ins in order and drives their start and end. An object enters through
 * add, which asks accept, runs onAdd and only then lists it; removeAll runs onRemove on the listed
 * objects and then empties the list. The base class leaves these three hooks neutral, and
 * CQuor_PluginHost overrides them to speak both plug-in protocols. Built-ins come from a table of
 * factories that has to be filled before registerBuiltins; the modules of a folder follow them.
 */
#include "plugins/host/plugin_host.h"

#include <exception>
#include <iostream>

#include "core/base/exception_log.h"

namespace quorix {

namespace {

// Indexed by TBuiltinPlugin, so the names must keep the order of its enumerators.
constexpr std::array<std::string_view, BuiltinPluginCount> kFactoryNames = {
    "create_finder_plugin",           "create_lights_plugin",           "create_kray_export_plugin",
    "create_image_export_plugin",     "create_cube_export_plugin",      "create_obj_export_plugin",
    "create_shape_dxf_export_plugin", "create_mesh_properties_plugin",  "create_lathe_plugin",
    "create_text3d_plugin",           "create_replace_element_plugin",  "create_explode_plugin",
    "create_texture_import_plugin",   "create_camera_tracker_plugin",   "create_notification_plugin",
    "create_update_check_plugin",     "create_replace_tools_plugin",    "create_multimesh_plugin",
    "create_dimension_layers_plugin", "create_properties_editor_plugin"};

// Built on first use, so a slot can be filled even before the globals of this unit are
// constructed.
std::array<TPluginFactory, BuiltinPluginCount>& Factories() {
  static std::array<TPluginFactory, BuiltinPluginCount> factories;
  return factories;
}

// The nested plug-ins an older collection delivers.
template <class F>
void ForEachOlderNested(IPluginCollection* collection, const F& visit) {
  IPtr<IPluginEnumerator> enumerator;
  OleCheck(collection->enumPlugins(enumerator));
  if (!enumerator) return;
  OleCheck(enumerator->reset());
  for (;;) {
    IPtr<IInterface> item;
    bool delivered = false;
    OleCheck(enumerator->next(item, delivered));
    if (!delivered) break;
    visit(item.get());
  }
}

// Nested plug-ins first, then the object itself; no guard of its own.
void FinalizeNewer(IInterface* plugin) {
  // The recursion finishes a whole nested branch before its container. An exception ends the walk
  // and is caught in onRemove.
  if (const IPtr<INPlugin_collection> collection = query<INPlugin_collection>(plugin)) {
    for (const IPtr<IInterface>& item : collection->getPlugins()) FinalizeNewer(item.get());
  }
  if (const IPtr<INPlugin_finalize> finalizer = query<INPlugin_finalize>(plugin))
    finalizer->finalize(GetApplication());
}

}  // namespace

CPluginHost::CPluginHost() : _plugins(make<CList<IInterface>>()) {}

CPluginHost::~CPluginHost() {
  try {
    removeAll();
  } catch (...) {
    LogException(std::current_exception(), this);
  }
}

void CPluginHost::add(IInterface* plugin) {
  if (!accept(plugin)) return;
  // Runs before the object is listed, so a plug-in that asks for the list while it initialises
  // does not find itself there.
  onAdd(plugin);
  _plugins->add(plugin);
}

void CPluginHost::addAll(IIterable<IInterface>* plugins) {
  for (const IPtr<IInterface>& plugin : plugins->getEnumerator()) add(plugin.get());
}

void CPluginHost::removeAll() {
  // Objects go in the order they were added and stay listed until the last one has been through
  // onRemove.
  for (std::int32_t i = 0; i < _plugins->getCount(); ++i) onRemove(_plugins->getItem(i).get());
  _plugins->clear();
}

IPtr<IIterator<IInterface>> CPluginHost::getPlugins() {
  return _plugins->getEnumerator();
}

// Lends the list's own storage instead of an enumerator, so the pointer is meant for use before
// the next add or removeAll.
const IPtr<IInterface>* CPluginHost::peekPlugins(std::int32_t& count) {
  count = _plugins->CList::getCount();
  return _plugins->data();
}

bool CPluginHost::getInterface(const TGUID& iid, void** obj) {
  return AnswerFace<IPluginHost>(this, iid, obj) || AnswerFace<IPluginSequence>(this, iid, obj) ||
         TSafeInterfacedObject::getInterface(iid, obj);
}

bool CPluginHost::accept(IInterface*) {
  return true;
}

void CPluginHost::onAdd(IInterface*) {}

void CPluginHost::onRemove(IInterface*) {}

TPluginFactory& BuiltinPluginFactory(TBuiltinPlugin plugin) {
  return Factories()[static_cast<std::size_t>(plugin)];
}

std::string_view BuiltinPluginName(TBuiltinPlugin plugin) {
  return kFactoryNames[static_cast<std::size_t>(plugin)];
}

void register_builtin_plugins(IPluginHost* host, bool developersMode) {
  // The developers' plug-in has the last slot: 20 slots are walked with the mode on, 19 without
  // it.
  const std::size_t count = developersMode ? BuiltinPluginCount : BuiltinPluginCount - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const TPluginFactory& factory = Factories()[i];
    if (!factory) {
      std::clog << "quorix: plug-in " << kFactoryNames[i] << " is not part of this build\n";
      continue;
    }
    // The temporary holds the new object until add returns; by then the list has its own
    // reference, or a refused object is let go.
    host->add(factory().get());
  }
}

CQuor_PluginHost::CQuor_PluginHost(std::function<bool()> developersMode, std::string modulesFolder,
                                   TWarning warning)
    : _developersMode(std::move(developersMode)),
      _modulesFolder(std::move(modulesFolder)),
      _warning(std::move(warning)) {}

// The list must be emptied here. In the base destructor onRemove would no longer reach this class,
// and _modules, destroyed in between, would already have closed the code the plug-ins run.
CQuor_PluginHost::~CQuor_PluginHost() {
  try {
    removeAll();
  } catch (...) {
    LogException(std::current_exception(), this);
  }
}

void CQuor_PluginHost::registerBuiltins() {
  // An unset function counts as developers' mode being off.
  register_builtin_plugins(this, _developersMode && _developersMode());
  if (_modulesFolder.empty()) return;
  const std::vector<std::string> failures = _modules.load(_modulesFolder, this);
  if (!failures.empty() && _warning) _warning(PluginModulesWarning(failures));
}

// The removeAll in the destructor then finds an empty list, so the plug-ins are not finalised
// twice.
void CQuor_PluginHost::shutdown() {
  removeAll();
}

bool CQuor_PluginHost::getInterface(const TGUID& iid, void** obj) {
  return AnswerFace<IQuor_PluginHost>(this, iid, obj) || CPluginHost::getInterface(iid, obj);
}

bool CQuor_PluginHost::accept(IInterface* plugin) {
  return Supports(plugin, IPlugin::iid) || Supports(plugin, INPlugin::iid);
}

// A failed initialisation leaves the plug-in listed, as it always was; the failure goes to the log
// instead of vanishing.
void CQuor_PluginHost::onAdd(IInterface* plugin) {
  CPluginHost::onAdd(plugin);
  try {
    // An object may speak both protocols, so all four interfaces are asked for. Nested objects
    // pass through onAdd alone: they are initialised but not listed, and each call has its own
    // guard, so one failing does not stop its siblings. A container that fails to initialise skips
    // the steps after it, its nested plug-ins included.
    if (const IPtr<IInitializePlugin> older = query<IInitializePlugin>(plugin))
      OleCheck(older->initialize(GetApplication()));
    if (const IPtr<IPluginCollection> collection = query<IPluginCollection>(plugin))
      ForEachOlderNested(collection.get(), [this](IInterface* item) { onAdd(item); });
    if (const IPtr<INPlugin_initialize> newer = query<INPlugin_initialize>(plugin))
      newer->initialize(GetApplication());
    if (const IPtr<INPlugin_collection> collection = query<INPlugin_collection>(plugin)) {
      for (const IPtr<IInterface>& item : collection->getPlugins()) onAdd(item.get());
    }
  } catch (...) {
    LogException(std::current_exception(), plugin);
  }
}

void CQuor_PluginHost::onRemove(IInterface* plugin) {
  try {
    // Runs against the order of onAdd: the newer protocol first, the older object itself last.
    // FinalizeNewer has already walked the newer collections, so only older ones are visited here.
    FinalizeNewer(plugin);
    if (const IPtr<IPluginCollection> collection = query<IPluginCollection>(plugin))
      ForEachOlderNested(collection.get(), [this](IInterface* item) { onRemove(item); });
    if (const IPtr<IFinalizePlugin> older = query<IFinalizePlugin>(plugin))
      OleCheck(older->finalize(GetApplication()));
  } catch (...) {
    LogException(std::current_exception(), plugin);
  }
  CPluginHost::onRemove(plugin);
}

IPtr<IQuor_PluginHost> create_plugin_host(std::function<bool()> developersMode, std::string modulesFolder,
                                          CQuor_PluginHost::TWarning warning) {
  return IPtr<IQuor_PluginHost>(
      make<CQuor_PluginHost>(std::move(developersMode), std::move(modulesFolder), std::move(warning)));
}

}  // namespace quorix
