// The window's life (creation and destruction in their steps), its editor binding, the commands
// that reach the editor and the rules that enable them.
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWindow>

#include "app/mainwindow/main_form_links.h"
#include "app/mainwindow/main_frm.h"
#include "app/mainwindow/main_frm_docking.h"
#include "app/mainwindow/render_engine.h"
#include "app/mainwindow/scale_frame.h"
#include "app/mainwindow/views_fme.h"
#include "app/startup/command_line.h"
#include "app/startup/open_failure.h"
#include "app/startup/program_settings.h"
#include "app/startup/quor_tools.h"
#include "app/startup/unattended.h"
#include "core/base/byte_stream.h"
#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "core/config/format_settings.h"
#include "core/config/paths.h"
#include "editor/windows/structure_form.h"
#include "library/window/thread_form.h"
#include "prices/windows/prices_frm.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shape_io.h"
#include "scene/shapes/shapes.h"
#include "ui/forms/mbox.h"
#include "ui/forms/modal_level.h"
#include "ui/forms/nc_sync.h"
#include "ui/widgets/unit_spin_edit.h"

namespace quorix {

namespace {

constexpr const char* kScrollBoxLink = "ScrollBox -> MainForm";
constexpr std::string_view kSaveCannotCreateText = "Невозможно создать файл: %s";
constexpr std::string_view kSaveNoAccessText = "Нет доступа к файлу: %s";

// The holder is a function-local static, as are the four below, so it exists from the first call
// on and a setter may run before this unit's other globals are initialised.
TMainFormStepProbe& StepProbe() {
  static TMainFormStepProbe probe;
  return probe;
}

TMainFormEditorFactory& EditorFactory() {
  static TMainFormEditorFactory factory;
  return factory;
}

std::function<void(IPluginHost*)>& BuiltinPlugins() {
  static std::function<void(IPluginHost*)> slot;
  return slot;
}

TMainFormSlots& Slots() {
  static TMainFormSlots services;
  return services;
}

TShapeFactorySlot& ShapeFactory() {
  static TShapeFactorySlot slot;
  return slot;
}

// Does nothing while no probe is set. Steps with no work of their own are still reported, so the
// sequence has no gaps.
void Step(const char* phase, int step) {
  if (StepProbe()) StepProbe()(phase, step);
}

// The alignment of an action's tag: 1..9 give the axis by thirds and the side within.
std::optional<T3DAlignment> AlignmentOfTag(int tag) {
  // An action without a tag reads as 0 and falls out here, so its command does nothing.
  if (tag < 1 || tag > 9) return std::nullopt;
  // Tag 6, for example, gives (6 - 1) / 3 = 1, the second axis, and (6 - 1) % 3 = 2, the third
  // side.
  return T3DAlignment{static_cast<TAxis>((tag - 1) / 3), static_cast<T1DAlignment>((tag - 1) % 3)};
}

struct TValidCommandRow {
  TValidCommand command;
  std::initializer_list<const char*> actions;
};

// Which actions each valid command switches on. update_commands looks the names up once and uses
// the results unchecked, so each must be the name of an existing action. An action belongs in one
// row only: in two, the row of the higher command would decide alone. EditCut follows vcCopy, not
// vcDelete.
const TValidCommandRow kValidCommandActions[] = {
    {vcSelectAll, {"EditSelectAll"}},
    {vcDelete, {"EditDelete"}},
    {vcCopy,
     {"EditCut",
      "EditCopy",
      "EditCopyLibrary",
      "EditHideOther",
      "EditDuplicate",
      "ElementWorkTops",
      "ElementRotateLeft",
      "ElementRotateRight",
      "ElementRotate",
      "ElementMove",
      "ElementMirror",
      "ElementProperties",
      "ElementAlignRoom",
      "ElementAlignRoomPopup",
      "ElementAlignRoomLeft",
      "ElementAlignRoomXCenter",
      "ElementAlignRoomRight",
      "ElementAlignRoomBottom",
      "ElementAlignRoomYCenter",
      "ElementAlignRoomTop",
      "ElementAlignRoomBack",
      "ElementAlignRoomZCenter",
      "ElementAlignRoomFront"}},
    {vcPaste, {"EditPaste"}},
    {vcGroup,
     {"EditGroup", "ElementAlign", "ElementAlignPopup", "ElementAlignLeft", "ElementAlignXCenter",
      "ElementAlignRight", "ElementAlignBottom", "ElementAlignYCenter", "ElementAlignTop", "ElementAlignBack",
      "ElementAlignZCenter", "ElementAlignFront"}},
    {vcUngroup, {"EditUngroup"}},
    {vcHide, {"EditHide"}},
    {vcUnhide, {"EditUnhide"}},
    {vcUnhideAll, {"EditUnhideAll"}},
    {vcUndo, {"EditUndo"}},
    {vcRedo, {"EditRedo"}},
    {vcEditShape, {"ElementShape"}},
    {vcComplex,
     {"ElementDistance", "ElementDistancePopup", "ElementDistanceLeft", "ElementDistanceXCenter",
      "ElementDistanceRight", "ElementDistanceBottom", "ElementDistanceYCenter", "ElementDistanceTop",
      "ElementDistanceBack", "ElementDistanceZCenter", "ElementDistanceFront", "ElementDistribute",
      "ElementDistributePopup", "ElementDistributeXAxis", "ElementDistributeYAxis",
      "ElementDistributeZAxis"}},
    {vcDimensions, {"ElementDimension"}},
};

}  // namespace

void SetMainFormStepProbe(TMainFormStepProbe probe) {
  StepProbe() = std::move(probe);
}

// FormCreate reads the factory once, so it has to be set before the window is made; a later change
// does not replace the editor.
void SetMainFormEditorFactory(TMainFormEditorFactory factory) {
  EditorFactory() = std::move(factory);
}

void SetBuiltinPluginsSlot(std::function<void(IPluginHost*)> slot) {
  BuiltinPlugins() = std::move(slot);
}

// Replaces all the services together, so a member left empty in the new set is switched off.
// save_layout is read only when the window is destroyed and must still be callable then.
void SetMainFormSlots(TMainFormSlots services) {
  Slots() = std::move(services);
}

// Read at each ShapeComboChange, so a slot set while the window lives takes effect with the next
// change of the entry or the mode.
void SetShapeFactorySlot(TShapeFactorySlot slot) {
  ShapeFactory() = std::move(slot);
}

// ---------------------------------------------------------------------------------------------
// Life

TMainForm::TMainForm(QWidget* parent) : TOverlayForm(parent) {
  setObjectName("MainForm");
  _autoSaveTimer = new QTimer(this);
  connect(_autoSaveTimer, &QTimer::timeout, this, [this] { autoSaveTimerFired(); });
  _orbitTimer = new QTimer(this);
  _orbitTimer->setInterval(10);
  _resizeTimer = new QTimer(this);
  // Starting a running single-shot timer begins its wait again, so it fires once, ResizeSettleMs
  // after the last resize.
  _resizeTimer->setSingleShot(true);
  _resizeTimer->setInterval(ResizeSettleMs);
  connect(_resizeTimer, &QTimer::timeout, this, [this] { endResizeBurst(); });
  _fileDialogs = CreateMainFileDialogs(this);
  // The actions are made first because the menus and toolbars show these same objects and find
  // them by name.
  createActions();
  createMenus();
  createToolbars();
  createStatusBar();
  _scrollBox = new TClearScrollbox(this);
  _scrollBox->setObjectName("ClearScrollBox");
  _scrollBox->setBorderStyle(TBorderStyle::bsNone);
  _scrollBox->setEraseBkGnd(false);
  // With this policy Qt sends a signal instead of a context menu event. Its position is in the
  // scroll box's coordinates, hence the mapToGlobal below.
  _scrollBox->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(_scrollBox, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { _popupMenu->popup(_scrollBox->mapToGlobal(at)); });
  setCentralWidget(_scrollBox);
  // FormCreate maximises the window, so this is the size it returns to when restored: an available
  // area of 1920 x 1040 gives 1440 x 780. Without a screen the default size stays.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    resize(area.width() * 3 / 4, area.height() * 3 / 4);
  }
  // Last, because it works on the widgets made above: the camera menu, the tool ribbon, the shape
  // combo, the spin boxes and the scroll box.
  FormCreate();
}

