// The main window: the one window the user works in. It owns the scene editor, every command of the
// program as an action (menus, the scene's context menu, the toolbars and the tool palettes show the
// same actions), the toolbars, the status bar and the scene area. It mirrors the editor's view state
// in checked actions and in the stored settings, and publishes itself to the rest of the system as
// IMainForm while it lives.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QToolBar>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/host/main_form_intf.h"
#include "app/mainwindow/main_form_editor.h"
#include "app/mainwindow/main_frm_images.h"
#include "app/mainwindow/mru.h"
#include "core/base/interfaced_objects.h"
#include "core/base/update.h"
#include "core/runtime/plugin_host_intf.h"
#include "editor/dimensions/new_dimensions_actions.h"
#include "render/data/renderer_settings.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "ui/forms/clr_sbox.h"
#include "ui/forms/vcl_forms_overlay.h"

namespace quorix {

class TCommandLine;
class TMainForm;
class TMainFormDocking;
class TScaleFrame;
class TUnitSpinEdit;
struct IClosedShape;

// The entries of ShapeCombo that hold no template.
inline constexpr const char* RectangleShapeEntry = "Прямоугольник";
inline constexpr const char* SphereShapeEntry = "Сфера";

// One command of the window: its name (tests and toolbars find the action by it), category,
// caption with "&" before the accelerator, hint "short|long" (tool tip | status bar), shortcut,
// tag and what running it does.
struct TMainActionRow {
  const char* name;
  const char* category;
  const char* caption;
  const char* hint;
  const char* shortcut;
  std::int32_t tag;
  bool checkable;
  // None: the window that runs it comes with a later part of the shell; the action stays disabled.
  void (TMainForm::*execute)(QAction* action);
};

// Every command of the window's action list, by category.
std::span<const TMainActionRow> MainActionRows();

// The nine toolbars: name, caption, the View action that shows it, the left dock or the top, and
// the buttons in order ("|" a separator).
struct TMainToolbarRow {
  const char* name;
  const char* caption;
  const char* viewAction;
  bool leftDock;
  std::span<const char* const> buttons;
};
std::span<const TMainToolbarRow> MainToolbarRows();

// The file dialogs of the window, behind an interface so that the commands run without a person.
struct IMainFileDialogs {
  virtual ~IMainFileDialogs() = default;
  // The chosen project or element file; none when cancelled.
  virtual std::optional<std::string> chooseOpenFile() = 0;
  // The name to save the project under; none when cancelled.
  virtual std::optional<std::string> chooseSaveFile() = 0;
  // Both dialogs start in the folder.
  virtual void setInitialFolder(const std::string& folder) = 0;
};

// The Qt dialogs with the window's filters and titles.
std::unique_ptr<IMainFileDialogs> CreateMainFileDialogs(QWidget* parent);

// The first of the ";"-terminated names that the installed families hold; the last one tried when
// none is installed; a value without ";" unchanged; "Arial" when the value names nothing.
std::string PickInstalledFont(const std::string& value, const QStringList& families);

// Whether the keyboard focus is outside every editing widget (line edits, spin boxes, editable
// combo boxes, text editors, item-view editors), so the editing shortcuts may act on the scene.
bool FocusIsNotEdit(const QWidget* focus);

// The items of one submenu: one per action, a null entry giving a separator.
void FillActionMenu(QMenu* menu, std::span<QAction* const> actions);

// Runs the window's commands for the automation layer. It holds the window weakly: once the window
// is gone every command answers false.
class TQuorCommands final : public Implements<TSafeInterfacedObject, IMainCommands> {
 public:
  explicit TQuorCommands(TMainForm* form);

  bool fileNew() override;
  bool fileOpen() override;
  bool fileSave() override;
  bool fileSaveAs() override;
  bool viewCenter() override;

 private:
  bool run(const char* actionName);

