/*
 * Checks which entities get a text label, what it says and where it stands. The LabelScan fixture
 * puts blocks round the origin into a project seen from above; scan() collects the labels into a
 * new list each time, so one test can scan, change something and scan again. Label text comes from
 * the entity's name, with its sizes when the global ShowLabelDimensions is on, or from an
 * installed plug-in. The last test covers dimension labels, which fill a list of lines too.
 */
#include "render/data/scan_labels.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "support/scene_doubles.h"
#include "support/test_plugin_host.h"

namespace quorix {
namespace {

using scene_test::TBlock;

class LabelScan : public ::testing::Test {
 protected:
  LabelScan() {
    // The box is centred on the origin like the blocks, so their labels fall in the middle of the
    // 200 by 100 window, at (100, 50).
    project->workingBox = scene_test::Box(-10000, -10000, -10000, 10000, 10000, 10000);
    view.setBox(project->workingBox);
    view.setSize({200, 100});
    view.setOrientation(voPlan);
    view.update();
  }
  ~LabelScan() override { ShowLabelDimensions = false; }

  // Makes a block that would be labelled: the visible flag is set by hand, since an entity without
  // it is passed over. Without a parent the block goes directly under the project.
  TBlock* block(const std::string& name, TGroup* parent = nullptr) {
    auto* b = make<TBlock>(scene_test::Box(-1000, -1000, -1000, 1000, 1000, 1000));
    b->setName(name);
    b->setOwner(project.project);
    b->setParent(parent ? parent : project.project);
    b->flags.include(entityVisible);
    return b;
  }
  IPtr<ITextLabels> scan() {
    IPtr<ITextLabels> labels = new_text_label_list();
    scanEntityLabels(*project.project, view, *labels);
    return labels;
  }

  scene_test::TProjectHolder project;
  TViewInfo view;
};

TEST_F(LabelScan, NamedEntitiesAreLabelledAndAnUnnamedGroupPassesItOn) {
  TGroup* group = project->add(make<TGroup>());
  group->flags.include(entityVisible);
  block("door", group);
  block("shelf", group)->setSelected(true);
  block("");
  TBlock* hidden = block("hidden");
  hidden->setHidden(true);
  block("unseen")->flags.exclude(entityVisible);

  const IPtr<ITextLabels> labels = scan();
  ASSERT_EQ(labels->getCount(), 2);
  std::set<std::string> texts;
  for (std::int32_t i = 0; i < labels->getCount(); ++i) {
    const TTextLabelRec label = labels->getItem(i);
    texts.insert(label.labelText);
    EXPECT_EQ(label.labelSelected, label.labelText == "shelf");
    // The centre of the view window.
    EXPECT_NEAR(label.labelPosition.X, 100, 1);
    EXPECT_NEAR(label.labelPosition.Y, 50, 1);
    EXPECT_GE(label.labelDistance, 0);
    EXPECT_LE(label.labelDistance, 1);
  }
  EXPECT_EQ(texts, (std::set<std::string>{"door", "shelf"}));

  // A named group takes the label for its children.
  group->setName("cabinet");
  // One label remains, for the cabinet: door and shelf are no longer labelled themselves.
  EXPECT_EQ(scan()->getCount(), 1);
}

TEST_F(LabelScan, SizesFollowTheNameWhenAsked) {
  block("box");
  ShowLabelDimensions = true;
  const std::string text = scan()->getItem(0).labelText;
  // rfind() with position 0 can match only at the start, so this tests for a prefix: the name, a
  // line break and an opening bracket.
  EXPECT_EQ(text.rfind("box\n(", 0), 0u) << text;
  EXPECT_NE(text.find(" x "), std::string::npos) << text;
  EXPECT_EQ(text.back(), ')');
}

TEST_F(LabelScan, AnEntityBehindTheEyeGetsNoLabel) {
  TBlock* b = block("behind");
  view.setOrientation(voCustom);
  view.update();
  // Shows that the block has its label in this view, so that the move alone can take it away.
  ASSERT_EQ(scan()->getCount(), 1);
  const float3 eye = view.getLocation();
  const TVector_4 centre = BoxCenter(b->getBox());
  const float3 ahead = view.getDirection();
  // Boxes have 10000 units for one unit of the view, hence the factor. The centre goes from the
  // eye against the viewing direction by twice the eye's distance from the origin; the 1 keeps
  // that above zero with the eye at the origin. moveBy() takes an offset, so the old centre is
  // subtracted.
  const double d = 2 * 10000 * std::hypot(eye.x, eye.y, eye.z) + 1;
  b->moveBy(eye.x * 10000 - ahead.x * d - centre.x, eye.y * 10000 - ahead.y * d - centre.y,
            eye.z * 10000 - ahead.z * d - centre.z);
  EXPECT_EQ(scan()->getCount(), 0);
}

class TLabelPlugin final : public Implements<TSafeInterfacedObject, ILabelTextPlugin> {
 public:
  std::string getLabelText(IInterface*) override {
    ++calls;
    if (fail) throw std::runtime_error("plug-in");
    return "from plug-in";
  }
  int calls = 0;
  bool fail = false;
};

TEST_F(LabelScan, ThePluginGivesTheTextAndItsFailureNone) {
  test::THostInstalled installed;
  const IPtr<TLabelPlugin> plugin = make<TLabelPlugin>();
  installed.host->add(plugin.get());
  block("name");
  const IPtr<ITextLabels> labels = scan();
  ASSERT_EQ(labels->getCount(), 1);
  EXPECT_EQ(labels->getItem(0).labelText, "from plug-in");
  plugin->fail = true;
  // A plug-in that throws costs the entity its label: there is no return to the name, and the
  // exception does not leave the scan.
  EXPECT_EQ(scan()->getCount(), 0);
  EXPECT_EQ(plugin->calls, 2);
}

TEST_F(LabelScan, NoDepthInTheProjectionGivesDistanceZero) {
  block("flat");
  // Equal B and F leave a depth range of zero, by which no distance can be scaled; the label must
  // still come, with distance 0.
  view.projection->B = view.projection->F;
  EXPECT_EQ(scan()->getItem(0).labelDistance, 0);
}

TEST(DimensionLabelScan, OffOrWithoutDimensionsLeavesBothListsEmpty) {
  TViewInfo view;
  TPolylines lines;
  // Both lists start with an entry, so finding them empty shows that the call clears them even
  // when it has nothing to scan and gets a null project.
  lines.nextPolyline({0, 0, 0, 1}, 1, false);
  const IPtr<ITextLabels> labels = new_text_label_list();
  labels->add(TTextLabelRec{});
  scanDimensionLabels(nullptr, view, false, lines, *labels);
  EXPECT_TRUE(lines.getEnumerator().empty());
  EXPECT_EQ(labels->getCount(), 0);
}

}  // namespace
}  // namespace quorix