// The teardown runs in the destructor's body, while the members and the child widgets still exist;
// Qt deletes the children only afterwards, in the base class.
TMainForm::~TMainForm() {
  FormDestroy();
}

// Finishes the window in a fixed order: docking, published interfaces, controls, scroll box
// events, engine, editor, plug-ins, stored layout and stored view state. Later steps use what
// earlier ones made, so moving one needs a look at both sides and at the step numbers that tests
// check.
void TMainForm::FormCreate() {
  setWindowState(windowState() | Qt::WindowMaximized);
  _cameraItem->menuAction()->setVisible(true);
  action("ElementDimension")->setVisible(true);
  action("ToolsDimensions")->setVisible(true);
  Step("create", 1);
  add_dimension_actions(CDimensionAction::registered());
  Step("create", 2);
  RegisterNCSyncWindow(this);
  Step("create", 3);
  // The views frame that fills the camera menu comes with the docking.
  Step("create", 4);
  // Has to exist before setEditor, which hands the cameras to the docking's views frame, and
  // before it is published as the docking host below.
  _docking = std::make_unique<TMainFormDocking>(*this);
  Step("create", 5);
  resolveFontSettings();
  Step("create", 6);
  // Published before the editor and the plug-ins are made, so both find the main form from their
  // first moment on.
  SetMainForm(this);
  SetDockingHost(_docking.get());
  Step("create", 7);
  // The labels of the ribbon's pages size themselves by their layout.
  Step("create", 8);
  // Without format settings both depth boxes keep the minimum they were made with.
  if (InputFormatSettings) {
    const long double step = InputFormatSettings->roundValue(false);
    for (TUnitSpinEdit* spin : {_depthSpin, _depthSpin2}) {
      spin->setUseMinValue(true);
      spin->setMinValue(step);
    }
  }
  Step("create", 9);
  createRecentFiles();
  Step("create", 10);
  // The status bar's pictures are drawn with the bar.
  Step("create", 11);
  _fileDialogs->setInitialFolder(ProjectsFolder);
  Step("create", 12);
  for (TUnitSpinEdit* spin : {_depthSpin, _depthSpin2}) spin->setFloatValue(DefaultPieceThickness);
  Step("create", 13);
  _helpTopicsItem->setVisible(!ProgramSettings.general.helpCommandLine.empty());
  Step("create", 14);
  // The Element menu's and the context menu's submenus were filled with the menus.
  Step("create", 15);
  _scaleFrame->onScaleChange = [this] { scale_changed(); };
  clear_status_texts();
  Step("create", 16);
  _scrollBox->setScrollbars(true);
  for (QScrollBar* bar : {_scrollBox->verticalScrollBar(), _scrollBox->horizontalScrollBar()}) {
    // The bars are only shown, not used: they stand at 0 and are disabled. A page step of 1500
    // over a range of 1000 makes the thumb fill 1500 / (1000 + 1500) = 60 % of the track.
    bar->setRange(0, 1000);
    bar->setPageStep(1500);
    bar->setValue(0);
    bar->setEnabled(false);
  }
  Step("create", 17);
  // The setting is in minutes and the timer counts milliseconds: 5 becomes 300000. From here on
  // autoSaveFollowState starts and stops the timer.
  _autoSaveTimer->setInterval(ProgramSettings.general.autosaveInterval * 60000);
  _autoSaveTimer->setSingleShot(false);
  if (ProgramSettings.general.autosave) _autoSaveTimer->start();
  Step("create", 18);
  if (!ProgramSettings.features.selectionButtons) {
    for (const char* name : {"ElementSelectExpand", "ElementSelectInside", "ElementSelectBehind"})
      action(name)->setVisible(false);
    // Their separator goes with them.
    if (auto* page = qobject_cast<QToolBar*>(_toolRibbon->widget(0))) {
      // Only a separator directly after ElementSelectBehind is removed. When the action is not on
      // this page, indexOf gives -1 and the page stays as it is.
      const QList<QAction*> items = page->actions();
      const qsizetype behind = items.indexOf(action("ElementSelectBehind"));
      if (behind >= 0 && behind + 1 < items.size() && items[behind + 1]->isSeparator())
        page->removeAction(items[behind + 1]);
    }
  }
  Step("create", 19);
  Step("create", 20);
  // The library, structure and price windows come with the docked windows.
  // The library stands open in the designed layout; a stored layout may hide it again.
  TThreadForm* library = GetThreadForm();
  library->set_menu_action(action("ToolsLibrary"));
  library->set_docker_visible(true);
  GetStructureForm()->set_menu_action(action("ToolsStructure"));
  GetPricesForm()->set_menu_action(action("ToolsPrices"));
  Step("create", 21);
  Step("create", 22);
  // The flag set with this connection tells FormDestroy that there is something to disconnect.
  ConnectEvents(_scrollBox->eventSource(), static_cast<IWindowHandleEvents*>(this), kScrollBoxLink);
  _connectedToScrollBox = true;
  Step("create", 23);
  action("ViewEngineOpenGL")->setVisible(ProgramSettings.display.openglShow);
  // Before the editor exists, so that its renderer comes from the chosen engine.
  if (Slots().set_opengl) Slots().set_opengl(*this, ProgramSettings.display.openglUse);
  Step("create", 24);
  // Without a factory _editor stays null. That is an allowed state, which is why the handlers
  // below test _editor before they use it.
  if (EditorFactory()) setEditor(EditorFactory()(_scrollBox));
  Step("create", 25);
  // The combo is filled before its signal is connected: adding the first entry already selects it,
  // at a moment when its shape is not yet in _shapes, and ShapeComboChange would look it up there.
  FillShapeTemplates(ShapeTemplatesFolder);
  _shapeCombo->setMaxVisibleItems(ShapeComboVisibleItems);
  connect(_shapeCombo, &QComboBox::currentIndexChanged, this, [this](int) { ShapeComboChange(); });
  _shapeCombo->setCurrentIndex(0);
  // Called directly because index 0 is already current after the filling, so setCurrentIndex(0)
  // sends no signal and the editor would be left without an element factory.
  ShapeComboChange();
  Step("create", 26);
  // After the editor, so that the plug-ins can reach it, and before the plug-in menus are bound
  // and the plug-in dockers added, so that the built-in ones are included.
  if (const IPtr<IPluginHost> host = GetPluginHost(); host && BuiltinPlugins()) BuiltinPlugins()(host.get());
  Step("create", 27);
  bindPluginMenus();
  Step("create", 28);
  if (Slots().add_plugin_dockers) Slots().add_plugin_dockers(*this);
  Step("create", 29);
  update_caption();
  Step("create", 30);
  // The docks, the toolbars and the plug-in dockers have been made by now; a stored layout can
  // only arrange what exists.
  if (Slots().load_layout) {
    try {
      Slots().load_layout(*this);
    } catch (...) {
      // A damaged layout leaves the window as it was made.
      LogException(std::current_exception(), nullptr);
    }
  }
  Step("create", 31);
  // The view setters pass their values on to the render settings and the editor, so this waits
  // until setEditor has bound both.
  applyStoredViewState();
  Step("create", 32);
  _scrollBox->recreateWindow();
  Step("create", 33);
}

