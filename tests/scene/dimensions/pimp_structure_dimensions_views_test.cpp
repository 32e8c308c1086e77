/*
 * Checks how dimension views turn chains of dimensions into strips, text labels and hit zones. A
 * test builds a TRoot, adds lines and free or tied dimensions to one of its views, then runs a
 * TScan, which fills recorded strips and labels and also writes screen rectangles and levels back
 * into the lines. Expected pixels come from TPlanView::px, so geometry is stated in metres.
 * Display formats, the helper line switch and the selection are globals, so drawing tests hold a
 * TFormats and put back or clear what they change.
 */
#include "scene/dimensions/pimp_structure_dimensions_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/config/format_settings.h"
#include "scene/dimensions/pimp_structure_dimensions_arrows.h"
#include "tests/scene/dimensions/dimension_fixtures.h"
#include "tests/scene/dimensions/dimension_test_support.h"

namespace quorix {
namespace {

using dimensions_test::AddBlock;
using dimensions_test::AddFree;
using dimensions_test::TRoot;
using dimensions_test::TStrips;
using scene_test::TBlock;
using scene_test::TProjectHolder;

// The plan view of the fixtures, with its arrow width.
struct TPlanView {
  // The view has to be set up before the arrow width is taken, because the width is derived from
  // the arrow size of that view.
  TPlanView() {
    dimensions_test::SetPlanView(view);
    w = CArrowStyle::getWidth(view.calcArrowSize());
  }
  // Maps metres to pixels at 100 pixels per metre with the origin at 500, for both axes: 1.5 m
  // gives 650. The expected values use the same rounding to the nearest integer throughout, so
  // exact comparison works.
  static std::int32_t px(double metres) {
    return static_cast<std::int32_t>(std::nearbyint(100 * metres + 500));
  }

