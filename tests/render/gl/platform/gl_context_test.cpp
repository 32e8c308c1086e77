/*
 * Checks the list of sharing contexts and the life of a context made on an offscreen surface. The
 * list tests use invented handles and a platform that records what it is asked, so they need no GL
 * context. The fixture tests make real ones through Qt, and some of them swap in a platform that
 * counts or refuses calls. That platform registers itself globally, so the code under test reaches
 * it without being handed it.
 */
#include "render/gl/platform/gl_context.h"

#include <gtest/gtest.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gl/gl_drawables.h"
#include "platform/gl/pixel_format.h"
#include "render/gl/platform/gl_surface.h"

namespace quorix {
namespace {

HGLRC Fake(std::uintptr_t value) {
  return reinterpret_cast<HGLRC>(value);
}

// Records the sharing asked of it and answers as told; no context behind its handles.
class TSharingPlatform : public TGLPlatform {
 public:
  bool shareLists(HGLRC first, HGLRC rc) override {
    shared.emplace_back(first, rc);
    return shares;
  }

  std::vector<std::pair<HGLRC, HGLRC>> shared;
  bool shares = true;
};

TEST(UsedRCs, TheFirstSharesWithNoneLaterOnesWithTheFirstSlotAListedOneChangesNothing) {
  TSharingPlatform platform;
  TUsedRCs rcs;
  EXPECT_EQ(rcs.shareContext(), nullptr);
  rcs.add(Fake(0x300), platform);
  EXPECT_TRUE(platform.shared.empty());
  EXPECT_EQ(rcs.shareContext(), Fake(0x300));

  // The list stays sorted by handle, and a newcomer shares with whatever is in the first slot at
  // that moment. 0x100 is paired with 0x300 and then sorts in front of it, so 0x200 is paired with
  // 0x100.
  rcs.add(Fake(0x100), platform);
  rcs.add(Fake(0x200), platform);
  const std::vector<std::pair<HGLRC, HGLRC>> asked = {{Fake(0x300), Fake(0x100)}, {Fake(0x100), Fake(0x200)}};
  EXPECT_EQ(platform.shared, asked);
  EXPECT_EQ(rcs._rcs, (std::vector<HGLRC>{Fake(0x100), Fake(0x200), Fake(0x300)}));

  rcs.add(Fake(0x200), platform);
  EXPECT_EQ(platform.shared.size(), 2u);
  EXPECT_EQ(rcs._rcs.size(), 3u);

  rcs.remove(Fake(0x200));
  // 0x250 was not added, and removing it leaves the list as it is.
  rcs.remove(Fake(0x250));
  EXPECT_EQ(rcs._rcs, (std::vector<HGLRC>{Fake(0x100), Fake(0x300)}));
}

TEST(UsedRCs, AContextThatDoesNotShareStaysOutAndRaises) {
  TSharingPlatform platform;
  TUsedRCs rcs;
  rcs.add(Fake(0x100), platform);
  // The refusal is switched on only now because the first context has no partner and is listed
  // without asking the platform.
  platform.shares = false;
  EXPECT_THROW(rcs.add(Fake(0x200), platform), EOpenGLError);
  EXPECT_EQ(rcs._rcs, std::vector<HGLRC>{Fake(0x100)});
}

// Qt's platform, counting the calls or refusing them.
class TCountingPlatform : public TGLPlatform {
 public:
  // Registered for as long as the object lives. Going resets the global platform to null, so two
  // of these must not overlap.
  TCountingPlatform() { SetGLPlatform(this); }
  ~TCountingPlatform() override { SetGLPlatform(nullptr); }

  HGLRC createContext(const QSurfaceFormat& format, HGLRC share) override {
    return refuseContexts ? nullptr : TGLPlatform::createContext(format, share);
  }
  bool makeCurrent(TGLDrawable& dc, HGLRC rc) override {
    // Counted before the refusal is looked at, so a refused attempt counts too.
    ++makeCurrentCalls;
    return !refuseMakeCurrent && TGLPlatform::makeCurrent(dc, rc);
  }

  int makeCurrentCalls = 0;
  bool refuseContexts = false;
  bool refuseMakeCurrent = false;
};

class GLContexts : public testing::Test {
 protected:
  // Runs before the test body, so a context made for the dummy surface is already part of the list
  // a test notes as its baseline.
  void SetUp() override { GetDummySurface(); }

  TOffscreenDrawable _dc{RequestedSurfaceFormat()};
};

TEST_F(GLContexts, ANewContextJoinsTheGroupIsCurrentAndLeavesAsItGoes) {
  const std::size_t before = UsedRCs()._rcs.size();
  IPtr<IGLContext> context = NewGLContext(_dc, RequestedSurfaceFormat());
  const HGLRC rc = static_cast<CGLContext*>(context.get())->getRC();
  EXPECT_TRUE(IsCurrentOn(rc, _dc));
  EXPECT_EQ(RememberedCurrentContext(), rc);
  EXPECT_TRUE(UsedRCs().find(rc).second);
  EXPECT_TRUE(QOpenGLContext::areSharing(rc, UsedRCs().shareContext()));
  // Drops the only reference held here, which must take the context off the list and clear the
  // remembered one.
  context = nullptr;
  EXPECT_EQ(UsedRCs()._rcs.size(), before);
  EXPECT_EQ(RememberedCurrentContext(), nullptr);
}

TEST_F(GLContexts, MakeCurrentCallsThePlatformOnlyWhenTheContextIsNotCurrentAsQtSeesIt) {
  IPtr<IGLContext> context = NewGLContext(_dc, RequestedSurfaceFormat());
  TCountingPlatform platform;
  // Another context has to be current first, or the first call below would have nothing to do. The
  // counter is reset afterwards so that this switch does not count.
  GetDummySurface()->getContext()->makeCurrent();
  platform.makeCurrentCalls = 0;
  context->makeCurrent();
  context->makeCurrent();
  EXPECT_EQ(platform.makeCurrentCalls, 1);

  // Qt makes a context of its own current behind our back.
  QOffscreenSurface surface;
  surface.setFormat(RequestedSurfaceFormat());
  surface.create();
  QOpenGLContext own;
  own.setFormat(RequestedSurfaceFormat());
  ASSERT_TRUE(own.create());
  ASSERT_TRUE(own.makeCurrent(&surface));
  // The last context made current through our own code is still this one, so a check against the
  // remembered handle alone would skip the call and leave Qt's context current.
  context->makeCurrent();
  EXPECT_EQ(platform.makeCurrentCalls, 2);
  EXPECT_TRUE(IsCurrentOn(static_cast<CGLContext*>(context.get())->getRC(), _dc));
  own.doneCurrent();
}

TEST_F(GLContexts, AContextThePlatformRefusesRaisesAndLeavesNothingListed) {
  const std::vector<HGLRC> before = UsedRCs()._rcs;
  TCountingPlatform platform;
  platform.refuseContexts = true;
  EXPECT_THROW(NewGLContext(_dc, RequestedSurfaceFormat()), EOpenGLError);
  platform.refuseContexts = false;
  // Now a context can be created but not made current, a later point of failure that must leave
  // the list just as unchanged.
  platform.refuseMakeCurrent = true;
  EXPECT_THROW(NewGLContext(_dc, RequestedSurfaceFormat()), EOpenGLError);
  EXPECT_EQ(UsedRCs()._rcs, before);
}

}  // namespace
}  // namespace quorix
