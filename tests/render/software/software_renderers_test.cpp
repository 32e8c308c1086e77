/*
 * Runs the software renderers from the scene to finished pixels and compares the results with
 * golden images, with each other or with counts of pixels and triangles. The base fixture owns a
 * project, a view and a settings record, and picture() renders them through a fresh catalog
 * renderer. A derived fixture drives the editor's control renderer and records what it paints,
 * warns about and finishes; another furnishes a textured room. Work done in idle slices advances
 * only when a test runs the idle queue, so such tests loop until the renderer is no longer busy.
 * Several fixtures change globals and put them back in their destructors.
 */
#include "render/software/software_renderers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/config_processor_impl.h"
#include "core/geometry/papi_structure.h"
#include "core/raster/dib_files.h"
#include "core/raster/graphics_dibs.h"
#include "core/raster/qt/graphics_dibs.h"
#include "core/runtime/micro_threads.h"
#include "render/data/scan_helpers.h"
#include "render/software/gui_test_support.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/pimp_structure_entity.h"
#include "scene/materials/texture_fixture.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/meshes/pimp_structure_mesh.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "support/golden_image.h"
#include "support/shared_render_settings.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

// A project freed at the end of the test.
struct TContainerHolder {
  // The container is held by a plain pointer and must be freed explicitly. As a member of the base
  // fixture it outlives the members of derived fixtures, so a control renderer is released before
  // its project.
  TContainer* container = make<TContainer>(false);
  ~TContainerHolder() { container->free(); }
  TContainer* operator->() const { return container; }
};

class TCountingYield final : public Implements<TSafeInterfacedObject, IYield> {
 public:
  // Returning false lets the rendering go on to its end; the count shows how often control was
  // handed over.
  bool yield(IYieldFrame*) override {
    ++count;
    return false;
  }
  int count = 0;
};

TEST(RendererSettings, EveryKeyIsWrittenWithItsDefaultAndReadBack) {
  const testing::TTempFolder folder;
  IPtr<IConfiguration> configuration = CreateConfiguration();
  RegisterRendererSettings(configuration.get());
  // The configuration is written to this file and later read back from the same object, so the
  // edited gamma must travel through the stored text form.
  IPtr<IINI> written = CreateFileINI(folder.file("written.ini"));
  configuration->process(CreateINIWriter(written.get()).get());
  EXPECT_EQ(written->readSection("display").size(), 4u);
  EXPECT_EQ(written->readSection("export").size(), 2u);
  EXPECT_EQ(written->readSection("print").size(), 5u);
  EXPECT_EQ(written->readFloat("print", "lines.antialias.filter.strength", 0), 2.0);
  EXPECT_EQ(written->readFloat("display", "lines.antialias.filter.width", 0), 16.0);
  EXPECT_EQ(written->readInteger("display", "gamma", 0), 100);
  EXPECT_EQ(written->readInteger("export", "shadowMap.resolution", 0), 2);

  written->writeInteger("display", "gamma", 120);
  configuration->process(CreateINIReader(written.get()).get());
  EXPECT_EQ(RendererSettings.gamma, 120);
  // The settings are a global that now holds a gamma of 120; assigning a fresh record brings back
  // the defaults for later tests.
  RendererSettings = TRendererSettings();
}

TEST(RendererSettings, TheKeysSharedWithTheOtherRendererReachTheOneVariableBoth) {
  // The software renderer's bindings come first: a copy of a shared key there would win.
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  RegisterRendererSettings(configuration.get());
  RegisterSceneScanSettings(configuration.get());
  RegisterScanTriangleSettings(configuration.get());
  RegisterShadowSettings(configuration.get());
  testing::RegisterSharedRenderSettings(configuration.get());
  testing::ExpectSharedRenderSettingsRead(configuration.get());
}

void ExpectGolden(const TDIB& dib, const std::string& name) {
  EXPECT_TRUE(testing::MatchesGolden(dib, name, testing::CoarseTolerance));
}

// Two boards on the floor of a room, seen by the project's camera turned to an axonometry.
class SoftwareRenderers : public ::testing::Test {
 protected:
  SoftwareRenderers() {
    // The classes and factories must be registered before the first board is created and the
    // current camera is asked for its view.
    RegisterRoomClass();
    RegisterViewFactory();
    RegisterDimensionFactories();
    RegisterFlatShapeClass();
    WallHidingDistance = 0;
    board(0, 0, 0);
    board(6000, 0, 3000);
    container->setWorkingBox(MakeBox(-1000, 0, -1000, 10000, 4000, 8000));
    // The view is a copy of the camera's, so turning it here leaves the project's own camera as it
    // was.
    view.assign(*query<INViewEx>(container->getCameras()->getCurrent().get())->getViewInfo(), true);
    view.setBox(container->getWorkingBox());
    view.setOrientation(voAxonometry);
    // The box and orientation take effect in the view's matrices with this call, so it comes after
    // both.
    view.update();
    settings.rsQuality = rqColors;
    settings.rsFlags.include(renderShaded);
    settings.rsFlags.include(renderLines);
  }
  ~SoftwareRenderers() override { WallHidingDistance = 0.5; }