  QPointer<TMainForm> _form;
};

// What the window's creation and destruction report step by step ("create" 1..33, "destroy"
// 1..9), for tests that check their order.
using TMainFormStepProbe = std::function<void(const char* phase, int step)>;
void SetMainFormStepProbe(TMainFormStepProbe probe);
// How the window makes its scene editor at creation (the program gives CreatePartsEditorLink); none:
// the window has no editor.
using TMainFormEditorFactory = std::function<std::unique_ptr<IMainFormEditor>(TClearScrollbox* scrollBox)>;
void SetMainFormEditorFactory(TMainFormEditorFactory factory);
// The built-in plug-ins the window adds to the plug-in host once its editor exists.
void SetBuiltinPluginsSlot(std::function<void(IPluginHost* host)> slot);
// Sets the element factory of the insert tool for the chosen ShapeCombo entry: a board of the shape,
// a rectangular board (no shape, not the sphere) or the sphere. The part factories fill it.
using TShapeFactorySlot = std::function<void(IMainFormEditor* editor, IClosedShape* shape, bool sphere)>;
void SetShapeFactorySlot(TShapeFactorySlot slot);

// The window's services that the opening and closing of projects, the docking and the engine switch
// fill: each does nothing (or answers yes) while it is empty.
struct TMainFormSlots {
  // The recent files and the toolbar and docking layouts, loaded at creation and saved at
  // destruction.
  std::function<void(TMainForm& form)> load_layout;
  std::function<void(TMainForm& form)> save_layout;
  std::function<void(TMainForm& form)> add_plugin_dockers;
  // Chooses the rendering engine (true: OpenGL).
  std::function<void(TMainForm& form, bool useOpenGL)> set_opengl;
};
void SetMainFormSlots(TMainFormSlots services);

class TMainForm : public TOverlayForm,
                  public Implements<TSafeUncountedObject, IMainForm, IEditorHost, IFileNameEvents,
                                    ICameraEvents, IViewChangeEvents, IWindowHandleEvents> {
 public:
  // The status bar's origin and extent pictures are this size.
  static constexpr int StatusBitmapSize = 13;
  // The first image of the dimension actions in the window's strip.
  static constexpr std::int32_t DimensionImageBase = MainDimensionImageBase;
  // How long after the last resize of a burst the scene is drawn in full again.
  static constexpr int ResizeSettleMs = 150;
  static constexpr int ShapeComboVisibleItems = 25;

  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // Called once, when the first frame drawn from now on is done.
  void setOnFirstFrame(std::function<void()> onFirstFrame);

  // The window's action of that name; nullptr when there is none.
  QAction* action(const char* name) const;
  // Runs the action as its menu command would; false when it is missing or disabled.
  bool runAction(const char* name);
  QMenu* popupMenu() const { return _popupMenu; }
  QMenu* toolbarPopupMenu() const { return _toolbarPopupMenu; }
  QToolBar* toolbar(const char* name) const;
  // The shared image strip of the actions, menus and toolbars.
  TBlendedImageList* imageList() const { return _imageList; }
  QComboBox* shapeCombo() const { return _shapeCombo; }
  TScaleFrame* scaleFrame() const { return _scaleFrame; }
  TClearScrollbox* scrollBox() const { return _scrollBox; }
  QStatusBar* statusPanels() const { return _statusBar; }

  // The view state: each setter checks its actions, forwards the value to the render settings (or
  // the editor) and writes its setting.
  TRenderQuality quality() const;
  void setQuality(TRenderQuality value);
  TRenderAxes axes() const;
  void setAxes(TRenderAxes value);
  TRenderSimplify simplify() const;
  void setSimplify(TRenderSimplify value);
  bool lines() const;
  void setLines(bool value);
  bool transparent() const;
  void setTransparent(bool value);
  bool shaded() const;
  void setShaded(bool value);
  bool shadowMap() const;
  void setShadowMap(bool value);
  bool antialias() const;
  bool reflections() const;
  bool labels() const;
  void setLabels(bool value);
  bool dimensions() const;
  void setDimensions(bool value);
  bool hidden() const;
  void setHidden(bool value);
  bool grid() const;
  void setGrid(bool value);
  bool background() const;
  void setBackground(bool value);
  bool snap() const;
  void setSnap(bool value);
  bool autoCenter() const;
  void setAutoCenter(bool value);
  TNViewOrientation orientation() const { return _orientation; }
  bool fullScreen() const { return _fullScreen; }
  void setFullScreen(bool value);

  // The render settings the view state goes to (the editor's); the window's own until it has one.
  IRenderSettings* renderSettings() const;
  void setRenderSettings(IRenderSettings* settings);

  // The caption: the title, then " - " and the editor's file name when it has one; the file
  // dialogs then start in that file's folder.
  void update_caption();
  void view_changed(INView* view);
  void cameras_changed(INCameras* cameras);
  void scrollbox_created(TClearScrollbox* control);
  void scrollbox_destroyed(TClearScrollbox* control);
  void set_status_texts(const std::string& origin, const std::string& extent);
  void clear_status_texts();
  // Panel 1's width as set_status_texts computes it.
  int statusPanelWidth() const { return _statusWidth; }
  // How often the status bar only repainted (its width stayed).
  int statusRepaints() const { return _statusRepaints; }
  void update_commands(TValidCommands commands);
  // The current view takes the scale frame's scale.
  void scale_changed();
  void SyncPopupMenu();
  // One action and toolbar button per registered class; after the second a separator.
  void add_dimension_actions(std::span<const CDimensionActionClass> classes);
  // Rectangle, then the shape templates of the folder, then the sphere when that feature is on.
  void FillShapeTemplates(const std::string& folder);
  const std::vector<QAction*>& dimensionActions() const { return _dimensionActions; }

  // Injection points of tests: the installed families, and the file dialogs.
  void setFontFamilies(std::function<QStringList()> families) { _fontFamilies = std::move(families); }
  void setFileDialogs(std::unique_ptr<IMainFileDialogs> dialogs);

  // The docks, the toolbars and their stored layouts.
  TMainFormDocking* docking() const { return _docking.get(); }
  IMainFormEditor* editor() const { return _editor.get(); }
  // Unbinds and frees the old editor, then binds the new one (none: the window has no editor).
  void setEditor(std::unique_ptr<IMainFormEditor> editor);
  TEditorMode mode() const { return _mode; }
  // Saves the project under the name; a failure is shown and leaves it modified. False then.
  bool saveProject(const std::string& fileName);

  // Opening and closing projects, the command line and dropped files (main_frm_files.cpp).
  // Shows the window and opens the command line's file or runs the start-up action, unless the
  // program was started for automation ("Embedding").
  void command_line(const TCommandLine& commandLine);
  // Opens a project or inserts an element file; every failure is told and answers false.
  bool open_file(const std::string& fileName);
  bool do_open_file(const std::string& fileName);
  // Opens the template as a new, unnamed project.
  void open_template(const std::string& fileName);
  // Asks the plug-ins that may refuse, offers to save a modified project and records it.
  bool can_close_project();
  bool FormCloseQuery();
  void drop_files(const std::vector<std::string>& files);
  // kind 0 opening and 1 saving in the library, 2 a material, 3 a template; tab 0, 1, else ltVaria.
  bool show_library_dialog(const std::string& fileName, std::int32_t kind, std::int32_t tab);
  void RunStartupAction(std::int32_t startupAction);
  void OpenLastProject();
  IMRU* mru() const { return _mru.get(); }

  // The plug-ins' menus and commands (main_frm_plugins.cpp).
  void FileImportExecute();
  void FileExportExecute();
  void FilePageSetupExecute(QAction*);
  void ToolsRaportsExecute(QAction*);
  void ToolsOptionsExecute(QAction*);
  // The options as the dialog left them: the grid flag, snapping, autosave, the plug-ins told, the
  // view drawn again.
  void apply_options(bool showGrid);
  void ToolsReloadPricesExecute(QAction*);
  void HelpUpdateUpdate();
  void HelpUpdateExecute(QAction*);
  void ElementExplodeUpdate();
  void ElementExplodeExecute(QAction*);
  // Tells every plug-in that hears about settings changes.
  void NotifySettingsChanged();

  // IEditorHost
  TEditorMode acceptMode(TEditorMode mode) override;
  void setMode(TEditorMode mode) override;
  void setFlags(TEditorFlags flags) override;
  bool canCloseProject() override;
  void setStatusTexts(const std::string& origin, const std::string& extent) override;
  void clearStatusTexts() override;
  void updateCommands(TValidCommands commands) override;
  void recreateRenderer() override;
  TPartsEditor* getEditor() override;
  // IFileNameEvents
  void fileNameChanged(TPartsEditor* editor) override;

  // IMainForm
  void setOrientation(TNViewOrientation orientation) override;
  void setAntialias(bool value) override;
  void setReflections(bool value) override;
  TStreamable* getProjectInfo() override;
  void selectMaterial(const std::string& fileName) override;
  bool openFile(const std::string& fileName) override;
  bool showLibraryDialog(const std::string& fileName, std::int32_t kind, std::int32_t tab) override;
  void addToolbar(TToolbarRibbon* toolbar) override;
  void addDocker(TDockerForm* docker) override;
  void removeToolbar(TToolbarRibbon* toolbar) override;
  void removeDocker(TDockerForm* docker) override;
  IPtr<IMainCommands> getCommands() override;
  bool getVisible() override;
  void setVisible(bool value) override;
  bool getEnabled() override;
  void setEnabled(bool value) override;
  QWidget* getHandle() override;

  // ICameraEvents, IViewChangeEvents, IWindowHandleEvents
  void currentChanged(INCameras* cameras, INView* previous) override;
  void viewChanged(INView* view) override;
  void windowCreated(TClearScrollbox* control) override;
  void windowDestroying(TClearScrollbox* control) override;

  // The commands. Each takes the action it runs for (its tag matters to some).
  void FileNewExecute(QAction*);
  void FileNewTemplateExecute(QAction*);
  void FileOpenExecute(QAction*);
  void FileSaveExecute(QAction*);
  void FileSaveAsExecute(QAction*);
  void FileExitExecute(QAction*);
  void NothingExecute(QAction*);
  void ViewQualityExecute(QAction* action);
  void ViewLinesExecute(QAction* action);
  void ViewTransparentExecute(QAction* action);
  void ViewShadedExecute(QAction* action);
  void ViewShadowMapExecute(QAction* action);
  void ViewAntialiasExecute(QAction* action);
  void ViewReflectionsExecute(QAction* action);
  void ViewLabelsExecute(QAction* action);
  void ViewDimensionsExecute(QAction* action);
  void ViewGridExecute(QAction* action);
  void ViewHiddenExecute(QAction* action);
  void ViewBackgroundExecute(QAction* action);
  void ViewSnapExecute(QAction* action);
  void ViewAutocenterExecute(QAction* action);
  void ViewAxesExecute(QAction* action);
  void ViewAxesSwitchExecute(QAction*);
  void ViewDetailsExecute(QAction* action);
  void ViewFullScreenExecute(QAction*);
  void ViewEngineOpenGLExecute(QAction* action);
  // Opens the tool palette of the popup action under its ToolsToolbar button.
  void ToolPaletteExecute(QAction* action);
  void ViewOrbitExecute(QAction* action);
  void HelpTopicsExecute(QAction*);
  void FileInfoExecute(QAction*);
  void FileRoomPropertiesExecute(QAction*);
  void FilePrintPreviewExecute(QAction*);
  void FilePrintExecute(QAction*);
  void EditUndoExecute(QAction*);
  void EditRedoExecute(QAction*);
  void EditCutExecute(QAction*);
  void EditCopyExecute(QAction*);
  void EditPasteExecute(QAction*);
  void EditDeleteExecute(QAction*);
  void EditHideExecute(QAction*);
  void EditHideOtherExecute(QAction*);
  void EditUnhideExecute(QAction*);
  void EditUnhideAllExecute(QAction*);
  void EditGroupExecute(QAction*);
  void EditUngroupExecute(QAction*);
  void EditDuplicateExecute(QAction*);
  void EditSelectAllExecute(QAction*);
  void ElementSelectExecute(QAction*);
  void ElementNewExecute(QAction*);
  void ElementDimensionExecute(QAction*);
  void ElementPickupExecute(QAction*);
  void ElementShapeExecute(QAction*);
  void ElementWorkTopsExecute(QAction*);
  void ElementRotateLeftExecute(QAction*);
  void ElementRotateRightExecute(QAction*);
  void ElementMirrorExecute(QAction*);
  void ElementRotateExecute(QAction*);
  void ElementMoveExecute(QAction*);
  void ElementPropertiesExecute(QAction*);
  void ElementSelectExpandExecute(QAction* action);
  void ElementSelectInsideExecute(QAction* action);
  void ElementSelectBehindExecute(QAction* action);
  void AlignRoomExecute(QAction* action);
  void AlignExecute(QAction* action);
  void DistanceExecute(QAction* action);
  void DistributeExecute(QAction* action);
  void ViewCenterExecute(QAction*);
  void ViewZoomSelectExecute(QAction*);
  void ViewZoomInExecute(QAction*);
  void ViewZoomOutExecute(QAction*);
  void ViewZoomPreviousExecute(QAction*);
  void ViewZoomToPageExecute(QAction*);

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  QMenu* createPopupMenu() override;

 private:
  struct TToolbarRow;

  void FormCreate();
  void refreshCommands();
  void enableAction(const char* name, bool enabled);
  void ShapeComboChange();
  void autoSaveTimerFired();
  void dimensionActionExecute(QAction* action);
  // Enabled by the class's rule and the editor's valid commands of this refresh.
  void dimensionActionUpdate(QAction* action, TValidCommands commands);
  void setModeAction(TEditorMode mode);
  void FormDestroy();
  void createActions();
  void createMenus();
  void createToolbars();
  void createStatusBar();
  QAction* addMenuAction(QMenu* menu, const char* name);
  void checkOneOf(std::span<const char* const> names, std::size_t index);
  void setBoolAction(const char* name, bool value);
  void resizeStatusPanel0();
  void paintStatusPanel(QPainter& painter, const QRect& rect) const;
  void applyStoredViewState();
  void resolveFontSettings();
  void autoSaveFollowState();
  void endResizeBurst();
  void setCheckedOrientationItem();
  void createRecentFiles();
  void bindPluginMenus();
  // Offers to save the modified project: false when the user cancels or the save fails.
  bool askSaveChanges();
  void showViewScale();

  std::unique_ptr<IMainFormEditor> _editor;
  std::unique_ptr<TMainFormDocking> _docking;
  TBlendedImageList* _imageList = nullptr;
  TEditorMode _mode = emSelect;
  bool _autoSaveFailed = false;    // the save box was shown in this streak of failures
  std::vector<QAction*> _actions;  // in the table's order, then the dimension actions
  std::map<std::string, QAction*, std::less<>> _actionsByName;
  // The actions each valid command enables, by the command's ordinal.
  std::vector<std::vector<QAction*>> _validCommandActions;
  std::set<const QAction*> _pendingActions;  // their window comes later: always disabled
  // The context menu's items and the actions they stand for.
  std::vector<std::pair<QAction*, QAction*>> _popupItems;
  std::vector<QAction*> _dimensionActions;
  std::array<QAction*, 7> _projectionItems{};
  QAction* _helpTopicsItem = nullptr;
  QMenu* _mainFileMenu = nullptr;
  QMenu* _cameraItem = nullptr;
  QMenu* _toolsMenu = nullptr;
  QMenu* _popupMenu = nullptr;
  QMenu* _toolbarPopupMenu = nullptr;
  std::vector<QToolBar*> _toolbars;
  QStackedWidget* _toolRibbon = nullptr;
  TUnitSpinEdit* _depthSpin = nullptr;
  TUnitSpinEdit* _depthSpin2 = nullptr;
  QComboBox* _shapeCombo = nullptr;
  TScaleFrame* _scaleFrame = nullptr;
  std::vector<IPtr<IClosedShape>> _shapes;  // the shapes of ShapeCombo's entries, by index
  QStatusBar* _statusBar = nullptr;
  QLabel* _statusPanel0 = nullptr;
  QWidget* _statusPanel1 = nullptr;
  TClearScrollbox* _scrollBox = nullptr;

  std::string _originText;
  std::string _extendText;
  QPixmap _originBitmap;
  QPixmap _extendBitmap;
  int _statusWidth = 0;
  int _statusRepaints = 0;
  bool _resized = false;
  QPointer<QWidget> _lastFocused;
  IPtr<IInterface> _dragDropHandler;
  TBinaryLock _shaderLock;
  bool _fullScreen = false;
  QRect _windowPlacement;
  Qt::WindowStates _windowStates;
  TNViewOrientation _orientation = voCustom;

  IPtr<IRenderSettings> _renderSettings;
  std::unique_ptr<IMainFileDialogs> _fileDialogs;
  std::function<QStringList()> _fontFamilies;
  QTimer* _autoSaveTimer = nullptr;
  QTimer* _orbitTimer = nullptr;
  QTimer* _resizeTimer = nullptr;  // ends a resize burst
  bool _connectedToScrollBox = false;
  IPtr<IMRU> _mru;
};

// Makes the main window (under the wait cursor) as the application's main form; start-up calls it
// once.
TMainForm* CreateMainForm(TMainForm*& reference);

}  // namespace quorix
