#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame_fixture.h"
#include "frame_recording.h"
#include "render/gl/draw/gl_draw_geometry.h"
#include "render/gl/draw/renderer_draw_geometry.h"
#include "render/gl/platform/gl_hitbuffer.h"
#include "render/gl/platform/gl_tools.h"
#include "stopping_yield.h"
#include "support/golden_image.h"

namespace quorix {
namespace {

using frame_test::FrameTest;
using frame_test::Pixel;
using frame_test::Record;
using frame_test::TBoxPart;
using frame_test::TGLStacks;
using frame_test::TListening;
using frame_test::TRecordingLighting;
using testing::TStoppingYield;

// A yield that runs a check or a change of the test at one of its calls.
class TActingYield final : public Implements<TSafeInterfacedObject, IYield> {
 public:
  TActingYield(int at, std::function<void()> act) : _at(at), _act(std::move(act)) {}
  bool yield(IYieldFrame* frame) override {
    if (frame) frame->beforeSwitch();
    if (++calls == _at) _act();
    if (frame) frame->afterSwitch();
    return true;
  }
  int calls = 0;

 private:
  int _at;
  std::function<void()> _act;
};

// Installs the lighting double while it lives.
struct TInstalledLighting {
  IPtr<TRecordingLighting> lighting = make<TRecordingLighting>();
  TInstalledLighting() {
    SetPerPixelLightingMaker([l = lighting] { return IPtr<IPerPixelLighting>(l.get()); });
  }
  ~TInstalledLighting() { SetPerPixelLightingMaker(nullptr); }
  TInstalledLighting(const TInstalledLighting&) = delete;
  TInstalledLighting& operator=(const TInstalledLighting&) = delete;
};

std::size_t Count(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
}
std::size_t CountStarting(const std::vector<std::string>& calls, const std::string& start) {
  return static_cast<std::size_t>(std::count_if(
      calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(start, 0) == 0; }));
}

using TBGR = std::array<int, 3>;
constexpr TBGR White{255, 255, 255};

// Within a few levels, as the rasteriser rounds.
bool Near(const TBGR& a, const TBGR& b) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(a[c] - b[c]) > 3) return false;
  return true;
}

TEST_F(FrameTest, APictureShowsThePartsInTheirMaterialsOnWhite) {
  first->setMaterialName("red.bmp");
  second->setSelected(true);
  const IPtr<IInternalRenderer> r = renderer();
  const TDIBHolder picture = draw(*r, Record(rqColors, {}));
  ASSERT_EQ(picture->dibWidth, frame_test::Width);
  ASSERT_EQ(picture->dibHeight, frame_test::Height);
  // No background picture: white wherever nothing was drawn.
  EXPECT_EQ(Pixel(*picture, 2, 2), White);
  EXPECT_EQ(Pixel(*picture, frame_test::Width - 3, frame_test::Height - 3), White);
  // Unshaded colours are the materials' own.
  EXPECT_TRUE(Near(Pixel(*picture, 135, 141), TBGR{0, 0, 255})) << Pixel(*picture, 135, 141)[2];
  // The back wall's texture.
  EXPECT_TRUE(Near(Pixel(*picture, 160, 100), TBGR{0xE0, 0xC8, 0xB0}));
  // A picture shows no selection: the selected board as the unselected one.
  const TDIBHolder unselected = [&] {
    second->setSelected(false);
    return draw(*r, Record(rqColors, {}));
  }();
  EXPECT_EQ(Pixel(*picture, 173, 136), Pixel(*unselected, 173, 136));
}

