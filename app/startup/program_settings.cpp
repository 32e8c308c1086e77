/*
 * Ties configuration keys to program variables and moves values between them and an INI file or
 * the registry. BindSettings fills a configuration from three sources: the areas' own
 * registrations, the known folders and the kSettings table. ReadProgramSettings and
 * WriteProgramSettings each start from a fresh configuration, so no binding is carried from
 * start-up to exit; what they share is the variables themselves and the table. For exit, a filter
 * consults the table and drops bindings that are not marked as saved. The read has to come first,
 * because the useRegistry value it loads decides where the write goes.
 */
#include "app/startup/program_settings.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <variant>

#include "app/startup/variable_converter_impl.h"
#include "core/base/exception_log.h"
#include "core/base/interfaced_objects.h"
#include "core/base/sys_utils.h"
#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/config_processor_impl.h"
#include "core/config/format_settings.h"
#include "core/config/paths.h"
#include "core/config/registry.h"
#include "editor/forms/editor_form_settings.h"
#include "editor/partsed.h"
#include "editor/partsed_states.h"
#include "library/dialogs/lib_open_form.h"
#include "library/model/libitems.h"
#include "library/window/thread_form.h"
#include "platform/program_files.h"
#include "prices/model/price_data.h"
#include "prices/model/prices.h"
#include "prices/windows/report_frm.h"
#include "render/data/renderer_handles.h"
#include "render/data/scan_helpers.h"
#include "render/data/scan_labels.h"
#include "render/gl/draw/gl_draw_dimensions.h"
#include "render/gl/draw/gl_materialshadow.h"
#include "render/gl/frame/gl_renderer_internal.h"
#include "render/gl/shading/gl_perpixel.h"
#include "render/software/scan_triangles.h"
#include "render/software/scene_scan.h"
#include "render/software/shadow_generation.h"
#include "render/software/software_renderers.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions_arrows.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "scene/materials/renderer_material.h"
#include "scene/parts/parts_flat.h"

