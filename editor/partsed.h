// The scene editor: the controller of the main 3-D and plan view. It owns the project, the render
// settings of its view and the control renderer made by the current renderer factory, binds them to
// its drawing control, and turns commands, files, plug-in services and mouse and key input into
// edits. Every command ends with an undo step and a refresh (update), which tells the listeners and
// the plug-in hooks before and after, writes the selection's size and position to the main window
// and the element count to the control's hint, and asks the renderer for a frame.
//
// The main window reaches the editor as IEditorHost's editor, and the editor reaches the main
// window through the host slot (nothing is asked while it is empty). The dialogs, the state
// machine's states, the interactive moves, printing and the shape editor live above or beside the
// editor; each reaches it through a slot that its area fills at start-up.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/types.h"
#include "core/config/conversion_intf.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/papi_drag.h"
#include "core/geometry/papi_structure.h"
#include "core/raster/graphics_dibs.h"
#include "editor/base/editor.h"
#include "editor/entity_factory_intf.h"
#include "editor/states/smachine_manager.h"
#include "prices/model/price_data.h"
#include "render/data/print_preview_intf.h"
#include "render/data/renderer_intf.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/materials/renderer_textures.h"
#include "scene/parts/parts_data.h"

class QWidget;

namespace quorix {

class TPartsEditor;
class TGroup;
class TPart;
class CDimensionView;
struct IBatchProcessor;
struct IClosedShape;
struct IWaitUI;

enum TEditorState : std::uint8_t {
  esSelect,
  esWaitMove,
  esWaitSize,
  esSize,
  esSelectSize,
  esMove,
  esSelectMove,
  esWaitFrame,
  esFrame,
  esWaitRotate,
  esRotate,
  esWaitTranslate,
  esTranslate,
  esWaitZoom,
  esZoom
};
// The three sets share one bit layout: Alt gives efSelectUnder, Ctrl efSelectInside, Shift
// efExpandSelect.
enum TEditorFlag : std::uint8_t { efSelectUnder, efSelectInside, efExpandSelect };
using TEditorFlags = TEnumSet<TEditorFlag>;
enum TEditorMode : std::uint8_t { emSelect, emInsert, emDimension, emPickup, emZoom };
enum TShiftKey : std::uint8_t { skMenu, skControl, skShift };
using TShiftKeys = TEnumSet<TShiftKey>;

// The flags the modifier keys give.
TEditorFlags FlagsOfShiftKeys(TShiftKeys keys);
// The keys held in a mouse event's shift state.
TShiftKeys shiftKeysFromShiftState(TShiftState shift);

// The main window's side of the editor.
struct IEditorHost : virtual IInterface {
  static constexpr TGUID iid = "{3C7E4A12-7B61-4D0E-9C52-1E8B0A6F2D47}"_guid;
  // The mode to use for a requested one.
  virtual TEditorMode acceptMode(TEditorMode mode) = 0;
  virtual void setMode(TEditorMode mode) = 0;
  virtual void setFlags(TEditorFlags flags) = 0;
  // Whether the current project may close.
  virtual bool canCloseProject() = 0;
  // The selection's position (from the working box's minimum) and extents, as shown.
  virtual void setStatusTexts(const std::string& origin, const std::string& extent) = 0;
  virtual void clearStatusTexts() = 0;
  virtual void updateCommands(TValidCommands commands) = 0;
  // The editor's renderers must be made anew.
  virtual void recreateRenderer() = 0;
  // nil until the window has its editor.
  virtual TPartsEditor* getEditor() = 0;
};

// The main window, while it exists; the editor asks nothing without one.
void SetEditorHost(IEditorHost* host);
IEditorHost* EditorHost();

// Told by the editor to its targets (ConnectEvents with the editor's eventSource()).
struct IEditorEvents : virtual IInterface {
  static constexpr TGUID iid = "{7826DFC5-46E4-42A8-BEA4-CEE8A544867A}"_guid;
  virtual void beforeRefresh(TPartsEditor* editor) = 0;
  virtual void afterRefresh(TPartsEditor* editor) = 0;
  virtual void editorDestroyed(TPartsEditor* editor) = 0;
};

struct IFileNameEvents : virtual IInterface {
  static constexpr TGUID iid = "{4DFFD119-A87A-4D35-BE12-3EED48128CFA}"_guid;
  virtual void fileNameChanged(TPartsEditor* editor) = 0;
};

// What a selection hook receives: the selection's automation object, made on the first call only.
struct ILazySelection : virtual IInterface {
  static constexpr TGUID iid = "{A4F3D1B6-2C8E-4F57-8B0A-6D19E3C7F254}"_guid;
  virtual IPtr<IInterface> getSelection() = 0;
};

class CLazySelection final : public Implements<TSafeInterfacedObject, ILazySelection> {
 public:
  explicit CLazySelection(TPartsEditor* editor) : _editor(editor) {}
  IPtr<IInterface> getSelection() override;

