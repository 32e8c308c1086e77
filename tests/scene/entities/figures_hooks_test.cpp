/*
 * Checks the snap hook entry points and the plugin bitmap wrapper. TSnaps is a recording hook
 * installed through TSnapHook::assign_hook; the free functions and static helpers then reach it by
 * the interfaces it admits to, and its log shows which calls arrived. The installed hook is global
 * state, so each test that sets one removes it again. The bitmap test follows a DIB section from
 * the wrapper to the caller who detaches it.
 */
#include "scene/entities/figures_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/raster/graphics_dibs.h"
#include "scene/entities/pimp_structure_bitmap.h"
#include "support/scene_doubles.h"

namespace quorix {
namespace {

// A snap hook that records what it is asked; with extended on it also snaps elements and shows
// planes.
class TSnaps final
    : public Implements<TSafeInterfacedObject, ISnapHook, IElementSnapHook, IDimensionPlaneHook> {
 public:
  // Without extended the object still implements the two extra interfaces, but getInterface denies
  // them, so one class can play both the basic and the full hook.
  explicit TSnaps(bool extended) : _extended(extended) {}

  IPtr<IIterator<TSnapPlaneView>> getSnapPlanes() override {
    auto planes = std::make_shared<std::vector<TSnapPlaneView>>(1);
    planes->front().plane = {0, 1, 0, 0.5};
    return make<CArrayIterator<TSnapPlaneView>>(planes);
  }
  float3 getModifiers() override { return {1, 0, 1}; }
  void collectSnaps(INProject*) override { log.push_back("collect"); }
  // Adds a fixed 0.5 to x, in the units the hook receives, so a result that passed through here is
  // easy to recognise.
  float3 snapDelta(INProject*, const float3& vector, const float3&, double radius) override {
    log.push_back("snap " + std::to_string(vector.x) + " " + std::to_string(radius));
    return {vector.x + 0.5, vector.y, vector.z};
  }
  void visualizePlane(INProject*, INEntity*, const float3&, const float4& plane) override {
    log.push_back("plane " + std::to_string(plane.w));
  }

  std::vector<std::string> log;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    if (!_extended && (iid == IElementSnapHook::iid || iid == IDimensionPlaneHook::iid)) return false;
    return Implements::getInterface(iid, obj);
  }

 private:
  bool _extended;
};

// Installs a hook for one scope. The hook itself has to outlive this object, as plain does by
// being declared outside the inner block.
struct HookInstalled {
  explicit HookInstalled(ISnapHook* hook) { TSnapHook::assign_hook(nullptr, hook); }
  ~HookInstalled() { TSnapHook::assign_hook(nullptr, nullptr); }
};

TEST(SnapHooks, WithoutAHookEverythingPassesThrough) {
  EXPECT_EQ(SnapDelta(nullptr, {100, 200, 300}, {1, 1, 1}, 0.1), (float3{100, 200, 300}));
  EXPECT_FALSE(GetSnapPlanes()->moveNext());
  TSnapDimensionRec found;
  // Set to another kind first, so that reading skMin afterwards proves the failed search resets
  // the record.
  found.sdKind = skMax;
  EXPECT_FALSE(TSnapDimensionHook::findEnding(nullptr, nullptr, nullptr, nullptr, {}, {}, {}, 0.1, found));
  EXPECT_EQ(found.sdKind, skMin);
  TSnapHook::clear(nullptr);
  TFakeSnapDimensionHook::visualize(nullptr, nullptr, {}, {});
}

TEST(SnapHooks, TheInstalledHookIsAskedThroughItsExtensions) {
  const IPtr<TSnaps> plain = make<TSnaps>(false);
  {
    const HookInstalled installed(plain.get());
    // No element snapping: the vector only goes through view units and back, with their rounding.
    const float3 round = SnapDelta(nullptr, {12345, 0, -5000}, {1, 1, 1}, 0.1);
    EXPECT_NEAR(round.x, 12345, 1e-9);
    // The tiny difference is expected: it shows that the vector was converted both ways and not
    // returned untouched.
    EXPECT_NE(round.x, 12345);
    EXPECT_NEAR(round.z, -5000, 1e-9);
    const IPtr<IIterator<TSnapPlaneView>> planes = GetSnapPlanes();
    ASSERT_TRUE(planes->moveNext());
    EXPECT_EQ(planes->getCurrent().plane.w, 0.5);
    TSnapDimensionRec found;
    EXPECT_FALSE(TSnapDimensionHook::findEnding(nullptr, nullptr, nullptr, nullptr, {}, {}, {}, 0.1, found));
    TSnapHook::clear(nullptr);
    // The single entry comes from clear, which asks the hook to collect; the refused findEnding
    // leaves no trace in the log.
    EXPECT_EQ(plain->log, std::vector<std::string>{"collect"});
  }
  const IPtr<TSnaps> elements = make<TSnaps>(true);
  TSnapHook::assign_hook(nullptr, plain.get());
  // Replacing the hook for a project lets the old one drop what it holds for it.
  const scene_test::TProjectHolder holder;
  const IPtr<INProject> project = query<INProject>(static_cast<TEntity*>(holder.project));
  TSnapHook::assign_hook(project.get(), elements.get());
  EXPECT_EQ(plain->log, (std::vector<std::string>{"collect", "collect"}));
  // The hook works in units of 10000: x arrives as 1.0, becomes 1.5 and returns as 15000. The
  // radius of 0.25 is passed on unscaled, as the log entry shows.
  const float3 snapped = SnapDelta(nullptr, {10000, 20000, 0}, {1, 1, 1}, 0.25);
  EXPECT_NEAR(snapped.x, 15000, 1e-9);
  EXPECT_NEAR(snapped.y, 20000, 1e-9);
  TFakeSnapDimensionHook::visualize(nullptr, nullptr, {}, {0, 0, 1, 2});
  EXPECT_EQ(elements->log, (std::vector<std::string>{"snap 1.000000 0.250000", "plane 2.000000"}));
  TSnapHook::assign_hook(nullptr, nullptr);
  EXPECT_FALSE(GetSnapPlanes()->moveNext());
}

TEST(PluginBitmaps, TheHandleIsTheSectionWhichThePluginMayTakeOver) {
  const IPtr<INBitmap> none = CreateNBitmap(nullptr);
  EXPECT_EQ(none->getHandle(), nullptr);
  EXPECT_EQ(none->detachHandle(), nullptr);

  // A wrapper around no bitmap answers null to both calls, the same state a wrapper reaches after
  // its handle is detached.
  TDIBHolder dib(CreateDIB(3, 2, 3));
  FillDIB(*dib, 0x00112233);
  const IPtr<INBitmap> bitmap = CreateNBitmap(dib.get());
  TDIBSection* handle = bitmap->getHandle();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(bitmap->getHandle(), handle);  // stays
  EXPECT_EQ(handle->header().biWidth, 3);
  EXPECT_EQ(handle->header().biHeight, 2);
  // The lowest byte of the fill colour, 0x33, is stored first in memory.
  EXPECT_EQ(handle->bits()[0], 0x33);
  // Ownership moves to the caller with the unique_ptr. The pointer is the one handed out before,
  // and the wrapper is empty from here on.
  const std::unique_ptr<TDIBSection> taken = bitmap->detachHandle();
  EXPECT_EQ(taken.get(), handle);
  EXPECT_EQ(bitmap->getHandle(), nullptr);
  EXPECT_EQ(bitmap->detachHandle(), nullptr);
}

}  // namespace
}  // namespace quorix