namespace quorix {

// The table below holds addresses of these fields, and configurations bind them directly.
// Assigning a new value to a field, even a string or a vector, is fine, because the address taken
// is that of the object and not of its contents.
TProgramSettings ProgramSettings;

namespace {

// A setting that its area's registration or the folder binding binds.
struct TBoundByArea {};

// A setting kept as text by a converter.
template <class T>
struct TConverted {
  // Not owned. It points to a variable with static lifetime, so the table never has to release it.
  T* variable;
  // A factory rather than a finished converter, so that static initialisation of the table creates
  // no converter objects. BindTableSettings calls it for each binding pass, and passes therefore
  // do not share a converter through the table.
  IPtr<IVariableConverter> (*create)();
};

using TSettingVariable =
    std::variant<TBoundByArea, bool*, std::int32_t*, std::string*, float*, double*, TLibraryTabKind*,
                 TConverted<std::string>, TConverted<float>, TConverted<std::vector<TRGBA>>>;

// A row does two jobs: it tells BindTableSettings what to bind, and it tells CSavedSettingsFilter
// whether a binding made by anyone may pass at exit. That is why settings bound elsewhere need a
// row too.
struct TSettingRow {
  // Needed together with the key, since keys repeat between sections: "shadowMap.radius" occurs in
  // display, print and export. The views refer to string literals, which outlive every lookup.
  std::string_view section;
  std::string_view key;
  bool saved;  // written back at exit
  // With TBoundByArea there is no address here, and the row serves only for its saved flag. The
  // other alternatives name the variable, and their type selects how it is bound.
  TSettingVariable variable;
};

// Names for the saved column, so that a row can be read without counting arguments. Marking a row
// kRead means that an ordinary exit does not write the key; only the rewrite in
// WriteProgramSettings, which binds without the filter, does.
constexpr bool kSaved = true;
constexpr bool kRead = false;

// Must stand after ProgramSettings and before the table, whose rows take addresses through it. The
// rows of section report call ReportSettings() instead, so that function has to work during static
// initialisation.
TProgramSettings& S = ProgramSettings;

// Every setting of the program, section by section, with whether exit writes it back.
const TSettingRow kSettings[] = {
    {"directories", "furnitures", kSaved, TBoundByArea{}},
    {"directories", "elements", kSaved, TBoundByArea{}},
    {"directories", "materials", kSaved, TBoundByArea{}},
    {"directories", "clipboard", kSaved, TBoundByArea{}},
    {"directories", "projects", kSaved, TBoundByArea{}},
    {"directories", "templates", kSaved, TBoundByArea{}},
    {"directories", "shapes", kSaved, TBoundByArea{}},
    {"directories", "prices", kSaved, TBoundByArea{}},
    {"directories", "shapeTemplates", kSaved, TBoundByArea{}},
    {"directories", "materialTemplates", kSaved, TBoundByArea{}},
    {"directories", "plugins", kRead, TBoundByArea{}},
    {"directories", "environments", kRead, TBoundByArea{}},

    {"general", "default.piece.size", kSaved, TBoundByArea{}},
    {"general", "default.piece.thickness", kSaved, TBoundByArea{}},
    {"general", "autorestore", kSaved, &S.general.autorestore},
    {"general", "autosave", kSaved, &S.general.autosave},
    {"general", "autosave.interval", kSaved, &S.general.autosaveInterval},
    {"general", "default.room", kRead, TBoundByArea{}},
    {"general", "default.room.size.length", kRead, TBoundByArea{}},
    {"general", "default.room.size.width", kRead, TBoundByArea{}},
    {"general", "default.room.size.height", kRead, TBoundByArea{}},
    {"general", "prices.netto", kRead, &PricesNetto},
    {"general", "library.cache.size", kRead, &LibraryCacheSize},
    {"general", "library.mode", kRead, &S.general.libraryMode},
    {"general", "library.lines", kRead, &LibraryLines},
    {"general", "library.transparency", kRead, &LibraryTransparency},
    {"general", "library.antialias", kRead, &LibraryAntialias},
    {"general", "library.background", kRead, &LibraryBackground},
    {"general", "default.VAT", kRead, TConverted<float>{&DefaultVATRate, &CreateVATConverter}},
    {"general", "library.defaultexporttab", kRead, &LibraryDefaultExportTab},
    {"general", "developersmode", kRead, TBoundByArea{}},
    {"general", "splashscreen", kRead, &S.general.splashScreen},
    {"general", "library.iconsize", kSaved, &LibraryIconSize},
    {"general", "library.viewstyle", kSaved, &LibraryViewStyle},
    {"general", "library.browser", kSaved, &LibraryBrowser},
    {"general", "library.quickload", kRead, &LibraryQuickLoad},
    {"general", "library.browser.enabled", kRead, &LibraryBrowserEnabled},
    {"general", "library.browser.height", kRead, &LibraryBrowserHeight},
    {"general", "library.showroot", kRead, &S.general.libraryShowRoot},
    {"general", "library.autorefresh", kRead, &LibraryAutoRefresh},
    {"general", "library.selectionborder", kRead, &S.general.librarySelectionBorder},
    {"general", "lastpricelist", kSaved, &S.general.lastPriceList},
    {"general", "startup", kSaved, &S.general.startup},
    {"general", "lastproject", kSaved,
     TConverted<std::string>{&S.general.lastProject, &CreateFileNameConverter}},
    {"general", "useshapetemplates", kRead, &S.general.useShapeTemplates},
    {"general", "help.commandline", kRead, &S.general.helpCommandLine},

    {"display", "details", kRead, TBoundByArea{}},
    {"display", "light.shade", kRead, TBoundByArea{}},
    {"display", "light.BIAS", kRead, TBoundByArea{}},
    {"display", "light.ambient", kRead, TBoundByArea{}},
    {"display", "oversample.colors", kRead, TBoundByArea{}},
    {"display", "oversample.textures", kRead, TBoundByArea{}},
    {"display", "oversample.shadows", kRead, TBoundByArea{}},
    {"display", "subsample.colors", kRead, TBoundByArea{}},
    {"display", "subsample.textures", kRead, TBoundByArea{}},
    {"display", "subsample.shadows", kRead, TBoundByArea{}},
    {"display", "alphaBuffer", kRead, TBoundByArea{}},
    {"display", "antialias.txtMagFilter", kRead, TBoundByArea{}},
    {"display", "triangulation", kRead, TBoundByArea{}},
    {"display", "border.align", kRead, TBoundByArea{}},
    {"display", "border.vibrant", kRead, TBoundByArea{}},
    {"display", "dimension.arrow.kind", kRead, &S.display.dimensionArrowKind},
    {"display", "dimension.arrow.size", kRead, &DimensionArrowSize},
    {"display", "dimension.helperlines", kRead, &DimensionHelperLines},
    {"display", "dimensionFont.name", kSaved, TBoundByArea{}},
    {"display", "dimensionFont.size", kSaved, TBoundByArea{}},
    {"display", "labelFont.name", kSaved, TBoundByArea{}},
    {"display", "labelFont.size", kSaved, TBoundByArea{}},
    {"display", "gamma", kRead, TBoundByArea{}},
    {"display", "lines.color", kRead, TBoundByArea{}},
    {"display", "lines.antialias.filter.strength", kRead, TBoundByArea{}},
    {"display", "lines.antialias.filter.width", kRead, TBoundByArea{}},
    {"display", "clip.distance", kSaved, TBoundByArea{}},
    {"display", "labels.showDimesions", kRead, TBoundByArea{}},
    {"display", "shadowMap.radius", kRead, TBoundByArea{}},
    {"display", "shadowMap.resolution", kRead, TBoundByArea{}},
    {"display", "drawingScaleList", kRead, &S.display.drawingScaleList},
    {"display", "focus", kSaved, TBoundByArea{}},
    {"display", "mode", kSaved, &S.display.mode},
    {"display", "axes", kSaved, &S.display.axes},
    {"display", "simplify", kSaved, &S.display.simplify},
    {"display", "labels", kSaved, &S.display.labels},
    {"display", "dimensions", kSaved, &S.display.dimensions},
    {"display", "grid", kSaved, &S.display.grid},
    {"display", "hidden", kSaved, &S.display.hidden},
    {"display", "background", kSaved, &S.display.background},
    {"display", "lines", kSaved, &S.display.lines},
    {"display", "transparency", kSaved, &S.display.transparency},
    {"display", "shading", kSaved, &S.display.shading},
    {"display", "shadowMap", kSaved, &S.display.shadowMap},
    {"display", "antialias", kSaved, &S.display.antialias},
    {"display", "reflections", kSaved, &S.display.reflections},
    {"display", "opengl.use", kSaved, &S.display.openglUse},
    {"display", "opengl.show", kSaved, &S.display.openglShow},
    {"display", "transparency.forced", kRead, &S.display.transparencyForced},
    {"display", "transparency.cutoff", kRead, &S.display.transparencyCutoff},
    {"display", "transparency.gamma", kRead, TBoundByArea{}},
    {"display", "dimensions.colors", kRead,
     TConverted<std::vector<TRGBA>>{&S.display.dimensionColors, &CreateColorsConverter}},
    {"display", "dimensions.alpha.background", kRead, TBoundByArea{}},
    {"display", "dimensions.alpha.shadow", kRead, TBoundByArea{}},

    {"edit", "stretchArcs", kRead, TBoundByArea{}},
    {"edit", "grid.x", kSaved, TBoundByArea{}},
    {"edit", "grid.y", kSaved, TBoundByArea{}},
    {"edit", "grid.z", kSaved, TBoundByArea{}},
    {"edit", "HandleSize", kSaved, TBoundByArea{}},
    {"edit", "snap.x", kSaved, TBoundByArea{}},
    {"edit", "snap.y", kSaved, TBoundByArea{}},
    {"edit", "snap.z", kSaved, TBoundByArea{}},
    {"edit", "noLightWarning", kRead, TBoundByArea{}},
    {"edit", "3DCursor", kRead, TBoundByArea{}},
    {"edit", "persistentDragDrop", kRead, TBoundByArea{}},
    {"edit", "undo.capacity", kRead, TBoundByArea{}},
    {"edit", "undo.delta", kRead, &S.edit.undoDelta},
    {"edit", "undo.path", kRead, &S.edit.undoPath},
    {"edit", "followFocus.Steps", kRead, TBoundByArea{}},
    {"edit", "SnapToGrid", kSaved, &S.edit.snapToGrid},
    {"edit", "followFocus", kSaved, &S.edit.followFocus},
    {"edit", "cloneAtPlace", kRead, TBoundByArea{}},

    {"print", "shadowMap.radius", kRead, TBoundByArea{}},
    {"print", "shadowMap.resolution", kRead, TBoundByArea{}},
    {"print", "resolution", kRead, TBoundByArea{}},
    {"print", "lines.color", kRead, TBoundByArea{}},
    {"print", "lines.antialias.filter.strength", kRead, TBoundByArea{}},
    {"print", "lines.antialias.filter.width", kRead, TBoundByArea{}},

    {"export", "shadowMap.radius", kRead, TBoundByArea{}},
    {"export", "shadowMap.resolution", kRead, TBoundByArea{}},

    {"info", "prompt", kRead, TBoundByArea{}},
    {"info", "print", kSaved, &S.info.print},
    {"info", "print.frame", kSaved, &S.info.printFrame},
    {"info", "print.align", kSaved, &S.info.printAlign},
    {"info", "print.comments", kRead, &S.info.printComments},
    {"info", "print.price", kRead, &S.info.printPrice},
    {"info", "infoFont.name", kRead, &S.info.fontName},
    {"info", "infoFont.size", kRead, &S.info.fontSize},
    {"info", "comboCapacity", kRead, TBoundByArea{}},
    {"info", "IDMask", kRead, TBoundByArea{}},

    {"report", "commentsMask", kRead, &ReportSettings().commentsMask},
    {"report", "cutList.showGroup", kSaved, &ReportSettings().options.cutListShowGroup},
    {"report", "cutList.showPaths", kSaved, &ReportSettings().options.cutListShowPaths},
    {"report", "useList.showPaths", kSaved, &ReportSettings().options.useListShowPaths},
    {"report", "cutPlugIn", kSaved, &ReportSettings().cutPlugIn},
    {"report", "useList.materialNames", kRead, &ReportSettings().useListMaterialNames},

    {"shapeEditor", "snapToNodes", kSaved, &S.shapeEditor.snapToNodes},
    {"shapeEditor", "grid", kSaved, &S.shapeEditor.grid},
    {"shapeEditor", "background", kSaved, &S.shapeEditor.background},
    {"shapeEditor", "dimensions", kSaved, &S.shapeEditor.dimensions},
    {"shapeEditor", "angles", kSaved, &S.shapeEditor.angles},
    {"shapeEditor", "arcRadiuses", kSaved, &S.shapeEditor.arcRadiuses},
    {"shapeEditor", "arcAngles", kSaved, &S.shapeEditor.arcAngles},
    {"shapeEditor", "grid.resolution", kRead, &S.shapeEditor.gridResolution},
    {"shapeEditor", "snap.distance", kRead, &S.shapeEditor.snapDistance},
    {"shapeEditor", "angle.textRadius", kRead, &S.shapeEditor.angleTextRadius},
    {"shapeEditor", "angle.arcRadius", kRead, &S.shapeEditor.angleArcRadius},
    {"shapeEditor", "GDIArcs", kRead, &S.shapeEditor.gdiArcs},
    {"shapeEditor", "exFeatures", kRead, &S.shapeEditor.exFeatures},

    {"opengl", "mirrorsmode", kRead, TBoundByArea{}},
    {"opengl", "linesmode", kRead, TBoundByArea{}},
    {"opengl", "cglights", kRead, TBoundByArea{}},
    {"opengl", "mipmapsize", kRead, TBoundByArea{}},
    {"opengl", "shadowmapsize", kRead, TBoundByArea{}},
    {"opengl", "define", kRead, TBoundByArea{}},
    {"opengl", "noSemitrasparenceOnReflections", kRead, TBoundByArea{}},
    {"opengl", "shadowmap.znear", kRead, &S.opengl.shadowMapZNear},
    {"opengl", "shadowmap.far", kRead, &S.opengl.shadowMapFar},

    {"features", "useregistry", kRead, &S.features.useRegistry},
    {"features", "sphere", kRead, &S.features.sphere},
    {"features", "selection_buttons", kRead, &S.features.selectionButtons},
    {"features", "lockposition", kRead, TBoundByArea{}},
    {"features", "lefthand", kRead, TBoundByArea{}},
};

// Linear search over the table, with both names compared by SameText. The result points into the
// static table and stays valid for the whole run. Null means that the setting has no row, as for
// "library.tab [2].order" of section general.
const TSettingRow* FindSetting(const std::string& section, const std::string& key) {
  for (const TSettingRow& row : kSettings) {
    if (SameText(row.section, section) && SameText(row.key, key)) return &row;
  }
  return nullptr;
}

// The configuration of exit: passes on only the bindings of settings saved at exit, so that every
// area's registration serves both modes.
class CSavedSettingsFilter final : public Implements<TSafeInterfacedObject, IConfiguration> {
 public:
  // Takes no ownership of the target, so the filter must not be used after the configuration
  // behind it is gone. BindSettings meets this by keeping the filter for the length of one call.
  explicit CSavedSettingsFilter(IConfiguration* target) : _target(target) {}

