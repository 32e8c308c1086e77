/*
 * Drives the editor's light list through its model, keys and mouse strokes, and reads the outcome
 * from three places: the lights themselves, the undo buffer's modified flag and a counter of
 * editor refreshes. The fixture builds the list first, then adds two lamp boards and lets an
 * editor update bring them into the tree. It clears the flag and connects the counter last, so a
 * test sees only its own effects. Nodes are found by name, and tests look them up again after an
 * action that may have reset the model.
 */
#include "editor/lights/light_list_frame.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <iostream>

#include "core/base/events.h"
#include "editor/editor_fixture.h"
#include "editor/lights/qt_colors.h"
#include "support/grab_for_review.h"
#include "support/light_frame_doubles.h"
#include "support/wait_for.h"

namespace quorix {
namespace {

using testing::TTestFrame;

// Handles lights that answer ISunLight and gives them a recording test frame, so opening the sun's
// row yields a panel whose loads and saves can be counted.
const TLightFrameFactory SunTestFactory{
    [](ILightProxy* light) { return testing::Answers<ISunLight>(light); },
    [](QWidget* owner) -> QWidget* { return new testing::TSpotTestFrame(owner); }};

// Counts finished refreshes only; the start of a refresh and the end of the editor leave the
// number alone. The fixture holds it by value, so it has to be disconnected before the fixture's
// members go.
class TRefreshCounter final : public Implements<TSafeUncountedObject, IEditorEvents> {
 public:
  void beforeRefresh(TPartsEditor*) override {}
  void afterRefresh(TPartsEditor*) override { ++refreshes; }
  void editorDestroyed(TPartsEditor*) override {}
  int refreshes = 0;
};

class LightListTest : public editor_test::TEditorTest {
 protected:
  LightListTest() {
    // The registry is shared by the whole process, so factories left by another test would add
    // frames to the panels here.
    TLightFrameRegistry::get_factories().clear();
    TLightFrameRegistry::register_factory(&SunTestFactory);
    TLightFrameRegistry::register_factory(&testing::ColorTestFactory);
    list = std::make_unique<TLightListFrame>(nullptr);
    list->resize(420, 640);
    list->show();
    // Mouse strokes, row rectangles and the grabbed picture need a window that is laid out and on
    // screen.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    lampA = lamp("A");
    lampB = lamp("B");
    // The lamps were added after the list was built, and this update is what puts them into the
    // tree. It runs before the counter is connected and leaves the count at 0.
    editor->update(true, true);
    container()->getUndoBuffer()->setModified(false);
    ConnectEvents(editor->eventSource(), &counter);
  }
  // Runs before the base class's destructor, so the editor still exists while the counter is
  // disconnected and the list is torn down. The factories are dropped only once no list is left to
  // use them.
  ~LightListTest() override {
    DisconnectEvents(editor->eventSource(), &counter);
    list.reset();
    TLightFrameRegistry::get_factories().clear();
  }

  // Turns an ordinary board into a light part. Both lamps get the same box, and only their names
  // and pointers tell them apart.
  TFlatShape* lamp(const std::string& name) {
    TFlatShape* board = addBoard(TBox{0, 0, 0, 1000, 1000, 180}, name);
    board->setIsLight(true);
    return board;
  }