// Takes the window apart, users before what they use: the layout is saved while everything still
// stands, then the events, the plug-ins, the shapes and the editor go, and only then the published
// interfaces. Failures in the layout and the plug-ins are logged and passed over, since an
// exception leaving a destructor ends the program.
void TMainForm::FormDestroy() {
  if (Slots().save_layout) {
    try {
      Slots().save_layout(*this);
    } catch (...) {
      // Whatever fails there must not stop the teardown.
      LogException(std::current_exception(), nullptr);
    }
  }
  Step("destroy", 1);
  // The scroll box is a child that outlives this function, so it must not keep a listener that is
  // being destroyed.
  if (_connectedToScrollBox)
    DisconnectEvents(_scrollBox->eventSource(), static_cast<IWindowHandleEvents*>(this));
  _connectedToScrollBox = false;
  Step("destroy", 2);
  if (const IPtr<IPluginHost> host = GetPluginHost()) {
    try {
      // The plug-ins go while the editor and the published main form still exist, so that they can
      // take back their toolbars through IMainForm.
      host->removeAll();
    } catch (...) {
      LogException(std::current_exception(), nullptr);
    }
  }
  Step("destroy", 3);
  // Clearing the combo changes its index to -1, which ShapeComboChange ignores. The entries go
  // before the shapes, so no entry ever points past the end of _shapes.
  _shapeCombo->clear();
  _shapes.clear();
  Step("destroy", 4);
  // Needs _docking, which is still alive here, and comes before SetMainForm(nullptr), so the
  // editor can reach its host while it is freed.
  setEditor(nullptr);
  Step("destroy", 5);
  Step("destroy", 6);
  SetMainForm(nullptr);
  SetDockingHost(nullptr);
  Step("destroy", 7);
  _dragDropHandler = nullptr;
  Step("destroy", 8);
  UnregisterNCSyncWindow(this);
  Step("destroy", 9);
}

// Takes ownership of the editor and moves every link of the window to it. The old editor is
// unbound completely before it is freed, so neither its events nor the views frame and the
// structure form can reach a dead object. Null is allowed and leaves the window unbound;
// FormDestroy relies on that.
void TMainForm::setEditor(std::unique_ptr<IMainFormEditor> editor) {
  if (_editor) {
    DisconnectEvents(_editor->projectEvents(), static_cast<IViewChangeEvents*>(this));
    DisconnectEvents(_editor->cameras(), static_cast<ICameraEvents*>(this));
    _docking->viewsFrame()->set_cameras(nullptr);
    GetStructureForm()->setEditor(nullptr);
    DisconnectEvents(_editor->editorEvents(), static_cast<IFileNameEvents*>(this));
    // These settings belong to the old editor, so the reference is dropped before the editor is
    // freed.
    _renderSettings = nullptr;
    _editor.reset();
  }
  _editor = std::move(editor);
  if (!_editor) return;
  ConnectEvents(_editor->editorEvents(), static_cast<IFileNameEvents*>(this), "Editor -> MainForm");
  ConnectEvents(_editor->cameras(), static_cast<ICameraEvents*>(this), "Cameras -> MainForm");
  _docking->viewsFrame()->set_cameras(_editor->cameras());
  GetStructureForm()->setEditor(_editor->partsEditor());
  ConnectEvents(_editor->projectEvents(), static_cast<IViewChangeEvents*>(this), "Container -> MainForm");
  // From here on the view setters act on this editor's settings. The stored view state is not
  // applied here; FormCreate does that later.
  _renderSettings = _editor->renderSettings();
}