  // Returns false for a binding that is dropped, otherwise whatever the target returns. For
  // example, "general" with "autosave" has a kSaved row and is passed on with its arguments
  // unchanged, while "general" with "prices.netto" has a kRead row and never reaches the target.
  bool bind(void* variable, const std::string& section, const std::string& key, TVariableKind kind,
            IVariableConverter* converter) override {
    const TSettingRow* row = FindSetting(section, key);
    // A setting without a row is treated like one that is only read. An area that registers a new
    // key therefore also needs a row with kSaved here, or the key is silently left out at exit.
    if (!row || !row->saved) return false;
    return _target->bind(variable, section, key, kind, converter);
  }
  // The filter stores no bindings of its own; those it let through live in the target, so a
  // visitor has to be sent there.
  void process(IConfigurationVisitor* visitor) override { _target->process(visitor); }

 private:
  // A plain pointer, so the filter adds no reference to the configuration.
  IConfiguration* _target;
};

// The settings of the areas that bind their own.
void RegisterAreaSettings(IConfiguration* configuration) {
  // In mode 1 this pointer is the filter, not the configuration itself. An area binds its full set
  // in both modes and needs no knowledge of which one is running. BindSettings gives up its
  // reference to the filter on return, so a registration should use the pointer only during the
  // call.
  RegisterContainerSettings(configuration);
  RegisterEditorSettings(configuration);
  RegisterEditorStateSettings(configuration);
  RegisterFlatShapeSettings(configuration);
  RegisterMaterialSettings(configuration);
  RegisterScanSettings(configuration);
  RegisterLabelSettings(configuration);
  RegisterHandleSettings(configuration);
  RegisterPrintSettings(configuration);
  RegisterMaterialShadowSettings(configuration);
  RegisterDimensionRendererSettings(configuration);
  RegisterPerPixelSettings(configuration);
  RegisterInternalRendererSettings(configuration);
  RegisterShadowSettings(configuration);
  RegisterRendererSettings(configuration);
  RegisterSceneScanSettings(configuration);
  RegisterScanTriangleSettings(configuration);
  RegisterEditorFormSettings(configuration);
}

// The variables and keys come from KnownFolders, while the rows of section "directories" in
// kSettings decide which of them are saved. A folder added to KnownFolders is thus read without a
// row, but is written at exit only when it has one with kSaved.
void BindFolderSettings(IConfiguration* configuration) {
  // One converter serves every folder.
  const IPtr<IVariableConverter> converter = CreateFolderConverter();
  for (const TKnownFolder& known : KnownFolders()) {
    Bind(configuration, *known.folder, "directories", std::string(known.settingKey), converter.get());
  }
}

// Binds the rows that carry an address. Under the filter the kRead rows are offered as well and
// refused there, so this loop does not look at the saved flag.
void BindTableSettings(IConfiguration* configuration) {
  for (const TSettingRow& row : kSettings) {
    // The rows hold string views, while Bind takes strings, so both names are copied once here for
    // whichever branch follows.
    const std::string section(row.section);
    const std::string key(row.key);
    // The lambda is compiled separately for each alternative of TSettingVariable, which lets the
    // static type of the variable choose the right Bind call. A new alternative must fit one of
    // the three branches: marker, plain pointer, or a struct with variable and create.
    std::visit(
        [&](const auto& variable) {
          using V = std::decay_t<decltype(variable)>;
          // Nothing to bind: RegisterAreaSettings or BindFolderSettings supplies the address for
          // these rows.
          if constexpr (std::is_same_v<V, TBoundByArea>) {
            return;
          } else if constexpr (std::is_pointer_v<V>) {
            Bind(configuration, *variable, section, key);
          } else {
            // The converter made here is a temporary, and this reference to it ends with the
            // statement. A configuration that converts values later, when it is loaded or saved,
            // needs a reference of its own.
            Bind(configuration, *variable.variable, section, key, variable.create().get());
          }
        },
        row.variable);
  }
}

// Reads errno as it stands at the call, so the text has meaning only directly after a system call
// that failed.
std::string SystemReason() {
  return std::strerror(errno);
}

// Deletes the file itself: a link is removed, never what it points to, and a folder stays.
void DeleteSettingsFile(const std::string& path) {
  // A file that does not exist counts as deleted, since that is the state wanted. This happens,
  // for instance, when the settings have so far lived in the registry and no INI file was ever
  // made.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw ESettingsWriteError("Cannot delete the settings file \"" + path + "\". " + SystemReason());
  }
}

// Builds the full key path from the short name. Reading and deleting both go through here and so
// address the same key; SaveConfigurationToRegistry is given the short name instead.
std::string RegistryKey() {
  return GetConfigurationKey(SettingsRegistryName);
}

// An empty file name means the program's own settings file. Every standard exception is turned
// into ESettingsWriteError, because that is the one type WriteProgramSettings holds back so that a
// requested rewrite can still run.
void WriteToFile(IConfiguration* configuration, const std::string& file) {
  try {
    if (file.empty()) {
      // Two paths are passed because the copy that is read and the place that is written are
      // looked up separately and may differ. A file named by the caller serves as both, hence the
      // single path in the other branch.
      SaveConfigurationToINI(configuration, ProgramSettingsFile(true), ProgramSettingsFile(false));
    } else {
      SaveConfigurationToINI(configuration, file);
    }
  } catch (const std::exception& e) {
    throw ESettingsWriteError(std::string("Cannot write the settings file. ") + e.what());
  }
}

}  // namespace