  TViewInfo view;
  double w = 0;
};

// Owns the global display format for one test. Declare it before anything that scans, since label
// texts and the smallest drawn length depend on it; the destructor releases it again.
struct TFormats {
  TFormats() { CreateDefaultFormatSettings(); }
  ~TFormats() { ReleaseDefaultFormatSettings(); }
  double step() const { return static_cast<double>(DisplayFormatSettings->roundValue(false)); }
};

// Runs one scan on construction. The labels list and the strips are set up by their member
// initialisers before the constructor body uses them, and each TScan starts empty, so two scans of
// one view can be compared. The reference cast throws if the view does not implement the internal
// interface.
struct TScan {
  TScan(CDimensionView& v, const TViewInfo& info) {
    dynamic_cast<CInternalDimensionView&>(v).scan(info, *labels, strips);
  }
  IPtr<CList<TTextLabelRec>> labels = make<CList<TTextLabelRec>>();
  TStrips strips;
};

// Orientations and captions are paired by index, so both arrays must keep the same order and
// length as the loop bound.
TEST(DimensionViews, NamesCaptionsAndPlanes) {
  TRoot r;
  const TNViewOrientation all[] = {voCustom, voAxonometry, voPlan, voN, voW, voS, voE};
  const char* captions[] = {"Перспектива", "Аксонометрия", "План",     "Вид спереди",
                            "Вид справа",  "Вид сзади",    "Вид слева"};
  for (int i = 0; i < 7; ++i) {
    CDimensionView& v = r.view(all[i]);
    EXPECT_EQ(v.getOrientation(), all[i]);
    EXPECT_EQ(v.getCaption(), captions[i]);
    EXPECT_DOUBLE_EQ(v.getSpacing(), 0.1);
  }
  // Three different coordinates show which axis lands where: the plan drops y and gives (1, 3),
  // voS keeps 2 as its vertical value, voE takes 3 as its horizontal one, and the perspective
  // yields 0.
  const auto plane = [&](TNViewOrientation o) { return r.view(o).toPlane(1, 2, 3); };
  EXPECT_EQ(plane(voPlan).x, 1);
  EXPECT_EQ(plane(voPlan).y, 3);
  EXPECT_EQ(plane(voS).y, 2);
  EXPECT_EQ(plane(voE).x, 3);
  EXPECT_EQ(plane(voCustom).x, 0);
  auto& w = dynamic_cast<CDimensionViewParallel&>(r.view(voW));
  // With false the first component goes to y and the second to z, while x stays 0.
  const float3 p = w.toSpace({1, 2}, false);
  EXPECT_EQ((std::vector<double>{p.x, p.y, p.z}), (std::vector<double>{0, 1, 2}));
  const float4 cut = w.calc_plane(true, 5);
  EXPECT_EQ((std::vector<double>{cut.x, cut.y, cut.z, cut.w}), (std::vector<double>{0, 0, 1, 5}));
  EXPECT_EQ(dynamic_cast<CDimensionViewParallel&>(r.view(voN)).arrowDirection(), 1);
  EXPECT_EQ(dynamic_cast<CDimensionViewParallel&>(r.plan()).arrowDirection(), -1);
}

// The block's box spans x 1 to 3, y 0 to 1 and z 0.5 to 1.5. In plan a horizontal tie therefore
// reads x, with the middle at (1 + 3) / 2 = 2, and a vertical one reads z. A null entity yields 0.
TEST(DimensionViews, TiedValuesAndExtensionLevelsComeFromTheEntityBox) {
  TProjectHolder project;
  TBlock* block = AddBlock(project, 1, 0, 0.5, 3, 1, 1.5);
  TRoot r;
  auto& plan = dynamic_cast<CDimensionViewParallel&>(r.plan());
  INEntity* entity = block->getNEntity();
  EXPECT_DOUBLE_EQ(plan.tieValue(entity, dtFirst, true), 1);
  EXPECT_DOUBLE_EQ(plan.tieValue(entity, dtMiddle, true), 2);
  EXPECT_DOUBLE_EQ(plan.tieValue(entity, dtLast, true), 3);
  EXPECT_DOUBLE_EQ(plan.tieValue(entity, dtLast, false), 1.5);
  EXPECT_DOUBLE_EQ(plan.tieValue(nullptr, dtLast, true), 0);

  CDimensionLine* line = plan.add(true, 2);
  CDimension* d = line->addDimension();
  d->start()->do_tie(entity, dtFirst);
  d->stop()->do_tie(4.0);
  // The extension line starts at the box edge nearest the dimension line: with the line at 2,
  // above z 0.5 to 1.5, that is 1.5, and with the line at -1 it is 0.5. A free end has no box, so
  // its level equals the line's own and the extension has no length.
  EXPECT_DOUBLE_EQ(plan.extensionLevel(*d->start(), *line), 1.5);
  EXPECT_DOUBLE_EQ(plan.extensionLevel(*d->stop(), *line), 2);
  line->setLevel(1);  // crossing the entity: no extension line
  EXPECT_DOUBLE_EQ(plan.extensionLevel(*d->start(), *line), 1);
  line->setLevel(-1);
  EXPECT_DOUBLE_EQ(plan.extensionLevel(*d->start(), *line), 0.5);
  // Inside a hidden group the extension line has no length.
  TGroup* group = project->add(make<TGroup>());
  block->setParent(group);
  group->setHidden(true);
  EXPECT_DOUBLE_EQ(plan.extensionLevel(*d->start(), *line), -1);
}

// Scans the same line three times: with one dimension, after a change of unit name, and with a
// second dimension. A single dimension gives five strips and no bar; two give 1 + 2 * 5 = 11, with
// the bar first so that the others are drawn over it.
TEST(DimensionViews, AChainGetsAGreyBarTwoArrowWidthsBeyondItsEnds) {
  TFormats formats;
  TPlanView pv;
  TRoot r;
  CDimensionLine* single = r.plan().add(true, 1);
  AddFree(*single, 1, 2);
  TScan one(r.plan(), pv.view);
  ASSERT_EQ(one.strips.strips.size(), 5u);  // two extension lines, dimension line, two end strokes
  EXPECT_EQ(one.strips.strips[0].width, 0);
  EXPECT_EQ(one.strips.strips[3].antialias, true);
  EXPECT_EQ(one.strips.strips[2].color, (TSingleRGBA{0, 0, 0, 1}));
  ASSERT_EQ(one.labels->getCount(), 1);
  const TTextLabelRec label = one.labels->getItem(0);
  EXPECT_EQ(label.labelText, DisplayFormatSettings->formatValue(1, 1.0));
  // The label is centred between the ends at 1 and 2, on the line's level, and its width is the
  // full pixel width of the dimension's rectangle.
  EXPECT_EQ(label.labelPosition, (TPoint{TPlanView::px(1.5), TPlanView::px(1)}));
  EXPECT_EQ(label.labelWidth, single->object(0)->_rect_full.Right - single->object(0)->_rect_full.Left);
  EXPECT_EQ(single->_int_level, TPlanView::px(1));
  // The text follows a change of the display format.
  DisplayFormatSettings->setUnitsName("m");
  TScan metres(r.plan(), pv.view);
  EXPECT_EQ(metres.labels->getItem(0).labelText, DisplayFormatSettings->formatValue(1, 1.0));
  EXPECT_NE(metres.labels->getItem(0).labelText, label.labelText);

  AddFree(*single, 2, 3);
  TScan two(r.plan(), pv.view);
  ASSERT_EQ(two.strips.strips.size(), 11u);
  const TStrips::TStrip& bar = two.strips.strips[0];
  EXPECT_EQ(bar.color, (TSingleRGBA{0.5f, 0.5f, 0.5f, 0.5f}));
  ASSERT_EQ(bar.lines.size(), 1u);
  EXPECT_EQ(bar.lines[0].x0, TPlanView::px(1 - 2 * pv.w));
  EXPECT_EQ(bar.lines[0].x1, TPlanView::px(3 + 2 * pv.w));
  EXPECT_EQ(bar.lines[0].y0, TPlanView::px(1));
  // The chain's rectangle takes the bar's horizontal extent and reaches one arrow width above and
  // below the level.
  EXPECT_EQ(single->_rect_full, (TRect{TPlanView::px(1 - 2 * pv.w), TPlanView::px(1 - pv.w),
                                       TPlanView::px(3 + 2 * pv.w), TPlanView::px(1 + pv.w)}));
}

// Each segment of a dimension is a strip of its own: b the chain's bar, h an extension line (width
// 0), l the dimension line (width 1), e an end stroke (width 1, antialiased).
TEST(DimensionViews, EverySegmentIsAStripOfItsOwn) {
  TFormats formats;
  TPlanView pv;
  struct Case {
    int dimensions;
    bool helpers;
    const char* strips;
  };
  const Case cases[] = {
      {1, true, "hhlee"},
      {1, false, "lee"},
      {2, true, "bhhleehhlee"},
      {2, false, "bleelee"},
      {3, true, "bhhleehhleehhlee"},
      {3, false, "bleeleelee"},
  };
  // The switch is global, so its value is kept here and put back after the loop; otherwise later
  // tests would count different strips.
  const bool helpers = DimensionHelperLines;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dimensions << (c.helpers ? " with" : " without") << " helper lines");
    DimensionHelperLines = c.helpers;
    TRoot r;
    CDimensionLine* line = r.plan().add(true, 1);
    for (int i = 0; i < c.dimensions; ++i) AddFree(*line, 1 + i, 2 + i);
    TScan scan(r.plan(), pv.view);
    std::string kinds;
    for (const TStrips::TStrip& strip : scan.strips.strips) {
      EXPECT_EQ(strip.lines.size(), 1u);
      // Grey has to be tested first: the bar shares width 1 and no antialiasing with a dimension
      // line, and would otherwise be read as 'l'. An unexpected mix shows up as '?' in the
      // compared string.
      const bool grey = strip.color == TSingleRGBA{0.5f, 0.5f, 0.5f, 0.5f};
      kinds += grey && strip.width == 1 && !strip.antialias ? 'b'
               : strip.width == 0 && !strip.antialias       ? 'h'
               : strip.width == 1 && !strip.antialias       ? 'l'
               : strip.width == 1                           ? 'e'
                                                            : '?';
    }
    EXPECT_EQ(kinds, c.strips);
  }
  DimensionHelperLines = helpers;
}