  // The part is created on its own and joins the project through owner and parent; the container
  // then frees it along with its other children.
  TFlatShape* board(double x, double y, double z, TFace against = TFace::Bottom) {
    auto* part = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(x, y, z, against));
    part->setOwner(container.container);
    part->setParent(container.container);
    return part;
  }
  // Makes a new renderer for each picture, so nothing is carried over between two calls except the
  // project, the view and the settings. Differences between two pictures in a test therefore come
  // from what the test changed in these.
  TDIBHolder picture(IYield* yield = nullptr) {
    const IPtr<IImageRenderer> renderer = GetSoftwareRendererFactory()->createCatalogRenderer();
    return renderer->render(container.container, &view, settings, 160, 120, false, 0, yield);
  }
  TContainerHolder container;
  TViewInfo view;
  TRenderSettingsRec settings;
};

TEST_F(SoftwareRenderers, ShadedWhiteAndWireframePicturesMatchTheirGoldenImages) {
  // The settings are read when picture() is called, so the same record is altered between the two
  // renderings.
  settings.rsQuality = rqWhite;
  const TDIBHolder white = picture();
  ExpectGolden(*white, "renderers_white.png");
  settings.rsQuality = rqWireframe;
  const TDIBHolder wireframe = picture();
  ExpectGolden(*wireframe, "renderers_wireframe.png");
}

// Compares 3 bytes per pixel and leaves out any padding at the row ends. The size is taken from
// the first picture alone, so the second must be at least as large.
bool SamePixels(const TDIB& a, const TDIB& b) {
  for (std::int32_t y = 0; y < a.dibHeight; ++y)
    if (!std::equal(a.scanLine(y), a.scanLine(y) + a.dibWidth * 3, b.scanLine(y))) return false;
  return true;
}

// Lines of every length and direction, reaching past the picture or lying outside it, thin and
// wide, over a picture of varied pixels: the same bytes as painted on the bitmap itself.
TEST(PaintOnDIB, LinesComeOutAsPaintedOnTheBitmapItself) {
  // A fixed seed gives the same lines and pixels on each run, so a failure can be repeated.
  std::mt19937 random(20261228);
  // Yields values from -40 to size + 39: for a width of 97 that is -40 to 136, so ends fall on
  // both sides of the picture.
  auto coordinate = [&](std::int32_t size) { return static_cast<std::int32_t>(random() % (size + 80)) - 40; };
  TPolyline lines({}, 0, false);
  for (int i = 0; i < 3000; ++i) {
    TLine& line = lines.next();
    line.x0 = coordinate(97);
    line.y0 = coordinate(61);
    const int kind = i % 4;  // long, short, level, upright
    // A reach of 3 gives offsets from -3 to 3, including lines that shrink to a point; 200 lets a
    // line cross the whole picture.
    const std::int32_t reach = kind == 1 ? 3 : 200;
    line.x1 = kind == 3 ? line.x0 : line.x0 + static_cast<std::int32_t>(random() % (2 * reach + 1)) - reach;
    line.y1 = kind == 2 ? line.y0 : line.y0 + static_cast<std::int32_t>(random() % (2 * reach + 1)) - reach;
  }
  for (const std::int32_t width : {0, 1, 3}) {
    TDIBHolder direct = CreateDIB(97, 61, 3);
    for (std::int32_t y = 0; y < direct->dibHeight; ++y)
      for (std::int32_t x = 0; x < direct->dibWidth * 3; ++x)
        direct->scanLine(y)[x] = static_cast<std::uint8_t>(random());
    // Both bitmaps start from identical random pixels, so a pixel wrongly touched or wrongly
    // restored beside a line shows up as a difference.
    TDIBHolder through = CloneDIB(*direct);
    auto paint = [&](QPainter& painter) {
      lines.paint(painter, 0x4080C0, false, width);
      // The second pass paints the same lines in another colour over the first, which also checks
      // that the order of painting is kept.
      lines.paint(painter, 0x102030, false, width);
    };
    {
      // The canvas lives in its own block, so its painter has ended before the bitmaps are
      // compared.
      TDIBCanvas canvas(*direct);
      paint(canvas.painter());
    }
    PaintOnDIB(*through, paint);
    EXPECT_TRUE(SamePixels(*direct, *through)) << "width " << width;
  }
}