// The five key names are the same for every record, so the section alone keeps the setups apart:
// "print", "shapeEditor" and "report". The record is bound by reference and must live as long as
// the configuration is used.
void BindPageSetupSettings(TPageSetupRec& record, const std::string& section, IConfiguration* configuration) {
  Bind(configuration, record.psrMargins.Left, section, "leftMargin");
  Bind(configuration, record.psrMargins.Top, section, "topMargin");
  Bind(configuration, record.psrMargins.Right, section, "rightMargin");
  Bind(configuration, record.psrMargins.Bottom, section, "bottomMargin");
  Bind(configuration, record.psrLandscape, section, "landscape");
}

// These keys have no rows in kSettings, so the filter would refuse them. BindSettings calls this
// in mode 0 only, with the configuration itself.
void BindLibraryTabSettings(IConfiguration* configuration) {
  for (int n = 0; n < LibraryTabCount; ++n) {
    // The blank before the bracket is part of the key: n = 2 gives "library.tab [2].order" and
    // "library.tab [2].name". Changing the pattern would orphan the values already stored under
    // the old keys.
    const std::string prefix = "library.tab [" + std::to_string(n) + "]";
    Bind(configuration, LibraryTabOrder[n], "general", prefix + ".order");
    Bind(configuration, LibraryTabNames[n], "general", prefix + ".name");
  }
}

