// How the program reaches a rendering engine without knowing which one draws: a factory class
// chosen at run time, the control renderer of a window, the image renderer, and the events
// through which a running frame reports to its listeners. The renderer creator holds the current
// factory and tells listeners when it is switched, so that open windows make new renderers.
#pragma once

#include <cstdint>
#include <functional>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/types.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/papi_drag.h"
#include "core/raster/graphics_dibs.h"
#include "core/runtime/micro_threads.h"
#include "render/data/print_preview_intf.h"
#include "render/data/renderer_settings.h"
#include "scene/entities/figures_entity_list.h"

class QWidget;

namespace quorix {

class TContainer;
class TCursor3D;
class TEntity;
class TViewInfo;

struct IControlRenderer;
struct IImageRenderer;

// What a pick found. entity is not owned and is nullptr for a position pick or when nothing was hit.
struct TPickResult {
  bool found = false;
  TEntity* entity = nullptr;
  std::uint8_t face = 0;
};

// Called when a frame of a control renderer is done.
using TFrameDoneEvent = std::function<void(IControlRenderer* sender)>;

// An engine's factory. Code holds one as a class reference, CRendererFactoryClass, to the one
// instance of each engine's factory; the base's own operations raise EAbstractError.
class CRendererFactory {
 public:
  virtual ~CRendererFactory() = default;

  // The base class itself as a class reference.
  static const CRendererFactory* classRef();

  // window is the widget the renderer draws into; it stays the caller's.
  virtual IPtr<IControlRenderer> createControlRenderer(TContainer* container, QWidget* window,
                                                       IRenderSettings* settings) const;
  virtual IPtr<IPrintPageRenderer> createPrinterRenderer(TContainer* container, TViewInfo* view,
                                                         const TRenderSettingsRec& settings) const;
  virtual IPtr<IImageRenderer> createExportRenderer() const;
  virtual IPtr<IImageRenderer> createCatalogRenderer() const;

 protected:
  constexpr CRendererFactory() = default;
};

using CRendererFactoryClass = const CRendererFactory*;

struct IRendererCreator : virtual IInterface {
  static constexpr TGUID iid = "{1F0ED352-0652-41EE-945E-C28B8FCD03B6}"_guid;
  // nullptr until the main window chooses an engine.
  virtual CRendererFactoryClass getFactory() = 0;
  // Tells every IRendererFactoryEvents target of the creator, unless factory is the current one.
  virtual void setFactory(CRendererFactoryClass factory) = 0;
};

struct IRendererFactoryEvents : virtual IInterface {
  static constexpr TGUID iid = "{6269C034-3FE3-4DAF-BD08-56CF281CF62B}"_guid;
  // The engine changed: drop the renderer and make a new one from the new factory.
  virtual void factoryChanged() = 0;
};

class CRendererCreator : public Implements<TSafeInterfacedObject, IRendererCreator> {
 public:
  ~CRendererCreator() override;

  CRendererFactoryClass getFactory() override { return _factory; }
  void setFactory(CRendererFactoryClass factory) override;

 private:
  CRendererFactoryClass _factory = nullptr;
};

// The program's creator, made on first use.
IPtr<IRendererCreator> renderer_creator();

// The renderer of the editor's window.
struct IControlRenderer : virtual IInterface {
  static constexpr TGUID iid = "{37EF7273-A2E0-4AE0-9412-0B78BB7BDDC8}"_guid;

  virtual IPtr<IRenderSettings> getSettings() = 0;
  // Rebuilds the drawing surfaces.
  virtual void setSize(std::int32_t width, std::int32_t height) = 0;
  // A copy of the project's working box, in model units.
  virtual TBox getWorkingBox() = 0;
  // The object dragged over the window, kept for the editor.
  virtual IPtr<IDragObject> getDragObject() = 0;
  virtual void setDragObject(IDragObject* dragObject) = 0;
  virtual void setCursorAt(const TPoint& point) = 0;
  // The renderer's 3-D cursor; it lives as long as the renderer.
  virtual TCursor3D* getCursor() = 0;
  virtual TFrameDoneEvent getOnDone() = 0;
  virtual void setOnDone(TFrameDoneEvent onDone) = 0;
  // Kept for the editor; drawing does not depend on it.
  virtual bool getNoLightWarning() = 0;
  virtual void setNoLightWarning(bool value) = 0;
  // A scan, preparation or shadow pass still runs.
  virtual bool isBusy() = 0;
  // Starts a frame: geometry asks for a new scan, preview for a quick reduced frame, lazy for no
  // time slice inside the call.
  virtual void render(bool geometry, bool redraw, bool idle, bool preview, bool lazy) = 0;
  // The entity under a point, else the 3-D position there (entity nullptr).
  virtual TPickResult pickAt(const TPoint& point, bool insideSelectionOnly, bool placeCursor) = 0;
  // The working box's face under a point; entity is always nullptr.
  virtual TPickResult pickPosition(const TPoint& point, bool placeCursor) = 0;
  // Whether a selection handle lies under the point; the cursor then takes it.
  virtual bool findHandle(const TPoint& point) = 0;
  // The entities drawn under a point, or inside a frame and nowhere outside it.
  virtual IPtr<IEntityList> correlatePoint(const TPoint& point) = 0;
  virtual IPtr<IEntityList> correlateFrame(const TRect& frame) = 0;
  // Suspends the running frame while a rubber-band frame shows, and resumes it.
  virtual void activate() = 0;
  virtual void deactivate() = 0;
  virtual void showFrame(const TRect& frame) = 0;
  virtual void hideFrame(const TRect& frame) = 0;
  // Copies the finished picture to the window.
  virtual void paint() = 0;
  // Resolves accumulated shadows into the picture, or renders again.
  virtual void showShadows() = 0;
  // Ends every running pass.
  virtual void stop() = 0;
};

// The renderer of pictures: exported images, catalogue pictures, printed views.
struct IImageRenderer : virtual IInterface {
  static constexpr TGUID iid = "{7AEC633C-5ADB-4BEC-B451-4A96B6ED32D2}"_guid;

  virtual std::int32_t getMultiplier() = 0;
  virtual void setMultiplier(std::int32_t multiplier) = 0;
  // A new picture of the view; resolution 0 means 92 pixels per inch; yield is handed on to the
  // frame (nullptr: no slices).
  virtual TDIBHolder render(TContainer* container, TViewInfo* view, const TRenderSettingsRec& settings,
                            std::int32_t width, std::int32_t height, bool keepScale, std::int32_t resolution,
                            IYield* yield) = 0;
};

// A frame's course.
struct IRenderEvents : virtual IInterface {
  static constexpr TGUID iid = "{685E3790-7E33-4690-B79B-B61D5443D6DD}"_guid;
  // An intermediate picture is ready, or the frame stopped.
  virtual void frameUpdated(IInterface* renderer) = 0;
  virtual void frameStarted(IInterface* renderer) = 0;
  virtual void frameFinished(IInterface* renderer) = 0;
};

// A frame's number of steps and each finished step.
struct IProgressEvents : virtual IInterface {
  static constexpr TGUID iid = "{5456E68E-E29C-4A2F-9F73-B3F0300407A6}"_guid;
  virtual void setTotal(IInterface* sender, std::int32_t total) = 0;
  virtual void step(IInterface* sender) = 0;
};

// Each tells every target of its event interface for the sender.
void FireFrameStarted(IInterface* renderer);
void FireFrameUpdated(IInterface* renderer);
void FireFrameFinished(IInterface* renderer);
void FireSetTotal(IInterface* sender, std::int32_t total);
void FireStep(IInterface* sender);

}  // namespace quorix