 private:
  TPartsEditor* _editor;
  IPtr<IInterface> _selection;
  bool _fetched = false;
};

// The rubber-band frame the selection states drag: shown and hidden by the renderer.
class TSelectionFrame final : public Implements<TSafeUncountedObject, IDragObject> {
 public:
  explicit TSelectionFrame(TPartsEditor* editor) : _editor(editor) {}
  void ShowDragImage() override;
  void HideDragImage() override;

 private:
  TRect frame() const;
  TPartsEditor* _editor;
};

// The editor's state machine: the generic core bound to the editor's control, with the mouse
// capture released on every way out of a handler.
class CStateManager final : public smachine::CStateManager<TPartsEditor> {
 public:
  explicit CStateManager(TPartsEditor* editor, CStateClass initialState);
  ~CStateManager() override;

  TClearScrollbox* control() const;
  IControlRenderer* renderer() const;
  TContainer* container() const;
  INDimensions* ndimensions() const;
  INDimensionView* iview() const;
  CDimensionView* cview() const;

  void capture_start();
  void capture_stop();
  // Mouse released, the editor back in emSelect, the select state current.
  void cancel();
  // The editor's flags as 0..7; 15 (busy) when none is set and the renderer is busy. The states
  // add the editor cursor base.
  TCursor getFlaggedCursor() const;
  void setCursor(TCursor cursor) override;
  void attach(TPartsEditor* controller) override;
  void detach(TPartsEditor* controller) override;

  void mouseDown(QObject* sender, TMouseButton button, TShiftState shift, std::int32_t x,
                 std::int32_t y) override;
  void mouseMove(QObject* sender, TShiftState shift, std::int32_t x, std::int32_t y) override;
  void mouseUp(QObject* sender, TMouseButton button, TShiftState shift, std::int32_t x,
               std::int32_t y) override;
  void keyDown(QObject* sender, std::int32_t& key, TShiftState shift) override;
  void keyUp(QObject* sender, std::int32_t& key, TShiftState shift) override;

  bool captured() const { return _captured; }

 private:
  class TInput;
  void hideDragImage();
  void showDragImage();