void TMainForm::setOnFirstFrame(std::function<void()> onFirstFrame) {
  // The renderer exists once the scene area's surface does; the first frame asked for from then on
  // ends with the renderer's done event, which the editor listens to as well.
  auto call = std::make_shared<std::function<void()>>(std::move(onFirstFrame));
  // Tries to attach the callback and answers false while there is no editor or no renderer. The
  // callback sits in a shared pointer because this lambda, the timer and the renderer's handler
  // all hold copies and it must be used up for all of them together.
  const auto hooked = [this, call] {
    IControlRenderer* renderer = _editor ? _editor->controlRenderer() : nullptr;
    if (!renderer) return false;
    TFrameDoneEvent previous = renderer->getOnDone();
    renderer->setOnDone([renderer, previous, call](IControlRenderer* sender) {
      // The earlier handler runs first, so the editor has finished with the frame before the
      // callback hears of it.
      if (previous) previous(sender);
      if (!*call) return;
      // The callback is emptied before it runs, so a frame completed during the call finds it
      // empty and does not run it twice.
      std::exchange(*call, nullptr)();
      renderer->setOnDone(previous);
    });
    // Asks for a frame now; otherwise the callback would wait until something else made the scene
    // draw.
    _editor->update(false, true);
    return true;
  };
  if (hooked()) return;
  // With no renderer yet, a timer tries again every 10 ms until one exists. It is a child of the
  // window and ends with it if that never happens.
  auto* poll = new QTimer(this);
  poll->setInterval(10);
  connect(poll, &QTimer::timeout, this, [poll, hooked] {
    // deleteLater, because the timer is still sending the signal that runs this lambda.
    if (hooked()) poll->deleteLater();
  });
  poll->start();
}

// Every way of closing passes here, FileExitExecute included, so the question about unsaved
// changes is asked in one place. An ignored event keeps the window open.
void TMainForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  TOverlayForm::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Messages

bool TMainForm::event(QEvent* event) {
  // This event type is known only at run time, so it cannot be a case of the switch below. It is
  // read once and kept.
  static const auto graphicsProblem = static_cast<QEvent::Type>(ShadowMapFailedMessage());
  if (event->type() == graphicsProblem) {
    HandleGraphicsProblem(*this, _shaderLock);
    return true;
  }
  switch (event->type()) {
    case QEvent::WindowActivate: {
      const bool handled = TOverlayForm::event(event);
      // The clipboard may have changed while another program was active.
      if (_editor) enableAction("EditPaste", _editor->projectValidCommands().contains(vcPaste));
      // The pointer clears itself when the widget is deleted, so a focus that has gone is simply
      // not restored.
      if (_lastFocused) _lastFocused->setFocus(Qt::ActiveWindowFocusReason);
      autoSaveFollowState();
      return handled;
    }
    case QEvent::WindowBlocked:
    case QEvent::WindowUnblocked: {
      // A modal window of the application stops the autosave while it runs.
      const bool handled = TOverlayForm::event(event);
      autoSaveFollowState();
      return handled;
    }
    case QEvent::WindowDeactivate:
      // Focus in another top-level window is not remembered; the widget noted before stays the one
      // to return to.
      if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == this)
        _lastFocused = focus;
      autoSaveFollowState();
      return TOverlayForm::event(event);
    default:
      return TOverlayForm::event(event);
  }
}

QMenu* TMainForm::createPopupMenu() {
  // The toolbars and their docks offer the toolbar menu; the caller frees this copy.
  auto* menu = new QMenu(this);
  menu->addActions(_toolbarPopupMenu->actions());
  return menu;
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  TOverlayForm::resizeEvent(event);
  if (!_editor) return;
  // A burst of resizes draws fast; the full picture comes once it settles.
  if (!_resized) _editor->setPreview(true);
  _resized = true;
  _resizeTimer->start();
}

void TMainForm::endResizeBurst() {
  if (!_editor || !_resized) return;
  // The preview is switched off before the update, so that the picture drawn by it is the full
  // one.
  _editor->setPreview(false);
  _resized = false;
  _editor->update(true, false);
}

// The autosave timer runs only while the window is active and nothing modal is open. A stopped
// timer starts again with a whole interval, so time spent in another program does not count. A
// running one is left alone, or each call would push the save further away.
void TMainForm::autoSaveFollowState() {
  const bool active = isActiveWindow() && ModalLevel() == 0 && !QApplication::activeModalWidget();
  if (ProgramSettings.general.autosave && active) {
    if (!_autoSaveTimer->isActive()) _autoSaveTimer->start();
  } else {
    _autoSaveTimer->stop();
  }
}

void TMainForm::autoSaveTimerFired() {
  // Only a named project can be saved without asking for a name.
  if (!_editor || _editor->fileName().empty() || !_editor->modified()) return;
  try {
    _editor->saveFile(_editor->fileName());
    _autoSaveFailed = false;
  } catch (...) {
    LogException(std::current_exception(), nullptr);
    // Every failure is logged, but the box comes only for the first of a streak; the next save
    // that succeeds ends the streak.
    if (_autoSaveFailed) return;
    // Set before the box is shown, because the box runs its own event loop and a timeout arriving
    // in it must not open a second one.
    _autoSaveFailed = true;
    const std::string name = _editor->fileName();
    const QFileInfo file(QString::fromStdString(name));
    FormatMessageBox(file.exists() && !file.isWritable() ? kSaveNoAccessText : kSaveCannotCreateText, {name},
                     MB_ICONERROR);
  }
}

// ---------------------------------------------------------------------------------------------
// Events of the editor, its cameras, its views and the scroll box