// Both modes run the same registrations and differ mainly in the target handed to them: the
// configuration itself for mode 0, the filter around it for mode 1. Whatever passes ends up in the
// one configuration given by the caller.
IPtr<IConfiguration> BindSettings(IConfiguration* configuration, int mode) {
  // Checked before anything is bound, so a wrong mode leaves the configuration untouched.
  if (mode != 0 && mode != 1) throw ERangeError();
  // Declared outside the branch because target is a plain pointer into it; a filter local to the
  // branch would be gone before the registrations below use it.
  IPtr<IConfiguration> filter;
  IConfiguration* target = configuration;
  if (mode == 1) {
    filter = make<CSavedSettingsFilter>(configuration);
    target = filter.get();
  } else {
    // Bound straight to the configuration and in mode 0 only, so an ordinary exit does not write
    // the section "units", while a rewrite does.
    RegisterFormatSettings(configuration, "units");
  }
  RegisterAreaSettings(target);
  BindFolderSettings(target);
  BindTableSettings(target);
  // The page setups go to the configuration and not to target. Keys such as "leftMargin" have no
  // row in the table, so the filter would drop them and they would not be saved at exit.
  BindPageSetupSettings(S.printPageSetup, "print", configuration);
  BindPageSetupSettings(S.shapeEditorPageSetup, "shapeEditor", configuration);
  BindPageSetupSettings(ReportSettings().pageSetup, "report", configuration);
  if (mode == 0) BindLibraryTabSettings(configuration);
  // The conversion to IPtr takes a reference before the caller's temporary ends. This is what
  // allows the call BindSettings(CreateConfiguration().get(), 0) without a separate variable for
  // the new configuration.
  return configuration;
}

