// A control renderer that draws nothing: the tests say where the pointer's points lie in the scene
// and what lies under them, and read back what the editor asked of it.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "core/base/interfaced_objects.h"
#include "core/view/cur3d.h"
#include "editor_fixture.h"
#include "render/data/renderer_intf.h"
#include "render/software/software_renderers.h"
#include "scene/container/figures_container.h"
#include "scene/entities/figures_entity_list.h"

namespace quorix::editor_test {

// The public functions are the answers a test can supply. One left empty gives an empty pick or
// list, or leaves the cursor where it is.
class TRecordingRenderer final : public Implements<TSafeInterfacedObject, IControlRenderer> {
 public:
  // The container is kept as a plain pointer and must outlive the renderer, while the settings are
  // held by a counted one.
  explicit TRecordingRenderer(TContainer* container, IRenderSettings* settings)
      : _container(container), _settings(settings) {
    _cursor.set_box(container->getWorkingBox());
  }

  // Where setCursorAt puts the cursor for a pointer position (model units); unmapped points leave it.
  std::function<TVector_4(const TPoint&)> pointToScene;
  // Receives the caller's insideSelectionOnly unchanged, so a test can answer differently for the
  // two kinds of search.
  std::function<TPickResult(const TPoint&, bool insideSelectionOnly)> pick;
  std::function<TPickResult(const TPoint&)> pickFace;
  std::function<std::vector<TEntity*>(const TPoint&)> under;
  bool handle = false;
  int renders = 0;
  int previews = 0;
  // A balance and not a total: activate adds one and deactivate takes one away, so equal numbers
  // of both give 0.
  int activations = 0;

  IPtr<IRenderSettings> getSettings() override { return _settings; }
  void setSize(std::int32_t, std::int32_t) override {}
  TBox getWorkingBox() override { return _container->getWorkingBox(); }
  IPtr<IDragObject> getDragObject() override { return _dragObject; }
  void setDragObject(IDragObject* dragObject) override { _dragObject = dragObject; }
  // Moves only the cursor's location. Its reference stays, and the distance between the two is
  // what a test presents as the pointer's movement.
  void setCursorAt(const TPoint& point) override {
    if (pointToScene) _cursor.set_location(pointToScene(point));
  }
  TCursor3D* getCursor() override { return &_cursor; }
  TFrameDoneEvent getOnDone() override { return _onDone; }
  void setOnDone(TFrameDoneEvent onDone) override { _onDone = std::move(onDone); }
  bool getNoLightWarning() override { return _noLightWarning; }
  void setNoLightWarning(bool value) override { _noLightWarning = value; }
  bool isBusy() override { return false; }
  // A preview frame counts in both numbers, so full frames are renders minus previews.
  void render(bool, bool, bool, bool preview, bool) override {
    ++renders;
    if (preview) ++previews;
  }
  // The cursor is placed before the answer is computed, so a pick function that reads the cursor
  // sees the new location.
  TPickResult pickAt(const TPoint& point, bool insideSelectionOnly, bool placeCursor) override {
    if (placeCursor) setCursorAt(point);
    return pick ? pick(point, insideSelectionOnly) : TPickResult{};
  }
  TPickResult pickPosition(const TPoint& point, bool placeCursor) override {
    if (placeCursor) setCursorAt(point);
    return pickFace ? pickFace(point) : TPickResult{};
  }
  bool findHandle(const TPoint&) override { return handle; }
  // Builds a new list on every call, in the order in which the test's function returned the
  // entities.
  IPtr<IEntityList> correlatePoint(const TPoint& point) override {
    const IPtr<IEntityList> list = CreateEntityList();
    if (under) {
      for (TEntity* entity : under(point)) list->add(entity);
    }
    return list;
  }
  IPtr<IEntityList> correlateFrame(const TRect&) override { return CreateEntityList(); }
  void activate() override { ++activations; }
  void deactivate() override { --activations; }
  void showFrame(const TRect&) override {}
  void hideFrame(const TRect&) override {}
  void paint() override {}
  void showShadows() override {}
  void stop() override {}

 private:
  TContainer* _container;
  IPtr<IRenderSettings> _settings;
  IDragObject* _dragObject = nullptr;  // uncounted, as drag objects are
  TCursor3D _cursor;
  TFrameDoneEvent _onDone;
  bool _noLightWarning = false;
};

// Makes recording renderers and remembers the last one.
class TRecordingRendererFactory final : public CRendererFactory {
 public:
  IPtr<IControlRenderer> createControlRenderer(TContainer* container, QWidget*,
                                               IRenderSettings* settings) const override {
    // The factory keeps its own reference beside the one it returns, so the test can go on reading
    // the renderer. A further call replaces it, and last then refers to the newer one.
    last = make<TRecordingRenderer>(container, settings);
    return IPtr<IControlRenderer>(last.get());
  }
  // Mutable because the overridden create method is const.
  mutable IPtr<TRecordingRenderer> last;
};

// The editor on a shown control drawn by a recording renderer.
class TRecordedEditorTest : public TEditorTest {
 protected:
  TRecordedEditorTest() {
    // The factory has to be in place before the control is shown: cursor() below dereferences the
    // renderer that the factory has made by then.
    renderer_creator()->setFactory(&factory);
    box->resize(400, 300);
    box->show();
    working = container()->getWorkingBox();
    cursor().set_box(working);
  }
  // The global creator must let go of the factory here, since the member is destroyed right after
  // this body and before the base fixture's destructor runs.
  ~TRecordedEditorTest() override { renderer_creator()->setFactory(GetSoftwareRendererFactory()); }

  TRecordingRenderer& renderer() { return *factory.last; }
  TCursor3D& cursor() { return *renderer().getCursor(); }

  TRecordingRendererFactory factory;
  // A snapshot from construction, which tests use as the origin for their offsets; it does not
  // follow later changes of the container.
  TBox working;
};

}  // namespace quorix::editor_test