void TMainForm::update_caption() {
  std::string caption = GetTitleText();
  const std::string fileName = _editor ? _editor->fileName() : std::string();
  // An unnamed project leaves the dialogs in the folder they had.
  if (!fileName.empty()) {
    caption += " - " + fileName;
    _fileDialogs->setInitialFolder(QFileInfo(QString::fromStdString(fileName)).absolutePath().toStdString());
  }
  setWindowTitle(QString::fromStdString(caption));
}

void TMainForm::fileNameChanged(TPartsEditor*) {
  update_caption();
}

void TMainForm::view_changed(INView* view) {
  const IPtr<INViewEx> extended = QueryViewEx(view);
  // A view without the extended interface or its view information cannot tell its orientation; the
  // window then keeps the one it shows.
  if (!extended || !extended->getViewInfo()) return;
  // The view has the orientation already: the window only shows it, so the view is not told again.
  _orientation = extended->getViewInfo()->getOrientation();
  setCheckedOrientationItem();
  if (!_editor) return;
  const TEditorMode current = _editor->mode();
  // Zooming by mouse needs an orientation other than custom, and dimensioning also rules out the
  // axonometric view. When the view turns to one of these, the mode that no longer fits gives way
  // to selecting.
  if ((current == emZoom && _orientation == voCustom) ||
      (current == emDimension && (_orientation == voCustom || _orientation == voAxonometry)))
    _editor->setMode(emSelect);
}

void TMainForm::cameras_changed(INCameras* cameras) {
  if (!cameras) return;
  // A change of the current camera is handled as a change of its view; without a current view
  // nothing changes.
  if (const IPtr<INView> current = cameras->getCurrent()) view_changed(current.get());
}

void TMainForm::viewChanged(INView* view) {
  view_changed(view);
}

void TMainForm::currentChanged(INCameras* cameras, INView*) {
  cameras_changed(cameras);
}

void TMainForm::scrollbox_destroyed(TClearScrollbox*) {
  _dragDropHandler = nullptr;
}

void TMainForm::windowCreated(TClearScrollbox* control) {
  scrollbox_created(control);
}

void TMainForm::windowDestroying(TClearScrollbox* control) {
  scrollbox_destroyed(control);
}

// ---------------------------------------------------------------------------------------------
// The editor's view state

void TMainForm::setSnap(bool value) {
  // The action and the setting take the value even without an editor; only the forwarding is
  // skipped. setAutoCenter works the same way.
  setBoolAction("ViewSnap", value);
  if (_editor) _editor->setSnapToGrid(value);
  ProgramSettings.edit.snapToGrid = value;
}

void TMainForm::setAutoCenter(bool value) {
  setBoolAction("ViewAutocenter", value);
  if (_editor) _editor->setAutoCenter(value);
  ProgramSettings.edit.followFocus = value;
}

void TMainForm::setCheckedOrientationItem() {
  // The index of an item is the ordinal of its orientation, so _projectionItems must keep the
  // order of TNViewOrientation.
  for (std::size_t i = 0; i < _projectionItems.size(); ++i)
    _projectionItems[i]->setChecked(i == _orientation);
  // A custom view has no page scale to work with, so the zoom actions and the scale frame are
  // switched off together.
  const bool zoomable = _orientation != voCustom;
  for (const char* name : {"ViewZoomSelect", "ViewZoomIn", "ViewZoomOut", "ViewZoomPrevious",
                           "ViewZoomToSelection", "ViewZoomToPage", "ViewZoomPopup"})
    enableAction(name, zoomable);
  _scaleFrame->SetEnabled(zoomable);
}

void TMainForm::setOrientation(TNViewOrientation orientation) {
  // The field is set first, so it already holds the new value if the view reports its change
  // during the editor's call. Unlike view_changed, this is the way by which the window tells the
  // view.
  _orientation = orientation;
  if (_editor) _editor->setOrientation(orientation);
  setCheckedOrientationItem();
}

TEditorMode TMainForm::acceptMode(TEditorMode mode) {
  return mode;
}

// The four mode actions exclude each other. A mode without an action here, such as emZoom, leaves
// all four unchecked.
void TMainForm::setModeAction(TEditorMode mode) {
  const std::pair<const char*, TEditorMode> modes[] = {{"ElementSelect", emSelect},
                                                       {"ElementNew", emInsert},
                                                       {"ElementDimension", emDimension},
                                                       {"ElementPickup", emPickup}};
  for (const auto& [name, each] : modes) action(name)->setChecked(each == mode);
}

// The editor calls this as its host to report a mode it has taken; the window only follows. A
// command that wants to change the mode calls _editor->setMode instead, and calling that from here
// would send the two round in circles.
void TMainForm::setMode(TEditorMode mode) {
  _mode = mode;
  setModeAction(mode);
  int page = 0;
  // Inserting shows ribbon page 2 with the shape templates or page 1 without them; every other
  // mode shows page 0.
  if (mode == emInsert) page = ProgramSettings.general.useShapeTemplates ? 2 : 1;
  _toolRibbon->setCurrentIndex(page);
  if (_shapeCombo->count() > 0) {
    // The reset to the first entry is silent and ShapeComboChange is called below, so the element
    // factory is set exactly once, whether or not the index changed.
    const QSignalBlocker quiet(_shapeCombo);
    _shapeCombo->setCurrentIndex(0);
  }
  ShapeComboChange();
  refreshCommands();
}

void TMainForm::setFlags(TEditorFlags flags) {
  // The check marks follow the editor's flags. A click goes the other way: the ElementSelect
  // handlers change the flags in the editor, which reports them back here.
  action("ElementSelectBehind")->setChecked(flags.contains(efSelectUnder));
  action("ElementSelectInside")->setChecked(flags.contains(efSelectInside));
  action("ElementSelectExpand")->setChecked(flags.contains(efExpandSelect));
}

bool TMainForm::canCloseProject() {
  return can_close_project();
}

void TMainForm::setStatusTexts(const std::string& origin, const std::string& extent) {
  set_status_texts(origin, extent);
}

void TMainForm::clearStatusTexts() {
  clear_status_texts();
}

void TMainForm::updateCommands(TValidCommands commands) {
  update_commands(commands);
}

