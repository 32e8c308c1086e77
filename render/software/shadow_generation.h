// The photorealistic mode adds the project's lights one at a time. For each light TGenerateProcess
// scans the scene from the light into an identifier map (the face nearest the light at each map
// pixel), then rescans the camera's triangles: a pixel whose face is the one the light sees there
// is lit. Each light's contribution is added into a 16-bit-per-channel accumulation, which the
// renderer resolves into the picture after every light.
//
// Also here: the renderer's drawing surfaces, 24-bit bitmaps with a painter over their memory.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/types.h"
#include "core/raster/graphics_dibs.h"
#include "core/view/view3d.h"
#include "render/software/scan_triangles.h"

class QPainter;

namespace quorix {

struct IConfiguration;
class TDIBCanvas;
class TEntityOwner;

// A drawing surface: a 3-byte bitmap that is drawn on directly or through its painter.
struct ISurface : virtual IInterface {
  static constexpr TGUID iid = "{2CC8071B-5CD4-465A-9853-5DA2D5C4B977}"_guid;

  virtual std::int32_t getWidth() = 0;
  virtual std::int32_t getHeight() = 0;
  virtual TDIB* getDIB() = 0;
  // The painter over the bitmap's memory, for overlays.
  virtual QPainter& getDC() = 0;
  // With background and a background picture loaded, the picture stretched over the surface;
  // otherwise white.
  virtual void clear(bool background) = 0;
  // Copies the surface to the target at the offset.
  virtual void paint(QPainter& target) = 0;
  virtual TPoint getOffset() = 0;
  virtual void setOffset(TPoint offset) = 0;
};

// The GL renderer has a CSurface of its own; start-up links both renderers into one program.
namespace software {

class CSurface final : public Implements<TSafeInterfacedObject, ISurface> {
 public:
  // Raises EInvalidGraphic for a size a bitmap cannot have.
  CSurface(std::int32_t width, std::int32_t height);
  ~CSurface() override;

  std::int32_t getWidth() override { return _width; }
  std::int32_t getHeight() override { return _height; }
  TDIB* getDIB() override { return _dib.get(); }
  QPainter& getDC() override;
  void clear(bool background) override;
  void paint(QPainter& target) override;
  TPoint getOffset() override { return _offset; }
  void setOffset(TPoint offset) override { _offset = offset; }

 private:
  TDIBHolder _dib;
  std::unique_ptr<TDIBCanvas> _dc;  // made on first use
  std::int32_t _width;
  std::int32_t _height;
  TPoint _offset{0, 0};
};

}  // namespace software

IPtr<ISurface> CreateSurface(std::int32_t width, std::int32_t height);

// The light's share at a point: the cosine between the normal and the direction to the light's
// eye, turned round with flip, never below 0; 0 at the light itself.
double LightDiffuse(const TViewInfo& lightView, const TVector_4& normal, const TVector_4& point, bool flip);

// The identifier map's settings of a view kind: its resolution per picture pixel and the
// soft-shadow radius.
struct TShadowMapSettings {
  std::int32_t resolution = 2;
  std::int32_t radius = 1;
};

// [display] "shadowMap.resolution" and "shadowMap.radius".
extern TShadowMapSettings DisplayShadowMap;
void RegisterShadowSettings(IConfiguration* configuration);

class TGenerateProcess final : public TIdleProcess {
 public:
  // The map's side is held between these, whatever the picture's size.
  static constexpr std::int32_t MinMapSize = 255;
  static constexpr std::int32_t MaxMapSize = 3200;
  // Entities or reference triangles per step.
  static constexpr std::int32_t SliceSize = 50;

  explicit TGenerateProcess(TNotifyEvent onFinished = nullptr);
  ~TGenerateProcess() override;

  // Ends a running generation, frees both bitmaps and sizes the next one.
  void setSize(std::int32_t width, std::int32_t height);
  void flushDIBs();
  // One light's generation over the camera's triangles; the light's view, strength and picture are
  // set before. reset starts a new accumulation (the first light of a picture). ordinals are the
  // owner numbers of the camera scan, so that the light scan gives the same faces the same
  // identifiers.
  void generate(const TViewInfo& viewInfo, TEntityOwner* container, TTriangleList* refTriangles,
                TOwnerOrdinals* ordinals, bool idle, TScanMode scanMode, bool reset, bool antialias);
  // Working while a step or the scan converter's pass is pending.
  bool GetWorking() const override;
  // Removes the task, ends the scan and empties the light's triangles.
  void stop() override;

  TViewInfo& getLightInfo() noexcept { return _lightInfo; }
  IDIB* getLightDIB() const noexcept { return _light_dib.get(); }
  void setLightDIB(IPtr<IDIB> dib) { _light_dib = std::move(dib); }
  std::int32_t getResolution() const noexcept { return fResolution; }
  void setResolution(std::int32_t resolution) { fResolution = resolution; }
  std::int32_t getShadowRadius() const { return _scanProcess.getShadowRadius(); }
  void setShadowRadius(std::int32_t radius) { _scanProcess.setShadowRadius(radius); }
  std::int32_t getLightStrength() const noexcept { return fLightStrength; }
  void setLightStrength(std::int32_t strength) noexcept { fLightStrength = strength; }

  std::int32_t getSize() const noexcept { return fSize; }
  std::int32_t getBlendCount() const noexcept { return _blendCount; }
  // The accumulation of the lights so far; nullptr before the first.
  const TDIB* getAccuDIB() const noexcept { return _accuDIB.get(); }
  const TDIB* getShadowDIB() const noexcept { return _shadowDIB.get(); }

 private:
  void scanLightView();
  void lightCoordinates();
  void scanShadowMap();
  void accumulate();
  // The scan converter's pass ended: the map leads on to the accumulation, which ends the light.
  void scanFinished();

  enum class TPhase : std::uint8_t { none, map, accumulation };

  TTriangleList _triangles;
  TDIBHolder _shadowDIB;
  IPtr<IDIB> _light_dib;
  TDIBHolder _accuDIB;
  std::int32_t _blendCount = 0;
  std::int32_t fWidth = 0;
  std::int32_t fHeight = 0;
  std::int32_t fSize = 0;
  TViewInfo _lightInfo;
  TScanProcess _scanProcess;
  TMatrix_4x4 fMagicMtx;
  const TViewInfo* _viewInfo = nullptr;
  TEntityOwner* _container = nullptr;
  TTriangleList* _refTriangles = nullptr;
  TOwnerOrdinals* _ordinals = nullptr;
  TScanMode _scanMode = smColors;
  std::int32_t fResolution = 2;
  std::int32_t fLightStrength = 0;
  bool _antialias = false;
  TPhase _phase = TPhase::none;
};

}  // namespace quorix
