// The editor's files: opening (an element to insert, else a project by one of three roads), a new
// project, saving, importing and exporting elements, pictures of the view and printing. Each runs
// as a long operation and fires the plug-in hooks of its kind.

#include <filesystem>
#include <system_error>

#include "core/base/byte_stream.h"
#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "core/raster/dib_files.h"
#include "core/runtime/micro_threads.h"
#include "core/runtime/wait_ui_intf.h"
#include "core/stream/class_io.h"
#include "editor/hooks/automation_slot.h"
#include "editor/hooks/partsed_hooks.h"
#include "editor/partsed.h"
#include "render/data/renderer_settings.h"
#include "scene/parts/room_info_impl.h"

namespace quorix {

namespace {

constexpr double ToModel = 10000;
constexpr std::int32_t ExportResolution = 96;
constexpr std::uint32_t WaitBudget = 100;

// The bare pointer owns nothing: whoever registers a chain keeps it alive until another, or null,
// takes its place.
IBatchProcessor*& ImportChain() {
  static IBatchProcessor* chain = nullptr;
  return chain;
}
IBatchProcessor*& LoadChain() {
  static IBatchProcessor* chain = nullptr;
  return chain;
}
IPtr<ITextureSubstitute>& SubstituteHandler() {
  static IPtr<ITextureSubstitute> handler;
  return handler;
}
TPrintService& PrintServiceSlot() {
  static TPrintService service;
  return service;
}

// Fills the placeholders from left to right, as each pass replaces the first %s it finds. A
// pattern with a single %s takes just the first value.
std::string Format2(std::string_view pattern, const std::string& a, const std::string& b) {
  std::string out(pattern);
  for (const std::string* value : {&a, &b}) {
    const std::size_t at = out.find("%s");
    if (at == std::string::npos) break;
    out.replace(at, 2, *value);
  }
  return out;
}

// Ties beginLongOperation to endLongOperation, so an early return or an exception still ends the
// operation. Scopes nest: openFile holds one while importFileAt opens its own, so the editor's
// begin and end calls must bear nesting.
class TLongOperation {
 public:
  explicit TLongOperation(TPartsEditor& editor) : _editor(editor) { _editor.beginLongOperation(); }
  ~TLongOperation() {
    try {
      _editor.endLongOperation();
    } catch (...) {
      // An exception leaving a destructor would end the program, so it goes to the application's
      // handler instead.
      HandleApplicationException(std::current_exception());
    }
  }
  TLongOperation(const TLongOperation&) = delete;
  TLongOperation& operator=(const TLongOperation&) = delete;

 private:
  TPartsEditor& _editor;
};

// The texture cache asks the substitute while a project opens, and no longer after.
class TSubstituteScope {
 public:
  TSubstituteScope() {
    if (ITextureCache* cache = GetTextureCache()) cache->setSubstitute(SubstituteHandler().get());
  }
  // Puts null back, not the earlier value, so one such scope inside another would take the
  // substitute away from the outer one.
  ~TSubstituteScope() {
    if (ITextureCache* cache = GetTextureCache()) cache->setSubstitute(nullptr);
  }
  TSubstituteScope(const TSubstituteScope&) = delete;
  TSubstituteScope& operator=(const TSubstituteScope&) = delete;
};

// The room reader skips the mirror flags while this lives.
class TRoomCompatibility {
 public:
  TRoomCompatibility() { roomMirrorsAbsent = true; }
  ~TRoomCompatibility() { roomMirrorsAbsent = false; }
  TRoomCompatibility(const TRoomCompatibility&) = delete;
  TRoomCompatibility& operator=(const TRoomCompatibility&) = delete;
};

// The wait window hears the renderer while it renders.
class TWaitConnection {
 public:
  // Keeps bare pointers, so source and wait must outlive this object. Callers declare it after
  // their smart pointers; locals are destroyed in reverse order, which disconnects before either
  // side is released.
  TWaitConnection(IInterface* source, IWaitUI* wait) : _source(source), _wait(wait) {
    ConnectEvents(_source, _wait, "renderer -> wait");
  }
  ~TWaitConnection() { DisconnectEvents(_source, _wait); }
  TWaitConnection(const TWaitConnection&) = delete;
  TWaitConnection& operator=(const TWaitConnection&) = delete;

