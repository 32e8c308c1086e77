/*
 * Draws a project for the editor's window, for catalog and exported pictures and for printed
 * pages. TRenderer::render stops running passes, lets refresh rebuild the triangle, line, label
 * and handle lists, and starts a scan whose finished callback starts the next pass, down to the
 * last light. All passes share those lists and two surfaces: scans write into the back one, and
 * present swaps it with the front one. The derived classes change where the view comes from, what
 * present and doDone do, and, for print, which parts go to the bitmap and which to the painter.
 * setSize has to come before render, since it makes the surfaces.
 */
#include "render/software/software_renderers.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "core/base/exceptions.h"
#include "core/config/config_intf.h"
#include "core/geometry/papi_structure.h"
#include "core/raster/gamma_table.h"
#include "core/raster/qt/graphics_dibs.h"
#include "core/runtime/micro_threads.h"
#include "core/runtime/wait_ui_intf.h"
#include "render/data/print_preview_intf.h"
#include "render/data/renderer_handles.h"
#include "render/data/renderer_labels.h"
#include "render/data/scan_helpers.h"
#include "render/data/scan_labels.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/pimp_structure_entity.h"
#include "scene/parts/parts.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"

namespace quorix {

// Renderers copy the line colour and filter values in their constructors, so a later change
// reaches renderers made after it. gamma is read each time shadows are resolved and takes effect
// on existing ones.
TRendererSettings RendererSettings;

const char* const NoLightWarningText =
    "В проекте отсутствует источник света.\n\nНевозможно включить режим фотореализма.";

void RegisterRendererSettings(IConfiguration* configuration) {
  TRendererSettings& s = RendererSettings;
  Bind(configuration, s.lineColor, "display", "lines.color");
  Bind(configuration, s.lineFilterStrength, "display", "lines.antialias.filter.strength");
  Bind(configuration, s.lineFilterWidth, "display", "lines.antialias.filter.width");
  Bind(configuration, s.gamma, "display", "gamma");
  Bind(configuration, s.exportShadowMap.resolution, "export", "shadowMap.resolution");
  Bind(configuration, s.exportShadowMap.radius, "export", "shadowMap.radius");
  Bind(configuration, s.printLineColor, "print", "lines.color");
  Bind(configuration, s.printLineFilterStrength, "print", "lines.antialias.filter.strength");
  Bind(configuration, s.printLineFilterWidth, "print", "lines.antialias.filter.width");
  Bind(configuration, s.printShadowMap.resolution, "print", "shadowMap.resolution");
  Bind(configuration, s.printShadowMap.radius, "print", "shadowMap.radius");
}

namespace {

// A function-local static is built on first call, so the slot can be filled even during static
// initialisation of another source file.
TControlPaintSlot& ControlPaintSlot() {
  static TControlPaintSlot slot;
  return slot;
}

TRendererWarningSlot& RendererWarningSlot() {
  static TRendererWarningSlot slot;
  return slot;
}

void ShowWarning(const std::string& text) {
  if (const TRendererWarningSlot& slot = RendererWarningSlot())
    slot(text);
  else
    AppendExceptionLog(text);
}

// Runs a scene-scan step that may fail for a zero extent: that level or wall is left out.
template <class F>
void Guarded(F&& step) {
  // Only EZeroDivide is absorbed here; any other exception leaves refresh.
  try {
    step();
  } catch (const EZeroDivide&) {
    LogException(std::current_exception(), nullptr);
  }
}

// a * b / c rounded half away from zero, for non-negative a and b and positive c.
std::int32_t MulDivRound(std::int64_t a, std::int64_t b, std::int64_t c) {
  // The product is taken in 64 bits before the division, so large sizes times a resolution do not
  // overflow. Adding c / 2 does the rounding: 5 * 1 / 2 gives (5 + 1) / 2 = 3.
  return static_cast<std::int32_t>((a * b + c / 2) / c);
}

// Each of the three colour bytes scaled by 230/255: printed grids come out a little darker.
TColor ScaleColor(TColor color) {
  TColor result = 0;
  // Shifts 0, 8 and 16 are handled one by one and the top byte is dropped. 0xDFDFFF becomes
  // 0xC9C9E6: 255 gives 230, and 223 gives (51290 + 127) / 255 = 201.
  for (int shift = 0; shift < 24; shift += 8)
    result |= MulDivRound((color >> shift) & 0xFF, 230, 255) << shift;
  return result;
}

}  // namespace

void SetControlPaintSlot(TControlPaintSlot slot) {
  ControlPaintSlot() = std::move(slot);
}

void SetRendererWarningSlot(TRendererWarningSlot slot) {
  RendererWarningSlot() = std::move(slot);
}

// ---- the common base ----------------------------------------------------------------------------

TRenderer::TRenderer()
    : fScanProcess(),
      fSelectionLines({}, 0, false),
      fShadowLines({}, 0, false),
      fLiteGridLines({}, 0, false),
      fPreGridLines({}, 0, false),
      fPostGridLines({}, 0, false),
      fSolidColor(RendererSettings.lineColor),
      fSolidMul(RendererSettings.lineFilterStrength),
      fSolidExp(RendererSettings.lineFilterWidth),
      fDimLabels(new_text_label_list()),
      fEntLabels(new_text_label_list()),
      fNormalLines({}, 0, false),
      fSelectedLines({}, 0, false),
      fPrescanProcess([this](TIdleProcess&) { startLights(); }),
      fShadowProcess([this](TIdleProcess&) { lightDone(); }) {}

// The callbacks capture this and end in virtual calls such as doDone. They are removed after the
// stop, so nothing the processes do during their own destruction can call back into a renderer
// that is already partly gone.
TRenderer::~TRenderer() {
  stop();
  fScanProcess.setOnFinished(nullptr);
  fPrescanProcess.setOnFinished(nullptr);
  fShadowProcess.setOnFinished(nullptr);
}

// Returns a reference into the current camera, so setSize changes the project's camera itself. The
// picture and print renderers override this with a view of their own. Throws when there is no
// current camera or it has no view.
TViewInfo& TRenderer::getViewInfo() {
  const IPtr<INViewEx> camera = query<INViewEx>(_container->getCameras()->getCurrent().get());
  if (!camera || !camera->getViewInfo()) throw Exception("Проект не имеет текущей камеры.");
  return *camera->getViewInfo();
}

void TRenderer::setSize(std::int32_t width, std::int32_t height) {
  // A running scan writes into the bitmap of the present back surface, which is replaced below, so
  // the passes end first.
  stop();
  fShadowProcess.setSize(width, height);
  fBackSurface = CreateSurface(width, height);
  fFrontSurface = CreateSurface(width, height);
  TViewInfo& view = getViewInfo();
  view.setSize({width, height});
  view.update();
}

bool TRenderer::isBusy() const {
  return fScanProcess.GetWorking() || fPrescanProcess.GetWorking() || fShadowProcess.GetWorking();
}

void TRenderer::stop() {
  fScanProcess.stop();
  fPrescanProcess.stop();
  fShadowProcess.stop();
}

// Rebuilds from scratch what the later steps draw and pick from. Without force and without a
// change in the project the old lists stay as they are. Grid and label flags are applied here,
// while collecting, so a changed flag needs a forced refresh to show.
void TRenderer::refresh(bool force, bool linesOnly) {
  // A forced refresh leaves the project's flag to the renderer that has not seen the change yet.
  if (!force && !_container->getUpdateFlag()) return;
  fHandles.clear();
  fPoints.clear();
  fNormalLines.clear();
  fSelectedLines.clear();
  fTriangles.clear();
  _ordinals.clear();
  fLiteGridLines.clear();
  fPreGridLines.clear();
  fPostGridLines.clear();
  fSelectionLines.clear();
  fShadowLines.clear();
  // A lines-only scan does not leave triangles fit for picking; ensureTriangles reads this mark
  // and scans again.
  _has_triangles = !linesOnly;

  const TViewInfo& view = getViewInfo();
  const TBox box = _container->getWorkingBox();
  const TFaces faces = VisibleBoxFaces(box, view);
  fSomeLights = false;
  // One light is enough to know that shadow passes are worth starting, so the search ends at the
  // first. nextLight walks the children again to visit each of them.
  for (std::int32_t i = 0; i < _container->getChildCount() && !fSomeLights; ++i)
    fSomeLights = IsLightEntity(_container->getChild(i));
  // Each grid level has its own guard and its own list, so a level that fails leaves the other two
  // standing.
  if (has(renderGrid)) {
    Guarded([&] { DrawBoxGrid(box, view, faces, fLiteGridLines, 0); });
    Guarded([&] { DrawBoxGrid(box, view, faces, fPreGridLines, 1); });
    Guarded([&] { DrawBoxGrid(box, view, faces, fPostGridLines, 2); });
  }
  FlagWallViewEntities(box, *_container, view);
  TScanContext context;
  context.triangles = &fTriangles;
  context.view = &view;
  context.linesOnly = linesOnly;
  context.selectedLines = &fSelectedLines;
  context.otherLines = &fNormalLines;
  context.ordinals = &_ordinals;
  // The one walk over the container fills the triangles, both line lists and the ordinals through
  // the context. The room's walls are appended to the same triangle list afterwards, without
  // entering ordinals.
  ScanEntity(*_container, context);
  if (TRoom* room = _container->getRoom())
    Guarded([&] { ScanRoomWalls(box, *room, fTriangles, view, linesOnly, &fNormalLines); });

  AddSelectionOutlines(*_container, fSelectionLines, view);
  AddSelectionProjections(*_container, fShadowLines, view);
  CollectSelectionHandles(*_container, fHandles, view);

  // Cleared before the flag is tested, so switching labels off also removes those of the previous
  // refresh.
  fEntLabels->clear();
  if (has(renderLabels)) scanEntityLabels(*_container, view, *fEntLabels);
  scanDimensionLabels(dynamic_cast<CDimensions*>(_container->getNdimensions()), view, has(renderDimensions),
                      fDimLines, *fDimLabels);
}

// White is the fallback for any quality other than textures and colours. Wireframe does not get as
// far as a scan, as render returns before it.
TScanMode TRenderer::scanModeOfQuality() const {
  switch (_settingsRec.rsQuality) {
    case rqTextures:
      return smTextures;
    case rqColors:
      return smColors;
    default:
      return smWhite;
  }
}

// The target is whichever surface is the back one at the time of the call, so a caller that
// presents first draws its next pass into the other surface. The list and bitmap are handed over
// as pointers and have to outlive the pass.
void TRenderer::scan(TScanProcess& process, bool overSample, bool shaded, bool transparent, bool drawLines) {
  process.Scan(&fTriangles, &fPoints, fBackSurface->getDIB(), nullptr, nullptr, fIdle, scanModeOfQuality(),
               getViewInfo().getPerspect(), drawLines, transparent, shaded, overSample);
}

// With redraw the user sees stages: the wireframe at once, a scan without antialiasing, then the
// antialiased one from secondPass. Without redraw there is a single scan at full quality. With
// redraw but no antialiasing the first scan is already the final one. As drawLines calls doDone, a
// redraw reports the wireframe stage as well as the finished picture.
void TRenderer::render(bool force, bool redraw, bool idle, bool linesOnly) {
  // A pass left running would read the lists that refresh is about to clear.
  stop();
  refresh(force, linesOnly);
  if (linesOnly || _settingsRec.rsQuality == rqWireframe) {
    drawLines(linesOnly);
    return;
  }
  // Later passes are started from callbacks, long after the arguments are gone, so both values are
  // kept in fields.
  fIdle = idle;
  _redraw = redraw;
  if (redraw) drawLines(false);
  // drawLines has swapped the surfaces by now, so the back one holds an older picture and has to
  // be cleared and given its underlay again.
  drawUnderlay(*fBackSurface);
  const bool antialias = has(renderAntialias);
  // Set before the scan starts, because without idle the scan finishes, and calls this, inside the
  // call to scan.
  fScanProcess.setOnFinished([this, quick = antialias && redraw](TIdleProcess&) {
    if (quick)
      secondPass();
    else
      firstPassDone();
  });
  fScanProcess.setLineColor(static_cast<std::uint32_t>(fSolidColor));
  fScanProcess.setLineFilterMul(fSolidMul);
  fScanProcess.setLineFilterExp(fSolidExp);
  // White quality is never shaded and has its lines drawn even when renderLines is off.
  if (_settingsRec.rsQuality == rqWhite)
    scan(fScanProcess, antialias && !redraw, false, has(renderTransparent), true);
  else
    scan(fScanProcess, antialias && !redraw, has(renderShaded), has(renderTransparent), has(renderLines));
  // The mark is armed through setNoLightWarning and used up by the next render that gets this far.
  // A wireframe render returns earlier and leaves it armed.
  if (has(renderShadowMap) && !fSomeLights && _noLightWarning) ShowWarning(NoLightWarningText);
  _noLightWarning = false;
}

// Shows the quick picture, then repeats the scan with antialiasing in the surface that the swap
// has just freed. The callback is replaced before that scan starts, or its end would lead back
// here.
void TRenderer::secondPass() {
  drawOverlay(*fBackSurface);
  present(*fBackSurface);
  drawUnderlay(*fBackSurface);
  fScanProcess.setOnFinished([this](TIdleProcess&) { firstPassDone(); });
  if (_settingsRec.rsQuality == rqWhite)
    scan(fScanProcess, has(renderAntialias), false, has(renderTransparent), true);
  else
    scan(fScanProcess, has(renderAntialias), has(renderShaded), has(renderTransparent), has(renderLines));
}

// The picture is complete without shadows at this point and is shown. If shadows are wanted and a
// light exists, a plain base picture without shading, transparency or lines goes into the back
// surface. It is not presented now, since the lights are combined with it later.
void TRenderer::firstPassDone() {
  drawOverlay(*fBackSurface);
  present(*fBackSurface);
  if (!has(renderShadowMap) || !fSomeLights) {
    doDone();
    return;
  }
  drawUnderlay(*fBackSurface);
  scan(fPrescanProcess, has(renderAntialias), false, false, false);
}

// reset is true for the first light of a picture and false for those after it, whose results join
// the same accumulator.
void TRenderer::generateShadows(bool reset) {
  fShadowProcess.generate(getViewInfo(), _container, &fTriangles, &_ordinals, fIdle, scanModeOfQuality(),
                          reset, has(renderAntialias));
}

void TRenderer::startLights() {
  fLightIx = 0;
  // fSomeLights dates from the last refresh, and the passes may run idle in between, so the
  // children can hold no light by now. The base picture is then shown as it is.
  if (!nextLight()) {
    drawOverlay(*fBackSurface);
    present(*fBackSurface);
    doDone();
    return;
  }
  generateShadows(true);
}

// fLightIx is left one past the light found, so the next call goes on from there; startLights sets
// it back to 0. The light's strength, picture and view are all written anew, so nothing of the
// previous light carries over.
bool TRenderer::nextLight() {
  while (fLightIx < _container->getChildCount()) {
    TEntity* entity = _container->getChild(fLightIx++);
    if (!IsLightEntity(entity)) continue;
    fShadowProcess.setLightStrength(LightNumberFromName(entity));
    auto* part = dynamic_cast<TPart*>(entity);
    IPtr<IDIB> picture;
    if (part)
      if (ITexture* texture = part->getLightTexture())
        if (const IPtr<ITextureImage> image = texture->getImage(textureDiffuseMap)) picture = image->getDIB();
    // Also called with a null picture, which replaces the one the previous light may have had.
    fShadowProcess.setLightDIB(std::move(picture));

    // The eye sits on the light itself: the origin is the look-at point, the distance 0.
    TViewInfo& light = fShadowProcess.getLightInfo();
    // The centre of the light's box in view units: x from 10000 to 30000 gives 40000 * 0.5 *
    // 0.0001 = 2.
    const TBox box = entity->getBox();
    light.setOrigin(MakeVector((box.xMin + box.xMax) * 0.5 * 0.0001, (box.yMin + box.yMax) * 0.5 * 0.0001,
                               (box.zMin + box.zMax) * 0.5 * 0.0001));
    light.setDistance(0);
    // A flat shape supplies its own matrix, with the same 0.0001 factor as the origin. Other
    // lights look along the unrotated axes.
    if (auto* flat = dynamic_cast<TFlatShape*>(entity))
      light.observer->magicMtx = flat->getLightMtx(0.0001);
    else
      MakeIdentityMatrix(light.observer->magicMtx);
    light.projection->F = light.projection->PRP.z - 0.05;
    // Comes last, after origin, distance, matrix and F have been written to the view.
    light.update();
    return true;
  }
  return false;
}

// Runs after each light. The front surface is computed again from the base picture in the back
// surface and everything accumulated so far. This works because the back surface stays untouched
// through all the lights: presenting the front surface does not swap. Any code here that presented
// the back surface would lose the base picture.
void TRenderer::lightDone() {
  SetGammaPercent(RendererSettings.gamma);
  if (const TDIB* accumulation = fShadowProcess.getAccuDIB())
    ResolveAccumulatorByMax(*fFrontSurface->getDIB(), *accumulation, *fBackSurface->getDIB());
  // The result of the last light is always presented. Those in between are shown only with redraw,
  // so that shadows appear light by light.
  if (!nextLight()) {
    drawOverlay(*fFrontSurface);
    present(*fFrontSurface);
    doDone();
    return;
  }
  if (_redraw) {
    drawOverlay(*fFrontSurface);
    present(*fFrontSurface);
  }
  generateShadows(false);
}

void TRenderer::present(ISurface& surface) {
  // The surfaces swap only if the back one is given; for the front one this does nothing. A
  // reference held by the caller still means the same surface after the swap, which is then the
  // front one.
  if (&surface == fBackSurface.get()) std::swap(fBackSurface, fFrontSurface);
}

// Bitmaps that do not have 3 bytes per pixel are painted directly. For the others the detour costs
// two full copies of the picture, whatever is painted.
void PaintOnDIB(TDIB& dib, const std::function<void(QPainter& painter)>& paint) {
  if (dib.dibByteCount != 3) {
    TDIBCanvas canvas(dib);
    paint(canvas.painter());
    return;
  }
  TDIBHolder deep = CreateDIB(dib.dibWidth, dib.dibHeight, 4);
  const auto width = static_cast<std::size_t>(dib.dibWidth);
  // Rows are fetched through scanLine one at a time, since the two bitmaps need not have the same
  // row length in bytes.
  for (std::int32_t y = 0; y < dib.dibHeight; ++y) {
    const std::uint8_t* from = dib.scanLine(y);
    std::uint8_t* to = deep->scanLine(y);
    for (std::size_t x = 0; x < width; ++x, from += 3, to += 4) {
      std::memcpy(to, from, 3);
      // Full alpha, so that blending in the copy treats the existing picture as opaque.
      to[3] = 0xFF;
    }
  }
  {
    // The block ends the canvas, and with it the painting, before the pixels are read back.
    TDIBCanvas canvas(*deep);
    paint(canvas.painter());
  }
  for (std::int32_t y = 0; y < dib.dibHeight; ++y) {
    const std::uint8_t* from = deep->scanLine(y);
    std::uint8_t* to = dib.scanLine(y);
    for (std::size_t x = 0; x < width; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
  }
}

// Draws a whole picture in one go, with no idle pass: underlay, lines, overlay, swap, done.
// Selected entities' lines come second and so lie over the others.
void TRenderer::drawLines(bool) {
  drawUnderlay(*fBackSurface);
  PaintOnDIB(*fBackSurface->getDIB(), [this](QPainter& painter) {
    fNormalLines.paint(painter, fSolidColor, false, 0);
    fSelectedLines.paint(painter, fSelectionColor, false, 0);
  });
  drawOverlay(*fBackSurface);
  present(*fBackSurface);
  doDone();
}

// Fine grid lines are painted first and the bold ones last, so the bold ones stay visible where
// they coincide. renderGrid is not tested here, because refresh leaves the lists empty when it is
// off.
void TRenderer::drawUnderlay(ISurface& surface) {
  surface.clear(has(renderBackground));
  QPainter& painter = surface.getDC();
  fLiteGridLines.paint(painter, fGridLiteColor, false, fGridWidth);
  fPreGridLines.paint(painter, fGridColor, false, fGridWidth);
  fPostGridLines.paint(painter, fGridBoldColor, false, fGridWidth);
  if (!fNoSelection) fShadowLines.paint(painter, fShadowColor, false, fSelectionWidth);
}

// Has to run after the scan, since labels and handles lie over the scene. fNoSelection drops the
// selection outline and handles but keeps dimensions and labels.
void TRenderer::drawOverlay(ISurface& surface) {
  QPainter& painter = surface.getDC();
  fDimLines.paint(painter);
  DrawTextLabels(*fDimLabels, painter, fDimColor, 0, false, DimensionFontSize, DimensionFontName);
  DrawTextLabels(*fEntLabels, painter, fLabelColor, 0, true, LabelFontSize, LabelFontName);
  if (fNoSelection) return;
  fSelectionLines.paint(painter, fSelectionColor, false, fSelectionWidth);
  DrawHandles(painter, fHandles, clBlack);
}

// ---- the editor's window ------------------------------------------------------------------------

TControlRenderer::TControlRenderer(QWidget* window, TContainer* container, IRenderSettings* settings)
    : _windowWidget(window), _settings(settings), _corelate_list(CreateEntityList()) {
  _container = container;
  _settingsRec = settings->getSettings();
  ConnectEvents(settings, static_cast<IRenderSettingsListener*>(this), SettingsLinkName);
}

TControlRenderer::~TControlRenderer() {
  // The link ends before the base destructor runs, so a settings change cannot reach an object
  // whose derived part is gone.
  DisconnectEvents(_settings.get(), static_cast<IRenderSettingsListener*>(this));
}

// render calls this override, so the cursor's box follows the project even when the base refresh
// finds nothing to rebuild.
void TControlRenderer::refresh(bool force, bool linesOnly) {
  TRenderer::refresh(force, linesOnly);
  _cursor.set_box(_container->getWorkingBox());
}

void TControlRenderer::doDone() {
  if (_onDone) _onDone(this);
}

void TControlRenderer::present(ISurface& surface) {
  TRenderer::present(surface);
  paint();
}

// Copies the front surface over the whole window picture, so a focus frame inverted into it is
// gone afterwards. The drag image is hidden during the change and shown again on top. Before the
// first setSize there is nothing to paint.
void TControlRenderer::paint() {
  if (!fFrontSurface || _window.isNull()) return;
  if (_dragObject) _dragObject->HideDragImage();
  {
    // The block ends the painter before the picture is handed to the paint slot.
    QPainter painter(&_window);
    fFrontSurface->paint(painter);
  }
  show({0, 0, _window.width(), _window.height()});
  if (_dragObject) _dragObject->ShowDragImage();
}

void TControlRenderer::show(const TRect& changed) {
  if (const TControlPaintSlot& slot = ControlPaintSlot()) slot(_windowWidget, _window, changed);
}

void TControlRenderer::setSize(std::int32_t width, std::int32_t height) {
  TRenderer::setSize(width, height);
  // invertFrame addresses the pixels as QRgb, so the format has to stay at 32 bits per pixel.
  _window = QImage(width, height, QImage::Format_RGB32);
  _window.fill(Qt::white);
}

TBox TControlRenderer::getWorkingBox() {
  return _container->getWorkingBox();
}

void TControlRenderer::setCursorAt(const TPoint& point) {
  _cursor.set_position(getViewInfo(), point.X, point.Y);
}

void TControlRenderer::render(bool force, bool redraw, bool idle, bool linesOnly, bool) {
  TRenderer::render(force, redraw, idle, linesOnly);
}

void TControlRenderer::renderSettingsChanged(IRenderSettings* settings) {
  _settingsRec = settings->getSettings();
  // Forced, as the project itself has not changed but the lists depend on the flags that may have.
  TRenderer::render(true, true, true, false);
}

// Applies the current gamma to the finished lights without a new scan: lightDone has left the base
// picture in the back surface and the sum of the lights in the accumulator. With the shadow flag
// off the whole picture is rendered again.
void TControlRenderer::showShadows() {
  if (!has(renderShadowMap)) {
    TRenderer::render(true, true, true, false);
    return;
  }
  if (!fFrontSurface) return;  // no picture yet
  try {
    SetGammaPercent(RendererSettings.gamma);
    if (const TDIB* accumulation = fShadowProcess.getAccuDIB())
      ResolveAccumulatorByMax(*fFrontSurface->getDIB(), *accumulation, *fBackSurface->getDIB());
    drawOverlay(*fFrontSurface);
    present(*fFrontSurface);
  } catch (const std::exception&) {
    // The last picture stays.
  }
}

void TControlRenderer::ensureTriangles() {
  // The refresh is forced and does not use up the project's update flag, so the next render still
  // sees the change. Only the lists are rebuilt; the picture stays.
  if (!_has_triangles || _container->getNeedsUpdate()) refresh(true, false);
}

// Removing before adding keeps each owner once, at the place of its last hit: hits A, B, A give
// the list B, A.
void TControlRenderer::collect(const TTriangleList& hits) {
  for (std::int32_t i = 0; i < hits.getCount(); ++i) {
    TEntity* owner = hits[i].anOwner;
    _corelate_list->remove(owner);
    _corelate_list->add(owner);
  }
}

// Later hits override earlier ones: the last accepted hit names the entity, and the last one with
// a usable plane gives the cursor's plane. With no such plane the faces of the working box are
// tried, so a point beside all entities can still be found, with no entity set. The reported face
// is the view's own unless a box face was picked. The shared correlation list is overwritten.
TPickResult TControlRenderer::pickAt(const TPoint& point, bool insideSelectionOnly, bool placeCursor) {
  const TViewInfo& view = getViewInfo();
  TFace face = view.getFace();
  _corelate_list->clear();
  ensureTriangles();
  TPickResult result;
  float3 planePoint, planeNormal;
  const auto hits = fTriangles.pointCorelate(MakeFloat2(point.X, point.Y), false);
  for (std::int32_t i = 0; i < hits->getCount(); ++i) {
    const TTriangle& hit = (*hits)[i];
    if (insideSelectionOnly && !hit.anOwner->getInsideSelection()) continue;
    _corelate_list->remove(hit.anOwner);
    _corelate_list->add(hit.anOwner);
    float3 p, n;
    // A triangle without a plane still counts for the entity but leaves the plane of an earlier
    // hit in force.
    if (TrianglePlane(hit, p, n)) {
      planePoint = p;
      planeNormal = n;
      result.found = true;
    }
  }
  if (!result.found) {
    TPickedFace picked;
    if (PickBoxFace(_container->getWorkingBox(), point, view, picked)) {
      face = picked.face;
      planePoint = VectorToFloat3(picked.point);
      planeNormal = VectorToFloat3(picked.normal);
      result.found = true;
    }
  }
  if (result.found && placeCursor) placeCursorOnPlane(point, planePoint, planeNormal, face);
  if (_corelate_list->getCount() > 0) result.entity = _corelate_list->getLast();
  result.face = static_cast<std::uint8_t>(face);
  return result;
}

// Looks at the working box alone and ignores entities. On a miss the view's face is reported and
// the cursor does not move.
TPickResult TControlRenderer::pickPosition(const TPoint& point, bool placeCursor) {
  const TViewInfo& view = getViewInfo();
  TPickResult result;
  result.face = static_cast<std::uint8_t>(view.getFace());
  TPickedFace picked;
  if (!PickBoxFace(_container->getWorkingBox(), point, view, picked)) return result;
  result.found = true;
  result.face = static_cast<std::uint8_t>(picked.face);
  if (placeCursor)
    placeCursorOnPlane(point, VectorToFloat3(picked.point), VectorToFloat3(picked.normal), picked.face);
  return result;
}

void TControlRenderer::placeCursorOnPlane(const TPoint& at, const float3& point, const float3& normal,
                                          TFace face) {
  const TViewInfo& view = getViewInfo();
  // The plane is tried on a copy, so a failure further down leaves the real cursor unchanged.
  TCursor3D probe = _cursor;
  probe.a = MakeVector(point.x, point.y, point.z);
  probe.n = MakeDirection(normal.x, normal.y, normal.z);
  try {
    const TVector_4 screen = probe.calc_position(at.X, at.Y);
    const TVector_4 world = view.reverseMap(screen);
    // The perspective division comes between the two matrices: window scaling applies to points
    // already divided by w.
    auto toScreen = [&](const TVector_4& p) {
      return TransformVector(view.scaleMtx, Dehomogenize(TransformVector(view.obsViewMtx, p)));
    };
    // The plane in window space through the point and two of its unit neighbours in the face.
    const int f = static_cast<int>(face);
    // The two steps run along the axes lying in the face, and f % 3 is the one across it. Face 4
    // steps along x and z and has axis 1; face 5 steps along x and y and has axis 2.
    const TAxis first = (f == 0 || f == 3) ? yAxis : xAxis;
    const TAxis second = (f == 2 || f == 5) ? yAxis : zAxis;
    TVector_4 u = world, v = world;
    u[first] += 1;
    v[second] += 1;
    const TVector_4 origin = toScreen(world);
    TVector_4 n = CrossProduct(DirectionFromTo(origin, toScreen(u)), DirectionFromTo(origin, toScreen(v)));
    // Both directions fall on one line when the face is seen edge-on, and their product then has
    // no direction to normalise.
    if (!TryNormalizeVector(n, n)) return;
    _cursor.a = screen;
    _cursor.n = n;
    _cursor.axis = static_cast<TAxis>(f % 3);
    // The location is kept in model units, while the calculation above runs in view units.
    _cursor.set_location(ScaleVector(world, ModelUnitsPerViewUnit));
  } catch (const Exception&) {
    // A plane seen edge-on leaves the cursor where it was.
  }
}

// A handle is hit within a square of 2s + 1 pixels around its position, edges included. If handles
// overlap, the first in the list wins. Without a hit the cursor is not touched.
bool TControlRenderer::findHandle(const TPoint& point) {
  const std::int32_t s = HandleSize;
  for (const THandleInfo& handle : fHandles) {
    if (std::abs(point.X - handle.position.X) > s || std::abs(point.Y - handle.position.Y) > s) continue;
    _cursor.a = handle.point;
    _cursor.n = handle.direction;
    _cursor.set_modifiers(handle.modifiers);
    _cursor.axis = static_cast<TAxis>(static_cast<int>(getViewInfo().getFace()) % 3);
    return true;
  }
  return false;
}

// The caller receives the renderer's own list, not a copy; the next pick or correlation clears it.
IPtr<IEntityList> TControlRenderer::correlatePoint(const TPoint& point) {
  _corelate_list->clear();
  ensureTriangles();
  collect(*fTriangles.pointCorelate(MakeFloat2(point.X, point.Y), false));
  return _corelate_list;
}

IPtr<IEntityList> TControlRenderer::correlateFrame(const TRect& frame) {
  _corelate_list->clear();
  ensureTriangles();
  collect(*fTriangles.frameCorelate(frame, false));
  // The first query gathers every owner touched by the frame, and this one removes owners that
  // also have a triangle outside. An entity with nine triangles in the frame and one beyond it is
  // therefore not selected.
  const auto outside = fTriangles.frameCorelate(frame, true);
  for (std::int32_t i = 0; i < outside->getCount(); ++i) _corelate_list->remove((*outside)[i].anOwner);
  return _corelate_list;
}

// Exclusive or undoes itself, so a second call with the same frame restores the pixels, provided
// the window was not repainted or resized in between. Sides cut off by the window's edge are left
// out rather than drawn along that edge.
void TControlRenderer::invertFrame(const TRect& frame) {
  if (_window.isNull()) return;
  // The dots of a focus rectangle: every other pixel of its outline, by the parity of x + y.
  const TRect r{std::max(frame.Left, 0), std::max(frame.Top, 0), std::min(frame.Right, _window.width()),
                std::min(frame.Bottom, _window.height())};
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  auto invert = [&](std::int32_t x, std::int32_t y) {
    if ((x + y) % 2 != 0) return;
    auto* pixel = reinterpret_cast<QRgb*>(_window.scanLine(y)) + x;
    *pixel ^= 0x00FFFFFF;
  };
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    if (y == frame.Top || y == frame.Bottom - 1) {
      for (std::int32_t x = r.Left; x < r.Right; ++x) invert(x, y);
      continue;
    }
    if (frame.Left == r.Left) invert(r.Left, y);
    // A frame one pixel wide has the same column on both sides; inverting it twice would make it
    // vanish.
    if (frame.Right == r.Right && r.Right - 1 != frame.Left) invert(r.Right - 1, y);
  }
  show(r);
}

void TControlRenderer::showFrame(const TRect& frame) {
  invertFrame(frame);
}

void TControlRenderer::hideFrame(const TRect& frame) {
  invertFrame(frame);
}

// ---- pictures -----------------------------------------------------------------------------------

TBaseImageRenderer::TBaseImageRenderer() {
  fIdle = false;
  _redraw = false;
  // Pictures and pages show no selection outline, projection or handles.
  fNoSelection = true;
}

// Works on a copy of the caller's view, since setSize writes the picture's size into it. The
// height comes before the width here, the reverse of setSize. The resolution counts only for a
// parallel view with useResolution; otherwise the scale is fixed.
void TBaseImageRenderer::renderImage(TContainer* container, const TViewInfo& view, IYield* yield,
                                     std::int32_t resolution, bool useResolution, std::int32_t height,
                                     std::int32_t width, const TRenderSettingsRec& settings) {
  _settingsRec = settings;
  _container = container;
  _viewInfo.assign(view, true);
  if (_viewInfo.getPerspect() || !useResolution) {
    _viewInfo.setScaleFix(true);
  } else {
    _viewInfo.setScaleFix(false);
    _viewInfo.setDrawRes(resolution);
  }
  setSize(width, height);
  // Forced, so the project's update flag is left for the editor, and without redraw, so no
  // intermediate stages are drawn.
  TRenderer::render(true, false, yield != nullptr, false);
  if (!yield) return;
  // A finished pass starts the next from its callback, so the loop ends when the whole chain is
  // through. The yield gets its turn after each step.
  while (isBusy()) {
    RunNextIdleTask();
    yield->yield(nullptr);
  }
}

TDIBHolder TCatalogRenderer::render(TContainer* container, TViewInfo* view,
                                    const TRenderSettingsRec& settings, std::int32_t width,
                                    std::int32_t height, bool keepScale, std::int32_t resolution,
                                    IYield* yield) {
  renderImage(container, *view, yield, resolution, keepScale, height, width, settings);
  // The renderer keeps its surface for the next call, so the caller gets a bitmap of its own.
  return CloneDIB(*fFrontSurface->getDIB());
}

TExportRenderer::TExportRenderer() {
  // Read once at construction; a later change of the settings applies to the next export renderer
  // made.
  fShadowProcess.setResolution(RendererSettings.exportShadowMap.resolution);
  fShadowProcess.setShadowRadius(RendererSettings.exportShadowMap.radius);
}

// The base constructor has already taken the display's line settings, so those for print are
// written over them here. Settings and view are copies, and excluding antialiasing does not affect
// the caller's record.
TPrinterRenderer::TPrinterRenderer(TContainer* container, const TViewInfo& view,
                                   const TRenderSettingsRec& settings)
    : fResolution(EffectivePrintResolution()) {
  _container = container;
  _settingsRec = settings;
  _settingsRec.rsFlags.exclude(renderAntialias);
  _viewInfo.assign(view, true);
  fGridLiteColor = ScaleColor(fGridLiteColor);
  fGridColor = ScaleColor(fGridColor);
  fGridBoldColor = ScaleColor(fGridBoldColor);
  fDimColor = 0;
  fSolidColor = RendererSettings.printLineColor;
  fSolidMul = RendererSettings.printLineFilterStrength;
  fSolidExp = RendererSettings.printLineFilterWidth;
  fShadowProcess.setResolution(RendererSettings.printShadowMap.resolution);
  fShadowProcess.setShadowRadius(RendererSettings.printShadowMap.radius);
}

void TPrinterRenderer::drawUnderlay(ISurface& surface) {
  // For a wireframe the bitmap holds just the background; renderPage draws the grid as vectors.
  if (_settingsRec.rsQuality == rqWireframe)
    surface.clear(has(renderBackground));
  else
    TRenderer::drawUnderlay(surface);
}

// Replaces the base version's lines, swap and done call. It works on the front surface directly,
// because that is the one renderPage reads.
void TPrinterRenderer::drawLines(bool) {
  drawUnderlay(*fFrontSurface);
  drawOverlay(*fFrontSurface);
}

// Converts the used area from the page's resolution to that of the bitmap: 4800 dots at 600 with
// fResolution 300 give (4800 * 300 + 300) / 600 = 2400 pixels. The lower limits keep an inverted
// area from giving a negative size and a zero resolution from dividing by zero. It has to run
// before renderPage, which reads the front surface made here.
void TPrinterRenderer::preparePage(IPrintPageInfo* page, IInterface* data) {
  const IPtr<IWaitUI> wait = query<IWaitUI>(data);
  const IPtr<IYield> yield = CreateWaitUIYield(wait.get(), 100);
  const TRect used = page->getUsedArea();
  const std::int32_t width =
      MulDivRound(std::max(0, used.Right - used.Left), fResolution, std::max(1, page->getResolutionX()));
  const std::int32_t height =
      MulDivRound(std::max(0, used.Bottom - used.Top), fResolution, std::max(1, page->getResolutionY()));
  TViewInfo view;  // renderImage copies the view into _viewInfo
  view.assign(_viewInfo, true);
  const TRenderSettingsRec settings = _settingsRec;
  renderImage(_container, view, yield.get(), fResolution, false, height, width, settings);
}

void TPrinterRenderer::renderPage(IPrintPageInfo*, QPainter& painter, const TRect& target) {
  const std::int32_t width = fFrontSurface->getWidth(), height = fFrontSurface->getHeight();
  painter.save();
  // Window and viewport map bitmap coordinates onto the target, so lines and labels collected for
  // the bitmap land in the right place. With a 2400 pixel bitmap on a 4800 dot target, x = 1200
  // falls 2400 dots from the left.
  painter.setWindow(0, 0, width, height);
  painter.setViewport(target.Left, target.Top, target.Right - target.Left, target.Bottom - target.Top);
  painter.setClipRect(0, 0, width, height);
  DrawDIB(painter, 0, 0, TStretchMode::smHalftone, TRasterOperation::roSrcCopy, fFrontSurface->getDIB(),
          height, width);
  if (_settingsRec.rsQuality == rqWireframe) {
    fLiteGridLines.paint(painter, fGridLiteColor, false, fGridWidth);
    fPreGridLines.paint(painter, fGridColor, false, fGridWidth);
    fPostGridLines.paint(painter, fGridBoldColor, false, fGridWidth);
    fNormalLines.paint(painter, fSolidColor, false, fSolidWidth);
    // Selected lines take the ordinary line colour, so a selection in the editor does not show on
    // paper.
    fSelectedLines.paint(painter, fSolidColor, false, fSolidWidth);
  }
  // Dimensions and labels are drawn here for every quality, at the printer's own sharpness, as
  // drawOverlay puts nothing into the bitmap.
  fDimLines.paint(painter);
  DrawTextLabels(*fDimLabels, painter, fDimColor, fResolution, false, DimensionFontSize, DimensionFontName);
  DrawTextLabels(*fEntLabels, painter, fLabelColor, fResolution, true, LabelFontSize, LabelFontName);
  painter.restore();
}

// ---- the factory --------------------------------------------------------------------------------

namespace software {

// One constant factory without state serves all callers. It lives until the program ends, so the
// pointer must not be deleted.
const CFactory* CFactory::classRef() {
  static const CFactory factory;
  return &factory;
}

IPtr<IControlRenderer> CFactory::createControlRenderer(TContainer* container, QWidget* window,
                                                       IRenderSettings* settings) const {
  return IPtr<IControlRenderer>(make<TControlRenderer>(window, container, settings));
}

IPtr<IPrintPageRenderer> CFactory::createPrinterRenderer(TContainer* container, TViewInfo* view,
                                                         const TRenderSettingsRec& settings) const {
  return IPtr<IPrintPageRenderer>(make<TPrinterRenderer>(container, *view, settings));
}

IPtr<IImageRenderer> CFactory::createExportRenderer() const {
  return IPtr<IImageRenderer>(make<TExportRenderer>());
}

IPtr<IImageRenderer> CFactory::createCatalogRenderer() const {
  return IPtr<IImageRenderer>(make<TCatalogRenderer>());
}

}  // namespace software

CRendererFactoryClass GetSoftwareRendererFactory() {
  return software::CFactory::classRef();
}

}  // namespace quorix