  std::unique_ptr<TInput> _input;  // the control's input events while attached
  bool _captured = false;
};

// The states each mode starts (the state machine's states fill them); while a state is empty the
// machine stays where it is.
struct TEditorStates {
  CStateManager::CStateClass select = nullptr;
  CStateManager::CStateClass insert = nullptr;
  CStateManager::CStateClass dimensionInsert = nullptr;
  CStateManager::CStateClass eyedropper = nullptr;
  CStateManager::CStateClass waitZoom = nullptr;
};
void SetEditorStates(const TEditorStates& states);
const TEditorStates& EditorStates();

// The interactive moves of the selection; empty until their area fills them.
struct TSelectionMoves {
  std::function<void(TPartsEditor& editor, float3& delta, bool checkCollisions, bool checkRoom,
                     bool checkSnaps)>
      move;
  std::function<void(TPartsEditor& editor, const float3& delta)> rotate;
};
void SetSelectionMoves(TSelectionMoves moves);

// The record of the room properties dialog.
struct TRoomData {
  TBox rdSize;
  std::string rdMaterial;
  std::int32_t rdRotation = 0;
  bool rdFlip = false;
  bool rdTransparent = false;
  bool rdMirror = false;
  TBox rdMinSize;
  bool rdUseFace = false;
  TFace rdFace = TFace::Left;
};

enum class TPropertiesPage : std::uint8_t { general, material, size };

// The property dialogs, filled by the dialogs' area at start-up. Each runs modally.
struct TEditorDialogs {
  // The element properties dialog on the project, filled from data; apply is its OK and Apply,
  // which writes the dialog's data and gets back what the dialog then shows.
  std::function<void(TContainer* container, TPartData data,
                     const std::function<TPartData(const TPartData&)>& apply)>
      elementProperties;
  // The page the element properties dialog opens on next.
  std::function<void(TPropertiesPage page)> selectElementPage;
  // The room properties dialog; onChange is its apply, with the dialog's data. True for OK.
  std::function<bool(TContainer* container, const TRoomData& data, bool canApply,
                     const std::function<void(const TRoomData&)>& onChange)>
      roomProperties;
};
void SetEditorDialogs(TEditorDialogs dialogs);
const TEditorDialogs& EditorDialogs();

// Printing: the project information page of an info, and the print-preview service that prints the
// pages (or previews them) with the global page setup. Empty until printing is installed.
struct TPrintService {
  std::function<IPtr<IPrintPageRenderer>(TStreamable* projectInfo)> infoPage;
  std::function<void(const std::vector<IPtr<IPrintPageRenderer>>& pages, bool preview, IWaitUI* wait)> run;
};
void SetPrintService(TPrintService service);

// The hand-over slots start-up fills: the import chain (groups a multi-entity import, clears the
// imported entities' position locks), the load chain (clears every position lock) and the texture
// substitute used while a project opens.
void SetImportBatchChain(IBatchProcessor* chain);
void SetLoadBatchChain(IBatchProcessor* chain);
void SetTextureSubstituteHandler(ITextureSubstitute* handler);

// [edit] "noLightWarning", "followFocus.Steps"; [info] "prompt"; [display] "focus"; and
// [features] "lefthand" of the cursor set.
extern bool NoLightWarning;
extern std::int32_t FollowFocusSteps;
extern bool InfoPrompt;
extern double DisplayFocus;
void RegisterEditorSettings(IConfiguration* configuration);

// The element properties dialog's road: edit runs the dialog on the source's data; all applies made
// while it is open end as one undo step.
struct IPropertyMapping : virtual IInterface {
  static constexpr TGUID iid = "{8E2B6C41-5D3A-4F9E-A7B0-1C4D9E6F3A25}"_guid;
  virtual void edit() = 0;
};

struct IPartDataSource : virtual IInterface {
  static constexpr TGUID iid = "{D0A7F3E2-4B19-4C86-9E5D-7A2B8C1F6E34}"_guid;
  virtual void getData(TPartData& data) = 0;
  virtual void setData(const TPartData& data) = 0;
};

class CPropertyMapping : public Implements<TSafeInterfacedObject, IPropertyMapping, IPartDataSource> {
 public:
  explicit CPropertyMapping(TPartsEditor* editor) : _editor(editor) {}
  void edit() override;

 protected:
  TPartsEditor* _editor;
};

// The selection's properties.
class CSelectionProperties final : public CPropertyMapping {
 public:
  using CPropertyMapping::CPropertyMapping;
  void getData(TPartData& data) override;
  void setData(const TPartData& data) override;
};

// One entity's properties, nested elements untouched.
class CEntityProperties final : public CPropertyMapping {
 public:
  CEntityProperties(TPartsEditor* editor, TEntity* entity) : CPropertyMapping(editor), _entity(entity) {}
  void getData(TPartData& data) override;
  void setData(const TPartData& data) override;