TEST_F(SoftwareRenderers, PhotorealismWithoutALightIsTheShadedPictureAndALightChangesIt) {
  settings.rsQuality = rqWhite;
  const TDIBHolder shaded = picture();
  settings.rsFlags.include(renderShadowMap);
  const TDIBHolder noLight = picture();
  // Asking for shadows without a lamp in the project must fall back to the shaded picture, byte
  // for byte.
  EXPECT_TRUE(SamePixels(*shaded, *noLight));

  // The lamps are drawn in the scene too, so each lit picture is set against the plain one of the
  // same scene.
  for (const auto& [x, z] : {std::pair{2000.0, 2000.0}, {7000.0, 5000.0}}) {
    // A lamp is an ordinary board whose name starts with the light prefix, here followed by 100.
    // The lamps pile up: the second round renders with both.
    board(x, 3500, z)->setName(std::string(LightNamePrefix) + " 100");
    container->changed(true, true);
    settings.rsFlags.exclude(renderShadowMap);
    const TDIBHolder plain = picture();
    settings.rsFlags.include(renderShadowMap);
    const TDIBHolder lit = picture();
    EXPECT_FALSE(SamePixels(*plain, *lit)) << x;
  }
}

TEST_F(SoftwareRenderers, AYieldRunsThePassesAsIdleTasksToTheSamePicture) {
  settings.rsFlags.include(renderAntialias);
  const TDIBHolder atOnce = picture();
  TCountingYield* yield = make<TCountingYield>();
  // The reference keeps the yield alive after the rendering has let go of it, so its count can
  // still be read through the plain pointer.
  const IPtr<IYield> hold(yield);
  const TDIBHolder stepped = picture(yield);
  EXPECT_GT(yield->count, 1);
  // SamePixels walks the rows of its first picture, so differing heights have to stop the test
  // here.
  ASSERT_EQ(stepped->dibHeight, atOnce->dibHeight);
  EXPECT_TRUE(SamePixels(*atOnce, *stepped));
}

// The common base on the project's current camera.
class TProbeRenderer final : public TRenderer {
 public:
  // Fills in the base's container and settings directly, so the base can be driven without a
  // factory, a window or a page.
  TProbeRenderer(TContainer* container, const TRenderSettingsRec& settings) {
    _container = container;
    _settingsRec = settings;
  }
};

TEST_F(SoftwareRenderers, RefreshRebuildsOnlyWhenForcedOrChangedAndIdlePassesRunInSlices) {
  settings.rsQuality = rqWhite;
  TProbeRenderer* renderer = make<TProbeRenderer>(container.container, settings);
  const IPtr<IInterface> hold(static_cast<IInterface*>(renderer));
  renderer->setSize(160, 120);
  renderer->refresh(true, false);
  EXPECT_TRUE(container->getNeedsUpdate());  // a forced refresh does not take the change from others
  // Reading the flag also clears it, which leaves the project looking unchanged for the next step.
  container->getUpdateFlag();
  const std::int32_t two = renderer->getTriangles().getCount();
  EXPECT_GT(two, 0);
  board(0, 0, 6000);
  container->getUpdateFlag();  // as if a refresh had already seen the change
  renderer->refresh(false, false);
  // The third board is already in the project, but with no force and a cleared flag the old
  // triangles stay.
  EXPECT_EQ(renderer->getTriangles().getCount(), two);
  container->changed(true, true);
  renderer->refresh(false, false);
  EXPECT_GT(renderer->getTriangles().getCount(), two);
  renderer->refresh(true, true);
  // With the second argument true the list is left empty instead of being filled again; the
  // rendering below has to build it anew.
  EXPECT_EQ(renderer->getTriangles().getCount(), 0);

  // Idle: the call returns at once and the queue finishes the picture step by step.
  int slices = 0;
  // The third argument asks for idle work; the first forces a rebuild of the triangles emptied
  // above.
  renderer->render(true, false, true, false);
  EXPECT_TRUE(renderer->isBusy());
  while (renderer->isBusy() && slices < 100000) {
    RunNextIdleTask();
    ++slices;
  }
  EXPECT_FALSE(renderer->isBusy());
  EXPECT_GT(slices, 1);
  renderer->render(true, false, true, false);
  // Stopping in the middle must clear the busy state at once, without another turn of the idle
  // queue.
  renderer->stop();
  EXPECT_FALSE(renderer->isBusy());
}

