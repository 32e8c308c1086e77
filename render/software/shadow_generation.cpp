/*
 * Adds one light to a picture's accumulation as a chain of tasks, and supplies the bitmap surfaces
 * for drawing. A generation collects the scene's triangles as the light sees them, writes map
 * coordinates and shades into the camera's triangles, scans the light's triangles into the map and
 * then the camera's triangles against it. The first two stages advance in slices through the
 * shared Iterator; the last two run in _scanProcess, whose finish leads on through _phase. Size
 * and light must be set before generate, and the objects passed to it must outlive the run.
 */
#include "render/software/shadow_generation.h"

#include <algorithm>
#include <cmath>

#include "core/config/config_intf.h"
#include "core/raster/qt/graphics_dibs.h"
#include "render/data/scan_helpers.h"
#include "render/software/scene_scan.h"
#include "scene/entities/figures.h"
#include "scene/parts/parts.h"

namespace quorix {

// ---- surfaces -----------------------------------------------------------------------------------

software::CSurface::CSurface(std::int32_t width, std::int32_t height)
    : _dib(CreateDIB(width, height, 3)), _width(width), _height(height) {}

// Defined here because the header only declares TDIBCanvas, and the unique_ptr needs the complete
// type to delete it.
software::CSurface::~CSurface() = default;

QPainter& software::CSurface::getDC() {
  if (!_dc) _dc = std::make_unique<TDIBCanvas>(*_dib);
  return _dc->painter();
}

void software::CSurface::clear(bool background) {
  const TDIB* picture = background ? GetBackgroundTexture() : nullptr;
  if (picture != nullptr && !picture->isEmpty() && picture->dibByteCount == _dib->dibByteCount) {
    StretchDIBInto(*_dib, *picture);
  } else {
    FillDIB(*_dib, 0xFFFFFFFFu);
  }
}

void software::CSurface::paint(QPainter& target) {
  DrawDIB(target, _offset.X, _offset.Y, TStretchMode::smColorOnColor, TRasterOperation::roSrcCopy, _dib.get(),
          _height, _width);
}

IPtr<ISurface> CreateSurface(std::int32_t width, std::int32_t height) {
  return IPtr<ISurface>(make<software::CSurface>(width, height));
}

// ---- light ----------------------------------------------------------------------------------------

double LightDiffuse(const TViewInfo& lightView, const TVector_4& normal, const TVector_4& point, bool flip) {
  const TVector_4& eye = lightView.observer->getOrigin();
  TVector_4 toLight;
  if (!TryNormalizeVector(MakeDirection(eye.x - point.x, eye.y - point.y, eye.z - point.z), toLight))
    return 0;
  double d = normal.x * toLight.x + normal.y * toLight.y + normal.z * toLight.z + normal.w * toLight.w;
  // A face lit from behind its normal has d = -0.5, say; flip makes that 0.5, while without it the
  // result is 0.
  if (flip) d = -d;
  return std::max(0.0, d);
}

TShadowMapSettings DisplayShadowMap;

void RegisterShadowSettings(IConfiguration* configuration) {
  Bind(configuration, DisplayShadowMap.resolution, "display", "shadowMap.resolution");
  Bind(configuration, DisplayShadowMap.radius, "display", "shadowMap.radius");
}

// ---- generation ---------------------------------------------------------------------------------

TGenerateProcess::TGenerateProcess(TNotifyEvent onFinished) {
  setOnFinished(std::move(onFinished));
  _lightInfo.setOrientation(voCustom);
  _lightInfo.rotateWorld({0, -180});
  MakeIdentityMatrix(fMagicMtx);
  // Maps -1..1 to 0..1 on x, y and z: after the division by w, -1 gives -0.5 + 0.5 = 0 and 1 gives
  // 1.
  for (int row = 0; row < 3; ++row) {
    fMagicMtx[row][row] = 0.5;
    fMagicMtx[row][3] = 0.5;
  }
  fResolution = DisplayShadowMap.resolution;
  _scanProcess.setShadowRadius(DisplayShadowMap.radius);
  _scanProcess.setOnUpdate([this](TIdleProcess&) { doUpdate(); });
  _scanProcess.setOnFinished([this](TIdleProcess&) { scanFinished(); });
}

TGenerateProcess::~TGenerateProcess() {
  TGenerateProcess::stop();
}

void TGenerateProcess::setSize(std::int32_t width, std::int32_t height) {
  Terminate();
  flushDIBs();
  fWidth = width;
  fHeight = height;
  // Multiplied in 64 bits so that the clamp sees the true product. At resolution 2, 1000 x 800
  // gives 2000, 2000 x 1000 is cut from 4000 to 3200, and 100 x 100 is raised from 200 to 255. A
  // later setResolution takes effect at the next setSize.
  const std::int64_t side = static_cast<std::int64_t>(std::max(width, height)) * fResolution;
  fSize = static_cast<std::int32_t>(std::clamp<std::int64_t>(side, MinMapSize, MaxMapSize));
  _lightInfo.setSize({fSize, fSize});
}

void TGenerateProcess::flushDIBs() {
  _shadowDIB.reset();
  _accuDIB.reset();
}

void TGenerateProcess::generate(const TViewInfo& viewInfo, TEntityOwner* container,
                                TTriangleList* refTriangles, TOwnerOrdinals* ordinals, bool idle,
                                TScanMode scanMode, bool reset, bool antialias) {
  stop();
  _viewInfo = &viewInfo;
  _container = container;
  _refTriangles = refTriangles;
  _ordinals = ordinals;
  _scanMode = scanMode;
  _antialias = antialias;
  setIdle(idle);
  if (reset) _blendCount = 0;
  Iterator = 0;
  setTask([this] { scanLightView(); });
}

bool TGenerateProcess::GetWorking() const {
  // While _scanProcess runs, this process has no task of its own, so both must be asked.
  return TIdleProcess::GetWorking() || _scanProcess.GetWorking();
}

void TGenerateProcess::stop() {
  TIdleProcess::stop();
  // Cleared before the scan is ended, so that a finish arriving from it starts no further stage.
  // The triangles go last because the scan holds a pointer to them.
  _phase = TPhase::none;
  _scanProcess.Terminate();
  _triangles.clear();
}

void TGenerateProcess::scanLightView() {
  const std::int32_t count = _container ? _container->getChildCount() : 0;
  TScanContext context;
  context.triangles = &_triangles;
  context.useLOD = false;
  context.view = &_lightInfo;
  context.ordinals = _ordinals;
  // With 120 children the steps end at 50, 100 and 120; the last one goes straight on to the
  // walls.
  const std::int32_t end = std::min(count, Iterator + SliceSize);
  for (; Iterator < end; ++Iterator) {
    TEntity& entity = *_container->getChild(Iterator);
    // Lights are not scanned from a light: they would cover it.
    if (!IsLightEntity(&entity)) ScanEntity(entity, context);
  }
  if (Iterator < count) {
    setTask([this] { scanLightView(); });
    return;
  }
  if (_container != nullptr) {
    if (TRoom* room = _container->getRoom()) {
      try {
        ScanRoomWalls(_container->getWorkingBox(), *room, _triangles, _lightInfo, false, nullptr);
      } catch (const EZeroDivide&) {
        // walls of no extent cast nothing
      }
    }
  }
  Iterator = 0;
  setTask([this] { lightCoordinates(); });
}

void TGenerateProcess::lightCoordinates() {
  const std::int32_t count = _refTriangles ? _refTriangles->getCount() : 0;
  const TMatrix_4x4 toMap =
      MultiplyMatrices(MultiplyMatrices(_lightInfo.observerMtx, _lightInfo.viewMtx), fMagicMtx);
  const std::int32_t end = std::min(count, Iterator + SliceSize);
  for (; Iterator < end; ++Iterator) {
    TTriangle& triangle = (*_refTriangles)[Iterator];
    const bool flip = triangle.has(tfBothSide) && triangle.has(tfCCW);
    for (std::size_t v = 0; v < 3; ++v) {
      TTriangleVertex& vertex = triangle.vertices[v];
      // Overwrites what the previous light left in the camera's triangles, so the list serves one
      // light at a time. The result is still homogeneous.
      vertex.shadow = TransformVector(toMap, vertex.pointOrg);
      triangle.shades[v] = LightDiffuse(_lightInfo, vertex.normal, vertex.pointOrg, flip);
    }
  }
  if (Iterator < count) {
    setTask([this] { lightCoordinates(); });
    return;
  }
  setTask([this] { scanShadowMap(); });
}

void TGenerateProcess::scanShadowMap() {
  // The scan runs as its own process; this one waits for its finish.
  TIdleProcess::stop();
  if (!_shadowDIB) _shadowDIB = CreateDIB(fSize, fSize, 4);
  // The map belongs to one light and is emptied for each, whereas the accumulation is kept from
  // light to light.
  FillDIB(*_shadowDIB, 0);
  _phase = TPhase::map;
  // Held to 1..255 to fit the byte: 0 becomes 1 and 400 becomes 255.
  _scanProcess.setLightStrength(
      static_cast<std::uint8_t>(fLightStrength > 0 ? std::min(fLightStrength, 255) : 1));
  _scanProcess.Scan(&_triangles, nullptr, _shadowDIB.get(), nullptr, nullptr, getIdle(), smShadowMap,
                    _lightInfo.getPerspect(), false, false, false, false);
}

void TGenerateProcess::accumulate() {
  _triangles.clear();
  if (!_accuDIB) _accuDIB = CreateDIB(fWidth, fHeight, 6);
  // Filled only for the first light, so a generate that follows setSize needs reset to start its
  // new bitmap.
  if (_blendCount == 0) FillDIB(*_accuDIB, 0xFFFFFFFFu);
  _phase = TPhase::accumulation;
  TDIB* lightPicture = _light_dib ? _light_dib->getDIB() : nullptr;
  _scanProcess.Scan(_refTriangles, nullptr, _accuDIB.get(), _shadowDIB.get(), lightPicture, getIdle(),
                    smShadows, _viewInfo->getPerspect(), false, false, false, _antialias);
}

void TGenerateProcess::scanFinished() {
  const TPhase phase = _phase;
  // Cleared before accumulate, which sets the next phase; clearing it afterwards would lose that
  // phase and the light would never finish.
  _phase = TPhase::none;
  if (phase == TPhase::map) {
    accumulate();
  } else if (phase == TPhase::accumulation) {
    ++_blendCount;
    finish();
  }
}

}  // namespace quorix
