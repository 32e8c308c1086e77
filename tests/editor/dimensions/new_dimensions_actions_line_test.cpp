/*
 * Runs the horizontal and the vertical dimension action on a project double with a selection and
 * reads the outcome from its fake view. Each selected element must get a line of its own, holding
 * one dimension tied to that element's first and last edge. The counters on project->dimensions
 * show that the work happens inside a single bracket, which must also be closed when adding fails.
 */
#include "editor/dimensions/new_dimensions_actions_line.h"

#include <gtest/gtest.h>

#include "editor/dimensions/dimension_doubles.h"

namespace quorix {
namespace {

TEST(SingleDimensionActions, EachElementGetsItsOwnLineJustOutsideItsFirstCorner) {
  struct {
    CDimensionActionClass action;
    bool horizontal;
    // One level for each element, 0.1 below its lower corner on the axis across the line.
    // Horizontal lines use y: 0.5 - 0.1 = 0.4 for both. Vertical lines use x: 0.2 - 0.1 = 0.1 and
    // 2.0 - 0.1 = 1.9.
    double levels[2];
  } const cases[] = {
      // Two elements at the same height: two lines at one level below their first corner.
      {&CHorizontalDimensionAction::instance, true, {0.4, 0.4}},
      {&CVerticalDimensionAction::instance, false, {0.1, 1.9}},
  };
  for (const auto& c : cases) {
    const IPtr<test::TDimensionedProject> project = make<test::TDimensionedProject>();
    INEntity* first = project->select(TBox{0.2, 0.5, 0, 1.0, 0.9, 1});
    INEntity* second = project->select(TBox{2.0, 0.5, 0, 2.6, 0.7, 1});
    c.action->execute(project.get());
    test::TFakeView& view = project->view();
    ASSERT_EQ(view.lines.size(), 2u) << c.action->caption();
    EXPECT_EQ(project->dimensions->brackets, 1);
    EXPECT_EQ(project->dimensions->open, 0);
    EXPECT_EQ(view.linesAddedOutsideBracket, 0);
    INEntity* const entities[] = {first, second};
    for (std::size_t i = 0; i < 2; ++i) {
      test::TFakeLine& line = view.line(i);
      EXPECT_EQ(line.getHorizontal(), c.horizontal);
      EXPECT_DOUBLE_EQ(line.level, c.levels[i]) << c.action->caption() << " line " << i;
      ASSERT_EQ(line.dimensions.size(), 1u);
      const test::TFakeDimension& dimension = line.dimension(0);
      EXPECT_EQ(dimension.start->entity, entities[i]);
      EXPECT_EQ(dimension.start->tie, dtFirst);
      EXPECT_EQ(dimension.stop->entity, entities[i]);
      EXPECT_EQ(dimension.stop->tie, dtLast);
    }
  }
}

TEST(SingleDimensionActions, AnErrorGoesUpAfterTheBracketClosedKeepingWhatWasAdded) {
  const IPtr<test::TDimensionedProject> project = make<test::TDimensionedProject>();
  project->select(0, 1);
  project->select(2, 3);
  project->view().failAt = 1;
  EXPECT_THROW(CHorizontalDimensionAction::instance.execute(project.get()), EInvalidOp);
  EXPECT_EQ(project->dimensions->open, 0);
  // Closing the bracket rolls nothing back: one line stays in the view although two elements were
  // selected.
  EXPECT_EQ(project->view().lines.size(), 1u);
}

}  // namespace
}  // namespace quorix
