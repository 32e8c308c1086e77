#include "app/startup/quor_init.h"

#include <QGuiApplication>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/startup/batch_processor_impl.h"
#include "app/startup/command_line.h"
#include "app/startup/program_settings.h"
#include "app/startup/quor_tools.h"
#include "automation/binder/data_binder.h"
#include "core/base/exception_log.h"
#include "core/config/debug_switches.h"
#include "core/config/format_settings.h"
#include "core/config/paths.h"
#include "core/runtime/fibers.h"
#include "core/runtime/qt/micro_threads_pump.h"
#include "core/runtime/wait_ui_intf.h"
#include "core/stream/streamfactory.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "editor/base/editor.h"
#include "editor/dimensions/new_dimensions_actions.h"
#include "editor/editor_dialogs.h"
#include "editor/partsed.h"
#include "editor/partsed_states.h"
#include "editor/partsed_transforms.h"
#include "library/model/libitems.h"
#include "platform/gl/gl_platform.h"
#include "platform/program_files.h"
#include "platform/qt/qt_clipboard.h"
#include "prices/model/price_inf.h"
#include "prices/model/prices.h"
#include "prices/model/proj_inf.h"
#include "prices/model/tarvello.h"
#include "prices/print/prev_frm.h"
#include "prices/print/print_preview_impl.h"
#include "prices/print/print_project_info.h"
#include "prices/print/wait_ui_impl.h"
#include "prices/windows/prices_modal_frm.h"
#include "render/data/renderer_intf.h"
#include "render/data/renderer_settings.h"
#include "render/data/scan_geometry.h"
#include "render/data/scan_helpers.h"
#include "render/gl/draw/gl_environmentmap.h"
#include "render/gl/draw/gl_resource_textures.h"
#include "render/gl/frame/gl_renderer.h"
#include "render/gl/platform/gl_tweaks.h"
#include "render/gl/shading/gl_cg_shaders.h"
#include "render/software/idle_task_queue.h"
#include "render/software/software_renderers.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_clipboard.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/lights/pimp_structure_lights.h"
#include "scene/materials/renderer_textures.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/meshes/pimp_structure_mesh.h"
#include "scene/meshes/pimp_structure_mesh_borg.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/parts_obsolete.h"
#include "scene/parts/room_info_impl.h"
#include "scene/shapes/shapes.h"
#include "ui/docking/tool_dockers.h"
#include "ui/forms/clr_sbox.h"
#include "ui/forms/mbox.h"
#include "ui/forms/vcl_forms_overlay.h"