class TPage final : public Implements<TSafeInterfacedObject, IPrintPageInfo> {
 public:
  std::int32_t getResolutionX() override { return 600; }
  std::int32_t getResolutionY() override { return 600; }
  TRect getPhysicalPage() override { return {0, 0, 640, 480}; }
  TRect getPrintableArea() override { return {0, 0, 640, 480}; }
  // The used area is 600 x 450 printer pixels, which is 1 x 0.75 inch at 600 dpi. At the print
  // resolution of 300 dpi that makes the 300 x 225 surface expected below.
  TRect getUsedArea() override { return {20, 10, 620, 460}; }
};

// Counts pixels with a grey value below 128, so pale shades and light antialiased edges do not
// count as drawn.
int DarkPixels(const QImage& image) {
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
  return dark;
}

TEST_F(SoftwareRenderers, APageIsMadeAtThePrintResolutionAndAWireframePageDrawsVectors) {
  settings.rsQuality = rqWhite;
  settings.rsFlags.include(renderAntialias);
  const IPtr<IPrintPageRenderer> printer =
      GetSoftwareRendererFactory()->createPrinterRenderer(container.container, &view, settings);
  auto* renderer = dynamic_cast<TPrinterRenderer*>(printer.get());
  ASSERT_NE(renderer, nullptr);
  // The printer renderer drops the antialias flag from its own copy of the settings, though the
  // caller asked for it.
  EXPECT_FALSE(renderer->getSettingsRec().rsFlags.contains(renderAntialias));
  const IPtr<IPrintPageInfo> page(make<TPage>());
  printer->preparePage(page.get(), nullptr);
  EXPECT_EQ(renderer->getFrontSurface()->getWidth(), 300);  // 600 printer pixels at 600 dpi, at 300 dpi
  EXPECT_EQ(renderer->getFrontSurface()->getHeight(), 225);
  EXPECT_GT(DarkPixels(testing::ImageOfDIB(*renderer->getFrontSurface()->getDIB())), 0);

  // Wireframe: the bitmap stays blank and the lines are drawn on the page itself.
  settings.rsQuality = rqWireframe;
  const IPtr<IPrintPageRenderer> wireframe =
      GetSoftwareRendererFactory()->createPrinterRenderer(container.container, &view, settings);
  wireframe->preparePage(page.get(), nullptr);
  auto* lines = dynamic_cast<TPrinterRenderer*>(wireframe.get());
  EXPECT_EQ(DarkPixels(testing::ImageOfDIB(*lines->getFrontSurface()->getDIB())), 0);
  QImage sheet(640, 480, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  {
    // The block ends the painter before the sheet's pixels are read.
    QPainter painter(&sheet);
    wireframe->renderPage(page.get(), painter, {20, 10, 620, 460});
  }
  EXPECT_GT(DarkPixels(sheet), 0);
  EXPECT_EQ(sheet.pixel(5, 5), qRgb(255, 255, 255));  // outside the target nothing is drawn
}

// The editor's renderer on the project's camera, its window shown through the paint slot.
class ControlRenderer : public SoftwareRenderers {
 protected:
  ControlRenderer() {
    // The control renderer looks through the project's current camera, not through the fixture's
    // view. Giving the camera the same view makes window pictures comparable with those of
    // picture().
    camera().assign(view, true);
    camera().update();
    renderSettings->setSettings(settings);
    // The slots are global and capture this fixture, so they are installed before the renderer is
    // created and must be removed in the destructor.
    SetControlPaintSlot([this](QWidget*, const QImage& picture, const TRect&) { shown.push_back(picture); });
    SetRendererWarningSlot([this](const std::string& text) { warnings.push_back(text); });
    control = GetSoftwareRendererFactory()->createControlRenderer(container.container, nullptr,
                                                                  renderSettings.get());
    control->setOnDone([this](IControlRenderer*) { ++done; });
    control->setSize(160, 120);
    // Drops whatever was painted while the renderer was created and sized, so that tests count
    // just their own pictures.
    shown.clear();
  }
  ~ControlRenderer() override {
    SetControlPaintSlot(nullptr);
    SetRendererWarningSlot(nullptr);
  }

  TViewInfo& camera() { return *query<INViewEx>(container->getCameras()->getCurrent().get())->getViewInfo(); }
  TControlRenderer& renderer() { return *dynamic_cast<TControlRenderer*>(control.get()); }
  // Runs the idle queue until the renderer is free, with a limit against an endless loop. The
  // assertion leaves this helper alone: after a failure the calling test still goes on.
  void finish() {
    for (int i = 0; i < 100000 && control->isBusy(); ++i) RunNextIdleTask();
    ASSERT_FALSE(control->isBusy());
  }
  // The window box of an owner's triangles.
  TRect boundsOf(const TEntity* owner) {
    // The box starts inverted, so the first vertex sets all four sides. For an owner without
    // triangles it stays inverted, with Left greater than Right.
    TRect r{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    const TTriangleList& triangles = renderer().getTriangles();
    for (std::int32_t i = 0; i < triangles.getCount(); ++i)
      if (triangles[i].anOwner == owner)
        for (const TTriangleVertex& v : triangles[i].vertices) {
          r.Left = std::min(r.Left, static_cast<std::int32_t>(std::floor(v.point.x)));
          r.Top = std::min(r.Top, static_cast<std::int32_t>(std::floor(v.point.y)));
          // Right and Bottom are exclusive and rounded outwards: a vertex at x = 10.2 gives a Left
          // of 10 and a Right of 12.
          r.Right = std::max(r.Right, static_cast<std::int32_t>(std::ceil(v.point.x)) + 1);
          r.Bottom = std::max(r.Bottom, static_cast<std::int32_t>(std::ceil(v.point.y)) + 1);
        }
    return r;
  }

  IPtr<IRenderSettings> renderSettings = new_render_settings();
  IPtr<IControlRenderer> control;
  std::vector<QImage> shown;
  std::vector<std::string> warnings;
  int done = 0;
};

TEST_F(ControlRenderer, WireframeIsDoneAtOnceAndAnAntialiasedRedrawShowsTheQuickPictureFirst) {
  renderSettings->setQuality(rqWireframe);  // the listener renders at once: no scan runs
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(control->isBusy());
  ASSERT_EQ(shown.size(), 1u);

  shown.clear();
  done = 0;
  settings.rsFlags.include(renderAntialias);
  // The record still holds rqColors from the fixture, so this both leaves the wireframe quality
  // and adds antialiasing.
  renderSettings->setSettings(settings);  // a redraw in idle slices
  EXPECT_EQ(done, 1);                     // the wireframe picture
  finish();
  EXPECT_EQ(done, 2);
  ASSERT_EQ(shown.size(), 3u);  // wireframe, quick, antialiased
  EXPECT_NE(shown[1], shown[2]);
  EXPECT_EQ(renderer().getWindowPicture(), shown[2]);
  const TDIBHolder antialiased = picture();
  // Images of different pixel formats compare as unequal in Qt, hence the conversion to the
  // window's format first.
  EXPECT_EQ(testing::ImageOfDIB(*antialiased).convertToFormat(QImage::Format_RGB32), shown[2]);
}

TEST_F(ControlRenderer, TheNoLightWarningIsShownOnceInThePhotorealisticMode) {
  settings.rsFlags.include(renderShadowMap);
  renderSettings->setSettings(settings);
  finish();
  EXPECT_TRUE(warnings.empty());  // not asked for
  control->setNoLightWarning(true);
  done = 0;
  // With the third argument false the rendering is complete on return, so no idle steps are needed
  // before the checks.
  control->render(true, false, false, false, false);
  EXPECT_EQ(done, 1);
  control->render(true, false, false, false, false);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], NoLightWarningText);
  // Showing the warning switches the request off, and that is why the second rendering added no
  // further text.
  EXPECT_FALSE(control->getNoLightWarning());
}