// Made once with QUORIX_WRITE_GOLDENS set and looked at: the four qualities with and without
// edges, and an antialiased shaded picture.
TEST_F(FrameTest, GoldenPictures) {
  first->setMaterialName("red.bmp");
  const IPtr<IInternalRenderer> r = renderer();
  const struct {
    const char* name;
    TRenderRec rec;
  } cases[] = {
      {"wireframe", Record(rqWireframe, {})},
      {"white", Record(rqWhite, {})},
      {"white_lines", Record(rqWhite, {renderLines})},
      {"colors", Record(rqColors, {})},
      {"colors_lines", Record(rqColors, {renderLines})},
      {"textures", Record(rqTextures, {})},
      {"textures_lines", Record(rqTextures, {renderLines})},
      {"textures_shaded_antialiased", Record(rqTextures, {renderShaded, renderLines, renderAntialias})},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(testing::MatchesGolden(*draw(*r, c.rec), "golden/" + std::string(c.name) + ".png",
                                       testing::FineTolerance));
}

TEST_F(FrameTest, ShadowMapFramesDrawEachLightsPassesThroughThePerPixelLighting) {
  TInstalledLighting installed;
  window.antialias = true;  // strength 0.25: five passes a light
  TBoxPart* other = make<TBoxPart>();
  other->setOwner(project.container);
  other->setParent(project.container);
  other->moveTo(5000, 22000, 14000);
  other->setIsLight(true);
  TListening listening;
  const IPtr<IInternalRenderer> r = renderer();
  draw(*r, Record(rqTextures, {renderShadowMap, renderAntialias}));

  const TRenderStatistics statistics = query<IRenderStatistics>(r.get())->getStatistics();
  const std::int32_t lights = statistics.rsLights;
  ASSERT_GE(lights, 2);  // the two spots, and the global light when the tree lights one
  EXPECT_EQ(statistics.rsAAPasses, 5);
  EXPECT_EQ(statistics.rsPasses, 5 * lights);
  EXPECT_EQ(statistics.rsWidth, frame_test::Width);
  EXPECT_EQ(statistics.rsFrames, std::uint32_t(5 * lights));

  const std::vector<std::string>& calls = installed.lighting->calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "beginFrame 320x240");
  EXPECT_EQ(calls.back(), "endFrame");
  EXPECT_EQ(Count(calls, "beginLight"), std::size_t(lights));
  EXPECT_EQ(Count(calls, "endLight"), std::size_t(lights));
  EXPECT_EQ(Count(calls, "endPass"), std::size_t(5 * lights));
  EXPECT_EQ(Count(calls, "beginPass 4/5"), std::size_t(lights));
  // The first light's passes start from grey, the others' from black: they add light.
  const std::vector<float>& clear = installed.lighting->clearColors;
  ASSERT_EQ(clear.size(), std::size_t(5 * lights));
  EXPECT_FLOAT_EQ(clear[4], 0.5f);
  EXPECT_FLOAT_EQ(clear[5], 0.0f);
  EXPECT_FLOAT_EQ(clear.back(), 0.0f);
  // One pass's order; without a yield nothing can stop the effects.
  const std::vector<std::string> pass(calls.begin() + 2, calls.begin() + 11);
  EXPECT_EQ(pass,
            (std::vector<std::string>{"beginPass 0/5", "createRenderer", "preprocess", "beginShading",
                                      "endShading", "postprocess", "beginShading", "endShading", "endPass"}));
  // Each pass draws the scene and the transparent part: two steps.
  EXPECT_EQ(listening->total, 2 * 5 * lights);
  EXPECT_EQ(listening->steps, 2 * 5 * lights);
}

TEST_F(FrameTest, AShadowMapFrameWhosePerPixelLightingFailsEndsAndTheNextOneDraws) {
  SetPerPixelLightingMaker([]() -> IPtr<IPerPixelLighting> { throw EOpenGLError("no programs"); });
  const IPtr<IInternalRenderer> r = renderer();
  TListening listening;
  EXPECT_THROW(draw(*r, Record(rqTextures, {renderShadowMap})), EOpenGLError);
  SetPerPixelLightingMaker(nullptr);
  EXPECT_EQ(listening->events, (std::vector<std::string>{"started", "updated", "finished"}));
  EXPECT_EQ(Pixel(*draw(*r, Record(rqColors, {})), 2, 2), White);
}

