/*
 * Tests the structure window, which shows the project and the selection as trees. Free functions
 * come first: they decide a node's text and look, where a drop lands and what a click on a check
 * box selects. The form tests then change the container, call the editor's update and read the
 * models, finding nodes by entity identity. Whether a group is expanded is kept in the entity's
 * own tag under ProjectTreeBit, and so outlives a rebuild of the tree.
 */
#include "editor/windows/structure_form.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "core/config/format_settings.h"
#include "scene/entities/figures_entity_list.h"
#include "support/grab_for_review.h"
#include "tests/editor/editor_fixture.h"

namespace quorix {
namespace {

using editor_test::TEditorTest;

// A project of a named part and a group of two (one unnamed), all of them boards.
class StructureTest : public TEditorTest {
 protected:
  StructureTest() {
    shelf = addBoard({0, 0, 0, 6000, 180, 4000}, "Полка");
    a = addBoard({0, 1000, 0, 6000, 1180, 4000}, "Дверь");
    b = addBoard({0, 2000, 0, 6000, 2180, 4000});
    // Grouping works on the selection: a starts a new one, b joins it, and group() puts both into
    // a new group.
    container()->select(a, false);
    container()->addToSelection(b);
    container()->group();
    // The new group is reached through a child, since a's parent is now that group.
    group = a->getParent();
    // Leaves the tests with an empty selection to start from.
    container()->clearSelects();
    EXPECT_EQ(group->getChildCount(), 2);
    EXPECT_EQ(b->getParent(), group);
  }
  // The sizes are written with the shared format settings, so this text changes with the units.
  std::string text(TEntity* entity) { return NodeText(*entity, InputFormatSettings.get()); }