TEST_F(ControlRenderer, PicksFindTheNearestOwnerOrTheWorkingBoxFace) {
  control->render(true, false, false, false, false);
  TEntity* second = container->getChild(1);
  const TRect r = boundsOf(second);
  ASSERT_LT(r.Left, r.Right);

  // Over the board: the board, and the cursor on it.
  const TPoint middle{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  // The last argument moves the cursor to the hit, which the location checks below depend on.
  TPickResult hit = control->pickAt(middle, false, true);
  EXPECT_TRUE(hit.found);
  EXPECT_EQ(hit.entity, second);
  const TBox box = second->getBox();
  // The margin of 100 units is 1 cm, room for the step from whole window pixels back to the scene.
  EXPECT_GT(control->getCursor()->get_location().x, box.xMin - 100);
  EXPECT_LT(control->getCursor()->get_location().x, box.xMax + 100);
  EXPECT_EQ(control->pickAt(middle, true, false).entity, nullptr);  // not inside the selection
  EXPECT_EQ(control->correlatePoint(middle)->getCount(), 1);

  // Empty space: no entity, but the face of the working box behind the point.
  bool tried = false;
  // Searches a 4-pixel grid for a point that has no entity but does have a face behind it. The
  // flag ends both loops at the first such point, and the check after them keeps the test from
  // passing without having found one.
  for (std::int32_t y = 2; y < 120 && !tried; y += 4)
    for (std::int32_t x = 2; x < 160 && !tried; x += 4) {
      if (control->correlatePoint({x, y})->getCount() != 0) continue;
      const TPickResult wall = control->pickPosition({x, y}, false);
      if (!wall.found) continue;
      tried = true;
      const TPickResult empty = control->pickAt({x, y}, false, false);
      EXPECT_TRUE(empty.found);
      EXPECT_EQ(empty.entity, nullptr);
      EXPECT_EQ(empty.face, wall.face);
    }
  EXPECT_TRUE(tried);
}

TEST_F(ControlRenderer, AFrameTakesOnlyTheEntitiesWhollyInsideIt) {
  control->render(true, false, false, false, false);
  TEntity* first = container->getChild(0);
  const TRect r = boundsOf(first);
  // One pixel is added on each side, so the outline lies strictly inside the frame.
  IPtr<IEntityList> inside = control->correlateFrame({r.Left - 1, r.Top - 1, r.Right + 1, r.Bottom + 1});
  EXPECT_GE(inside->indexOf(first), 0);
  // This frame ends at the middle of the board: it touches the board's triangles but does not hold
  // them all, so the board must be missing from the list.
  const TRect cut{r.Left - 1, r.Top - 1, (r.Left + r.Right) / 2, r.Bottom + 1};
  EXPECT_LT(control->correlateFrame(cut)->indexOf(first), 0);

  // A change to the project is seen before the next pick: the freed board is no longer found.
  const TPoint middle{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  first->free();
  // No render call stands between the freeing and the pick, so the pick itself has to bring the
  // triangles up to date.
  EXPECT_EQ(control->pickAt(middle, false, false).entity, nullptr);
}

TEST_F(ControlRenderer, ShowingTheShadowsResolvesTheLightsAgainOrRendersAnew) {
  control->showShadows();  // not photorealistic: a new redraw
  finish();
  // Two finishes are counted: the wireframe picture shown at once and the shaded one from the idle
  // queue.
  EXPECT_EQ(done, 2);

  board(2000, 3500, 2000)->setName(std::string(LightNamePrefix) + " 100");
  container->changed(true, true);
  settings.rsFlags.include(renderShadowMap);
  renderSettings->setSettings(settings);
  finish();
  const QImage finished = renderer().getWindowPicture();
  shown.clear();
  control->showShadows();
  // In the photorealistic mode one picture appears at once, without idle steps, and it must equal
  // the one already finished.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], finished);
}

TEST_F(ControlRenderer, AFrameShownAndHiddenLeavesNoTrace) {
  control->render(true, false, false, false, false);
  // This is a copy, so later drawing in the window does not alter it.
  const QImage before = renderer().getWindowPicture();
  // The window is 160 x 120. The first frame lies inside it, the second is one pixel high and
  // passes both side edges, and the third runs over the bottom right corner.
  for (const TRect& frame : {TRect{10, 10, 90, 70}, TRect{-20, 50, 200, 51}, TRect{150, 100, 170, 130}}) {
    control->showFrame(frame);
    EXPECT_NE(renderer().getWindowPicture(), before);
    EXPECT_EQ(shown.back(), renderer().getWindowPicture());
    control->hideFrame(frame);
    EXPECT_EQ(renderer().getWindowPicture(), before);
  }
}

// A furnished room: a checkered floor and two walls, a board, a mesh, a glass pane and a lamp under the
// ceiling.
class FurnishedRoom : public SoftwareRenderers {
 protected:
  // The old folder is saved in the initializer, before the body points the global to the temporary
  // one.
  FurnishedRoom() : _savedMaterials(MaterialsFolder) {
    MaterialsFolder = temp.file("Materials") + "/";
    std::filesystem::create_directories(MaterialsFolder);
    // Emptying the cache makes sure that textures loaded under the former folder are not used in
    // place of the files written below.
    ReleaseTextureCache();
    RegisterMeshFactories();
    RegisterMeshedShapeClass();
    while (container->getChildCount() > 0) container->getChild(0)->free();
    // The room measures 4 x 2.5 x 3 m in units of 0.1 mm. The base fixture fitted the view to a
    // smaller box, so it has to be fitted again.
    container->setWorkingBox(MakeBox(0, 0, 0, 40000, 25000, 30000));
    view.setBox(container->getWorkingBox());
    view.update();

    checker("floor.bmp", 0xFFC8C0B0u, 0xFF807060u);
    testing::WriteImage(MaterialsFolder + "wall.bmp", 8, 8, 0xFFE0D8C8u);
    testing::WriteImage(MaterialsFolder + "oak.bmp", 8, 8, 0xFFB07040u);
    testing::WriteImage(MaterialsFolder + "glass.bmp", 8, 8, 0xFF6080E0u);
    testing::WriteImage(MaterialsFolder + "green.bmp", 8, 8, 0xFF40A060u);
    TRoom* room = container->getRoom();
    // The walls towards the viewer have no material, so the room is seen open.
    for (TNWall w : {wallN, wallW}) room->setMaterialName(w, "wall.bmp");
    room->setMaterialName(wallFloor, "floor.bmp");

    board(4000, 0, 4000)->setMaterialName("oak.bmp");
    TFlatShape* glass = board(16000, 0, 14000, TFace::Back);
    glass->setMaterialName("glass.bmp");
    glass->setIsTransparent(true);
    auto* mesh = static_cast<TMeshedShape*>(TMeshedShape::classInfo.create());
    mesh->setOwner(container.container);
    mesh->setParent(container.container);
    mesh->setMaterialName("green.bmp");
    mesh->setBox(MakeBox(26000, 0, 6000, 32000, 6000, 12000));
    // A height of 25000 is the top of the working box, so the lamp hangs at the ceiling.
    TFlatShape* lamp = board(18000, 25000, 12000, TFace::Top);
    lamp->setName(std::string(LightNamePrefix) + " 100");
    lamp->rotate(std::numbers::pi, 0, 0, true);
    container->changed(true, true);
    settings.rsFlags.include(renderTransparent);
  }
  ~FurnishedRoom() override {
    while (container->getChildCount() > 0) container->getChild(0)->free();
    // The shapes are freed first, then the cache is emptied while the folder is still the
    // temporary one, so none of these textures reach a later test.
    ReleaseTextureCache();
    MaterialsFolder = _savedMaterials;
  }

  // An 8 x 8 image of 2 x 2 squares in two colours.
  void checker(const std::string& name, std::uint32_t a, std::uint32_t b) {
    TDIBHolder dib = CreateDIB(8, 8, 4);
    for (std::int32_t y = 0; y < 8; ++y)
      for (std::int32_t x = 0; x < 8; ++x) {
        // Integer division groups the pixels in pairs: (2, 0) gives 1 + 0, odd, and takes b; (2,
        // 2) gives 1 + 1, even, and takes a.
        const std::uint32_t pixel = ((x / 2 + y / 2) % 2 == 0) ? a : b;
        std::memcpy(dib->scanLine(y) + x * 4, &pixel, 4);
      }
    SaveDIBToFile(MaterialsFolder + name, TDIBFileKind::dfkBMP, *dib);
  }

  testing::TTempFolder temp;

 private:
  std::string _savedMaterials;
};

TEST_F(FurnishedRoom, EveryQualityAndThePhotorealisticModeMatchTheirGoldenImages) {
  for (const auto& [quality, name] : {std::pair{rqWireframe, "room_wireframe.png"},
                                      {rqWhite, "room_white.png"},
                                      {rqColors, "room_colors.png"},
                                      {rqTextures, "room_textures.png"}}) {
    settings.rsQuality = quality;
    ExpectGolden(*picture(), name);
  }
  // The quality is still rqTextures from the last turn of the loop, so the photorealistic picture
  // is a textured one.
  settings.rsFlags.include(renderShadowMap);
  ExpectGolden(*picture(), "room_photorealistic.png");
}

TEST_F(SoftwareRenderers, TheSelectionGetsItsOutlineProjectionsAndHandlesOnItsMiddlePlane) {
  TEntity* board = container->getChild(0);
  view.setBox(board->getBox());
  view.setOrientation(voPlan);
  view.setSize({160, 120});
  view.update();
  TPolyline outline({}, 0, false), projections({}, 0, false);
  std::vector<THandleInfo> handles;
  AddSelectionOutlines(*container.container, outline, view);
  // With nothing selected the function returns false and the outline and handle lists stay empty.
  EXPECT_FALSE(CollectSelectionHandles(*container.container, handles, view));
  EXPECT_EQ(outline.getCount(), 0);
  EXPECT_TRUE(handles.empty());

  container->selectEntity(board);
  AddSelectionOutlines(*container.container, outline, view);
  AddSelectionProjections(*container.container, projections, view);
  EXPECT_TRUE(CollectSelectionHandles(*container.container, handles, view));
  // A box has 12 edges, and the projections add 12 lines for each of three directions.
  EXPECT_EQ(outline.getCount(), 12);
  EXPECT_EQ(projections.getCount(), 36);
  ASSERT_EQ(handles.size(), 8u);

  // The board is thinner than 0.1 m: seen from above, its handles lie half its thickness down.
  const TBox box = board->getBox();
  ASSERT_LT(BoxExtent(box, yAxis), 1000);
  // Repeats the path of a scene point to the window: units to metres by 0.0001, the view matrix,
  // division by w, then the scaling to pixels. Handle 0 belongs to the corner at xMin and zMax,
  // halfway up the board.
  const TVector_4 middle = TransformVector(
      view.scaleMtx, Dehomogenize(TransformVector(
                         view.obsViewMtx, MakeVector(box.xMin * 0.0001, (box.yMin + box.yMax) / 2 * 0.0001,
                                                     box.zMax * 0.0001))));
  EXPECT_NEAR(handles[0].point.x, middle.x, 1e-6);
  EXPECT_NEAR(handles[0].point.y, middle.y, 1e-6);
  EXPECT_NEAR(handles[0].point.z, middle.z, 1e-9);
  for (std::size_t k = 0; k < handles.size(); ++k) {
    // Each stands HandleSize + 1 pixels off the outline, corners along the diagonal.
    const double off =
        std::hypot(handles[k].position.X - handles[k].point.x, handles[k].position.Y - handles[k].point.y);
    // Even handles are corners, moved 4 pixels along both axes and so about 5.66 away; odd ones
    // move 4 along one axis. Rounding to whole pixels can shift a position by up to 0.71, which
    // the tolerance of 0.75 covers.
    EXPECT_NEAR(off, k % 2 == 0 ? 4 * std::sqrt(2.0) : 4, 0.75) << k;
  }
}

TEST_F(ControlRenderer, TheSelectionAndItsHandlesAreDrawnAndFoundOnlyInTheEditorsWindow) {
  container->selectEntity(container->getChild(1));
  container->changed(true, true);
  auto outlinePixels = [](const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == qRgb(0x67, 0x67, 0xFF);
    return count;
  };
  // The catalog picture is rendered from the same project with the same selection, yet must not
  // contain the outline colour.
  EXPECT_EQ(outlinePixels(testing::ImageOfDIB(*picture())), 0);

  // The rendering is not forced, so it relies on the change reported above to bring in the
  // selection.
  control->render(false, false, false, false, false);
  const QImage& window = renderer().getWindowPicture();
  EXPECT_GT(outlinePixels(window), 0);
  const THandleInfo& handle = renderer().getHandles().at(2);
  EXPECT_EQ(window.pixel(handle.position.X, handle.position.Y), qRgb(0, 0, 0));
  // A point 3 pixels off the centre in both directions still hits the handle, and the hit passes
  // the handle's modifiers to the cursor.
  EXPECT_TRUE(control->findHandle({handle.position.X + 3, handle.position.Y - 3}));
  EXPECT_EQ(control->getCursor()->get_modifiers(), handle.modifiers);
  EXPECT_FALSE(control->findHandle({-100, -100}));
}

TEST_F(SoftwareRenderers, EntityLabelsAreDrawnOnlyWhenAskedFor) {
  // Qt needs a GUI application for drawing text, so this is set up before the first picture.
  const testing::TOffscreenGui gui;
  // The name lies outside ASCII, so the label also goes through the decoding of UTF-8 text.
  container->getChild(0)->setName("Полка");
  const TDIBHolder unlabelled = picture();
  settings.rsFlags.include(renderLabels);
  const TDIBHolder labelled = picture();
  EXPECT_FALSE(SamePixels(*unlabelled, *labelled));
}

TEST_F(SoftwareRenderers, TheFactoryMakesPictureRenderersAndAnOversizedPictureRaises) {
  CRendererFactoryClass factory = GetSoftwareRendererFactory();
  ASSERT_NE(factory, nullptr);
  // Asking twice returns the same factory, so callers may compare factories by pointer.
  EXPECT_EQ(factory, GetSoftwareRendererFactory());
  const IPtr<IRenderSettings> renderSettings = new_render_settings();
  EXPECT_TRUE(dynamic_cast<TControlRenderer*>(
      factory->createControlRenderer(container.container, nullptr, renderSettings.get()).get()));
  const IPtr<IImageRenderer> exporter = factory->createExportRenderer();
  ASSERT_TRUE(exporter);
  exporter->setMultiplier(3);
  EXPECT_EQ(exporter->getMultiplier(), 3);
  // The picture would have 2^40 pixels, more than a 32-bit count can hold. The request must end in
  // an exception and not in a truncated size.
  EXPECT_THROW(exporter->render(container.container, &view, settings, 1 << 20, 1 << 20, false, 0, nullptr),
               EInvalidGraphic);
}

}  // namespace
}  // namespace quorix
