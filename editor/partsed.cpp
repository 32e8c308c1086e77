/*
 * Connects a scroll box, a project container and a renderer into one editor view. Qt events come
 * in by two filters: the control hooks handle wheel, resize and modifier keys, while the state
 * manager hands mouse and keys to the current editing state. Changes in the project, cameras,
 * textures or formats arrive as events and mostly end in update, which refreshes host, hint and
 * picture. The renderer lives only while both a container and a surface exist, so it is rebuilt
 * whenever either is replaced, and it is stopped before the container it reads is freed.
 */
#include "editor/partsed.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "core/base/exceptions.h"
#include "core/config/config_intf.h"
#include "core/config/format_settings.h"
#include "core/runtime/fibers.h"
#include "core/view/cur3d.h"
#include "editor/animated_path.h"
#include "editor/hooks/automation_slot.h"
#include "editor/hooks/partsed_hooks.h"
#include "platform/gl/gl_platform.h"
#include "platform/qt/desktop.h"
#include "render/software/software_renderers.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "scene/entities/figures_hooks.h"
#include "scene/entities/pimp_structure_bitmap.h"
#include "scene/parts/parts.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "ui/forms/clr_sbox.h"
#include "ui/widgets/handler_guard.h"

namespace quorix {

bool NoLightWarning = true;
std::int32_t FollowFocusSteps = 3;
bool InfoPrompt = true;
// ZoomCustom overwrites this with each focus it sets, so the bound setting follows the user's last
// choice.
double DisplayFocus = 0.8;

void RegisterEditorSettings(IConfiguration* configuration) {
  Bind(configuration, NoLightWarning, "edit", "noLightWarning");
  Bind(configuration, FollowFocusSteps, "edit", "followFocus.Steps");
  Bind(configuration, InfoPrompt, "info", "prompt");
  Bind(configuration, DisplayFocus, "display", "focus");
  Bind(configuration, LeftHandCursors, "features", "lefthand");
}

namespace {

// Returns the pointer by reference so that SetEditorHost can assign through it. It is null until a
// host is set, and the code below treats a missing host as a normal case.
IEditorHost*& HostSlot() {
  static IEditorHost* host = nullptr;
  return host;
}

TEditorStates& StatesSlot() {
  static TEditorStates states;
  return states;
}

// The editors alive, for the software renderer's pictures: each goes to the editor whose surface
// it was drawn for.
std::vector<TPartsEditor*>& LiveEditors() {
  // An editor adds itself in its constructor and erases itself in its destructor, so no pointer
  // here outlives its editor.
  static std::vector<TPartsEditor*> editors;
  return editors;
}

// The share by which one unit of zoom delta changes the scale or focus: a delta of 20 gives a
// factor of 1 + 0.002 * 20 = 1.04.
constexpr double ZoomStep = 0.002;
constexpr std::int32_t VK_F10 = 121;
constexpr double ToModel = 10000;
// Boxes are in model units, while view origins and formatted lengths take the product with this
// factor: 25000 units become 2.5.
constexpr double ToMetres = 0.0001;

// The current view's info, or nullptr.
TViewInfo* ViewInfoOf(INView* view) {
  // A null view, or one that does not answer INViewEx, gives nullptr. The result is a plain
  // pointer that holds no reference, so it must not be kept beyond the life of its view.
  if (!view) return nullptr;
  IPtr<INViewEx> ex;
  if (view->QueryInterface(INViewEx::iid, reinterpret_cast<void**>(&ex)) != S_OK || !ex) return nullptr;
  return ex->getViewInfo();
}

TVector_4 BoxCentre(const TBox& box) {
  return MakeVector((box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2, (box.zMin + box.zMax) / 2);
}

// Only the first "%d" is replaced, and a pattern without one comes back unchanged: "%d items" with
// 12 gives "12 items".
std::string Printf(std::string_view pattern, std::int32_t value) {
  std::string out(pattern);
  const std::size_t at = out.find("%d");
  if (at != std::string::npos) out.replace(at, 2, std::to_string(value));
  return out;
}

// Each "%s" takes the next of the three values. The pattern is scanned once and inserted text is
// not looked at again, so a value may itself contain "%s". A fourth "%s" stays in the text as it
// is.
std::string Printf3(std::string_view pattern, const std::string& a, const std::string& b,
                    const std::string& c) {
  std::string out;
  const std::string* values[] = {&a, &b, &c};
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next < 3) {
      out += *values[next++];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift;
  if (modifiers & Qt::ShiftModifier) shift.include(ssShift);
  if (modifiers & Qt::AltModifier) shift.include(ssAlt);
  if (modifiers & Qt::ControlModifier) shift.include(ssCtrl);
  if (buttons & Qt::LeftButton) shift.include(ssLeft);
  if (buttons & Qt::RightButton) shift.include(ssRight);
  if (buttons & Qt::MiddleButton) shift.include(ssMiddle);
  return shift;
}

// Asks the keyboard directly, unlike ShiftStateOf, which takes the modifiers an event carries. The
// wheel and the application's key messages use this one.
TShiftKeys ReadShiftKeys() {
  TShiftKeys keys;
  if (platform::IsKeyDown(platform::VK_MENU)) keys.include(skMenu);
  if (platform::IsKeyDown(platform::VK_CONTROL)) keys.include(skControl);
  if (platform::IsKeyDown(platform::VK_SHIFT)) keys.include(skShift);
  return keys;
}

// The model tells the editor in the middle of its own operations, which cannot take a failure of
// the editor's reaction: that goes to the log, and the model's operation completes.
template <class Reaction>
void Reacted(Reaction reaction) {
  try {
    reaction();
  } catch (const EStopFiber&) {
    // Passed on rather than logged: swallowing it here would let a fiber that is being stopped run
    // on.
    throw;
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

}  // namespace

void SetEditorHost(IEditorHost* host) {
  HostSlot() = host;
}

IEditorHost* EditorHost() {
  return HostSlot();
}

void SetEditorStates(const TEditorStates& states) {
  StatesSlot() = states;
}

const TEditorStates& EditorStates() {
  return StatesSlot();
}

// Copies the bits without translating them, so the modifier members must hold the same positions
// in both sets. getFlaggedCursor then uses the lowest three of these bits as a cursor number.
TEditorFlags FlagsOfShiftKeys(TShiftKeys keys) {
  return TEditorFlags::fromBits(keys.bits());
}

TShiftKeys shiftKeysFromShiftState(TShiftState shift) {
  TShiftKeys keys;
  if (shift.contains(ssAlt)) keys.include(skMenu);
  if (shift.contains(ssCtrl)) keys.include(skControl);
  if (shift.contains(ssShift)) keys.include(skShift);
  return keys;
}

// ---- lazy selection, selection frame -------------------------------------------------------------

IPtr<IInterface> CLazySelection::getSelection() {
  // The flag is separate from the pointer because the selection may be null: testing the pointer
  // alone would fetch an empty selection again on every call.
  if (!_fetched) {
    _fetched = true;
    _selection = CurrentSelectionObject();
  }
  return _selection;
}

// The corners are sorted, so a drag in any direction gives a proper rectangle: from (50, 80) to
// (20, 100) it is left 20, top 80, right 50, bottom 100.
TRect TSelectionFrame::frame() const {
  const TPoint a = _editor->getStartPt();
  const TPoint b = _editor->getEndPt();
  return TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

void TSelectionFrame::ShowDragImage() {
  if (IControlRenderer* renderer = _editor->getRenderer()) renderer->showFrame(frame());
}

// The rectangle is worked out from the points as they are now, so hiding must come before they
// move or a different area would be cleared. The manager's mouse handlers therefore hide first,
// run the state and then show.
void TSelectionFrame::HideDragImage() {
  if (IControlRenderer* renderer = _editor->getRenderer()) renderer->hideFrame(frame());
}

// ---- the editor's INRenderer ---------------------------------------------------------------------

class TPartsEditor::TRendererFace final : public Implements<TSafeUncountedObject, INRenderer> {
 public:
  explicit TRendererFace(TPartsEditor& editor) : _editor(editor) {}

  void exportImage(std::string_view fileName, std::int32_t width, std::int32_t height, bool use_scale,
                   bool asJPEG) override {
    _editor.exportImage(std::string(fileName), width, height, use_scale, asJPEG);
  }
  void exportCube(std::string_view fileName, std::int32_t size, bool use_scale, bool asJPEG) override {
    _editor.exportCube(std::string(fileName), size, use_scale, asJPEG);
  }
  IPtr<INBitmap> getImage(std::int32_t width, std::int32_t height, bool use_scale) override {
    const TDIBHolder dib = _editor.getImage(width, height, use_scale);
    return CreateNBitmap(dib.get());
  }
  IPtr<IList<INBitmap>> getCube(std::int32_t size, bool use_scale) override {
    const TCubeImage cube = _editor.getCube(size, use_scale);
    IPtr<IList<INBitmap>> list(make<CInterfaceList<INBitmap>>());
    for (const TDIBHolder& dib : cube) list->add(CreateNBitmap(dib.get()));
    return list;
  }
  std::int32_t getWidth() override { return _editor.clientSize().width(); }
  std::int32_t getHeight() override { return _editor.clientSize().height(); }
  void update() override { _editor.update(true, true); }
  void refresh() override {
    // Goes further than update, which draws with the present renderer: the host is asked for a new
    // one. Without a host the call does nothing.
    if (IEditorHost* host = EditorHost()) host->recreateRenderer();
  }

 private:
  // The editor owns this face through _rendererFace, so the reference holds as long as the face
  // exists.
  TPartsEditor& _editor;
};

// ---- control hooks -------------------------------------------------------------------------------

// The control's events the scroll box does not report itself (wheel and resize of the control and
// its surface) and the application's key messages.
class TPartsEditor::TControlHooks final : public QObject {
 public:
  explicit TControlHooks(TPartsEditor& editor) : _editor(editor) {}

  // Follows the current surface. The hooks filter the application's events, so they see every
  // event of the control and its surface once.
  void watchSurface(QWidget* surface) {
    _surface = surface;
    _editor.watchDragDrop(surface);
  }
  QWidget* surface() const { return _surface; }

 protected:
  // Runs for each event of the application, so everything but modifier keys is first matched
  // against this editor's control or surface. Only a handled wheel is consumed; the rest continues
  // to its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    TClearScrollbox* control = _editor.control();
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        // The application's key messages, wherever they go: the modifiers show as flags.
        if (watched->isWidgetType()) _editor.showShiftFlags();
        break;
      case QEvent::Wheel:
        if (watched == control || watched == _surface) {
          const auto* wheel = static_cast<QWheelEvent*>(event);
          // A common wheel notch reports 120, which becomes -20 here, and a negative delta zooms
          // in. The integer division drops fine movements: anything smaller than 6 becomes 0, and
          // then only the modifier flags are refreshed.
          _editor.ZoomCustom(-wheel->angleDelta().y() / 6);
          event->accept();
          // Consumed, so that the scroll box does not scroll on the same wheel turn.
          return true;
        }
        break;
      case QEvent::Resize:
        if (watched == control || watched == _surface) _editor.controlResized();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TPartsEditor& _editor;
  QWidget* _surface = nullptr;
};

// ---- the editor ----------------------------------------------------------------------------------

TPartsEditor::TPartsEditor(TClearScrollbox* aControl) : Implements(aControl) {
  _rendererFace = std::make_unique<TRendererFace>(*this);
  _selectionFrame = std::make_unique<TSelectionFrame>(this);
  _hooks = std::make_unique<TControlHooks>(*this);
  qApp->installEventFilter(_hooks.get());
  // Needed before setContainer, which may create a renderer at once and passes it these settings.
  _settings = new_render_settings();
  setContainer(make<TContainer>(true));
  if (TClearScrollbox* box = control()) {
    // A scroll bar moved by the user ends in scrolled with a full redraw. Changes that
    // updateScrollBars makes itself are kept from coming back here by its signal blockers.
    box->onVScroll = [this](TClearScrollbox*, std::int32_t pos, bool) { scrolled(true, pos, true); };
    box->onHScroll = [this](TClearScrollbox*, std::int32_t pos, bool) { scrolled(false, pos, true); };
    box->onPaint = [this](QObject*) {
      if (_renderer) _renderer->paint();
    };
    box->onCreateWnd = [this](QObject*) { controlCreated(); };
    box->onDestroyWnd = [this](QObject*) { controlDestroyed(); };
  }
  LiveEditors().push_back(this);
  // One slot serves all editors. The lambda captures nothing and searches the live list by
  // surface, so setting it again for a second editor changes nothing, and it does not depend on
  // the life of the editor that set it.
  SetControlPaintSlot([](QWidget* window, const QImage& picture, const TRect& changed) {
    for (TPartsEditor* editor : LiveEditors()) {
      if (editor->_hooks->surface() == window) editor->showPicture(picture, changed);
    }
  });
  ConnectEvents(renderer_creator().get(), static_cast<IRendererFactoryEvents*>(this),
                "rendererCreator -> PartsEditor");
  AddEventListener(ITextureCacheEvents::iid, static_cast<ITextureCacheEvents*>(this));
  ConnectEvents(InputFormatSettings.get(), static_cast<IFormatSettingsEvents*>(this),
                "dimensionFormatSettings -> PartsEditor");
  _clearSnaps = true;
  // Made after the container and the renderer callbacks are in place, because a state reaches both
  // through the manager's accessors.
  _stateManager = std::make_unique<CStateManager>(this, EditorStates().select);
  // A surface made before the editor (the box already shown) gets its renderer now.
  if (control() && control()->handleAllocated()) controlCreated();
}

TPartsEditor::~TPartsEditor() {
  // Listeners hear of the end first, while the container, renderer and states can still be asked.
  for (const IPtr<IEditorEvents>& target : EventTargets<IEditorEvents>(&_eventSource)) {
    target->editorDestroyed(this);
  }
  _hourGlass = nullptr;
  // The manager goes while the control and container are still reachable.
  _stateManager.reset();
  DisconnectEvents(InputFormatSettings.get(), static_cast<IFormatSettingsEvents*>(this));
  RemoveEventListener(ITextureCacheEvents::iid, static_cast<ITextureCacheEvents*>(this));
  DisconnectEvents(renderer_creator().get(), static_cast<IRendererFactoryEvents*>(this));
  // The box may live longer than the editor, and each of these callbacks holds this.
  if (TClearScrollbox* box = control()) {
    box->onVScroll = nullptr;
    box->onHScroll = nullptr;
    box->onPaint = nullptr;
    box->onCreateWnd = nullptr;
    box->onDestroyWnd = nullptr;
  }
  qApp->removeEventFilter(_hooks.get());
  _hooks->watchSurface(nullptr);
  // Stops the renderer, disconnects the container's events and frees the container, in the order
  // that setContainer keeps.
  setContainer(nullptr);
  std::erase(LiveEditors(), this);
  // Left in place while another editor lives, since that one still gets its pictures through the
  // same slot.
  if (LiveEditors().empty()) SetControlPaintSlot(nullptr);
  DisconnectEventSource(&_eventSource);
  _settings = nullptr;
}

// INRenderer is answered by the separate face object and everything else by the base. A null obj
// only asks whether the interface is supported, so no reference is taken for it.
bool TPartsEditor::getInterface(const TGUID& iid, void** obj) {
  if (iid == INRenderer::iid) {
    INRenderer* face = _rendererFace.get();
    if (obj) {
      face->_AddRef();
      *obj = face;
    }
    return true;
  }
  return Implements::getInterface(iid, obj);
}

INRenderer* TPartsEditor::nrenderer() {
  return _rendererFace.get();
}

// The editor takes ownership of the container passed in and frees the one it had. Null is allowed
// and leaves the editor empty, as the destructor does.
void TPartsEditor::setContainer(TContainer* container) {
  // Without this test, setting the same container again would free it and then go on using it.
  if (container == _container) return;
  if (_container) {
    DisconnectEvents(_container->getCameras(), static_cast<ICameraEvents*>(this));
    DisconnectEvents(_container, static_cast<ISelectionEvents*>(this));
    // The renderer goes first: a frame in flight may still read the project.
    setRenderer(nullptr);
    // The field is cleared before the free, so anything called back during it finds no container
    // instead of a half-destroyed one.
    TContainer* old = std::exchange(_container, nullptr);
    old->free();
  }
  _container = container;
  if (_container) {
    // This may well give null, when the control has no surface yet; controlCreated then makes the
    // renderer later.
    setRenderer(createControlRenderer());
    ConnectEvents(_container, static_cast<ISelectionEvents*>(this), "container -> PartsEditor");
    ConnectEvents(_container->getCameras(), static_cast<ICameraEvents*>(this), "cameras -> PartsEditor");
  }
}

// Replaces the renderer and tells the new one its size. Null is a valid value and leaves the view
// undrawn, with the code that uses _renderer testing for it.
void TPartsEditor::setRenderer(IPtr<IControlRenderer> renderer) {
  if (renderer == _renderer) return;
  if (_renderer) {
    // Stopped and cut off from its callback before it is released: another owner may keep the
    // object alive, and the callback holds this.
    _renderer->stop();
    _renderer->setOnDone(nullptr);
    _renderer = nullptr;
  }
  _renderer = std::move(renderer);
  if (_renderer) {
    _renderer->setOnDone([this](IControlRenderer*) { rendererDone(); });
    const QSize size = clientSize();
    _renderer->setSize(size.width(), size.height());
  }
}

// Null means "not now" rather than failure: the surface, container, factory or GL context may
// still be to come. The callers store the null and try again when a surface or container arrives.
IPtr<IControlRenderer> TPartsEditor::createControlRenderer() {
  QWidget* surface = control() ? control()->surface() : nullptr;
  if (!surface || !_container) return nullptr;
  const IPtr<IRendererCreator> creator = renderer_creator();
  CRendererFactoryClass factory = creator->getFactory();
  if (!factory) return nullptr;
  // A GL surface has no context before its first initializeGL; the renderer comes then.
  if (auto* gl = qobject_cast<QOpenGLWidget*>(surface); gl && !gl->context()) return nullptr;
  try {
    // Only an OpenGL failure is turned into a change of engine; any other exception goes on to the
    // caller.
    return factory->createControlRenderer(_container, surface, _settings.get());
  } catch (const EOpenGLError&) {
    // A GL engine that cannot draw here would leave a dead view: the software engine takes over
    // (the stored choice of engine stays as it is).
    HandleApplicationException(std::current_exception());
    // Switched after this surface's own set-up has returned: the switch makes a new surface.
    QMetaObject::invokeMethod(
        qApp, [creator] { creator->setFactory(GetSoftwareRendererFactory()); }, Qt::QueuedConnection);
    // The view has no renderer for the moment. The queued switch brings a new surface through
    // factoryChanged, and controlCreated then tries again with the software engine.
    return nullptr;
  }
}

// Runs for each new surface. An ordinary widget gets its renderer at once, while a GL widget
// without a context waits for its first composition.
void TPartsEditor::controlCreated() {
  QWidget* surface = control()->surface();
  _hooks->watchSurface(surface);
  if (auto* gl = qobject_cast<QOpenGLWidget*>(surface)) {
    // The GL renderer needs the context the widget makes when it first shows.
    QObject::connect(gl, &QOpenGLWidget::aboutToCompose, _hooks.get(), [this, gl] {
      // The signal comes with every composed frame, so a renderer that exists is left alone. The
      // surface is compared too, because the box may have replaced this widget since the
      // connection was made.
      if (!_renderer && control() && control()->surface() == gl) {
        setRenderer(createControlRenderer());
        update(false, true);
      }
    });
    if (!gl->context()) {
      // Asks for a first paint, which leads to the context and to the signal above; without it,
      // nothing here would prompt the widget to draw.
      gl->update();
      return;
    }
  }
  setRenderer(createControlRenderer());
  update(false, true);
}

void TPartsEditor::controlDestroyed() {
  // The renderer was given the surface to draw on, so it must go before the surface does.
  setRenderer(nullptr);
  _hooks->watchSurface(nullptr);
  _picture = QImage();
}

void TPartsEditor::controlResized() {
  // Nothing is lost by returning: setRenderer passes the current size to a renderer when it
  // arrives.
  if (!_renderer) return;
  const QSize size = clientSize();
  _renderer->setSize(size.width(), size.height());
  CallHooks<INHook_after_viewport_changed>([this](INHook_after_viewport_changed* hook) {
    hook->execute(_container->getNProject()->getRenderer().get());
  });
}

QSize TPartsEditor::clientSize() const {
  const TClearScrollbox* box = control();
  if (!box) return QSize(0, 0);
  const QWidget* surface = box->surface() ? box->surface() : box->viewport();
  const qreal ratio = surface->devicePixelRatioF();
  return QSize(qMax(1, qRound(surface->width() * ratio)), qMax(1, qRound(surface->height() * ratio)));
}

void TPartsEditor::showPicture(const QImage& picture, const TRect& changed) {
  QWidget* surface = _hooks->surface();
  if (!surface) return;
  if (QPainter* canvas = control()->canvas()) {
    // Inside the surface's own paint: draw now.
    canvas->drawImage(0, 0, picture);
    return;
  }
  // Outside a paint event the widget cannot be drawn on, so the picture is kept and a repaint of
  // the changed area is scheduled. That repaint comes back through onPaint.
  _picture = picture;
  surface->update(
      QRect(changed.Left, changed.Top, changed.Right - changed.Left, changed.Bottom - changed.Top));
}

void TPartsEditor::rendererDone() {
  // The renderer is created before the state manager and can finish first, so both the manager and
  // its state are tested. The cursor is asked for again because getFlaggedCursor depends on
  // whether the renderer is busy.
  if (_stateManager && _stateManager->state()) {
    _stateManager->setCursor(_stateManager->state()->getDefaultCursor(*_stateManager));
  }
}

// ---- properties ----------------------------------------------------------------------------------

TViewInfo* TPartsEditor::getViewInfo() const {
  // Null without a container, without cameras or without a current view, so each caller has to
  // test it.
  INCameras* cameras = getCameras();
  return cameras ? ViewInfoOf(cameras->getCurrent().get()) : nullptr;
}

INCameras* TPartsEditor::getCameras() const {
  return _container ? _container->getCameras() : nullptr;
}

void TPartsEditor::setOrientation(TNViewOrientation value) {
  // The dimensions change first, so a redraw set off by the view's own change already finds them
  // in the new orientation.
  if (auto* dimensions = dynamic_cast<CDimensions*>(_container->getNdimensions()))
    dimensions->setOrientation(value);
  if (TViewInfo* view = getViewInfo()) view->setOrientation(value);
}

void TPartsEditor::setFlags(TEditorFlags value) {
  _flags = value;
  IEditorHost* host = EditorHost();
  if (!host) return;
  const bool selecting = _state == esSelect || _state == esSelectSize || _state == esSelectMove;
  // The editor keeps the flags as given, but the host sees them only in the three selecting states
  // and outside a drag. In other cases it gets an empty set, which clears what it showed before.
  host->setFlags(!_dragging && selecting ? value : TEditorFlags{});
}

void TPartsEditor::setMode(TEditorMode value) {
  IEditorHost* host = EditorHost();
  // The host may answer with a different mode, so _mode can differ from what the caller asked for,
  // and everything below uses the host's answer.
  if (host) value = host->acceptMode(value);
  _mode = value;
  const TEditorStates& states = EditorStates();
  CStateManager::CStateClass next = nullptr;
  switch (value) {
    case emSelect:
      next = states.select;
      break;
    case emInsert:
      next = states.insert;
      break;
    case emDimension:
      // Done before the state is entered, so the insertion does not begin with a hidden layer as
      // the current one.
      validate_dimension_layer();
      next = states.dimensionInsert;
      break;
    case emPickup:
      next = states.eyedropper;
      break;
    case emZoom:
      next = states.waitZoom;
      break;
  }
  // A state class that was not registered is null; the manager then stays in its present state
  // although _mode has changed.
  if (next) _stateManager->setState(next);
  if (host) host->setMode(value);
}

void TPartsEditor::validate_dimension_layer() {
  INDimensions* dimensions = _container->getNdimensions();
  if (!dimensions) return;
  const IPtr<INDimensionLayers> layers = dimensions->getLayers();
  const IPtr<INDimensionLayer> current = layers ? layers->getCurrent() : nullptr;
  // With no current layer nothing is added; only a current layer that is hidden leads to a new
  // one.
  if (current && !current->getVisible()) layers->add();
}

void TPartsEditor::setAutoCenter(bool value) {
  if (value == _autoCenter) return;
  _autoCenter = value;
  // Turning the option on centres at once if a selected entity is clipped. After turning it off,
  // the call returns without doing anything.
  do_auto_center();
}

bool TPartsEditor::getCanClose() {
  IEditorHost* host = EditorHost();
  const bool may = !host || host->canCloseProject();
  // Once closing is allowed, the project no longer counts as modified merely for this mark, and
  // getModified goes by the undo buffer alone. A refusal leaves the mark as it was.
  if (may) _isFromSAV = false;
  return may;
}

bool TPartsEditor::getModified() const {
  return _isFromSAV || _container->getUndoBuffer()->getModified();
}

bool TPartsEditor::canEditShape() {
  ISelectedEntityList* selection = _container->getSelection();
  return selection->getCount() == 1 && dynamic_cast<TFlatShape*>(selection->getItem(0)) != nullptr;
}

bool TPartsEditor::canAddDimension() {
  const TViewInfo* view = getViewInfo();
  if (!view) return false;
  const TNViewOrientation orientation = view->getOrientation();
  // Dimensions need one of the straight views, so the custom and axonometric ones are excluded,
  // and the settings must have them switched on.
  return orientation != voCustom && orientation != voAxonometry && _settings->getDimensions();
}

TValidCommands TPartsEditor::getValidCommands() {
  TValidCommands commands = _container->getValidCommands();
  if (canEditShape()) commands.include(vcEditShape);
  if (canAddDimension()) commands.include(vcDimensions);
  return commands;
}

void TPartsEditor::setFileName(const std::string& value) {
  // Listeners are told only of a real change; setting the same name again is silent.
  if (value == _fileName) return;
  _fileName = value;
  for (const IPtr<IFileNameEvents>& target : EventTargets<IFileNameEvents>(&_eventSource)) {
    target->fileNameChanged(this);
  }
}

// A vertical face has a fixed number of turns. For Top or Bottom the face where the drag began
// decides, and if that is horizontal too, the one opposite the view's horizontal face does.
std::int32_t TPartsEditor::quarterTurnsForFace(TFace face) const {
  static constexpr std::int32_t turns[6] = {3, 0, 0, 1, 0, 2};  // Left, Bottom, Back, Right, Top, Front
  if (face == TFace::Bottom || face == TFace::Top) {
    face = _dragFace;
    if (face == TFace::Bottom || face == TFace::Top) {
      const TViewInfo* view = getViewInfo();
      const int horz = view ? int(view->getHorzFace()) : int(TFace::Back);
      // Opposite faces lie three places apart in the order given above: Back is 2, and (2 + 3) % 6
      // = 5 is Front, which gives 2 turns.
      face = TFace((horz + 3) % 6);
    }
  }
  return turns[int(face)];
}

// ---- refresh -------------------------------------------------------------------------------------

std::string TPartsEditor::formatLength(double x) const {
  // A length of 25000 units is passed on as 2.5. Without format settings std::to_string is used,
  // which writes six decimals: "2.500000".
  return InputFormatSettings ? InputFormatSettings->formatValue(1, x * ToMetres)
                             : std::to_string(x * ToMetres);
}

void TPartsEditor::update(bool recalc, bool redraw) {
  // Remembered snaps may belong to geometry that has since changed, so they are dropped before
  // anything is drawn or asked for.
  if (_clearSnaps) TSnapHook::clear(_container->getNProject());
  for (const IPtr<IEditorEvents>& target : EventTargets<IEditorEvents>(&_eventSource))
    target->beforeRefresh(this);
  CallHooks<IBeforeRefreshHook>([](IBeforeRefreshHook* hook) { hook->beforeRefresh(); });

  ISelectedEntityList* selection = _container->getSelection();
  const std::int32_t n = selection->getCount();
  if (IEditorHost* host = EditorHost()) {
    if (n > 0) {
      const TBox box = _container->getSelectionBox();
      const TBox work = _container->getWorkingBox();
      // The first text is the selection's position measured from the working box, the second its
      // size. With xMin at 3000 and the working box starting at 1000, x shows the length of 2000
      // units, which is 0.2 before formatting.
      host->setStatusTexts(Printf3(SStatusText, formatLength(box.xMin - work.xMin),
                                   formatLength(box.yMin - work.yMin), formatLength(box.zMin - work.zMin)),
                           Printf3(SStatusText, formatLength(box.xMax - box.xMin),
                                   formatLength(box.yMax - box.yMin), formatLength(box.zMax - box.zMin)));
    } else {
      host->clearStatusTexts();
    }
    host->updateCommands(getValidCommands());
  }
  if (TClearScrollbox* box = control()) {
    std::string hint;
    if (n < 1) {
      hint = Printf(SElementCount, _container->getChildCount());
    } else if (n == 1) {
      hint = std::string(SSelectedElement) + "\"" + selection->getItem(0)->getName() + "\"";
    } else {
      hint = Printf(SSelectedCount, n);
    }
    box->setToolTip(QString::fromStdString(hint));
  }
  // Without a renderer only the picture is left out: the host, the hint, the listeners and the
  // hooks are still served.
  if (_renderer) _renderer->render(recalc, redraw, true, getPreview(), _lazyRefresh);
  _updated = true;
  for (const IPtr<IEditorEvents>& target : EventTargets<IEditorEvents>(&_eventSource))
    target->afterRefresh(this);
  CallHooks<IAfterRefreshHook>([](IAfterRefreshHook* hook) { hook->afterRefresh(); });
  CallHooks<IViewRefreshedPlugin>([](IViewRefreshedPlugin* hook) { return hook->viewRefreshed(); });
}

std::string TPartsEditor::hint() const {
  const TClearScrollbox* box = control();
  return box ? box->toolTip().toStdString() : std::string();
}

void TPartsEditor::saveUndo() {
  _container->getUndoBuffer()->changed(1);
}

void TPartsEditor::saveUndo(bool recalc, bool redraw) {
  // The undo step is recorded first, so the commands that update reports to the host are worked
  // out with it in place.
  saveUndo();
  update(recalc, redraw);
}

// Calls may nest, and each needs its own endLongOperation. The selection counts its updates on
// every level, while the hourglass is made only by the outermost call.
void TPartsEditor::beginLongOperation() {
  _container->getSelection()->beginUpdate();
  if (_updateCount == 0) _hourGlass = MakeHourGlass(crHourGlass);
  ++_updateCount;
}

void TPartsEditor::endLongOperation() {
  --_updateCount;
  if (_updateCount == 0) _hourGlass = nullptr;
  // The count is lowered before this, so if the selection now reports its changes, a texture
  // change that follows from them is handled at once instead of being queued.
  _container->getSelection()->endUpdate(true);
  if (_updateCount == 0 && !_pendingTextures.empty()) {
    // The list is emptied before the walk, so names that arrive during it start a new list and do
    // not disturb the one being read.
    const std::vector<std::string> names = std::exchange(_pendingTextures, {});
    Reacted([&] { textureChangedCycle(names); });
  }
}

// ---- view ----------------------------------------------------------------------------------------

void TPartsEditor::ZoomIn() {
  // A smaller scale brings the model closer. The two steps do not cancel out: a scale of 100
  // becomes 80 here, and ZoomOut then gives 96, while ZoomPrevious restores an earlier scale.
  if (TViewInfo* view = getViewInfo()) view->setZoomScale(view->getZoomScale() * 0.8);
}

void TPartsEditor::ZoomOut() {
  if (TViewInfo* view = getViewInfo()) view->setZoomScale(view->getZoomScale() * 1.2);
}

void TPartsEditor::ZoomPrevious() {
  if (TViewInfo* view = getViewInfo()) view->restoreZoomScale();
}

void TPartsEditor::ZoomPage() {
  TViewInfo* view = getViewInfo();
  if (!view) return;
  TVector_4 centre = BoxCentre(_container->getWorkingBox());
  for (int i = 0; i < 3; ++i) centre[i] *= ToMetres;
  // Joins the new origin and the automatic scale into one change of the view. endUpdate must run
  // on the failing path as well, or the view would stay locked in its update.
  view->beginUpdate();
  try {
    view->setOrigin(centre);
    view->setAutoScale(true);
  } catch (...) {
    view->endUpdate();
    throw;
  }
  view->endUpdate();
}

// In the parallel orientations the delta changes the scale. In a custom view it moves the camera
// or, with Shift held, changes the focus.
void TPartsEditor::ZoomCustom(std::int32_t aDelta) {
  TViewInfo* view = getViewInfo();
  if (view && aDelta != 0) {
    if (view->getOrientation() != voCustom) {
      // Growing multiplies and shrinking divides by the same factor, so opposite steps cancel: a
      // delta of 20 takes 100 to 104, and -20 brings it back. The divisor is above 1 whenever it
      // is used, so it cannot reach zero.
      const double scale = aDelta > 0 ? view->getZoomScale() * (1 + ZoomStep * aDelta)
                                      : view->getZoomScale() / (1 - ZoomStep * aDelta);
      // Catches a scale that has grown beyond what a double can hold, before the view takes it
      // over.
      if (!std::isfinite(scale)) throw EZeroDivide();
      view->setZoomScale(scale);
    } else if (!CStateManager::isKeyDown(platform::VK_SHIFT)) {
      view->translateWorld(aDelta, false);
    } else {
      // The sign is turned because a larger focus magnifies, while a larger scale does the
      // opposite. Wheel up gives -20, so e is 20 and a focus of 0.8 becomes 0.832.
      const std::int32_t e = -aDelta;
      const double focus =
          e > 0 ? view->getFocus() * (1 + ZoomStep * e) : view->getFocus() / (1 - ZoomStep * e);
      if (!std::isfinite(focus)) throw EZeroDivide();
      view->setFocus(focus);
      DisplayFocus = focus;
    }
  }
  // Runs even when the delta is 0 or there is no view, so the flags always match the keys held
  // during the wheel turn.
  showShiftFlags();
}

void TPartsEditor::showShiftFlags() {
  _shiftKeys = ReadShiftKeys();
  setFlags(FlagsOfShiftKeys(_shiftKeys));
}

void TPartsEditor::setOrigin(bool animate) {
  TViewInfo* view = getViewInfo();
  if (!view) return;
  // Centres on the selection if there is one, otherwise on the whole working box.
  const TBox box = _container->getSelection()->getCount() > 0 ? _container->getSelectionBox()
                                                              : _container->getWorkingBox();
  TVector_4 target = BoxCentre(box);
  for (int i = 0; i < 3; ++i) target[i] *= ToMetres;
  if (animate) {
    const TVector_4 start = view->getOrigin();
    const bool previous = _preview;
    // The steps of the animation are drawn as previews. The former value is put back on success
    // and on failure, since the caller may already have been in preview.
    _preview = true;
    try {
      const IPtr<IIterator<double>> path = newAnimatedPath();
      while (path->moveNext()) {
        const double t = path->getCurrent();
        // Copying the start also keeps the fourth component, as the loop moves only the first
        // three. With a start of 2, a target of 6 and t at 0.25 a coordinate becomes 3.
        TVector_4 at = start;
        for (int i = 0; i < 3; ++i) at[i] = start[i] + (target[i] - start[i]) * t;
        view->setOrigin(at);
      }
    } catch (...) {
      _preview = previous;
      throw;
    }
    _preview = previous;
  }
  // Set once more after preview is off: the view ends exactly on the target whatever the last step
  // was, and a redraw that follows is in full quality.
  view->setOrigin(target);
}

bool TPartsEditor::do_auto_center() {
  if (!_autoCenter) return false;
  ISelectedEntityList* selection = _container->getSelection();
  for (std::int32_t i = 0; i < selection->getCount(); ++i) {
    // One clipped entity is enough, since setOrigin centres the whole selection. True tells the
    // caller that the view has been moved.
    if (selection->getItem(i)->flags.contains(entityClipped)) {
      setOrigin(true);
      return true;
    }
  }
  return false;
}

void TPartsEditor::scrolled(bool vertical, std::int32_t position, bool redraw) {
  TViewInfo* view = getViewInfo();
  if (!view) return;
  // Moving the position can raise viewChanged, whose update would then draw in preview. The update
  // at the end draws again in full once the flag is off.
  _preview = true;
  try {
    TPoint at = view->getPosition();
    (vertical ? at.Y : at.X) = position;
    view->setPosition(at);
  } catch (...) {
    _preview = false;
    throw;
  }
  _preview = false;
  if (redraw) update(true, true);
}

void TPartsEditor::updateScrollBars() {
  TClearScrollbox* box = control();
  const TViewInfo* view = getViewInfo();
  if (!box || !view) return;
  const TPoint size = view->getSize();
  // A parallel view that has not been scaled yet (a new camera before its first frame) has no page
  // to scroll.
  const TPoint page = view->getPerspect() || view->getZoomScale() != 0 ? view->getPgSize() : size;
  const TPoint position = view->getPosition();
  QScrollBar* bars[2] = {box->horizontalScrollBar(), box->verticalScrollBar()};
  const std::int32_t maxima[2] = {page.X, page.Y};
  const std::int32_t pages[2] = {size.X, size.Y};
  const std::int32_t positions[2] = {position.X, position.Y};
  for (int i = 0; i < 2; ++i) {
    // Without the blocker, setting a value here would be reported as a scroll by the user and
    // would move the view again.
    const QSignalBlocker blocker(bars[i]);
    // The range ends where the last page begins: a page of 1000 in a window of 300 scrolls from 0
    // to 700, and a page that fits gives 0. The range comes before the value, because Qt limits a
    // value to the present range.
    bars[i]->setRange(0, std::max(0, maxima[i] - pages[i]));
    bars[i]->setPageStep(pages[i]);
    bars[i]->setValue(positions[i]);
    // Shown disabled rather than hidden when not needed.
    bars[i]->setEnabled(maxima[i] > pages[i]);
  }
}

// Takes size and box from the source view if it has any info, and otherwise from the control and
// the working box. A view without info is skipped.
void TPartsEditor::fitView(INView* view, INView* source) {
  TViewInfo* info = ViewInfoOf(view);
  if (!info) return;
  info->beginUpdate();
  try {
    if (const TViewInfo* from = ViewInfoOf(source)) {
      info->setSize(from->getSize());
      info->setBox(from->getBox());
    } else {
      const QSize size = clientSize();
      info->setSize(TPoint{size.width(), size.height()});
      info->setBox(_container->getWorkingBox());
    }
  } catch (...) {
    info->endUpdate();
    throw;
  }
  info->endUpdate();
}

void TPartsEditor::fitCameras() {
  INCameras* cameras = getCameras();
  if (!cameras) return;
  for (std::int32_t i = 0; i < cameras->getCount(); ++i) fitView(cameras->getItem(i).get(), nullptr);
}

// ---- events --------------------------------------------------------------------------------------

IPtr<INRenderer> TPartsEditor::getRenderer(INProject*) {
  return IPtr<INRenderer>(_rendererFace.get());
}

void TPartsEditor::currentChanged(INCameras* cameras, INView* previous) {
  // A previous view hands its size and box on to the new one; if previous is null, fitView falls
  // back on the control.
  Reacted([&] { fitView(cameras->getCurrent().get(), previous); });
}

void TPartsEditor::dimensionsChanged(INDimensions*, TNUpdateFlags flags) {
  Reacted([&] {
    // Only a change with this bit set needs a new picture. For the rest the commands are enough,
    // and update would have refreshed those by itself.
    if (flags & 2) {
      update(true, true);
    } else if (IEditorHost* host = EditorHost()) {
      host->updateCommands(getValidCommands());
    }
  });
}

void TPartsEditor::viewChanged(INView*) {
  Reacted([&] {
    // The bars follow first, so hooks and drawing find them matching the view. The picture is
    // drawn in preview or in full, whichever _preview asks for at this moment.
    updateScrollBars();
    CallHooks<INHook_after_view_changed>([this](INHook_after_view_changed* hook) {
      hook->execute(_container->getNProject()->getCamera().get());
    });
    update(true, true);
  });
}

void TPartsEditor::formatSettingsChanged(IFormatSettings*) {
  Reacted([&] { update(true, true); });
}

void TPartsEditor::factoryChanged() {
  // Recreating the window takes the old renderer down in controlDestroyed and builds one from the
  // new factory in controlCreated.
  if (TClearScrollbox* box = control()) box->recreateWindow();
}

void TPartsEditor::selectionChanged(TContainer*) {
  Reacted([&] { selectionChangedCycle(); });
}

void TPartsEditor::selectionChangedCycle() {
  if (_renderer) {
    if (TCursor3D* cursor = _renderer->getCursor()) {
      // The cursor's centre stays in model units, unlike a view's origin, which is scaled by
      // ToMetres.
      const TVector_4 centre = BoxCentre(_container->getSelectionBox());
      cursor->set_center(float3{centre[0], centre[1], centre[2]});
      cursor->selection_changed();
    }
  }
  // Drawn before the plugins and hooks run, so they see a view that already shows the new
  // selection.
  update(true, true);
  CallHooks<ISelectionChangedPlugin>([this](ISelectionChangedPlugin* hook) {
    // Each plugin gets its own lazy object, so a selection is looked up only for those that ask
    // for it.
    const IPtr<ILazySelection> lazy(make<CLazySelection>(this));
    return hook->selectionChanged(lazy.get());
  });
  CallHooks<INHook_after_selection_change>([this](INHook_after_selection_change* hook) {
    hook->execute(_container->getNProject()->getSelection().get());
  });
}

void TPartsEditor::textureChanged(const std::string& name) {
  // A long operation (a project being read) changes many textures: their parts are walked once, when
  // it ends.
  if (_updateCount > 0) {
    // Each name is kept once, however often its texture changes during the operation.
    // endLongOperation empties the list when the outermost operation ends.
    if (std::find(_pendingTextures.begin(), _pendingTextures.end(), name) == _pendingTextures.end())
      _pendingTextures.push_back(name);
    return;
  }
  Reacted([&] { textureChangedCycle({name}); });
}

void TPartsEditor::textureChangedCycle(const std::vector<std::string>& names) {
  auto inFolders = [&names](ITexture* texture) {
    // A part or wall without a texture never matches.
    return texture && std::any_of(names.begin(), names.end(), [texture](const std::string& name) {
             return TextureIsInFolder(name, texture);
           });
  };
  bool matched = false;
  IEntityList* entities = _container->getEntities();
  for (std::int32_t i = 0; i < entities->getCount(); ++i) {
    auto* part = dynamic_cast<TPart*>(entities->getItem(i));
    if (part && inFolders(part->getTexture())) {
      // No early exit here: each matching part has to drop what it cached from the old texture, or
      // it would be drawn from that again.
      part->drop_cached_geometry();
      matched = true;
    }
  }
  // If a part matched, the refresh is already due and will redraw the room too, so the walls are
  // checked only otherwise, and only up to the first match.
  if (!matched) {
    // The room's surfaces are drawn from their textures on every frame: a refresh is all they need.
    if (TRoom* room = _container->getRoom()) {
      for (int wall = 0; wall < WallCount && !matched; ++wall)
        matched = inFolders(room->getTexture(TNWall(wall)));
    }
  }
  if (matched) update(true, true);
}

// ---- state manager -------------------------------------------------------------------------------

// The control's mouse and key events, handed to the manager's handlers while it is attached. A
// handler that fails is logged and the event ends there: nothing may leave into Qt's event loop.
class CStateManager::TInput final : public QObject {
 public:
  explicit TInput(CStateManager& manager) : _manager(manager) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        TShiftState shift = ShiftStateOf(mouse->modifiers(), mouse->buttons());
        // Qt sends a double click in place of the second press, so it is passed on as a mouseDown
        // marked with ssDouble.
        if (event->type() == QEvent::MouseButtonDblClick) shift.include(ssDouble);
        const QPoint at = mouse->position().toPoint();
        RunGuarded([&] { _manager.mouseDown(watched, ButtonOf(mouse->button()), shift, at.x(), at.y()); });
        // Mouse events end here even if the handler failed, so the scroll box does not act on them
        // as well.
        return true;
      }
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        RunGuarded([&] {
          _manager.mouseMove(watched, ShiftStateOf(mouse->modifiers(), mouse->buttons()), at.x(), at.y());
        });
        return true;
      }
      case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        RunGuarded([&] {
          _manager.mouseUp(watched, ButtonOf(mouse->button()),
                           ShiftStateOf(mouse->modifiers(), mouse->buttons()), at.x(), at.y());
        });
        return true;
      }
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        // Handlers receive the key by reference and set it to 0 to mark it as used.
        std::int32_t key = platform::VirtualKeyFromQtKey(keyEvent->key());
        const TShiftState shift = ShiftStateOf(keyEvent->modifiers(), QGuiApplication::mouseButtons());
        RunGuarded([&] {
          if (event->type() == QEvent::KeyPress) {
            _manager.keyDown(watched, key, shift);
          } else {
            _manager.keyUp(watched, key, shift);
          }
        });
        // A used key stops here, as does one that has no virtual key and so starts at 0. Others go
        // on to the control.
        return key == 0;
      }
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  static TMouseButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
      case Qt::RightButton:
        return mbRight;
      case Qt::MiddleButton:
        return mbMiddle;
      default:
        return mbLeft;
    }
  }

  CStateManager& _manager;
};