TEST_F(FrameTest, AStopAtAnyYieldEndsTheFrameWithItsStateRestored) {
  TInstalledLighting installed;
  mirrorWall();
  look(64, 48);
  const IPtr<IInternalRenderer> r = renderer(false);
  const TGLStacks before = TGLStacks::now();
  // One pass with edges and mirrors; then a pass for each light.
  for (const TRenderRec& rec : {Record(rqColors, {renderLines}, {ufLazy}),
                                Record(rqTextures, {renderShadowMap, renderLines}, {ufLazy})}) {
    // The yields of a whole frame once the parts' geometry is built.
    r->render(view, rec, nullptr, 0, 0, 1, 0);
    TStoppingYield counting;
    r->render(view, rec, &counting, 0, 0, 1, 0);
    ASSERT_GT(counting.calls, 5);
    for (int k = 1; k <= counting.calls; ++k) {
      TListening listening;
      installed.lighting->calls.clear();
      TStoppingYield stopping(k);
      EXPECT_THROW(r->render(view, rec, &stopping, 0, 0, 1, 0), EStopMicroThread) << "stop at " << k;
      ASSERT_GE(listening->events.size(), 3u);
      EXPECT_EQ(listening->events.front(), "started");
      EXPECT_EQ(listening->events[listening->events.size() - 2], "updated");
      EXPECT_EQ(listening->events.back(), "finished");
      EXPECT_TRUE(TGLStacks::now() == before) << "stop at " << k;
      const std::vector<std::string>& calls = installed.lighting->calls;
      for (const auto& [begin, end] : {std::pair{"beginLight", "endLight"},
                                       {"beginPass", "endPass"},
                                       {"beginShading", "endShading"},
                                       {"beginReflection", "endReflection"}})
        EXPECT_EQ(CountStarting(calls, begin), Count(calls, end)) << begin << ", stop at " << k;
      EXPECT_EQ(Count(calls, "endFrame"), calls.empty() ? 0u : 1u) << "stop at " << k;
    }
    // The guard is clear again: the next frame draws.
    TListening listening;
    r->render(view, rec, nullptr, 0, 0, 1, 0);
    EXPECT_EQ(listening->events.front(), "started");
  }
}

TEST_F(FrameTest, AStopOnItsWayOutIsNotLostToAFailingEnd) {
  TInstalledLighting installed;
  installed.lighting->failEndShading = true;
  look(64, 48);
  const IPtr<IInternalRenderer> r = renderer(false);
  const TRenderRec rec = Record(rqTextures, {renderShadowMap}, {ufLazy});
  // A stop inside the first shading comes out as the stop, though the shading's end fails on the
  // way; a later stop never comes, as the failing end ends the frame first.
  int stopsThroughTheEnd = 0;
  for (int k = 1; k <= 40; ++k) {
    installed.lighting->calls.clear();
    TStoppingYield stopping(k);
    try {
      r->render(view, rec, &stopping, 0, 0, 1, 0);
      ADD_FAILURE() << "the failing end did not come out, stop at " << k;
    } catch (const EStopMicroThread&) {
      if (Count(installed.lighting->calls, "endShading") > 0) ++stopsThroughTheEnd;
    } catch (const std::runtime_error&) {
      // The end failed with no stop on its way.
    }
  }
  EXPECT_GT(stopsThroughTheEnd, 0);
}

TEST_F(FrameTest, AStopInTheMirrorsOfAnInteractiveFirstPassStillFinishesThePicture) {
  mirrorWall();
  const IPtr<IInternalRenderer> r = renderer(false);
  // The first pass yields only in its mirrors; the stop there is swallowed and the mirrors drawn plain.
  TStoppingYield stopping(1);
  TListening listening;
  EXPECT_NO_THROW(r->render(view, Record(rqColors, {}), &stopping, 0, 0, 1, 0));
  EXPECT_EQ(stopping.calls, 1);
  EXPECT_EQ(query<IRenderStatistics>(r.get())->getStatistics().rsMirrors, 1);
  // The scene, the mirror and the transparent part were counted; the plain mirror is one step.
  EXPECT_EQ(listening->total, 3);
  EXPECT_EQ(listening->steps, 3);
  // In a later pass the stop goes on: the first yield after the first pass's mirrors.
  TStoppingYield counting;
  r->render(view, Record(rqColors, {}), &counting, 0, 0, 1, 0);
  window.antialias = true;
  TStoppingYield later(counting.calls + 1);
  EXPECT_THROW(r->render(view, Record(rqColors, {renderAntialias}), &later, 0, 0, 1, 0), EStopMicroThread);
}

TEST_F(FrameTest, RedisplayDuringAFrameShowsNothing) {
  const IPtr<IInternalRenderer> r = renderer(false);
  EXPECT_FALSE(r->redisplay());  // no picture yet
  std::vector<bool> during;
  TActingYield acting(1, [&] { during.push_back(r->redisplay()); });
  r->render(view, Record(rqColors, {}, {ufLazy}), &acting, 0, 0, 1, 0);
  EXPECT_EQ(during, std::vector<bool>{false});
  EXPECT_TRUE(r->redisplay());
}