namespace quorix {

namespace {

bool gUnitsInitialised = false;
std::unique_ptr<CMicroThreadsPump> gPump;

TRecentFilesHooks gRecentFilesHooks;

// What start-up made and shutdown releases, in the order it was made.
struct TStartupState {
  bool initialised = false;
  bool configSwitch = false;
  IPtr<IBatchProcessor> importChain;
  IPtr<IBatchProcessor> loadChain;
  IPtr<IInterface> textureSubstitute;
};
TStartupState gState;

constexpr std::string_view kPriceListLineErrorText =
    "Ошибка чтения прайс-листа.\r\n\r\n%s\r\n\r\nВозможна неточность расчётов.";
constexpr const char* kPriceListErrorText = "Ошибка чтения прайс-листа.\r\nВозможна неточность расчётов.";

// The program file's name with another extension, beside the program.
std::string ProgramFileWithExtension(const std::string& extension) {
  return platform::ProgramFolder() + platform::ProgramName() + extension;
}

void LoadPriceCategories(TPriceCategories& categories, const std::string& extension) {
  // A missing or unreadable file leaves the list as it is, without a word.
  try {
    categories.loadFromFile(LocatePriceCategoryFile(ProgramFileWithExtension(extension)));
  } catch (const std::exception&) {
    HandleApplicationException(std::current_exception());
  }
}

}  // namespace

void RunUnitInitialisations() {
  if (gUnitsInitialised) return;
  gUnitsInitialised = true;
  // The exception-log flag and the FPU control word from the debug values.
  InitDebugSwitches();
  // The main thread becomes the main fiber before any micro-thread exists.
  MainFiber();
  RegisterVersionClasses();
  RegisterViewClasses();
  RegisterPropertySetFactory();
  // The unit spin edits take the input format when the format settings are made (start-up).
  RegisterDimensionFactories();
  init_default_folders();
  // The graphics-problem message gets its number now, before a renderer can post it.
  ShadowMapFailedMessage();
  RegisterShapeClasses();
  RegisterFlatShapeClass();
  RegisterMeshDataFactory();
  RegisterMeshFactories();
  RegisterMeshedShapeClass();
  RegisterRoomClass();
  IdleEventQueue();
  RegisterObsoletePartClasses();
  InstallToolDockers();
  RegisterEditorDialogs();
  LoadLogoImage(platform::ProgramFolder() + "LOGO.BMP");
  RegisterProjectInfoClasses();
  RegisterPriceInfoClasses();
  // The automation reference counter belongs to the plug-in host.
  RegisterDataBinderAssigners();
  RegisterOverlayFormMessages();
  RegisterViewFactory();
  // The entity clipboard's formats are named by the clipboard service itself.
  RegisterGroupClass();
  RegisterWaitUI();
  InstallPricePicker();
  InstallLogoPlugins();
  // The hot-tracking hook and the replace frame's assigner belong to the built-in plug-ins.
  // The six dimension-layer colours are the setting's initial value.
  // The message pump and the plug-in toolbars and dockers belong to the plug-in host.
  LoadTweaks();
  gPump = std::make_unique<CMicroThreadsPump>();
  InstallRenderGeometryAccess();
  RegisterPartPluginLight();
  RegisterDimensionActions();
  InstallSelectionMoves();
  InstallEditorStates();
  // The light frames register with the editor's areas.
  // Both cursor sets, so that switching hands takes effect at the next cursor change.
  LoadEditorCursors(7100);
  LoadEditorCursors(8100);
}

void RunUnitFinalisations() {
  if (!gUnitsInitialised) return;
  gPump.reset();
  UnregisterEditorDialogs();
  UninstallToolDockers();
  UnloadEditorCursors(8100);
  UnloadEditorCursors(7100);
  LogoDrawer = nullptr;
  SetWaitUIFactory(nullptr);
  LoadLogoImage("");
  gUnitsInitialised = false;
}

TStartupSlots& StartupSlots() {
  static TStartupSlots startup;
  return startup;
}

const TRecentFilesHooks& RecentFilesHooks() {
  return gRecentFilesHooks;
}

IBatchProcessor* ImportBatchChain() {
  return gState.importChain.get();
}

IBatchProcessor* LoadBatchChain() {
  return gState.loadChain.get();
}

std::string LocatePriceCategoryFile(const std::string& fileName) {
  std::error_code error;
  if (std::filesystem::is_regular_file(fileName, error)) return fileName;
  return PricesFolder + std::filesystem::path(fileName).filename().string();
}

void LoadSupplierPriceTables() {
  try {
    const TStartupSlots& startup = StartupSlots();
    const std::string folder =
        startup.selectPriceListFolder ? startup.selectPriceListFolder(PricesFolder) : PricesFolder;
    LoadPriceTables(folder);
  } catch (const EPricesParseLine& error) {
    FormatMessageBox(kPriceListLineErrorText, {error.what()}, MB_ICONWARNING);
  } catch (const std::exception&) {
    ShowMessageBox(kPriceListErrorText, MB_ICONWARNING);
  }
}

void StartupInitialize(const TCommandLine& commandLine) {
  if (gState.initialised) return;
  gState.initialised = true;
  gState.configSwitch = commandLine.hasSwitch("config");
  CreateDefaultFormatSettings();
  const TStartupSlots& startup = StartupSlots();
  if (startup.createPluginHost) startup.createPluginHost();
  ReadProgramSettings("");
  if (ProgramSettings.general.splashScreen && commandLine.showsSplash() && startup.showSplash)
    startup.showSplash();
  // A missing or unreadable picture leaves none.
  LoadBackgroundTexture(platform::ProgramFolder() + "BKGND.BMP");
  gState.importChain = NewGroupBatch(NewUnlockPositionImportBatch(nullptr).get());
  gState.loadChain = NewUnlockPositionLoadBatch(nullptr);
  SetImportBatchChain(gState.importChain.get());
  SetLoadBatchChain(gState.loadChain.get());
  LibraryBatchChains = {&ImportBatchChain, &LoadBatchChain};
  LibraryConfirm = [](const std::string& question) {
    return ShowMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  };
  if (startup.createTextureSubstitute) gState.textureSubstitute = startup.createTextureSubstitute();
  SetTextureSubstituteHandler(query<ITextureSubstitute>(gState.textureSubstitute.get()).get());
  PreviewTitleSource = &GetTitleText;
  SetPrintPreviewService(create_print_preview_service());
  // The editor prints its view and the project information page through the preview service, on
  // the program's page setup.
  SetPrintService({[](TStreamable* info) {
                     auto* projectInfo = dynamic_cast<TProjectInfoBase*>(info);
                     return projectInfo ? CreatePrintPageRenderer(projectInfo) : IPtr<IPrintPageRenderer>();
                   },
                   [](const std::vector<IPtr<IPrintPageRenderer>>& pages, bool preview, IWaitUI* wait) {
                     if (IPrintPreview* service = GetPrintPreviewService())
                       service->print(pages, wait, ProgramSettings.printPageSetup, preview);
                   }});
  gRecentFilesHooks.read = [](const std::string& path) { return expand_path_variables(path); };
  gRecentFilesHooks.write = [](const std::string& path) { return collapse_path_variables(path); };
  const auto systemClipboard = std::make_shared<platform::TQtClipboard>();
  platform::SetSystemClipboard(systemClipboard);
  EntityClipboard = CreateClipboard(ProgramSettings.edit.undoPath, systemClipboard);
  RegisterStreamFactories();
  LoadPriceCategories(GetPartCategories(), ".ESE");
  LoadPriceCategories(GetMaterialCategories(), ".MSE");
  SetPriceCategoryFiles(LocatePriceCategoryFile(ProgramFileWithExtension(".ESE")),
                        LocatePriceCategoryFile(ProgramFileWithExtension(".MSE")));
  LoadSupplierPriceTables();
  LoadBuiltinTexturesFromResources();
  LoadBuiltinTexturesFromFiles();
  // The engine the settings ask for; without OpenGL (an offscreen display) the software one draws,
  // and the setting stays as the user left it.
  const bool openGL = ProgramSettings.display.openglUse && QGuiApplication::platformName() != "offscreen";
  InstallOpenGLSurfaceFactory(GetOpenGLRendererFactory());
  renderer_creator()->setFactory(openGL ? GetOpenGLRendererFactory() : GetSoftwareRendererFactory());
}

bool StartupFinalize() {
  if (!gState.initialised) return true;
  FreePriceTables();
  UnregisterStreamFactories();
  gRecentFilesHooks = {};
  EntityClipboard = nullptr;
  platform::SetSystemClipboard(nullptr);
  SetTextureSubstituteHandler(nullptr);
  SetPrintService({});
  SetPrintPreviewService(nullptr);
  PreviewTitleSource = nullptr;
  gState.textureSubstitute = nullptr;
  ReleaseLibraryCache();
  LibraryBatchChains = {};
  LibraryConfirm = nullptr;
  SetLoadBatchChain(nullptr);
  SetImportBatchChain(nullptr);
  gState.loadChain = nullptr;
  gState.importChain = nullptr;
  bool written = true;
  try {
    WriteProgramSettings("", gState.configSwitch);
  } catch (const std::exception& error) {
    HandleApplicationException(std::current_exception());
    std::cerr << "quorix: " << error.what() << '\n';
    written = false;
  }
  const TStartupSlots& startup = StartupSlots();
  if (startup.releasePluginHost) startup.releasePluginHost();
  ReleaseDefaultFormatSettings();
  renderer_creator()->setFactory(nullptr);
  ReleaseShaderCache();
  ReleaseResourceTextures();
  ReleaseEnvironmentMap();
  ReleaseTextureCache();
  ReleaseMeshData();
  FreeBackgroundTexture();
  UnregisterViewFactory();
  UnregisterDimensionFactories();
  FinalizeOpenGL();
  gState = {};
  return written;
}

}  // namespace quorix