CStateManager::CStateManager(TPartsEditor* editor, CStateClass initialState)
    : _input(std::make_unique<TInput>(*this)) {
  // Called from this class's own constructor, when _input already exists for attach to install and
  // virtual calls reach this class.
  create(editor, initialState);
}

CStateManager::~CStateManager() {
  destroy();
}

// This and the accessors below answer null when a link in the chain from the controller is
// missing, so the callers test the result instead of each step.
TClearScrollbox* CStateManager::control() const {
  return controller() ? controller()->control() : nullptr;
}

IControlRenderer* CStateManager::renderer() const {
  return controller() ? controller()->getRenderer() : nullptr;
}

TContainer* CStateManager::container() const {
  return controller() ? controller()->getContainer() : nullptr;
}

INDimensions* CStateManager::ndimensions() const {
  return container() ? container()->getNdimensions() : nullptr;
}

INDimensionView* CStateManager::iview() const {
  INDimensions* dimensions = ndimensions();
  return dimensions ? dimensions->getCurrent().get() : nullptr;
}

CDimensionView* CStateManager::cview() const {
  auto* dimensions = dynamic_cast<CDimensions*>(ndimensions());
  return dimensions ? dimensions->currentView() : nullptr;
}

void CStateManager::capture_start() {
  if (QWidget* surface = control() ? control()->surface() : nullptr) {
    surface->grabMouse();
    _captured = true;
  }
}

