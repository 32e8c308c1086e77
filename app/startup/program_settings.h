// The program settings: every persistent setting is a variable of the area that reads it, bound
// under a section and a key of the configuration. Start-up binds all of them and reads quorix.ini
// beside the program and, when [features] useregistry is on, the system's and then the user's
// settings store; exit binds only the settings saved at exit and writes them back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/config/config_intf.h"
#include "core/raster/graphics_colors.h"
#include "core/runtime/plugin_host_intf.h"
#include "render/data/print_preview_intf.h"

namespace quorix {

// The settings whose readers (the main window, the options dialog, the editor, the library, the
// reports and the shape editor) have no area of their own yet. Each field's initial value is the
// setting's default.
struct TProgramSettings {
  struct {
    bool autorestore = true;
    bool autosave = false;
    std::int32_t autosaveInterval = 5;  // minutes
    std::int32_t libraryMode = 3;
    bool splashScreen = true;
    bool libraryShowRoot = false;
    bool librarySelectionBorder = true;
    std::string lastPriceList;
    // 0 the welcome window, 1 a new project, 2 a new project from a template, 3 the open dialog,
    // 4 the last project, 5 nothing.
    std::int32_t startup = 0;
    std::string lastProject;
    bool useShapeTemplates = true;
    std::string helpCommandLine;
  } general;
  struct {
    std::int32_t dimensionArrowKind = 0;
    std::string drawingScaleList = "10;20;25;30;40;50;100";
    std::int32_t mode = 3;
    std::int32_t axes = 0;
    std::int32_t simplify = 0;
    bool labels = false;
    bool dimensions = false;
    bool grid = true;
    bool hidden = true;
    bool background = false;
    bool lines = false;
    bool transparency = false;
    bool shading = true;
    bool shadowMap = false;
    bool antialias = true;
    bool reflections = false;
    bool openglUse = true;
    bool openglShow = false;
    float transparencyForced = 0.8f;
    float transparencyCutoff = 0.2f;
    // The colours of the dimension layers: blue, lime, red, teal, olive and purple tones.
    std::vector<TRGBA> dimensionColors = {{0, 0, 255, 255},   {0, 255, 0, 255},   {255, 0, 0, 255},
                                          {0, 136, 136, 255}, {136, 136, 0, 255}, {136, 0, 136, 255}};
  } display;
  struct {
    bool undoDelta = true;
    std::string undoPath;  // the clipboard's folder; empty for the user's own
    bool snapToGrid = false;
    bool followFocus = false;
  } edit;
  struct {
    bool print = true;
    bool printFrame = true;
    std::int32_t printAlign = 3;
    bool printComments = true;
    bool printPrice = false;
    std::string fontName = "Arial";
    std::int32_t fontSize = 8;
  } info;
  // Section report: the reports window's own settings (ReportSettings).
  struct {
    bool snapToNodes = true;
    bool grid = true;
    bool background = true;
    bool dimensions = true;
    bool angles = true;
    bool arcRadiuses = true;
    bool arcAngles = true;
    std::int32_t gridResolution = 100;
    std::int32_t snapDistance = 6;
    std::int32_t angleTextRadius = 40;
    std::int32_t angleArcRadius = 20;
    bool gdiArcs = true;
    bool exFeatures = false;
  } shapeEditor;
  struct {
    double shadowMapZNear = 0.2;
    double shadowMapFar = 10;
  } opengl;
  struct {
    bool useRegistry = false;
    bool sphere = false;
    bool selectionButtons = false;
  } features;
  // The page setups of printing the design and of the shape editor.
  TPageSetupRec printPageSetup{true, {1000, 1000, 1000, 1000}};
  TPageSetupRec shapeEditorPageSetup{true, {1000, 1000, 1000, 1000}};
};

extern TProgramSettings ProgramSettings;

// Mode 0 binds every setting, the three page setups, the library tabs and the format settings of
// section "units" (made by CreateDefaultFormatSettings before); mode 1 only the settings saved at
// exit and the page setups. Returns the configuration. Raises ERangeError for another mode.
IPtr<IConfiguration> BindSettings(IConfiguration* configuration, int mode);
// The margins (leftMargin, topMargin, rightMargin, bottomMargin) and landscape of one record.
void BindPageSetupSettings(TPageSetupRec& record, const std::string& section, IConfiguration* configuration);
// "library.tab [n].order" and "library.tab [n].name" of section general, n = 0 to 5.
void BindLibraryTabSettings(IConfiguration* configuration);

// The settings store's name: the key Software\Orvek\Quor.
inline constexpr const char* SettingsRegistryName = "Quor";
inline constexpr const char* SettingsFileName = "quorix.ini";

// quorix.ini beside the program: the copy that is read, or the place where it is written.
std::string ProgramSettingsFile(bool forReading);

class ESettingsWriteError : public Exception {
 public:
  using Exception::Exception;
};

// Start-up: binds every setting and reads the file (empty: quorix.ini beside the program), then,
// when useregistry is on, the system's store and the user's over it. A file or store that cannot
// be read leaves the settings as they were, and its failure is logged.
void ReadProgramSettings(const std::string& file);
// Exit: binds the settings saved at exit and writes them to the user's store when useregistry is
// on, else into the file (whose other keys keep their text). With rewrite (the "config" switch)
// the user's store and the file are then deleted and the file written anew with every setting;
// the system's store is read only and stays. Raises ESettingsWriteError naming what could not be
// written.
void WriteProgramSettings(const std::string& file, bool rewrite);

}  // namespace quorix