 private:
  TEntity* _entity;
};

// The editor's texts.
inline constexpr std::string_view SElementCount = "Элементов: %d";
inline constexpr std::string_view SSelectedElement = "Выделенный элемент: ";
inline constexpr std::string_view SSelectedCount = "Выделенных элементов: %d";
inline constexpr std::string_view SStatusText = "%s x %s x %s";
inline constexpr std::string_view SExportImageWait = "Экспорт изображения. Пожалуйста, подождите...";
inline constexpr std::string_view SPrintWait = "Подготовка к печати. Пожалуйста, подождите...";
inline constexpr std::string_view SCannotOpenFile = "Cannot open file \"%s\". %s";
inline constexpr std::string_view SCannotCreateFile = "Cannot create file \"%s\". %s";

// Six pictures in TFace order.
using TCubeImage = std::array<TDIBHolder, 6>;

class TPartsEditor final : public Implements<TEditor, IRendererRequest, ICameraEvents, IDimensionsEvents,
                                             IViewChangeEvents, IFormatSettingsEvents, IRendererFactoryEvents,
                                             ISelectionEvents, ITextureCacheEvents> {
 public:
  explicit TPartsEditor(TClearScrollbox* aControl);
  ~TPartsEditor() override;

  // The source the IEditorEvents and IFileNameEvents targets connect to.
  IInterface* eventSource() { return &_eventSource; }

  // Properties.
  IEntityFactory* getFactory() const { return _factory.get(); }
  void setFactory(IEntityFactory* factory) { _factory = factory; }
  TEditorFlags getFlags() const { return _flags; }
  void setFlags(TEditorFlags value);
  TEditorMode getMode() const { return _mode; }
  void setMode(TEditorMode value);
  TEditorState getState() const { return _state; }
  TViewInfo* getViewInfo() const;
  TContainer* getContainer() const { return _container; }
  IControlRenderer* getRenderer() const { return _renderer.get(); }
  void setOrientation(TNViewOrientation value);
  bool getAutoCenter() const { return _autoCenter; }
  void setAutoCenter(bool value);
  bool getSnapToGrid() const { return _snapToGrid; }
  void setSnapToGrid(bool value) { _snapToGrid = value; }
  const std::string& getFileName() const { return _fileName; }
  void setFileName(const std::string& value);
  bool getCanClose();
  bool getPreview() const { return _preview || _dragging; }
  void setPreview(bool value) { _preview = value; }
  bool getModified() const;
  bool getIsFromSAV() const { return _isFromSAV; }
  IRenderSettings* getRenderSettings() const { return _settings.get(); }
  INCameras* getCameras() const;
  bool getLazyrefresh() const { return _lazyRefresh; }
  void setLazyrefresh(bool value) { _lazyRefresh = value; }
  bool getIsReadOnly() const { return _readOnly; }
  void setIsReadOnly(bool value) { _readOnly = value; }
  // Whether a refresh ran since the last read.
  bool getUpdated() { return std::exchange(_updated, false); }
  TValidCommands getValidCommands();
  IDragObject* getSelectionFrame() { return _selectionFrame.get(); }
  TShiftKeys getShiftKeys() const { return _shiftKeys; }
  void setShiftKeys(TShiftKeys keys) { _shiftKeys = keys; }
  bool getClearSnaps() const { return _clearSnaps; }
  void setClearSnaps(bool value) { _clearSnaps = value; }
  CStateManager* getStateManager() const { return _stateManager.get(); }
  // The library drag (drag and drop into the editor).
  bool getDragging() const { return _dragging; }
  void setDragging(bool value) { _dragging = value; }
  const TVector_4& getDragOffset() const { return _dragOffset; }
  void setDragOffset(const TVector_4& value) { _dragOffset = value; }
  std::int32_t getRotCount() const { return _rotCount; }
  void setRotCount(std::int32_t value) { _rotCount = value; }
  TFace getDragFace() const { return _dragFace; }
  void setDragFace(TFace value) { _dragFace = value; }
  bool getDragAccept() const { return _dragAccept; }
  void setDragAccept(bool value) { _dragAccept = value; }
  // The rubber-band frame's corners, control pixels.
  TPoint getStartPt() const { return _startPt; }
  void setStartPt(TPoint value) { _startPt = value; }
  TPoint getEndPt() const { return _endPt; }
  void setEndPt(TPoint value) { _endPt = value; }

  // Quarter turns about y for an element inserted against a surface of the face.
  std::int32_t quarterTurnsForFace(TFace face) const;
  // A hidden current dimension layer gets a new visible layer after it, made current.
  void validate_dimension_layer();

  // The refresh cycle.
  void update(bool recalc, bool redraw);
  void saveUndo();
  void saveUndo(bool recalc, bool redraw);
  void beginLongOperation();
  void endLongOperation();

  // The view.
  void ZoomIn();
  void ZoomOut();
  void ZoomPrevious();
  void ZoomPage();
  void ZoomCustom(std::int32_t aDelta);
  void setOrigin(bool animate);
  bool do_auto_center();
  void updateScrollBars();
  void fitView(INView* view, INView* source);
  void fitCameras();
  // The modifier keys held now, shown as flags.
  void showShiftFlags();

  // Commands.
  void group();
  void ungroup();
  void alignRoom(const T3DAlignment& alignment);
  void alignSelection(const T3DAlignment& alignment);
  void distanceSelection(const T3DAlignment& alignment);
  void distributeSelection(TAxis axis);
  void mirror();
  void duplicate();
  void cutSelects();
  void copySelects();
  void pasteSelects();
  void deleteSelects();
  void selectAll();
  void select(TEntity* entity);
  void hide_selected();
  void unhide_selected();
  void hide_other();
  void unhide_all();
  void rotate_selects(TAxis axis, bool left);
  void rotate_selects(const float3& delta);
  void move_selects(float3& delta, bool checkCollisions, bool checkRoom, bool checkSnaps);
  void autoWorktops();
  void selectMaterial(const std::string& aFileName);
  void undo();
  void redo();
  void editShape();
  void properties();
  void entityProperties(TEntity* entity);
  void general();
  void material();
  void size();
  bool roomProperties(bool aCanApply, bool useFace, TFace face);
  void projectProperties(bool canApply);
  TPriceData getSelectsPrice();
  TPriceData getEntityPrice(TEntity* entity);

  // Element properties.
  void getEntityData(TEntity* element, TPartData& data);
  void getSelectionData(TPartData& data);
  void setSelectionData(const TPartData& data);
  void setEntityData(TEntity* entity, TPartData data, bool nested);

  // Files.
  bool openFile(const std::string& aFileName);
  void saveFile(const std::string& aFileName);
  void importFile(const std::string& aFileName, TFace face);
  void importFileAt(const std::string& aFileName, const TVector_4& offset, std::int32_t initialRotation);
  void exportFile(const std::string& aFileName);
  TDIBHolder getImage(std::int32_t width, std::int32_t height, bool use_scale);
  TCubeImage getCube(std::int32_t size, bool use_scale);
  void exportImage(const std::string& fileName, std::int32_t width, std::int32_t height, bool use_scale,
                   bool asJPEG);
  void exportCube(const std::string& fileName, std::int32_t size, bool use_scale, bool asJPEG);
  void print(bool preview);
  void newRoom();

  // The editor's INRenderer (also answered by its QueryInterface): the picture operations above,
  // the control's client size, update (True, True), and refresh, which asks the main window to
  // make the renderers anew.
  INRenderer* nrenderer();
  // IRendererRequest.
  IPtr<INRenderer> getRenderer(INProject* project) override;
  // ICameraEvents.
  void currentChanged(INCameras* cameras, INView* previous) override;
  // IDimensionsEvents, passed on by the container.
  void dimensionsChanged(INDimensions* sender, TNUpdateFlags flags) override;
  // IViewChangeEvents.
  void viewChanged(INView* view) override;
  // IFormatSettingsEvents.
  void formatSettingsChanged(IFormatSettings* settings) override;
  // IRendererFactoryEvents.
  void factoryChanged() override;
  // ISelectionEvents.
  void selectionChanged(TContainer* container) override;
  // ITextureCacheEvents.
  void textureChanged(const std::string& name) override;

  // The control renderer's completion callback.
  void rendererDone();
  // The control's hint as the last refresh wrote it.
  std::string hint() const;
  // The drawing surface's size in device pixels (at least 1 x 1); 0 x 0 without a control.
  QSize clientSize() const;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;

 private:
  class TEventSource final : public TSafeUncountedObject {};
  class TRendererFace;
  class TControlHooks;
  friend class CStateManager;

  // Takes the container; the old one is freed after its renderer is gone.
  void setContainer(TContainer* container);
  void setRenderer(IPtr<IControlRenderer> renderer);
  IPtr<IControlRenderer> createControlRenderer();
  void controlCreated();
  void controlDestroyed();
  void controlResized();
  void scrolled(bool vertical, std::int32_t position, bool redraw);
  std::string formatLength(double x) const;
  bool canEditShape();
  bool canAddDimension();
  void callSizeHooks(TEntity* entity, double& dx, double& dy, double& dz);
  void setPartData(TPart* part, TPartData& data, bool nested);
  void resizeGroup(TGroup* group, TPartData& data);
  void roomChanged(const TRoomData& data, bool useFace, TFace face);
  void selectionChangedCycle();
  void textureChangedCycle(const std::vector<std::string>& names);
  void afterOpenHooks();
  void resetNewProject();
  void writeDIB(const std::string& fileName, const TDIB& dib, bool asJPEG);
  // A software frame for the surface: drawn now inside the surface's paint, else kept and painted.
  void showPicture(const QImage& picture, const TRect& changed);

  TEventSource _eventSource;
  TContainer* _container = nullptr;  // owned
  IPtr<IControlRenderer> _renderer;
  IPtr<IRenderSettings> _settings;
  IPtr<IEntityFactory> _factory;
  TEditorState _state = esSelect;
  TEditorFlags _flags;
  TEditorMode _mode = emSelect;
  bool _autoCenter = false;
  bool _snapToGrid = false;
  bool _dragging = false;
  TVector_4 _dragOffset{};
  std::int32_t _rotCount = 0;
  std::int32_t _updateCount = 0;
  std::string _fileName;
  bool _preview = false;
  IPtr<IInterface> _hourGlass;
  TFace _dragFace = TFace::Bottom;
  TPoint _startPt{};
  TPoint _endPt{};
  std::unique_ptr<QObject> _appEvents;  // the application's key filter
  bool _dragAccept = false;
  TShiftKeys _shiftKeys;
  bool _isFromSAV = false;
  bool _lazyRefresh = false;
  bool _readOnly = false;
  bool _updated = false;
  std::unique_ptr<TSelectionFrame> _selectionFrame;
  bool _clearSnaps = false;
  std::unique_ptr<CStateManager> _stateManager;
  std::unique_ptr<TControlHooks> _hooks;
  std::unique_ptr<TRendererFace> _rendererFace;
  QImage _picture;  // the software engine's last frame
  // While a selection takes its data the collision flags are renewed once, at the end.
  bool _collisionsDeferred = false;
  bool _collisionsPending = false;
  std::vector<std::string> _pendingTextures;  // changed while a long operation runs
};

}  // namespace quorix
