/*
 * Exercises the list of dimension layers: naming, order, the current layer, and the lines that
 * belong to a layer across all views. A new layer goes right behind the current one and becomes
 * current, so the order of add and setCurrentIndex calls decides the resulting list. The recorder
 * in TRoot collects the notices of the layer list and of the root separately; tests empty it after
 * their setup so that only the step under test is compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "tests/scene/dimensions/dimension_test_support.h"

namespace quorix {
namespace {

using dimensions_test::TRoot;
using Flags = std::vector<TNUpdateFlags>;

std::vector<std::string> Names(CDimensionLayers& layers) {
  std::vector<std::string> names;
  for (const IPtr<INDimensionLayer>& layer : layers.getEnumerator()) names.push_back(layer->getName());
  return names;
}

TEST(DimensionLayers, NewLayersTakeTheFirstFreeNumberAfterTheCurrentOne) {
  TRoot r;
  CDimensionLayers& layers = r.layers();
  EXPECT_EQ(Names(layers), std::vector<std::string>{"Слой 1"});
  EXPECT_TRUE(layers.object(0)->isCurrent());
  const IPtr<INDimensionLayer> second = layers.add();
  EXPECT_EQ(r.recorder->layers, Flags{ufData});
  EXPECT_EQ(Names(layers), (std::vector<std::string>{"Слой 1", "Слой 2"}));
  EXPECT_EQ(layers.getCurrentIndex(), 1);
  second->setName("Слой 3");
  layers.add();
  // Number 2 is free again after the rename, yet the new layer gets 4: the gap is not filled.
  EXPECT_EQ(Names(layers), (std::vector<std::string>{"Слой 1", "Слой 3", "Слой 4"}));
  layers.setCurrentIndex(0);
  layers.add();
  // With the first layer current the new one lands at index 1 instead of at the end, and it is
  // numbered 5 because 4 is taken.
  EXPECT_EQ(Names(layers), (std::vector<std::string>{"Слой 1", "Слой 5", "Слой 3", "Слой 4"}));
}

TEST(DimensionLayers, RemovingKeepsTheCurrentLayerCurrent) {
  struct Case {
    std::int32_t current;
    std::int32_t removed;
    std::vector<std::string> left;
    std::string current_after;
  };
  // Removing a layer in front moves the current index down: {1, 0} keeps "Слой 2" current at index
  // 0. When the current layer itself goes, the next one takes its place, as in {1, 1}, or the
  // previous one if it was last, as in {2, 2}.
  const Case cases[] = {
      {1, 2, {"Слой 1", "Слой 2"}, "Слой 2"}, {1, 0, {"Слой 2", "Слой 3"}, "Слой 2"},
      {2, 2, {"Слой 1", "Слой 2"}, "Слой 2"}, {1, 1, {"Слой 1", "Слой 3"}, "Слой 3"},
      {0, 0, {"Слой 2", "Слой 3"}, "Слой 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current * 10 + c.removed);
    TRoot r;
    CDimensionLayers& layers = r.layers();
    // Each add makes its layer current, so the second goes behind the first and the list reads 1,
    // 2, 3.
    layers.add();
    layers.add();
    layers.setCurrentIndex(c.current);
    layers.remove(layers.getItem(c.removed).get());
    EXPECT_EQ(Names(layers), c.left);
    EXPECT_EQ(layers.getCurrent()->getName(), c.current_after);
  }
}

TEST(DimensionLayers, RemovingTheOnlyLayerTakesItsLinesAndLeavesAFreshOne) {
  TRoot r;
  CDimensionLayers& layers = r.layers();
  layers.object(0)->setName("old");
  CDimensionLine* line = r.plan().add(true, 1);
  line->addDimension();
  r.view(voN).add(false, 1);
  r.root->setOrientation(voPlan);
  r.told();
  // The list may not become empty, so a layer with the default name replaces the removed one.
  // Lines go from the N view too, not just from the current plan, and the root sends a single
  // combined notice for all of it.
  layers.remove(layers.getItem(0).get());
  EXPECT_EQ(r.plan().count(), 0);
  EXPECT_EQ(r.view(voN).count(), 0);
  EXPECT_EQ(Names(layers), std::vector<std::string>{"Слой 1"});
  EXPECT_EQ(layers.getCurrentIndex(), 0);
  EXPECT_EQ(r.told(), Flags{ufPulse | ufViewData});
  // Not listed: nothing happens.
  TRoot other;
  layers.remove(other.layers().getItem(0).get());
  EXPECT_EQ(layers.count(), 1);
}

TEST(DimensionLayers, MovingKeepsTheSameLayerCurrent) {
  TRoot r;
  CDimensionLayers& layers = r.layers();
  layers.add();
  layers.add();
  layers.setCurrentIndex(1);  // "Слой 2"
  r.recorder->layers.clear();
  // The current index follows the layer: "Слой 2" moves from 1 to 2, and then to 1 when the first
  // layer is moved past it.
  layers.object(1)->setIndex(2);
  EXPECT_EQ(Names(layers), (std::vector<std::string>{"Слой 1", "Слой 3", "Слой 2"}));
  EXPECT_EQ(layers.getCurrentIndex(), 2);
  layers.object(0)->setIndex(2);
  EXPECT_EQ(Names(layers), (std::vector<std::string>{"Слой 3", "Слой 2", "Слой 1"}));
  EXPECT_EQ(layers.getCurrent()->getName(), "Слой 2");
  EXPECT_EQ(r.recorder->layers, (Flags{ufData, ufData}));
  // Moving a layer to the index it already has sends nothing. Index 3 equals the count and is
  // refused.
  layers.object(0)->setIndex(0);
  EXPECT_EQ(r.recorder->layers.size(), 2u);
  EXPECT_THROW(layers.object(0)->setIndex(3), ERangeError);
  EXPECT_THROW(layers.getItem(3), ERangeError);
}

TEST(DimensionLayers, SettersReportWhatTheyChange) {
  TRoot r;
  r.root->setOrientation(voPlan);
  CDimensionLayer& shown = *r.layers().object(0);
  r.plan().add(true, 1);
  CDimensionLayer& elsewhere = *DimensionObjectOf<CDimensionLayer>(r.layers().add().get());
  // This line lies in the N view while the plan is current, so its layer has nothing on screen.
  r.view(voN).add(true, 1);
  EXPECT_TRUE(shown.isShown());
  EXPECT_FALSE(elsewhere.isShown());
  r.recorder->layers.clear();
  elsewhere.setVisible(false);
  shown.setVisible(false);
  shown.setVisible(false);
  shown.setVisible(true);
  shown.setColor(TRGBA{1, 2, 3, 255});
  elsewhere.setColor(TRGBA{1, 2, 3, 255});
  shown.setName("a");
  shown.setName("a");
  // A change to the layer shown in the current view sends ufViewData, the same change to the other
  // layer only ufData, and a rename ufData in both cases. The two repeated calls send nothing,
  // which leaves six notices from eight calls.
  EXPECT_EQ(r.recorder->layers, (Flags{ufData, ufViewData, ufViewData, ufViewData, ufData, ufData}));
  // Layers without visible lines in the current view, or hidden ones, are not shown.
  EXPECT_FALSE(r.layers().object(1)->isShown());
  r.layers().setCurrent(&shown);
  EXPECT_TRUE(shown.isCurrent());
  EXPECT_EQ(shown.getIndex(), 0);
}

TEST(DimensionLayers, ALayerListsItsLinesAsTheyWere) {
  TRoot r;
  CDimensionLayer& layer = *r.layers().object(0);
  CDimensionLine* a = r.plan().add(true, 1);
  CDimensionLine* b = r.view(voS).add(false, 2);
  // The enumerator is taken before b changes its layer and still walks both lines, while getCount
  // and getItem already answer for the new state.
  const IPtr<IIterator<INDimensionLine>> lines = layer.getEnumerator();
  b->setLayer(r.layers().add().get());
  EXPECT_EQ(layer.getCount(), 1);
  EXPECT_EQ(layer.getItem(0).get(), static_cast<INDimensionLine*>(a));
  std::vector<INDimensionLine*> walked;
  for (const IPtr<INDimensionLine>& line : lines) walked.push_back(line.get());
  EXPECT_EQ(walked, (std::vector<INDimensionLine*>{a, b}));
  // A layer of another project is refused.
  TRoot other;
  EXPECT_THROW(a->setLayer(other.layers().object(0)), EInvalidCast);
  // The refused call leaves the line on its old layer.
  EXPECT_EQ(a->layer(), &layer);
}

}  // namespace
}  // namespace quorix