void CStateManager::capture_stop() {
  if (!_captured) return;
  // Cleared before the release, so a call that comes in while the mouse is being released returns
  // at once. A grab that did not come from capture_start is left alone by the test above.
  _captured = false;
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

void CStateManager::cancel() {
  capture_stop();
  if (controller()) controller()->setMode(emSelect);
  // The host can turn emSelect into another mode inside setMode, so the select state is set here
  // explicitly.
  setState(EditorStates().select);
}

TCursor CStateManager::getFlaggedCursor() const {
  // The three lowest flag bits are themselves the cursor number, so the first and third together
  // give 5. Held modifiers take precedence: the busy cursor appears only when none of them is set.
  const TCursor flags = controller() ? static_cast<TCursor>(controller()->getFlags().bits() & 7) : 0;
  if (flags == 0 && renderer() && renderer()->isBusy()) return 15;
  return flags;
}

void CStateManager::setCursor(TCursor cursor) {
  if (controller()) controller()->setCursor(cursor);
}

void CStateManager::attach(TPartsEditor* editor) {
  if (TClearScrollbox* box = editor->control()) {
    // Both need the filter: the box receives the keys while it has the focus, and its viewport
    // receives the mouse.
    box->installEventFilter(_input.get());
    box->viewport()->installEventFilter(_input.get());
    box->onCancelMode = [this](QObject*) { cancelMode(nullptr); };
  }
}

void CStateManager::detach(TPartsEditor* editor) {
  // The mouse is released first, since no button release would reach the states once the filters
  // are gone.
  capture_stop();
  if (TClearScrollbox* box = editor->control()) {
    box->removeEventFilter(_input.get());
    box->viewport()->removeEventFilter(_input.get());
    box->onCancelMode = nullptr;
  }
}

void CStateManager::hideDragImage() {
  IControlRenderer* r = renderer();
  if (const IPtr<IDragObject> drag = r ? r->getDragObject() : nullptr) drag->HideDragImage();
}

void CStateManager::showDragImage() {
  IControlRenderer* r = renderer();
  if (const IPtr<IDragObject> drag = r ? r->getDragObject() : nullptr) drag->ShowDragImage();
}

void CStateManager::mouseDown(QObject* sender, TMouseButton button, TShiftState shift, std::int32_t x,
                              std::int32_t y) {
  TPartsEditor* editor = controller();
  // A click gives the box the focus, so that the keys that follow reach the filter.
  if (TClearScrollbox* box = control(); box && !box->hasFocus()) box->setFocus(Qt::MouseFocusReason);
  editor->setShiftKeys(shiftKeysFromShiftState(shift));
  hideDragImage();
  try {
    smachine::CStateManager<TPartsEditor>::mouseDown(sender, button, shift, x, y);
  } catch (...) {
    // The mouse never stays grabbed by a handler that failed.
    capture_stop();
    showDragImage();
    throw;
  }
  showDragImage();
  // Sent after the handler, because setFlags looks at the state and the drag, and both may just
  // have changed.
  editor->setFlags(FlagsOfShiftKeys(editor->getShiftKeys()));
}

void CStateManager::mouseMove(QObject* sender, TShiftState shift, std::int32_t x, std::int32_t y) {
  // Follows the order of mouseDown but does not report flags: the keys are stored for the states
  // to read, and the host hears of them with the next button or key.
  controller()->setShiftKeys(shiftKeysFromShiftState(shift));
  hideDragImage();
  try {
    smachine::CStateManager<TPartsEditor>::mouseMove(sender, shift, x, y);
  } catch (...) {
    // As in mouseDown, a failure releases the grab and brings the drag image back before the
    // exception goes on to RunGuarded.
    capture_stop();
    showDragImage();
    throw;
  }
  showDragImage();
}

void CStateManager::mouseUp(QObject* sender, TMouseButton button, TShiftState shift, std::int32_t x,
                            std::int32_t y) {
  TPartsEditor* editor = controller();
  editor->setShiftKeys(shiftKeysFromShiftState(shift));
  hideDragImage();
  try {
    smachine::CStateManager<TPartsEditor>::mouseUp(sender, button, shift, x, y);
  } catch (...) {
    capture_stop();
    showDragImage();
    throw;
  }
  showDragImage();
  // A drag may have ended in the handler, and then the host can be shown the flags again.
  editor->setFlags(FlagsOfShiftKeys(editor->getShiftKeys()));
}

void CStateManager::keyDown(QObject* sender, std::int32_t& key, TShiftState shift) {
  // The state comes first and may set the key to 0, which also keeps the handling of F10 below
  // from running.
  smachine::CStateManager<TPartsEditor>::keyDown(sender, key, shift);
  TPartsEditor* editor = controller();
  // Marked as used, so that pressing Alt alone does not move the focus to a menu.
  if (key == platform::VK_MENU) key = 0;
  if (key == VK_F10) {
    if (shift.contains(ssAlt)) {
      TClearScrollbox* box = control();
      if (box && box->contextMenuPolicy() == Qt::ActionsContextMenu && !box->actions().isEmpty()) {
        QMenu::exec(box->actions(), box->mapToGlobal(QPoint(10, 10)));
      }
    }
    // The stored keys are current although this method does not set them: application filters run
    // before those of a single object, and showShiftFlags has read them there.
    editor->setFlags(FlagsOfShiftKeys(editor->getShiftKeys()));
  }
}

void CStateManager::keyUp(QObject* sender, std::int32_t& key, TShiftState shift) {
  TPartsEditor* editor = controller();
  // Stored and shown before the state's handler, the other way round from the mouse handlers, so
  // the state already sees the released key as gone.
  editor->setShiftKeys(shiftKeysFromShiftState(shift));
  editor->setFlags(FlagsOfShiftKeys(editor->getShiftKeys()));
  smachine::CStateManager<TPartsEditor>::keyUp(sender, key, shift);
  if (key == platform::VK_MENU) key = 0;
}

}  // namespace quorix
