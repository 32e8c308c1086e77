/*
 * Checks the tie actions, which put one line on the view and fill it with a chain of dimensions
 * running from one edge of the project to the other. Overlapping elements are merged into runs,
 * and the gaps between runs get dimensions too. ProjectOf() builds a project from extents in
 * thousandths and Spans() reads the resulting chain back in the same unit, so whole numbers can be
 * compared exactly. The fixed cases pin down merging, ties, the level of the line and failure,
 * while the random test checks the properties that any selection must keep.
 */
#include "editor/dimensions/new_dimensions_actions_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "editor/dimensions/dimension_doubles.h"

namespace quorix {
namespace {

using TSpan = std::pair<int, int>;

// The dimensions of the line, as thousandths of a metre.
std::vector<TSpan> Spans(test::TFakeLine& line) {
  std::vector<TSpan> spans;
  for (std::size_t i = 0; i < line.dimensions.size(); ++i) {
    const test::TFakeDimension& d = line.dimension(i);
    // Rounding comes before the cast because a cast alone cuts off the fraction: a value a hair
    // below 0.6 m would become 599 instead of 600.
    spans.emplace_back(static_cast<int>(RoundHalfEven(d.start->getValue() * 1000)),
                       static_cast<int>(RoundHalfEven(d.stop->getValue() * 1000)));
  }
  return spans;
}

IPtr<test::TDimensionedProject> ProjectOf(const TSpan& extent, const std::vector<TSpan>& elements) {
  const IPtr<test::TDimensionedProject> project = make<test::TDimensionedProject>();
  project->dimensionBox = TBox{extent.first / 1000.0, 0, 0, extent.second / 1000.0, 3, 3};
  for (const auto& [a, b] : elements) project->select(TBox{a / 1000.0, 1, 0, b / 1000.0, 2, 1});
  return project;
}

TEST(TieActions, TheChainRunsThroughEveryRunWithADimensionForEachGap) {
  struct {
    std::vector<TSpan> elements;
    // Listed in the order in which the action adds the dimensions. In the first case 0..600 and
    // 400..1000 overlap and become 0..1000; then come the gap to 1200, the run 1200..1800 and the
    // rest up to 3000. No gap precedes the first run because it starts at the project's edge.
    std::vector<TSpan> chain;
  } const cases[] = {
      {{{0, 600}, {400, 1000}, {1200, 1800}}, {{0, 1000}, {1000, 1200}, {1200, 1800}, {1800, 3000}}},
      // Touching elements stay apart, with no gap between them.
      {{{500, 1000}, {1000, 1500}}, {{0, 500}, {500, 1000}, {1000, 1500}, {1500, 3000}}},
      // An element lying inside a later one keeps its own dimension beside it.
      {{{200, 400}, {0, 1000}}, {{0, 200}, {200, 400}, {0, 1000}, {1000, 3000}}},
      // An element holding the start of an earlier one takes it over.
      {{{1000, 2000}, {500, 1500}}, {{0, 500}, {500, 2000}, {2000, 3000}}},
      {{}, {{0, 3000}}},
  };
  for (const auto& c : cases) {
    const IPtr<test::TDimensionedProject> project = ProjectOf({0, 3000}, c.elements);
    CHorizontalTieAction::instance.execute(project.get());
    ASSERT_EQ(project->view().lines.size(), 1u);
    EXPECT_TRUE(project->view().line(0).getHorizontal());
    EXPECT_EQ(Spans(project->view().line(0)), c.chain) << "case " << &c - cases;
    EXPECT_EQ(project->dimensions->brackets, 1);
    EXPECT_EQ(project->view().linesAddedOutsideBracket, 0);
  }
}

// Coordinates alone can't show which entity a dimension follows, so the ties are compared here.
// The merged run 0..1000 begins at the first element and ends at the second, and the gap after it
// starts from that same second element.
TEST(TieActions, EachEndIsTiedToTheEdgeItStandsFor) {
  const IPtr<test::TDimensionedProject> project = ProjectOf({0, 3000}, {{0, 600}, {400, 1000}, {1200, 1800}});
  const auto& selected = project->selection->entities;
  CHorizontalTieAction::instance.execute(project.get());
  test::TFakeLine& line = project->view().line(0);
  struct TTie {
    INEntity* entity;
    TNDimensionTie tie;
  };
  // The project is an entity as well, which lets the closing gap be tied to the project's own last
  // edge.
  INEntity* const p = project.get();
  const std::pair<TTie, TTie> expected[] = {
      // The run starts at the first element's edge, which lies at the project's: no gap before it.
      {{selected[0].get(), dtFirst}, {selected[1].get(), dtLast}},
      {{selected[1].get(), dtLast}, {selected[2].get(), dtFirst}},
      {{selected[2].get(), dtFirst}, {selected[2].get(), dtLast}},
      {{selected[2].get(), dtLast}, {p, dtLast}},
  };
  ASSERT_EQ(line.dimensions.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const test::TFakeDimension& d = line.dimension(i);
    EXPECT_EQ(d.start->entity, expected[i].first.entity) << i;
    EXPECT_EQ(d.start->tie, expected[i].first.tie) << i;
    EXPECT_EQ(d.stop->entity, expected[i].second.entity) << i;
    EXPECT_EQ(d.stop->tie, expected[i].second.tie) << i;
  }
}

TEST(TieActions, TheLineGoesOutsideTheProjectOnTheSelectionsSideAndClearsEarlierLines) {
  struct {
    CDimensionActionClass action;
    TBox element;
    // The levels after the first and the second run. An element at y 0.2..0.8 is nearer the low
    // side of 0..3, so the line goes to 0 - 0.1 = -0.1; one at 2.2..2.8 sends it to 3 + 0.1 = 3.1.
    double levels[2];
  } const cases[] = {
      // The project spans 0..3 on both axes; its rectangle grown by the spacing is -0.1..3.1.
      {&CHorizontalTieAction::instance, TBox{1, 0.2, 0, 2, 0.8, 1}, {-0.1, -0.2}},
      {&CHorizontalTieAction::instance, TBox{1, 2.2, 0, 2, 2.8, 1}, {3.1, 3.2}},
      {&CVerticalTieAction::instance, TBox{0.2, 1, 0, 0.8, 2, 1}, {-0.1, -0.2}},
      {&CVerticalTieAction::instance, TBox{2.5, 1, 0, 2.9, 2, 1}, {3.1, 3.2}},
  };
  for (const auto& c : cases) {
    const IPtr<test::TDimensionedProject> project = make<test::TDimensionedProject>();
    project->dimensionBox = TBox{0, 0, 0, 3, 3, 3};
    project->select(c.element);
    c.action->execute(project.get());
    // The second run finds the first line on its level and has to move one spacing of 0.1 further
    // out, to -0.2 or 3.2.
    c.action->execute(project.get());
    test::TFakeView& view = project->view();
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_NEAR(view.line(0).level, c.levels[0], 1e-12) << "case " << &c - cases;
    EXPECT_NEAR(view.line(1).level, c.levels[1], 1e-12) << "case " << &c - cases;
  }
}

TEST(TieActions, ALineOfTheOtherOrientationIsNoObstacle) {
  const IPtr<test::TDimensionedProject> project = make<test::TDimensionedProject>();
  project->dimensionBox = TBox{0, 0, 0, 3, 3, 3};
  project->select(TBox{1, 0.2, 0, 2, 0.8, 1});
  // A vertical line with the very level the horizontal one is about to take. Levels of the two
  // orientations lie on different axes, so the new line, at index 1, must still get -0.1.
  project->view().addLine(false)->setLevel(-0.1);
  CHorizontalTieAction::instance.execute(project.get());
  EXPECT_NEAR(project->view().line(1).level, -0.1, 1e-12);
}

TEST(TieActions, AnErrorGoesUpAfterTheBracketClosed) {
  const IPtr<test::TDimensionedProject> project = ProjectOf({0, 3000}, {{500, 1000}});
  project->view().failAt = 2;
  EXPECT_THROW(CVerticalTieAction::instance.execute(project.get()), EInvalidOp);
  EXPECT_EQ(project->dimensions->open, 0);
  // The failure comes while the line is being filled; the dimension already in it stays.
  EXPECT_EQ(project->view().line(0).dimensions.size(), 1u);
}

TEST(TieActions, RandomSelectionsGiveAChainCoveringTheProjectFromEdgeToEdge) {
  // The fixed seed makes a failing round repeatable with the same standard library. The
  // distributions may give other numbers with another one.
  std::mt19937 random(20261228);
  // Both bounds are included, so empty selections and elements touching the project's edges come
  // up as well.
  std::uniform_int_distribution<int> count(0, 8), coordinate(0, 3000);
  for (int round = 0; round < 300; ++round) {
    std::vector<TSpan> elements(static_cast<std::size_t>(count(random)));
    for (TSpan& e : elements) {
      e = {coordinate(random), coordinate(random)};
      // The ends are put in order, but they may be equal, so an element can have zero width. That
      // is why the spans below are only required not to run backwards.
      if (e.first > e.second) std::swap(e.first, e.second);
    }
    const IPtr<test::TDimensionedProject> project = ProjectOf({0, 3000}, elements);
    CHorizontalTieAction::instance.execute(project.get());
    std::vector<TSpan> spans = Spans(project->view().line(0));
    ASSERT_FALSE(spans.empty());
    // The two ends are checked before sorting, while the spans are still in the order the action
    // gave them.
    EXPECT_EQ(spans.front().first, 0) << "round " << round;
    EXPECT_EQ(spans.back().second, 3000) << "round " << round;
    for (const TSpan& s : spans) EXPECT_LE(s.first, s.second) << "round " << round;
    // Every element lies inside one dimension, and together they leave no gap.
    for (const TSpan& e : elements) {
      EXPECT_TRUE(std::any_of(spans.begin(), spans.end(),
                              [&](const TSpan& s) { return s.first <= e.first && e.second <= s.second; }))
          << "round " << round;
    }
    // The chain need not be sorted by start: an element inside a later one gives 0..200, 200..400,
    // 0..1000. The sweep below needs ascending starts.
    std::sort(spans.begin(), spans.end());
    int reached = 0;
    for (const TSpan& s : spans) {
      EXPECT_LE(s.first, reached) << "round " << round;
      // The maximum matters because a span may lie inside an earlier one. For 0..1000 followed by
      // 200..400 the reach must stay at 1000, or a following span from 1000 would look like a gap.
      reached = std::max(reached, s.second);
    }
  }
}

}  // namespace
}  // namespace quorix