  // Searches depth first and returns the first match, or null when no light has the name. A node
  // without a light is passed over but its children are still searched. Where several rows share a
  // name, as the lamps' spots do, use all() instead.
  TLightNode* find(std::string_view name, TLightNode* from = nullptr) const {
    from = from ? from : &list->model()->root();
    if (from->light && from->light->getName() == name) return from;
    for (const auto& child : from->children) {
      if (TLightNode* found = find(name, child.get())) return found;
    }
    return nullptr;
  }
  // Collects every match in tree order, parents before children, by joining the results of each
  // subtree. It is needed because both lamps appear under the same name, "spotlight".
  std::vector<TLightNode*> all(std::string_view name, TLightNode* from = nullptr) const {
    std::vector<TLightNode*> result;
    from = from ? from : &list->model()->root();
    if (from->light && from->light->getName() == name) result.push_back(from);
    for (const auto& child : from->children) {
      for (TLightNode* found : all(name, child.get())) result.push_back(found);
    }
    return result;
  }
  QModelIndex index(const TLightNode* node, int column = 0) const {
    return list->model()->indexOf(node, column);
  }
  // Makes the row current and the only selected one in a single step, as a plain click would.
  void focus(const TLightNode* node) {
    list->lightTree()->selectionModel()->setCurrentIndex(
        index(node), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  bool modified() { return container()->getUndoBuffer()->getModified(); }
  // Gives the viewport point at a share of the slider's track, from 0 at the left end to 1 at the
  // right. The track is the slider less 8 pixels at each end: a slider 160 wide has a track of
  // 144, and a share of 0.75 lands 8 + 108 = 116 pixels from the slider's left edge.
  QPoint trackPoint(const TLightNode* node, double share) const {
    const QRect slider = list->sliderRect(index(node));
    const QRect track = slider.adjusted(8, 0, -8, 0);
    return QPoint(track.left() + static_cast<int>(std::lround(track.width() * share)), slider.center().y());
  }

  std::unique_ptr<TLightListFrame> list;
  TFlatShape* lampA;
  TFlatShape* lampB;
  TRefreshCounter counter;
};

TEST_F(LightListTest, ShowsTheProjectsLightsWithCoronasOnlyBesideLightParts) {
  // One spot for each of the two lamps.
  EXPECT_EQ(all("spotlight").size(), 2u);
  ASSERT_NE(find("coronas"), nullptr);
  EXPECT_EQ(list->model()->data(index(find("coronas")), Qt::DisplayRole).toString().toStdString(),
            CoronasEffectCaption);
  EXPECT_EQ(list->model()->data(index(find("lights")), Qt::DisplayRole).toString().toStdString(),
            LightsGroupCaption);
  // Groups are set in bold, single lights are not.
  EXPECT_TRUE(list->model()->data(index(find("lights")), Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(list->model()->data(index(find("sun")), Qt::FontRole).value<QFont>().bold());
  list->expand_frames(find("sun"), true);
  focus(find("sun"));
  // The panel shows its row's colour.
  const TLightNode* sun = find("sun");
  const QImage shot = list->grab().toImage();
  // The panel's geometry is relative to the tree's viewport while the picture is of the whole
  // list, so the rectangle is shifted by the viewport's origin within the list.
  const QRect panel =
      sun->panel->geometry().translated(list->lightTree()->viewport()->mapTo(list.get(), QPoint()));
  EXPECT_EQ(QColor(shot.pixel(panel.right() - 4, panel.center().y())), ToQColor(list->rowColor(sun, true)));
  std::cout << testing::GrabForReview(*list, "light_list_frame") << "\n";

  // Each lamp is selected and deleted in turn. With the last light part gone, the next update has
  // to drop the coronas row along with the spots.
  container()->clearSelects();
  container()->selectEntity(lampA);
  container()->deleteSelects();
  container()->selectEntity(lampB);
  container()->deleteSelects();
  editor->update(true, true);
  EXPECT_EQ(find("coronas"), nullptr);
  EXPECT_TRUE(all("spotlight").empty());
}

TEST_F(LightListTest, UncheckingAGroupGreysItsMembersAndKeepsTheirOwnChecks) {
  TLightNode* sun = find("sun");
  EXPECT_EQ(list->rowAlpha(sun), 255);
  ASSERT_TRUE(list->model()->setData(index(find("lights")), Qt::Unchecked, Qt::CheckStateRole));
  // The change may have rebuilt the tree, so the node is fetched afresh before it is read.
  sun = find("sun");
  EXPECT_EQ(list->rowAlpha(sun), TLightListFrame::DisabledAlpha);
  // The grey comes from the group alone: the sun's own check is untouched, so checking the group
  // again can bring back each member's former state.
  EXPECT_EQ(list->model()->data(index(sun), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(list->sliderRec(sun, QRect(0, 0, 160, 16)).dsOpacity, TLightListFrame::DisabledAlpha);
  EXPECT_NE(list->textColor(sun), list->textColor(find("effects"))) << "greyed beside a light in use";
  EXPECT_TRUE(modified());
  // At least one, because the test does not fix how many refreshes a check change takes.
  EXPECT_GE(counter.refreshes, 1);
}

TEST_F(LightListTest, APanelChangeSavesReloadsRefreshesOnceAndMarksModifiedWithoutARebuild) {
  TLightNode* sun = find("sun");
  list->expand_frames(sun, true);
  ASSERT_NE(sun->panel, nullptr);
  auto* frame = dynamic_cast<TTestFrame*>(sun->panel->frames()[0]);
  ASSERT_NE(frame, nullptr);
  // Opening the panel loads the frame once, which is the base for the count of 2 further down.
  EXPECT_EQ(frame->loads.size(), 1u);
  EXPECT_FALSE(modified()) << "opening a panel is no edit";
  EXPECT_EQ(counter.refreshes, 0);

  // Attached after the panel is open, so it catches only resets caused by the frame's
  // announcement.
  QSignalSpy rebuilds(list->model(), &QAbstractItemModel::modelReset);
  // Plays the part of a user editing the frame. The list answers by saving the frame to the light,
  // loading it again and refreshing the editor once.
  frame->announce();
  EXPECT_EQ(frame->saves.size(), 1u);
  EXPECT_EQ(frame->loads.size(), 2u);
  EXPECT_EQ(counter.refreshes, 1);
  EXPECT_TRUE(modified());
  EXPECT_EQ(rebuilds.count(), 0);
  // The same panel must still be there, since a rebuild would pull the control being edited from
  // under the user.
  EXPECT_EQ(find("sun")->panel, sun->panel);
}

TEST_F(LightListTest, OneOpenPanelAtATimeAndTheFlagsSurviveARebuild) {
  list->expand_frames(find("sun"), true);
  list->expand_frames(find("camera"), true);
  // Opening the camera's panel closes the sun's and clears its flag, so at most one row carries
  // LightFlagOpen.
  EXPECT_EQ(find("sun")->light->getFlags() & LightFlagOpen, 0u);
  EXPECT_EQ(find("camera")->light->getFlags() & LightFlagOpen, LightFlagOpen);
  EXPECT_FALSE(list->lightTree()->isExpanded(index(find("sun"))));
  // Collapsing through the tree view itself must reach the group's flag as well, because the next
  // rebuild reads the flags and not the view.
  list->lightTree()->collapse(index(find("effects")));
  EXPECT_EQ(find("effects")->light->getFlags() & LightFlagCollapsed, LightFlagCollapsed);
  EXPECT_EQ(counter.refreshes, 0);
  EXPECT_FALSE(modified());

  // Rebuilds the nodes. The open and collapsed states come back because they are kept as flags on
  // the lights, not on the nodes.
  editor->update(true, true);
  EXPECT_TRUE(list->lightTree()->isExpanded(index(find("camera"))));
  EXPECT_NE(find("camera")->panel, nullptr);
  EXPECT_EQ(find("sun")->panel, nullptr);
  EXPECT_FALSE(list->lightTree()->isExpanded(index(find("effects"))));
  EXPECT_TRUE(list->lightTree()->isExpanded(index(find("lights"))));
}

TEST_F(LightListTest, ThePanelFlagSurvivesUndoAndRedo) {
  list->expand_frames(find("sun"), true);
  // The states saved on either side of the move give undo a step to go back over and redo a step
  // to repeat.
  editor->saveUndo();
  lampA->setBox(TBox{5000, 0, 0, 6000, 1000, 180});
  editor->saveUndo();
  editor->undo();
  ASSERT_NE(find("sun"), nullptr);
  EXPECT_NE(find("sun")->panel, nullptr);
  editor->redo();
  EXPECT_NE(find("sun")->panel, nullptr);
  EXPECT_TRUE(list->lightTree()->isExpanded(index(find("sun"))));
}

TEST_F(LightListTest, TheSelectedLightPartFocusesItsSpotAndFocusingASpotSelectsItsPartAlone) {
  container()->clearSelects();
  container()->selectEntity(lampB);
  editor->update(true, true);
  // The current light is asked for its entity because both spots have the same name.
  const IPtr<IEntityLight> focused = query<IEntityLight>(list->light().get());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->getEntity(), lampB);

  // lampA is selected without clearing the selection first, so the count of 1 after the focus
  // shows that focusing the spot leaves its part selected alone.
  container()->selectEntity(lampA);
  TLightNode* spotA = nullptr;
  for (TLightNode* spot : all("spotlight")) {
    if (query<IEntityLight>(spot->light.get())->getEntity() == lampA) spotA = spot;
  }
  ASSERT_NE(spotA, nullptr);
  focus(spotA);
  ASSERT_EQ(container()->getSelection()->getCount(), 1);
  EXPECT_TRUE(lampA->getSelected());

  // Focused again while its part is the only one selected: a refresh, the selection stays.
  const int before = counter.refreshes;
  // The focus moves away first, because making the current row current again would not signal a
  // change.
  focus(find("sun"));
  for (TLightNode* spot : all("spotlight")) {
    if (query<IEntityLight>(spot->light.get())->getEntity() == lampA) focus(spot);
  }
  EXPECT_GT(counter.refreshes, before);
  EXPECT_TRUE(lampA->getSelected());
  EXPECT_EQ(container()->getSelection()->getCount(), 1);
}

TEST_F(LightListTest, RefreshesDuringAPreviewDoNotRebuild) {
  // The model is reset once for each rebuild, so the spy's count is the number of rebuilds.
  QSignalSpy rebuilds(list->model(), &QAbstractItemModel::modelReset);
  editor->setPreview(true);
  // The same call rebuilds the tree outside a preview; during one it must leave the rows alone.
  editor->update(true, true);
  EXPECT_EQ(rebuilds.count(), 0);
  editor->setPreview(false);
  editor->update(true, true);
  EXPECT_EQ(rebuilds.count(), 2) << "refreshed twice, as every refresh of the editor asks";
}

TEST_F(LightListTest, ArrowsStepALightsIntensityAndLeaveGroupsAlone) {
  TLightNode* effects = find("effects");
  focus(effects);
  list->lightTree()->setFocus();
  // A tree view would normally fold a group on Left and unfold it on Right. A group has no
  // intensity to step either, so the keys must leave both the tree and the project as they were.
  QTest::keyClick(list->lightTree(), Qt::Key_Left);
  QTest::keyClick(list->lightTree(), Qt::Key_Right);
  EXPECT_TRUE(list->lightTree()->isExpanded(index(find("effects"))));
  EXPECT_FALSE(modified());

  focus(find("sun"));
  // Cleared after the focus, so only the key stroke can set it again.
  container()->getUndoBuffer()->setModified(false);
  const float before = query<ILight>(find("sun")->light.get())->getIntensity();
  QTest::keyClick(list->lightTree(), Qt::Key_Left);
  // One press of Left takes 0.05 off; the tolerance covers float rounding.
  EXPECT_NEAR(query<ILight>(find("sun")->light.get())->getIntensity(), before - 0.05f, 1e-5);
  EXPECT_TRUE(modified()) << "a keyboard edit is kept like any other";
}

TEST_F(LightListTest, AClickOnTheTrackSetsTheValueUnderThePointer) {
  TLightNode* sun = find("sun");
  list->lightTree()->setFocus();
  QTest::mouseClick(list->lightTree()->viewport(), Qt::LeftButton, {}, trackPoint(sun, 0.75));
  // The pointer sits on whole pixels, so the value can be off by half a pixel's share: on a track
  // of 144 pixels that is about 0.0035, well within 0.01.
  EXPECT_NEAR(query<ILight>(find("sun")->light.get())->getIntensity(), 0.75f, 0.01f);
  EXPECT_TRUE(modified());
}

TEST_F(LightListTest, ARightButtonStrokeSetsEverySiblingItCrosses) {
  const std::vector<TLightNode*> effects{find("glow"), find("normalmaps"), find("ssao")};
  QWidget* viewport = list->lightTree()->viewport();
  QTest::mousePress(viewport, Qt::RightButton, {}, trackPoint(effects[0], 0.2));
  // The nodes found before the press are used until the release, so this relies on the stroke not
  // resetting the model. Each row takes the value under the pointer as it is crossed.
  for (TLightNode* node : {effects[1], effects[2]}) QTest::mouseMove(viewport, trackPoint(node, 0.2));
  QTest::mouseRelease(viewport, Qt::RightButton, {}, trackPoint(effects[2], 0.2));
  for (const char* name : {"glow", "normalmaps", "ssao"}) {
    EXPECT_NEAR(query<ILight>(find(name)->light.get())->getIntensity(), 0.2f, 0.01f) << name;
  }
}

TEST_F(LightListTest, ADoubleClickOutsideTheSliderTogglesTheRowButNotOnItsCheckBox) {
  QWidget* viewport = list->lightTree()->viewport();
  const QRect caption = list->lightTree()->visualRect(index(find("sun")));
  // Half a default row height below the top keeps the point on the row's own line, even once the
  // panel is open beneath it.
  const QPoint onText(caption.right() - 10, caption.top() + TLightListFrame::DefaultNodeHeight / 2);
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, onText);
  EXPECT_NE(find("sun")->panel, nullptr);
  EXPECT_EQ(find("sun")->light->getFlags() & LightFlagOpen, LightFlagOpen);
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, onText);
  EXPECT_EQ(find("sun")->light->getFlags() & LightFlagOpen, 0u);

  EXPECT_FALSE(modified()) << "opening and closing are no edits";

  // A click there switches the light off, so the point is on its check box.
  const QPoint onCheck(caption.left() + 8, caption.top() + TLightListFrame::DefaultNodeHeight / 2);
  QTest::mouseClick(viewport, Qt::LeftButton, {}, onCheck);
  ASSERT_FALSE(query<ILight>(find("sun")->light.get())->getUse());
  // Two quick clicks on the check box are about the check, so the row must not open as well.
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, onCheck);
  EXPECT_EQ(find("sun")->light->getFlags() & LightFlagOpen, 0u);
}

TEST_F(LightListTest, TabOpensThePanelAndPutsTheFocusIntoIt) {
  // The application has no focus widget while its window is inactive, and the last check would
  // then fail whatever Tab did.
  ASSERT_TRUE(testing::ActivateWindow(list.get()));
  focus(find("sun"));
  list->lightTree()->setFocus();
  QTest::keyClick(list->lightTree(), Qt::Key_Tab);
  TLightNode* sun = find("sun");
  ASSERT_NE(sun->panel, nullptr);
  EXPECT_TRUE(sun->panel->isAncestorOf(QApplication::focusWidget()));
}

}  // namespace
}  // namespace quorix
