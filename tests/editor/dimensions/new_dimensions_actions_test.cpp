/*
 * Checks the list behind CDimensionAction::registered(): its order, its Russian captions and
 * hints, and the conditions under which its actions are enabled. The list outlives a single test,
 * so both tests call RegisterDimensionActions() first and rely on repeated calls adding nothing.
 */
#include "editor/dimensions/new_dimensions_actions.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/dimensions/dimension_doubles.h"

namespace quorix {
namespace {

TEST(DimensionActions, FourActionsRegisterOnceInToolbarOrderWithTheirTexts) {
  RegisterDimensionActions();
  // A second registration must leave the list at four entries, which the size check below proves.
  RegisterDimensionActions();
  const auto& actions = CDimensionAction::registered();
  struct {
    const char* caption;
    const char* hint;
  } const expected[] = {
      {"Вертикальная линия размеров",
       "Вертикальная линия  размеров|Добавляет вертикальную линию размеров для выбранных элементов"},
      {"Размер вертикальный", "Вертикальный размер | Добавляет вертикальные размеры для выбранных элементов"},
      {"Горизонтальная линия размеров",
       "Горизонтальная линия размеров|Добавляет горизонтальную линию размеров для выбранных элементов"},
      {"Размер горизонтальный",
       "Горизонтальный размер | Добавляет горизонтальные размеры для выбранных элементов"},
  };
  ASSERT_EQ(actions.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    // The index ties each text to a toolbar position, so reordering the registration fails here
    // even if the texts are unchanged.
    EXPECT_EQ(actions[i]->caption(), expected[i].caption) << i;
    EXPECT_EQ(actions[i]->hint(), expected[i].hint) << i;
  }
}

TEST(DimensionActions, OnlyPlansAndElevationsWithASelectionEnableThem) {
  // Without this the loop over registered() could be empty when the test runs alone, and it would
  // pass without checking anything.
  RegisterDimensionActions();
  struct {
    TNViewOrientation orientation;
    bool selected;
    // Both conditions must hold: voPlan without a selection is disabled, and so are voAxonometry
    // and voCustom with one.
    bool enabled;
  } const cases[] = {
      {voPlan, true, true}, {voN, true, true},      {voW, true, true},           {voS, true, true},
      {voE, true, true},    {voPlan, false, false}, {voAxonometry, true, false}, {voCustom, true, false},
  };
  for (const auto& c : cases) {
    const IPtr<test::TDimensionedProject> project = make<test::TDimensionedProject>();
    project->view().orientation = c.orientation;
    if (c.selected) project->select(0, 1);
    for (const CDimensionActionClass action : CDimensionAction::registered()) {
      EXPECT_EQ(action->enabled(project.get()), c.enabled)
          << action->caption() << " in view " << int(c.orientation);
    }
  }
}

}  // namespace
}  // namespace quorix