std::string ProgramSettingsFile(bool forReading) {
  return forReading ? platform::BesideProgramForReading(SettingsFileName)
                    : platform::BesideProgramForWriting(SettingsFileName);
}

// One configuration is used for every source, so all of them write into the same variables and the
// later source wins. Failures are handled per source and do not leave this method as standard
// exceptions, which lets start-up go on with the values it has.
void ReadProgramSettings(const std::string& file) {
  const IPtr<IConfiguration> configuration = BindSettings(CreateConfiguration().get(), 0);
  try {
    LoadConfigurationFromINI(configuration.get(), file.empty() ? ProgramSettingsFile(true) : file);
  } catch (const std::exception&) {
    HandleApplicationException(std::current_exception());
  }
  // This flag is itself a setting bound by the table, so it can be tested only after the file was
  // read. If the file does not turn it on, the default false stands and neither store is opened.
  if (!S.features.useRegistry) return;
  // Each store on its own: a system's store that cannot be read still lets the user's be read.
  for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    try {
      // Kept in a named variable because the reader is given only a plain pointer, and the store
      // must stay alive while process runs.
      const IPtr<IINI> store = CreateRegistryINI(root, RegistryKey());
      configuration->process(CreateINIReader(store.get()).get());
    } catch (const std::exception&) {
      HandleApplicationException(std::current_exception());
    }
  }
}