// A length of half a step draws nothing, while exactly one step is drawn, so the limit itself
// counts as visible.
TEST(DimensionViews, BelowOneDisplayStepNothingIsDrawnAndTheRectanglesStay) {
  TFormats formats;
  TPlanView pv;
  TRoot r;
  const double step = formats.step();
  ASSERT_GT(step, 0);
  CDimensionLine* line = r.plan().add(true, 1);
  CDimension* tiny = AddFree(*line, 0, step / 2);
  // Arbitrary values that no scan would produce here, so any write to the rectangles during the
  // empty scan is noticed.
  const TRect kept{1, 2, 3, 4};
  tiny->_rect_full = kept;
  line->_rect_full = kept;
  TScan none(r.plan(), pv.view);
  EXPECT_TRUE(none.strips.strips.empty());
  EXPECT_EQ(none.labels->getCount(), 0);
  EXPECT_EQ(tiny->_rect_full, kept);
  EXPECT_EQ(line->_rect_full, kept);
  tiny->stop()->do_tie(step);
  TScan drawn(r.plan(), pv.view);
  EXPECT_EQ(drawn.strips.strips.size(), 5u);
  EXPECT_EQ(drawn.labels->getCount(), 1);
}

// Three lines exist, but the one on the invisible layer adds no strips, which leaves 2 * 5 = 10.
// The unselected line comes first in black and the selected one afterwards in blue, although it
// was added earlier.
TEST(DimensionViews, TheSelectionIsDrawnBlueInTheSecondPassAndHiddenLayersNot) {
  TFormats formats;
  TPlanView pv;
  TRoot r;
  r.root->setOrientation(voPlan);
  CDimensionLine* selected = r.plan().add(true, 1);
  AddFree(*selected, 1, 2);
  CDimensionLine* other = r.plan().add(true, 2);
  AddFree(*other, 1, 2);
  CDimensionLine* hidden = r.plan().add(true, 3);
  AddFree(*hidden, 1, 2);
  hidden->setLayer(r.layers().add().get());
  r.layers().object(1)->setVisible(false);
  // The first number is the line index; -1 as the dimension selects the line as a whole.
  DimensionSelection = {0, -1};
  TScan scan(r.plan(), pv.view);
  ASSERT_EQ(scan.strips.strips.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(scan.strips.strips[i].color, i < 5 ? (TSingleRGBA{0, 0, 0, 1}) : (TSingleRGBA{0, 0, 1, 1}));
  }
  // Strip 7 is the third of the second pass, after two extension lines, so it is the dimension
  // line, and its level of 1 identifies the selected line.
  EXPECT_EQ(scan.strips.strips[7].lines[0].y0, TPlanView::px(1));
  // A selection that names nothing any more is cleared.
  DimensionSelection = {5, 0};
  TScan cleared(r.plan(), pv.view);
  EXPECT_TRUE(IsDimensionSelectionEmpty());
}