  TFlatShape* shelf;
  TFlatShape* a;
  TFlatShape* b;
  TGroup* group;
};

TEST_F(StructureTest, NodeTexts) {
  EXPECT_EQ(text(group), "[группа]");
  group->setName("Шкаф");
  EXPECT_EQ(text(group), "Шкаф");
  const std::string sizes = text(b);
  // Reading front() of an empty string is undefined, so the test stops here if there is no text.
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.front(), '(');  // an unnamed part: only its sizes, no leading blanks
  // Both boards measure 6000 by 180 by 4000, so b's size text also serves for a. Three blanks
  // separate the name from the sizes.
  EXPECT_EQ(text(a), "Дверь   " + sizes);
  // The last argument leaves the sizes out, even for a part that has them.
  EXPECT_EQ(NodeText(*a, InputFormatSettings.get(), true), "Дверь");
}

TEST_F(StructureTest, DropDecisions) {
  // Added last, so it stands at place 2 of the project.
  TFlatShape* c = addBoard({0, 3000, 0, 100, 3100, 100}, "c");
  struct Case {
    const char* what;
    TEntity* entity;
    TEntity* target;
    TDropMode mode;
    std::optional<TDropDecision> expected;
  };
  // An expected place is counted after the dragged entity has been taken out, and -1 means the
  // end. The shelf dropped below c would come to place 3; its own earlier place 0 no longer
  // counts, which gives 2.
  TGroup* project = container();
  // group holds a (0) and b (1); the project holds shelf (0), group (1), c (2).
  const Case cases[] = {
      {"no dragged entity", nullptr, shelf, TDropMode::On, std::nullopt},
      {"no target appends to the project", a, nullptr, TDropMode::None, TDropDecision{project, -1}},
      {"above a sibling", c, shelf, TDropMode::Above, TDropDecision{project, 0}},
      {"below a later sibling counts its own place out", shelf, c, TDropMode::Below,
       TDropDecision{project, 2}},
      {"into another group", c, group, TDropMode::On, TDropDecision{group, -1}},
      {"onto its own parent", a, group, TDropMode::On, std::nullopt},
      {"onto a part", c, shelf, TDropMode::On, std::nullopt},
      {"a group onto its own child", group, a, TDropMode::Above, std::nullopt},
      {"a group into itself", group, group, TDropMode::On, std::nullopt},
      {"other mode", c, shelf, TDropMode::None, std::nullopt},
  };
  // The cases share one tree and rely on deciding a drop not moving anything; ApplyDrop does that.
  for (const Case& c : cases) EXPECT_EQ(DecideDrop(c.entity, c.target, c.mode), c.expected) << c.what;

  // The only child of a group dropped just below that group: its parent's place is counted out too.
  ApplyDrop(*b, {project, -1});
  // With b moved to the end of the project, a is the only child left.
  ASSERT_EQ(group->getChildCount(), 1);
  // The group is at place 1, so just below it is 2; with the group's own place counted out the
  // result is 1.
  EXPECT_EQ(DecideDrop(a, group, TDropMode::Below), (TDropDecision{project, 1}));
}

TEST_F(StructureTest, CheckClicks) {
  struct Case {
    std::vector<TEntity*> before;
    TEntity* clicked;
    bool keep;
    std::vector<TEntity*> after;
  };
  // Without keep, the click drops the rest of the selection and ticks the entity only if it was
  // not ticked before. With keep, just the clicked entity changes and the others hold their order.
  const Case cases[] = {
      {{}, shelf, false, {shelf}},    {{shelf}, shelf, false, {}},    {{shelf}, a, false, {a}},
      {{shelf, a}, a, false, {}},  // a ticked entity clicked alone: nothing stays
      {{shelf}, a, true, {shelf, a}}, {{shelf, a}, shelf, true, {a}},
  };
  for (const Case& c : cases) {
    container()->clearSelects();
    for (TEntity* entity : c.before) container()->addToSelection(entity);
    // Clears the bit an earlier case may have set, so that the check below sees this click alone.
    group->setTag(0);
    CheckClick(*container(), *c.clicked, c.keep, ProjectTreeBit);
    std::vector<TEntity*> selected;
    for (std::int32_t i = 0; i < container()->getSelection()->getCount(); ++i) {
      selected.push_back(container()->getSelection()->getItem(i));
    }
    // The reference points into the array, so the subtraction gives the index of the failing case.
    EXPECT_EQ(selected, c.after) << &c - cases;
    // A click on a child marks its group as expanded, even when the click unticks the child. The
    // shelf lies outside the group and leaves the tag at 0.
    EXPECT_EQ(group->getTag(), c.clicked->getParent() == group ? ProjectTreeBit : 0);
  }
}

TEST(StructureLook, BlendsByPlaceAndFlags) {
  struct Case {
    const char* what;
    TNodeLookInput input;
    TNodeLook expected;
  };
  TNodeLookInput plain;
  TNodeLookInput selectedGroup = plain;
  // A selected group counts as inside the selection itself; the group flag is what makes it bold
  // in the expected look.
  selectedGroup.group = selectedGroup.insideSelection = true;
  TNodeLookInput inside = plain;
  inside.insideSelection = true;
  TNodeLookInput path = plain;
  path.onPath = true;
  TNodeLookInput deep = plain;
  deep.distance = 2;
  // Both flags are set so that one case covers the effect of the distance on the colour and on the
  // point size.
  deep.flags = sfBlendFontColor | sfBlendFontSize;
  deep.pointSize = 9;
  TNodeLookInput hidden = plain;
  hidden.insideHidden = true;
  // Colours hold blue in the high byte and red in the low one: 0xCC0000 is blue 204 and 0x000066
  // is red 102. The blended greys are rounded, 95.6 to 96 (0x60) and 163.9 to 164 (0xA4).
  const Case cases[] = {
      {"plain", plain, {clBlack, false, 9}},
      {"a group inside the selection", selectedGroup, {0xCC0000, true, 9}},  // blue 204
      {"a part inside a selected group", inside, {0xCC0000, false, 9}},
      {"on the path", path, {0x000066, false, 9}},     // red 102
      {"two steps deep", deep, {0x606060, false, 8}},  // 255 * 0.6 / 1.6 = 95.6
      {"hidden", hidden, {0xA4A4A4, false, 9}},        // 255 * 1.8 / 2.8 = 163.9
  };
  for (const Case& c : cases) {
    const TNodeLook look = NodeLook(c.input);
    EXPECT_EQ(look.color, c.expected.color) << c.what;
    EXPECT_EQ(look.bold, c.expected.bold) << c.what;
    EXPECT_EQ(look.pointSize, c.expected.pointSize) << c.what;
  }
}

class StructureFormTest : public StructureTest {
 protected:
  StructureFormTest() {
    // The base constructor has already built the project, so the form finds the shelf and the
    // group when it gets the editor.
    form.setEditor(editor.get());
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  TStructureModel& model() { return *form.projectModel(); }
  // Looks the index up anew at each use, because an index held across a rebuild may no longer be
  // valid.
  QModelIndex node(TEntity* entity) { return model().find(entity->getIdentity()); }

  TStructureForm form;
};

TEST_F(StructureFormTest, TreesFollowTheProjectAndTheSelection) {
  ASSERT_EQ(model().rowCount(), 2);  // the project has no node of its own
  EXPECT_EQ(model().data(model().index(1, 0), Qt::DisplayRole).toString().toStdString(), "[группа]");
  EXPECT_EQ(model().rowCount(node(group)), 2);
  // The selection tree: each selected entity a root, in the selection's order, with its content.
  container()->addToSelection(group);
  container()->addToSelection(shelf);
  editor->update(false, false);
  TStructureModel& selection = *form.selectionModel();
  ASSERT_EQ(selection.rowCount(), 2);
  EXPECT_EQ(selection.entity(selection.index(0, 0)), group);
  EXPECT_EQ(selection.rowCount(selection.index(0, 0)), 2);
  EXPECT_EQ(selection.entity(selection.index(1, 0)), shelf);
  // The project tree ticks a selected part and shows its group partly ticked and expanded.
  container()->select(a, false);
  // The container was changed directly, so the trees take over the new selection with this update.
  editor->update(false, false);
  EXPECT_EQ(model().data(node(a), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  EXPECT_EQ(model().data(node(group), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::PartiallyChecked);
  EXPECT_EQ(model().data(node(shelf), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
  EXPECT_TRUE(form.ProjectTree()->isExpanded(node(group)));
  testing::GrabForReview(form, "structure_form");
}

TEST_F(StructureFormTest, UnitsChangeRewritesEverySize) {
  const std::string before = model().data(node(shelf), Qt::DisplayRole).toString().toStdString();
  const std::string units = InputFormatSettings->getUnitsName();
  // Picks a unit that differs from the current one, whichever that is; otherwise the text would
  // have no reason to change.
  InputFormatSettings->setUnitsName(units == "m" ? "mm" : "m");
  const std::string after = model().data(node(shelf), Qt::DisplayRole).toString().toStdString();
  // Put back before the check, so that a failure does not leave other tests with changed units.
  InputFormatSettings->setUnitsName(units);
  EXPECT_NE(before, after);
}

TEST_F(StructureFormTest, ExpansionSurvivesARebuild) {
  form.ProjectTree()->setExpanded(node(group), true);
  // The tree writes the expansion into the group's tag, and the rebuild caused by the update reads
  // it from there. Closing the node clears the bit again.
  EXPECT_EQ(group->getTag() & ProjectTreeBit, ProjectTreeBit);
  editor->update(false, false);
  EXPECT_TRUE(form.ProjectTree()->isExpanded(node(group)));
  form.ProjectTree()->setExpanded(node(group), false);
  EXPECT_EQ(group->getTag() & ProjectTreeBit, 0);
  editor->update(false, false);
  EXPECT_FALSE(form.ProjectTree()->isExpanded(node(group)));
}

TEST_F(StructureFormTest, PreviewDefersTheRebuild) {
  editor->setPreview(true);
  addBoard({0, 0, 0, 100, 100, 100}, "new");
  editor->update(false, false);
  // During a preview the update only starts the timer. The container already holds three entities,
  // yet the tree still shows two.
  EXPECT_TRUE(form.RefreshTimer()->isActive());
  EXPECT_EQ(model().rowCount(), 2);
  editor->setPreview(false);
  // No further update is called: the pending timer does the rebuild once the preview is over, and
  // then stops.
  EXPECT_TRUE(QTest::qWaitFor([&] { return model().rowCount() == 3; }));
  EXPECT_FALSE(form.RefreshTimer()->isActive());
}

TEST_F(StructureFormTest, F2EditsTheBareNameInOneUndoStep) {
  QTreeView* tree = form.ProjectTree();
  tree->setFocus();
  tree->setCurrentIndex(node(shelf));
  // Drops the steps left from building the project, so that the rename is the only thing to undo
  // at the end.
  container()->getUndoBuffer()->clear();
  container()->getUndoBuffer()->changed(1);
  QTest::keyClick(tree, Qt::Key_F2);
  // The line edit belongs to the tree while a name is being edited, so finding one shows that F2
  // opened it.
  auto* edit = tree->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text().toStdString(), "Полка");
  edit->setText(QString::fromUtf8("Стол"));  // QTest types only Latin keys
  QTest::keyClick(edit, Qt::Key_Return);     // the delegate commits from the event loop
  EXPECT_TRUE(QTest::qWaitFor([&] { return shelf->getName() == "Стол"; }));
  // The field held the bare name, but the node must show the sizes again after it, hence the three
  // blanks.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return model()
        .data(model().index(0, 0), Qt::DisplayRole)
        .toString()
        .startsWith(QString::fromUtf8("Стол   "));
  }));
  IUndoBuffer* buffer = container()->getUndoBuffer();
  ASSERT_TRUE(buffer->canUndo());
  // One undo succeeds and then nothing is left, so the rename made exactly one step.
  EXPECT_TRUE(buffer->undo());
  EXPECT_FALSE(buffer->canUndo());
}

}  // namespace
}  // namespace quorix