// Values are taken from the variables at the moment of the call, so their owners must still be
// alive. StartupFinalize therefore calls this before it releases the default format settings,
// which the mode 0 binding of a rewrite includes.
void WriteProgramSettings(const std::string& file, bool rewrite) {
  // Stays null while all goes well. It holds a failed first save until the rewrite, if one was
  // asked for, has had its turn.
  std::exception_ptr failure;
  try {
    const IPtr<IConfiguration> saved = BindSettings(CreateConfiguration().get(), 1);
    // The save has one destination, store or file, never both. With the registry on, the file
    // argument matters only for a rewrite.
    if (S.features.useRegistry) {
      try {
        SaveConfigurationToRegistry(saved.get(), SettingsRegistryName);
      } catch (const std::exception& e) {
        // Rewrapped for the same reason as in WriteToFile: the outer handler catches
        // ESettingsWriteError alone, and another type would leave the method before the rewrite.
        throw ESettingsWriteError(std::string("Cannot write the settings store. ") + e.what());
      }
    } else {
      WriteToFile(saved.get(), file);
    }
  } catch (const ESettingsWriteError&) {
    // The rewrite may still succeed; the first failure is the one reported.
    failure = std::current_exception();
  }
  if (rewrite) {
    // The configuration above holds only the saved settings, so a second one with all of them is
    // needed. It is bound before anything is deleted, so an exception during binding costs no
    // stored data.
    const IPtr<IConfiguration> all = BindSettings(CreateConfiguration().get(), 0);
    try {
      DeleteRegistryKey(HKEY_CURRENT_USER, RegistryKey());
    } catch (const std::exception& e) {
      // Leaves before the settings file is deleted, so a store that cannot be removed does not
      // take the file with it.
      throw ESettingsWriteError(std::string("Cannot delete the settings store. ") + e.what());
    }
    // Deletes the copy that is read, and does so before writing, so that the new file is not built
    // on its old text. An ordinary save keeps the keys it does not bind; here they are meant to
    // go.
    DeleteSettingsFile(file.empty() ? ProgramSettingsFile(true) : file);
    WriteToFile(all.get(), file);
  }
  // Reached also after a successful rewrite, so the caller still learns that the first save
  // failed. StartupFinalize then logs the error and returns false.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quorix