 private:
  IInterface* _source;
  IWaitUI* _wait;
};

// Puts the face's name before the extension: plan.jpg with face 2 becomes plan.back.jpg, and a
// name without an extension just gains .back. face indexes the table unchecked and must be 0 to 5.
std::string WithFaceName(const std::string& fileName, int face) {
  static constexpr const char* names[6] = {"left", "bottom", "back", "right", "top", "front"};
  const std::filesystem::path path(fileName);
  std::filesystem::path result = path;
  result.replace_extension(std::string(".") + names[face] + path.extension().string());
  return result.string();
}

}  // namespace

void SetImportBatchChain(IBatchProcessor* chain) {
  ImportChain() = chain;
}

void SetLoadBatchChain(IBatchProcessor* chain) {
  LoadChain() = chain;
}

void SetTextureSubstituteHandler(ITextureSubstitute* handler) {
  SubstituteHandler() = handler;
}

void SetPrintService(TPrintService service) {
  PrintServiceSlot() = std::move(service);
}

// ---- opening -------------------------------------------------------------------------------------

void TPartsEditor::afterOpenHooks() {
  CallHooks<IAfterOpenHook>([this](IAfterOpenHook* hook) { hook->afterOpen(ProjectObjectOf(this).get()); });
  CallHooks<INHook_after_project_open>(
      [this](INHook_after_project_open* hook) { hook->execute(_container->getNProject()); });
}

// Returns false only when getCanClose refuses; other failures leave as exceptions. An empty name
// starts a new project, while a name that is not a regular file ends in EFOpenError.
bool TPartsEditor::openFile(const std::string& aFileName) {
  const TLongOperation operation(*this);
  std::error_code error;
  if (!aFileName.empty() && std::filesystem::is_regular_file(aFileName, error)) {
    const TSubstituteScope substitute;
    // The substitute dialog's modal loop runs the pump: no frame may draw a project half read.
    if (_renderer) _renderer->stop();
    try {
      const TViewInfo* view = getViewInfo();
      const int horz = view ? int(view->getHorzFace()) : int(TFace::Back);
      // (horz + 3) % 6 pairs the face numbers three apart: 0 with 3, 1 with 4, 2 with 5. Without a
      // view, TFace::Back is the starting face.
      importFile(aFileName, TFace((horz + 3) % 6));
      saveUndo(false, true);
      // An inserted element joins the current project, so this road asks no getCanClose, sets no
      // file name and calls no open hooks. Only EWrongSignature leads on to the project roads;
      // another error leaves openFile from here.
      return true;
    } catch (const EWrongSignature&) {
      // Not an element file: the project roads take over.
    }
    if (!getCanClose()) return false;
    // Cleared before loading, so a road that fails cannot leave the old name attached to other
    // contents.
    setFileName("");
    CallHooks<INHook_before_project_open>(
        [&](INHook_before_project_open* hook) { hook->execute(_container->getNProject(), aFileName); });
    try {
      _container->loadFromFile(aFileName, LoadChain(), nullptr);
      fitCameras();
      setFileName(aFileName);
    } catch (const std::exception&) {
      try {
        // A file read by this road gets no setFileName afterwards, so the project stays without a
        // name.
        _container->loadFromUndo(aFileName, LoadChain(), nullptr);
        fitCameras();
      } catch (const std::exception&) {
        try {
          // Covers just this one attempt: the object is destroyed before the handler below runs,
          // so the flag is down again there.
          const TRoomCompatibility compatibility;
          _container->loadFromFile(aFileName, LoadChain(), nullptr);
          fitCameras();
          setFileName(aFileName);
        } catch (...) {
          // A failed read may leave the container half filled, so a new project replaces it before
          // the error goes on. What is thrown is the error of this last attempt, not of the first
          // two.
          _container->__newFile();
          fitCameras();
          update(true, true);
          throw;
        }
      }
    }
    if (_renderer) _renderer->setNoLightWarning(NoLightWarning);
    afterOpenHooks();
    update(true, true);
    return true;
  }
  if (!aFileName.empty()) {
    throw EFOpenError(Format2(SCannotOpenFile, aFileName, SystemErrorText(ENOENT)));
  }
  if (!getCanClose()) return false;
  try {
    setFileName("");
    _container->__newFile();
    fitCameras();
    newRoom();
    setFileName("");
    afterOpenHooks();
  } catch (const EAbort&) {
    // EAbort leaves unchanged, while other standard exceptions are wrapped in EFCreateError with
    // their text. Handlers are tried in order, so this one has to stand first.
    throw;
  } catch (const std::exception& e) {
    throw EFCreateError(Format2(SCannotCreateFile, aFileName, e.what()));
  }
  return true;
}

// Drops the undo steps gathered while a new project was set up; with an unmodified buffer it does
// nothing. setModified follows clear so that the project still counts as changed.
void TPartsEditor::resetNewProject() {
  IUndoBuffer* buffer = _container->getUndoBuffer();
  if (!buffer->getModified()) return;
  buffer->clear();
  buffer->changed(1);
  buffer->setModified(true);
  update(false, false);
}

// Each properties step is followed by its own resetNewProject, so neither leaves its undo steps
// behind.
void TPartsEditor::newRoom() {
  if (InfoPrompt) {
    projectProperties(false);
    resetNewProject();
  }
  roomProperties(false, false, TFace::Left);
  resetNewProject();
}

// ---- saving, importing, exporting ----------------------------------------------------------------

void TPartsEditor::saveFile(const std::string& aFileName) {
  // The before hooks run outside the try block: if one throws, nothing is written and the after
  // hooks are not called.
  CallHooks<IBeforeSaveHook>(
      [this](IBeforeSaveHook* hook) { hook->beforeSave(ProjectObjectOf(this).get()); });
  CallHooks<INHook_before_project_save>(
      [&](INHook_before_project_save* hook) { hook->execute(_container->getNProject(), aFileName); });
  try {
    const TLongOperation operation(*this);
    _container->saveToFile(aFileName, true, false);
    _isFromSAV = false;
    setFileName(aFileName);
  } catch (...) {
    // Runs on failure too, so a hook that prepared something before the save also hears of its
    // end; the error then goes on to the caller.
    CallHooks<INHook_after_project_save>(
        [this](INHook_after_project_save* hook) { hook->execute(_container->getNProject()); });
    throw;
  }
  CallHooks<INHook_after_project_save>(
      [this](INHook_after_project_save* hook) { hook->execute(_container->getNProject()); });
}

void TPartsEditor::importFile(const std::string& aFileName, TFace face) {
  _dragFace = face;
  const std::int32_t rotation = quarterTurnsForFace(face);
  const TViewInfo* view = getViewInfo();
  TVector_4 offset = view ? view->getOrigin() : TVector_4{};
  // Only the three coordinates are scaled, not the fourth component: an origin of (1, 0, 2) gives
  // (10000, 0, 20000).
  for (int i = 0; i < 3; ++i) offset[i] *= ToModel;
  importFileAt(aFileName, offset, rotation);
}

void TPartsEditor::importFileAt(const std::string& aFileName, const TVector_4& offset,
                                std::int32_t initialRotation) {
  const TLongOperation operation(*this);
  // The loaded elements are the selection that the next calls move and rotate. A throw here ends
  // the import before anything is moved, as openFile needs when it tries a file that holds a
  // project.
  _container->loadSelectsFromFile(aFileName, ImportChain(), nullptr);
  _container->moveSelectsTo(offset[0], offset[1], offset[2]);
  for (std::int32_t i = 0; i < initialRotation; ++i) _container->rotateSelects(yAxis, false);
  CallHooks<IAfterLoadHook>([this](IAfterLoadHook* hook) {
    const IPtr<ILazySelection> lazy(make<CLazySelection>(this));
    hook->afterLoad(lazy.get());
  });
  setFlags({});
}

void TPartsEditor::exportFile(const std::string& aFileName) {
  const TLongOperation operation(*this);
  _container->saveSelectsToFile(aFileName, true);
  setFlags({});
}

// ---- pictures ------------------------------------------------------------------------------------

TDIBHolder TPartsEditor::getImage(std::int32_t width, std::int32_t height, bool use_scale) {
  const IPtr<IWaitUI> wait = CreateWaitUI(std::string(SExportImageWait));
  const IPtr<IImageRenderer> renderer = renderer_creator()->getFactory()->createExportRenderer();
  const TWaitConnection connection(renderer.get(), wait.get());
  const IPtr<IYield> yield = wait ? CreateWaitUIYield(wait.get(), WaitBudget) : nullptr;
  return renderer->render(_container, getViewInfo(), _settings->getSettings(), width, height, use_scale,
                          ExportResolution, yield.get());
}

TCubeImage TPartsEditor::getCube(std::int32_t size, bool use_scale) {
  // Pairs of x and y angles in the order of the names in WithFaceName: entry 1, {90, 0}, is
  // written as bottom. Changing one order without the other would mislabel the pictures.
  static constexpr double angles[6][2] = {{0, 270}, {90, 0}, {0, 0}, {0, 90}, {-90, 0}, {0, 180}};
  const IPtr<IWaitUI> wait = CreateWaitUI(std::string(SExportImageWait));
  const IPtr<IImageRenderer> renderer = renderer_creator()->getFactory()->createExportRenderer();
  renderer->setMultiplier(6);
  const TWaitConnection connection(renderer.get(), wait.get());
  const IPtr<IYield> yield = wait ? CreateWaitUIYield(wait.get(), WaitBudget) : nullptr;
  const TStreamablePtr<TViewInfo> view = MakeOwned<TViewInfo>();
  // The faces are drawn from a copy, so turning the observer leaves the editor's own view alone.
  if (const TViewInfo* current = getViewInfo()) view->assign(*current, true);
  view->setOrientation(voCustom);
  view->force();
  const TRenderSettingsRec settings = _settings->getSettings();
  TCubeImage cube;
  for (int face = 0; face < 6; ++face) {
    view->beginUpdate();
    view->observer->set_angle_x(angles[face][0]);
    view->observer->set_angle_y(angles[face][1]);
    view->observer->set_angle_z(0);
    view->endUpdate();
    cube[face] = renderer->render(_container, view.get(), settings, size, size, use_scale, ExportResolution,
                                  yield.get());
  }
  return cube;
}

void TPartsEditor::writeDIB(const std::string& fileName, const TDIB& dib, bool asJPEG) {
  SaveDIBToFile(fileName, asJPEG ? TDIBFileKind::dfkJPEG : TDIBFileKind::dfkBMP, dib);
}

void TPartsEditor::exportImage(const std::string& fileName, std::int32_t width, std::int32_t height,
                               bool use_scale, bool asJPEG) {
  // Rendered before the long operation begins, since getImage brings its own wait window. A null
  // result writes no file.
  const TDIBHolder dib = getImage(width, height, use_scale);
  const TLongOperation operation(*this);
  if (dib) writeDIB(fileName, *dib, asJPEG);
}

void TPartsEditor::exportCube(const std::string& fileName, std::int32_t size, bool use_scale, bool asJPEG) {
  const TCubeImage cube = getCube(size, use_scale);
  const TLongOperation operation(*this);
  for (int face = 0; face < 6; ++face) {
    if (cube[face]) writeDIB(WithFaceName(fileName, face), *cube[face], asJPEG);
  }
}

void TPartsEditor::print(bool preview) {
  const TPrintService& service = PrintServiceSlot();
  if (!service.run) return;
  const IPtr<IWaitUI> wait = CreateWaitUI(std::string(SPrintWait));
  TViewInfo* view = getViewInfo();
  const IPtr<IPrintPageRenderer> page =
      renderer_creator()->getFactory()->createPrinterRenderer(_container, view, _settings->getSettings());
  // Has to live until service.run returns, since the page may be drawn in there.
  const TWaitConnection connection(page.get(), wait.get());
  std::vector<IPtr<IPrintPageRenderer>> pages{page};
  if (service.infoPage) pages.push_back(service.infoPage(_container->getProjectInfo()));
  service.run(pages, preview, wait.get());
}

}  // namespace quorix