TEST_F(FrameTest, EmptyViewsAndAnEmptyRoomFinish) {
  const struct {
    std::int32_t width, height;
    TBox room;
  } cases[] = {
      {0, 0, frame_test::Room},
      {0, 20, frame_test::Room},
      {1, 1, frame_test::Room},
      {frame_test::Width, frame_test::Height, TBox{}},
  };
  for (const auto& c : cases) {
    project->setWorkingBox(c.room);
    look(c.width, c.height);
    const IPtr<IInternalRenderer> r = renderer(false);
    TListening listening;
    TStoppingYield yield;
    EXPECT_NO_THROW(r->render(view, Record(rqTextures, {renderLines, renderGrid}), &yield, 0, 0, 1, 0))
        << c.width << "x" << c.height;
    EXPECT_EQ(listening->events.back(), "finished");
  }
}

TEST_F(FrameTest, AChangeOfTheTreeDuringAYieldEndsTheFrameAtThatYield) {
  const IPtr<IInternalRenderer> r = renderer(false);
  r->render(view, Record(rqColors, {}), nullptr, 0, 0, 1, 0);
  ASSERT_GT(r->pickAt({135, 141})->getCount(), 0);
  // The lazy scan yields between the entities; the board goes while the frame is away.
  TActingYield acting(2, [&] {
    second->free();
    second = nullptr;
  });
  EXPECT_THROW(r->render(view, Record(rqColors, {}, {ufLazy}), &acting, 0, 0, 1, 0), EStopMicroThread);
  EXPECT_EQ(acting.calls, 2);
  // Picks find nothing until a frame has scanned the new tree.
  EXPECT_EQ(r->pickAt({135, 141})->getCount(), 0);
  r->render(view, Record(rqColors, {}), nullptr, 0, 0, 1, 0);
  EXPECT_GT(r->pickAt({135, 141})->getCount(), 0);
}