void TMainForm::recreateRenderer() {
  RecreateRenderer(*this);
}

TPartsEditor* TMainForm::getEditor() {
  return _editor ? _editor->partsEditor() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The command states

void TMainForm::enableAction(const char* name, bool enabled) {
  // The name has to be one of the window's actions; action() gives nullptr for any other and the
  // result is used at once.
  QAction* found = action(name);
  // An action whose window is not there yet stays disabled.
  found->setEnabled(enabled && !_pendingActions.contains(found));
}

// Without an editor nothing is asked and the actions keep the state they had.
void TMainForm::refreshCommands() {
  if (_editor) update_commands(_editor->validCommands());
}

// Sets the state of all the actions that depend on the editor from one set of valid commands. The
// context menu is matched afterwards, since it copies the results, and the check of the dimension
// mode comes last, since it reads the new state of ElementDimension.
void TMainForm::update_commands(TValidCommands commands) {
  for (QAction* each : _dimensionActions) dimensionActionUpdate(each, commands);
  enableAction("FileSave", _editor && _editor->modified());
  // The names are looked up at the first refresh and the actions kept, because this runs often.
  // The list is indexed by the command's ordinal, so vcDimensions has to stay the highest one used
  // in the table.
  if (_validCommandActions.empty()) {
    _validCommandActions.resize(vcDimensions + 1);
    for (const TValidCommandRow& row : kValidCommandActions)
      for (const char* name : row.actions) _validCommandActions[row.command].push_back(action(name));
  }
  for (std::size_t command = 0; command < _validCommandActions.size(); ++command) {
    const bool on = commands.contains(static_cast<TValidCommand>(command));
    for (QAction* each : _validCommandActions[command])
      each->setEnabled(on && !_pendingActions.contains(each));
  }
  HelpUpdateUpdate();
  ElementExplodeUpdate();
  SyncPopupMenu();
  showViewScale();
  // When dimensioning stops being possible, the mode is left. Setting the mode can refresh the
  // commands again from inside this call; that ends there, because the mode is emSelect by then.
  if (!action("ElementDimension")->isEnabled() && _editor && _editor->mode() == emDimension) {
    _editor->setMode(emSelect);
    // A stand-in editor does not call back; the window shows the mode it set.
    if (_mode != emSelect) setMode(emSelect);
  }
}

void TMainForm::SyncPopupMenu() {
  // An item that cannot be used disappears from the context menu instead of turning grey, so the
  // menu lists only what applies to the selection.
  for (const auto& [item, bound] : _popupItems) {
    const bool shown = bound->isVisible() && bound->isEnabled();
    item->setVisible(shown);
    item->setEnabled(shown);
  }
}

// ---------------------------------------------------------------------------------------------
// Dimension actions and the insert controls

void TMainForm::add_dimension_actions(std::span<const CDimensionActionClass> classes) {
  QToolBar* bar = toolbar("DimensionsToolbar");
  for (std::size_t n = 0; n < classes.size(); ++n) {
    const CDimensionActionClass actionClass = classes[n];
    auto* each = new QAction(QString::fromStdString(actionClass->caption()), this);
    const QString hint = QString::fromStdString(actionClass->hint());
    // A hint "a|b" gives the tool tip "a" and the status text "b"; without a bar both show the
    // whole hint.
    const qsizetype split = hint.indexOf('|');
    each->setToolTip(split < 0 ? hint : hint.left(split));
    each->setStatusTip(split < 0 ? hint : hint.mid(split + 1));
    each->setObjectName(QString("DimensionAction%1").arg(n));
    // The tag is the class's index. Running and updating the action look it up in
    // CDimensionAction::registered(), so the classes passed here must stand in that same order.
    each->setProperty("tag", static_cast<int>(n));
    // The images follow each other in the strip: the third class takes DimensionImageBase + 2.
    BindActionImage(each, *_imageList, DimensionImageBase + static_cast<int>(n));
    connect(each, &QAction::triggered, this, [this, each] { dimensionActionExecute(each); });
    addAction(each);
    _actions.push_back(each);
    _actionsByName.emplace(each->objectName().toStdString(), each);
    _dimensionActions.push_back(each);
    bar->addAction(each);
    if (n == 1) bar->addSeparator();
  }
}

// Runs the class's action on the project once and returns to selecting. The dimension layer is
// validated first, since the action works on the project right after it.
void TMainForm::dimensionActionExecute(QAction* action) {
  const auto& classes = CDimensionAction::registered();
  const int tag = action->property("tag").toInt();
  if (!_editor || tag < 0 || tag >= static_cast<int>(classes.size())) return;
  _editor->validateDimensionLayer();
  classes[tag]->execute(_editor->project());
  _editor->setMode(emSelect);
}

void TMainForm::dimensionActionUpdate(QAction* action, TValidCommands commands) {
  const auto& classes = CDimensionAction::registered();
  const int tag = action->property("tag").toInt();
  if (tag < 0 || tag >= static_cast<int>(classes.size())) return;
  // The project is tested before the class's rule, which receives it. All the conditions must
  // hold, so a project whose vcDimensions is not valid disables every dimension action.
  action->setEnabled(_editor && _editor->project() && classes[tag]->enabled(_editor->project()) &&
                     commands.contains(vcDimensions));
}

// Fills the combo and _shapes in step, one shape for each entry. With two templates and the sphere
// the entries are 0 the rectangle, 1 and 2 the templates, 3 the sphere, and _shapes holds null at
// 0 and 3.
void TMainForm::FillShapeTemplates(const std::string& folder) {
  _shapeCombo->clear();
  _shapes.clear();
  _shapeCombo->addItem(QString::fromUtf8(RectangleShapeEntry));
  _shapes.emplace_back();
  const QDir dir(QString::fromStdString(folder));
  if (!folder.empty() && dir.exists()) {
    const QFileInfoList files =
        dir.entryInfoList({"*.shp", "*.SHP"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
      try {
        IPtr<IShapeFS> shape = CreateClosedShape(0);
        // The entry is added only after the file has loaded, so a file that fails leaves neither
        // an entry nor a shape and the two lists stay level.
        CreateShapeLoader(shape.get())->loadFromFile(file.absoluteFilePath().toStdString());
        _shapeCombo->addItem(file.completeBaseName());
        _shapes.emplace_back(shape);
      } catch (...) {
        // A template that does not load is left out.
        LogException(std::current_exception(), nullptr);
      }
    }
  }
  if (ProgramSettings.features.sphere) {
    _shapeCombo->addItem(QString::fromUtf8(SphereShapeEntry));
    _shapes.emplace_back();
  }
}

void TMainForm::ShapeComboChange() {
  const int index = _shapeCombo->currentIndex();
  // The index is -1 while the combo is being cleared; there is nothing to choose then.
  if (index < 0 || !_editor || !ShapeFactory()) return;
  IClosedShape* shape = _shapes[static_cast<std::size_t>(index)].get();
  // A null shape means the rectangle at index 0 and the sphere at any later index. A further entry
  // without a shape would therefore be taken for the sphere.
  ShapeFactory()(_editor.get(), shape, !shape && index > 0);
}

// ---------------------------------------------------------------------------------------------
// The commands that reach the editor

void TMainForm::FileNewExecute(QAction*) {
  // The editor asks whether the current project may close.
  openFile({});
}

void TMainForm::FileNewTemplateExecute(QAction*) {
  const TMainFormWindows& windows = MainFormWindows();
  if (!windows.chooseTemplate) return;
  // A cancelled choice opens nothing and leaves the current project alone.
  if (const std::optional<std::string> chosen = windows.chooseTemplate()) open_template(*chosen);
}

void TMainForm::FileOpenExecute(QAction*) {
  // A cancelled dialog must not be passed on as an empty name, because openFile takes an empty
  // name as the wish for a new project.
  if (const std::optional<std::string> chosen = _fileDialogs->chooseOpenFile()) openFile(*chosen);
}

// The callers make sure that there is an editor. Only after a successful save are the caption and
// the commands renewed, since the name and the modified state may have changed.
bool TMainForm::saveProject(const std::string& fileName) {
  try {
    _editor->saveFile(fileName);
  } catch (const EAbort&) {
    return false;
  } catch (...) {
    LogException(std::current_exception(), nullptr);
    const QFileInfo file(QString::fromStdString(fileName));
    // For an existing file its own write permission decides the message, for a new one that of its
    // folder.
    const bool denied = file.exists() ? !file.isWritable() : !QFileInfo(file.absolutePath()).isWritable();
    FormatMessageBox(denied ? kSaveNoAccessText : kSaveCannotCreateText, {fileName}, MB_ICONERROR);
    return false;
  }
  update_caption();
  refreshCommands();
  return true;
}

void TMainForm::FileSaveExecute(QAction*) {
  if (!_editor) return;
  const std::string fileName = _editor->fileName();
  // An unnamed project asks its name first.
  if (fileName.empty()) {
    FileSaveAsExecute(nullptr);
    return;
  }
  saveProject(fileName);
}

void TMainForm::FileSaveAsExecute(QAction*) {
  if (!_editor) return;
  if (const std::optional<std::string> chosen = _fileDialogs->chooseSaveFile()) saveProject(*chosen);
}

void TMainForm::FileExitExecute(QAction*) {
  // Goes through closeEvent, so leaving by the menu can be refused like any other closing.
  close();
}

void TMainForm::FileInfoExecute(QAction*) {
  if (_editor) _editor->projectProperties(true);
}

void TMainForm::FileRoomPropertiesExecute(QAction*) {
  if (_editor) _editor->roomProperties(true);
}

void TMainForm::FilePrintPreviewExecute(QAction*) {
  if (_editor) _editor->print(true);
}

void TMainForm::FilePrintExecute(QAction*) {
  if (_editor) _editor->print(false);
}

// Makes the handlers that only pass a command to the editor. With FocusRule true the command is
// dropped while an editing widget has the focus, so that deleting in a number field, for instance,
// does not delete parts of the scene.
#define QUORIX_EDITOR_COMMAND(Handler, Command, FocusRule)                 \
  void TMainForm::Handler(QAction*) {                                      \
    if (FocusRule && !FocusIsNotEdit(QApplication::focusWidget())) return; \
    if (_editor) _editor->command(TEditorCommand::Command);                \
  }

// These six have a meaning inside a text field too and follow the focus rule; the commands after
// them act on the scene wherever the focus is.
QUORIX_EDITOR_COMMAND(EditUndoExecute, undo, true)
QUORIX_EDITOR_COMMAND(EditRedoExecute, redo, true)
QUORIX_EDITOR_COMMAND(EditCutExecute, cut, true)
QUORIX_EDITOR_COMMAND(EditCopyExecute, copy, true)
QUORIX_EDITOR_COMMAND(EditPasteExecute, paste, true)
QUORIX_EDITOR_COMMAND(EditDeleteExecute, remove, true)
QUORIX_EDITOR_COMMAND(EditHideExecute, hide, false)
QUORIX_EDITOR_COMMAND(EditHideOtherExecute, hideOther, false)
QUORIX_EDITOR_COMMAND(EditUnhideExecute, unhide, false)
QUORIX_EDITOR_COMMAND(EditUnhideAllExecute, unhideAll, false)
QUORIX_EDITOR_COMMAND(EditGroupExecute, group, false)
QUORIX_EDITOR_COMMAND(EditUngroupExecute, ungroup, false)
QUORIX_EDITOR_COMMAND(EditDuplicateExecute, duplicate, false)
QUORIX_EDITOR_COMMAND(EditSelectAllExecute, selectAll, false)
QUORIX_EDITOR_COMMAND(ElementWorkTopsExecute, worktops, false)
QUORIX_EDITOR_COMMAND(ElementMirrorExecute, mirror, false)
QUORIX_EDITOR_COMMAND(ElementPropertiesExecute, properties, false)
QUORIX_EDITOR_COMMAND(ViewZoomInExecute, zoomIn, false)
QUORIX_EDITOR_COMMAND(ViewZoomOutExecute, zoomOut, false)
QUORIX_EDITOR_COMMAND(ViewZoomPreviousExecute, zoomPrevious, false)
QUORIX_EDITOR_COMMAND(ViewZoomToPageExecute, zoomPage, false)

#undef QUORIX_EDITOR_COMMAND

void TMainForm::ElementSelectExecute(QAction*) {
  if (_editor) _editor->setMode(emSelect);
}

void TMainForm::ElementNewExecute(QAction*) {
  // A key typed into a field must not change the mode. ElementSelectExecute has no such test, so
  // the way back to selecting works from everywhere.
  if (_editor && FocusIsNotEdit(QApplication::focusWidget())) _editor->setMode(emInsert);
}

void TMainForm::ElementDimensionExecute(QAction*) {
  if (_editor && FocusIsNotEdit(QApplication::focusWidget())) _editor->setMode(emDimension);
}

void TMainForm::ElementPickupExecute(QAction*) {
  if (_editor && FocusIsNotEdit(QApplication::focusWidget())) _editor->setMode(emPickup);
}

void TMainForm::ViewZoomSelectExecute(QAction*) {
  if (_editor) _editor->setMode(emZoom);
}

void TMainForm::ElementShapeExecute(QAction*) {
  if (!_editor) return;
  // Any other mode is left before the shape is edited, so its tool is not active during the
  // editing.
  _editor->setMode(emSelect);
  _editor->command(TEditorCommand::editShape);
}

void TMainForm::ElementRotateLeftExecute(QAction*) {
  if (_editor) _editor->rotateSelects(yAxis, true);
}

void TMainForm::ElementRotateRightExecute(QAction*) {
  if (_editor) _editor->rotateSelects(yAxis, false);
}

// The selection flag actions: a checked action's flag is cleared, an unchecked one's set. The
// action toggled itself before it ran, so its state before is the opposite of now.
static TEditorFlags ToggledFlag(TEditorFlags flags, TEditorFlag flag, QAction* action) {
  // An action just clicked on has isChecked() true, so it was unchecked before and the flag is
  // set; clicked off, the flag is cleared.
  const bool wasChecked = !action->isChecked();
  if (wasChecked) {
    flags.exclude(flag);
  } else {
    flags.include(flag);
  }
  return flags;
}

void TMainForm::ElementSelectExpandExecute(QAction* action) {
  // Starting from the editor's present flags keeps the other two selection flags as they are.
  if (_editor) _editor->setFlags(ToggledFlag(_editor->flags(), efExpandSelect, action));
}

void TMainForm::ElementSelectInsideExecute(QAction* action) {
  if (_editor) _editor->setFlags(ToggledFlag(_editor->flags(), efSelectInside, action));
}

void TMainForm::ElementSelectBehindExecute(QAction* action) {
  if (_editor) _editor->setFlags(ToggledFlag(_editor->flags(), efSelectUnder, action));
}

// This and the next two handlers differ only in what they align to or measure; the tag gives the
// axis and the side, and a tag outside 1..9 is ignored.
void TMainForm::AlignRoomExecute(QAction* action) {
  if (const auto alignment = AlignmentOfTag(action->property("tag").toInt()); alignment && _editor)
    _editor->alignRoom(*alignment);
}

void TMainForm::AlignExecute(QAction* action) {
  if (const auto alignment = AlignmentOfTag(action->property("tag").toInt()); alignment && _editor)
    _editor->alignSelection(*alignment);
}

void TMainForm::DistanceExecute(QAction* action) {
  if (const auto alignment = AlignmentOfTag(action->property("tag").toInt()); alignment && _editor)
    _editor->distanceSelection(*alignment);
}

void TMainForm::DistributeExecute(QAction* action) {
  const int tag = action->property("tag").toInt();
  // Distributing needs an axis but no side, so tags 1, 2 and 3 become axes 0, 1 and 2.
  if (tag >= 1 && tag <= 3 && _editor) _editor->distributeSelection(static_cast<TAxis>(tag - 1));
}

void TMainForm::ViewCenterExecute(QAction*) {
  if (_editor) _editor->setOrigin(true);
}

void TMainForm::ViewShadowMapExecute(QAction* action) {
  const bool value = action->isChecked();
  // The renderer gets its flag before the shadow map is switched, so the flag holds when the new
  // setting takes effect. Without a renderer only the setting changes.
  if (_editor)
    if (IControlRenderer* renderer = _editor->controlRenderer()) renderer->setNoLightWarning(value);
  setShadowMap(value);
}

// ---------------------------------------------------------------------------------------------
// IMainForm

TStreamable* TMainForm::getProjectInfo() {
  return _editor ? _editor->projectInfo() : nullptr;
}

void TMainForm::selectMaterial(const std::string& fileName) {
  if (_editor) _editor->selectMaterial(fileName);
}

bool TMainForm::openFile(const std::string& fileName) {
  return open_file(fileName);
}

bool TMainForm::showLibraryDialog(const std::string& fileName, std::int32_t kind, std::int32_t tab) {
  return show_library_dialog(fileName, kind, tab);
}

void TMainForm::addToolbar(TToolbarRibbon* toolbar) {
  _docking->add_toolbar(toolbar);
}
void TMainForm::addDocker(TDockerForm* docker) {
  _docking->add_docker(docker);
}
void TMainForm::removeToolbar(TToolbarRibbon* toolbar) {
  _docking->remove_toolbar(toolbar);
}
// The docker's dock stays with the window.
void TMainForm::removeDocker(TDockerForm*) {}

IPtr<IMainCommands> TMainForm::getCommands() {
  // Each call makes a new object. It holds the window weakly, so a caller may keep it beyond the
  // window's life.
  return make<TQuorCommands>(this);
}

bool TMainForm::getVisible() {
  return isVisible();
}

void TMainForm::setVisible(bool value) {
  // This one function overrides both QWidget's and IMainForm's setVisible; the call names the base
  // class, or it would call itself without end.
  TOverlayForm::setVisible(value);
}

bool TMainForm::getEnabled() {
  return isEnabled();
}

void TMainForm::setEnabled(bool value) {
  // The class name is needed here too, because the interface's method of the same name hides
  // QWidget's.
  QWidget::setEnabled(value);
}

QWidget* TMainForm::getHandle() {
  // Asking for the id makes Qt create the native window, so the caller gets a widget whose handle
  // already exists. The window stays the owner of itself.
  winId();
  return this;
}

}  // namespace quorix