// The two lines lie half an arrow width apart, so a point on one is also close to the other and
// the distance has to decide.
TEST(DimensionViews, CorrelationPicksTheNearerLineAndTheZoneUnderThePoint) {
  TFormats formats;
  TPlanView pv;
  TRoot r;
  CDimensionLine* far = r.plan().add(true, 1);
  AddFree(*far, 1, 3);
  CDimensionLine* near = r.plan().add(true, 1 + pv.w / 2);
  AddFree(*near, 0, 0.5);
  AddFree(*near, 1, 3);
  // The result is not read; the scan runs because it writes screen positions into the lines before
  // points are correlated with them.
  TScan scan(r.plan(), pv.view);
  auto& plan = r.plan();
  TDimensionSelection s;
  // Lies exactly on the nearer line at level 1 + w / 2, two arrow widths inside the dimension from
  // 1 to 3. That dimension was added second, hence index 1.
  const TPoint start{TPlanView::px(1 + 2 * pv.w), TPlanView::px(1 + pv.w / 2)};
  EXPECT_EQ(plan.correlate(start, s), correlationStart);
  EXPECT_EQ(s.dsLine, 1);
  EXPECT_EQ(s.dsDimension, 1);
  const TPoint stop{TPlanView::px(3 - 2 * pv.w), TPlanView::px(1)};
  EXPECT_EQ(plan.correlate(stop, s), correlationStop);
  EXPECT_EQ(s.dsLine, 0);
  const TPoint middle{TPlanView::px(2), TPlanView::px(1)};
  EXPECT_EQ(plan.correlate(middle, s), correlationDimension);
  EXPECT_EQ(plan.correlate(TPoint{0, 0}, s), correlationNone);
  EXPECT_EQ(s.dsLine, -1);
}

TEST(DimensionViews, PerspectiveAndAxonometryDrawAndHitNothing) {
  TFormats formats;
  TPlanView pv;
  TRoot r;
  for (const TNViewOrientation o : {voCustom, voAxonometry}) {
    const IPtr<INDimensionLine> line = r.root->getView(o)->addLine(true);
    AddFree(*DimensionObjectOf<CDimensionLine>(line.get()), 1, 3);
    TScan scan(r.view(o), pv.view);
    EXPECT_TRUE(scan.strips.strips.empty());
    EXPECT_EQ(scan.labels->getCount(), 0);
    // Filled with a plausible selection beforehand, so the -1 below proves that a miss resets the
    // line index.
    TDimensionSelection s{1, 1};
    EXPECT_EQ(r.view(o).correlate(TPoint{TPlanView::px(2), TPlanView::px(0)}, s), correlationNone);
    EXPECT_EQ(s.dsLine, -1);
    EXPECT_DOUBLE_EQ(r.view(o).tieValue(nullptr, dtFirst, true), 0);
  }
}

}  // namespace
}  // namespace quorix