// The two selection stages as picks made them before boxes were tested ahead: every visible box
// drawn, then the geometry of the parts whose boxes were hit; each hit as its entity and depth.
std::vector<std::pair<TEntity*, std::uint32_t>> DrawnPick(const TDisplayLists& lists, const TViewInfo& view,
                                                          const TRect& rect) {
  TPickNames names;
  const IPtr<IHitBuffer> buffer = NewHitBuffer();
  const IPtr<IGeometryRenderer> picking = MakePickingRenderer(names);
  glViewport(0, 0, view.getSize().X, view.getSize().Y);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  PickMatrix(rect);
  JitteredProjection(view.obsViewMtx, view.getSize().X, view.getSize().Y, 0, 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  buffer->beginSelect();
  DrawDisplayList(lists[dlBoundingBoxes].get(), picking.get(), nullptr, true, drawEverything);
  buffer->endSelect();
  std::vector<std::uint32_t> candidates;
  for (const THitRec& hit : *buffer->getHits()) candidates.push_back(hit.hrName);
  buffer->beginSelect();
  picking->beginDraw();
  for (TDisplayListRec* entry : *lists[dlGeometry])
    if (std::find(candidates.begin(), candidates.end(), names.nameOf(entry->dlObj)) != candidates.end())
      DrawDisplayListEntry(*entry, picking.get(), 3);
  picking->endDraw();
  buffer->endSelect();
  std::vector<std::pair<TEntity*, std::uint32_t>> hits;
  if (!candidates.empty())
    for (const THitRec& hit : *buffer->getHits()) hits.emplace_back(names.entityOf(hit.hrName), hit.hrZ);
  return hits;
}

// Picks draw only the boxes that reach the pick region: the same hits in the same order as when
// every box was drawn, over a grid across the view and the edges of boards that overlap, a
// hidden part, a mirror wall, a selected part with its handles and a board at the view's edge.
TEST_F(FrameTest, PicksHitWhatDrawingEveryBoxHits) {
  mirrorWall();
  TFlatShape* front = board(MakeBox(5000, 0, 6000, 10000, 8000, 6180));
  TFlatShape* hidden = board(MakeBox(12000, 0, 7000, 22000, 9000, 7180));
  hidden->setHidden(true);
  board(MakeBox(-3000, 0, 5000, 4000, 8000, 5180));
  project->selectEntity(second);
  const IPtr<IInternalRenderer> r = renderer(false);
  r->render(view, Record(rqColors, {}), nullptr, 0, 0, 1, 0);
  const auto& internal = dynamic_cast<const CInternalRenderer&>(*ImplementingObject(r.get()));

  std::vector<TRect> rects;
  for (std::int32_t y = 0; y < frame_test::Height; y += 6)
    for (std::int32_t x = 0; x < frame_test::Width; x += 6) rects.push_back({x - 2, y - 2, x + 2, y + 2});
  IPtr<IList<TMouseHandleRec>> handles = NewMouseHandleList();
  BuildBoxHandles(second->getBox(), view, HandleSize, handles.get());
  for (const TMouseHandleRec& handle : *handles) {
    const TPoint& p = handle.handle_position;
    rects.push_back({p.X - 2, p.Y - 2, p.X + 2, p.Y + 2});
  }
  // Regions of odd sizes, whose centres PickMatrix rounds to whole pixels, and the whole view.
  for (std::int32_t x = 100; x < 200; x += 3) rects.push_back({x, 120 + x % 7, x + 5, 141 + x % 5});
  rects.push_back({0, 0, frame_test::Width, frame_test::Height});
  rects.push_back({120, 130, 150, 150});

  int hitting = 0;
  bool frontHit = false;
  for (const TRect& rect : rects) {
    std::vector<std::pair<TEntity*, std::uint32_t>> picked;
    for (const THitRec& hit : *r->pickRect(rect)) picked.emplace_back(r->pickedEntity(hit.hrName), hit.hrZ);
    surface->getContext()->makeCurrent();
    const auto drawn = DrawnPick(internal.displayLists(), view, rect);
    ASSERT_EQ(picked, drawn) << rect.Left << "," << rect.Top << " " << rect.Right << "," << rect.Bottom;
    hitting += !picked.empty();
    for (const auto& hit : picked) {
      EXPECT_NE(hit.first, hidden);
      frontHit = frontHit || (hit.first == front && picked.size() > 1);
    }
  }
  // The grid reaches the parts, the overlap among them.
  EXPECT_GT(hitting, 20);
  EXPECT_TRUE(frontHit);
}

TEST_F(FrameTest, PicksFindTheNearestPartLastAndHandlesWithinThreePixels) {
  // A board just in front of the first one, over its left half.
  TFlatShape* front = board(MakeBox(5000, 0, 6000, 10000, 8000, 6180));
  project->selectEntity(first);
  const IPtr<IInternalRenderer> r = renderer(false);
  r->render(view, Record(rqColors, {}), nullptr, 0, 0, 1, 0);

  const auto entities = [&](const TPoint& at) {
    std::vector<TEntity*> found;
    for (const THitRec& hit : *r->pickAt(at)) found.push_back(r->pickedEntity(hit.hrName));
    return found;
  };
  EXPECT_TRUE(entities({2, 2}).empty());
  const std::vector<TEntity*> right = entities({144, 141});
  ASSERT_FALSE(right.empty());
  EXPECT_EQ(right.back(), first);
  const std::vector<TEntity*> left = entities({127, 141});
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left.front(), first);
  EXPECT_EQ(left.back(), front);
  EXPECT_EQ(r->pickedEntity(0), nullptr);

  // The selection's handles.
  const std::optional<TMouseHandleRec> none = r->findHandle({2, 2});
  EXPECT_FALSE(none.has_value());
  IPtr<IList<TMouseHandleRec>> handles = NewMouseHandleList();
  BuildBoxHandles(first->getBox(), view, HandleSize, handles.get());
  ASSERT_GT(handles->getCount(), 0);
  const TPoint at = handles->getItem(0).handle_position;
  ASSERT_TRUE(r->findHandle({at.X + 2, at.Y - 3}).has_value());
  EXPECT_EQ(r->findHandle({at.X + 2, at.Y})->handle_position, at);
  EXPECT_FALSE(r->findHandle({at.X + 3, at.Y}).has_value());
  EXPECT_FALSE(r->findHandle({at.X, at.Y + 3}).has_value());
}

}  // namespace
}  // namespace quorix
