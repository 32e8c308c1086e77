/*
 * Tests the dimension model as a whole: ends tied to entities or to plain values, lines and views,
 * change notices, lifetime, and the stored form. Ends read their value from the entity they are
 * tied to, and freeing that entity removes the dimension. Changes travel up to the root, which
 * sends its notice at once or when the outermost update bracket closes; told() returns and empties
 * what was sent, so tests call it to drop the notices of their setup. The stored form is compared
 * byte for byte with a hand-built stream, in which the entity is referred to by its object index.
 */
#include "scene/dimensions/pimp_structure_dimensions.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/byte_stream.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "support/class_stream_helpers.h"
#include "support/scene_doubles.h"
#include "tests/scene/dimensions/dimension_test_support.h"

namespace quorix {
namespace {

using classio_test::Bytes;
using classio_test::TBytes;
using dimensions_test::AddBlock;
using dimensions_test::AddFree;
using dimensions_test::TRoot;
using scene_test::TBlock;
using scene_test::TProjectHolder;
using Flags = std::vector<TNUpdateFlags>;

TEST(DimensionModel, ADimensionAddedThroughTheLineIsDegeneratedUntilTied) {
  TRoot r;
  const IPtr<INDimensionLine> line = r.plan().addLine(true);
  const IPtr<INDimension> d = line->add();
  // Neither the new line nor its untied dimension causes a notice.
  EXPECT_EQ(r.told(), Flags{});
  EXPECT_DOUBLE_EQ(d->getStart()->getValue(), 0);
  EXPECT_DOUBLE_EQ(d->getStop()->getValue(), 0);
  CDimension* object = DimensionObjectOf<CDimension>(d.get());
  EXPECT_TRUE(object->degenerated());
  d->getStop()->do_tie(1.0);
  EXPECT_FALSE(object->degenerated());
  // The ends are 1e-13 apart and still count as the same place: the comparison has a tolerance.
  d->getStart()->do_tie(1.0 + 1e-13);
  EXPECT_TRUE(object->degenerated());
  EXPECT_EQ(line->getItem(0), d);
  EXPECT_THROW(line->getItem(1), ERangeError);
  EXPECT_THROW(line->getItem(-1), ERangeError);
}

TEST(DimensionModel, AnEntityListsTheEndsTiedToIt) {
  TProjectHolder project;
  TBlock* block = AddBlock(project, 1, 0, 0, 3, 1, 1);
  TBlock* other = AddBlock(project, 5, 0, 0, 6, 1, 1);
  TRoot r;
  CDimension* d = AddFree(*r.plan().add(true, 0.5), 0, 0);
  d->stop()->do_tie(block->getNEntity(), dtLast);
  d->start()->do_tie(other->getNEntity(), dtFirst);
  CDimension* e = AddFree(*r.plan().add(true, 0.7), 0, 0);
  e->start()->do_tie(block->getNEntity(), dtFirst);
  std::vector<INDimensionEnd*> ends;
  for (IPtr<IIterator<INDimensionEnd>> it = block->getNEntity()->getDimensionEnds(); it->moveNext();) {
    ends.push_back(it->getCurrent().get());
  }
  // The list follows the order of tying and names ends, not dimensions: the start of d is missing
  // because it is tied to the other block.
  EXPECT_EQ(ends, (std::vector<INDimensionEnd*>{d->stop(), e->start()}));
}

TEST(DimensionModel, TyingReportsOnlyRealChanges) {
  TProjectHolder project;
  TBlock* block = AddBlock(project, 1, 0, 0, 3, 1, 1);
  INEntity* entity = block->getNEntity();
  TRoot r;
  CDimensionEnd& end = *AddFree(*r.plan().add(true, 0.5), 0, 0)->stop();
  end.do_tie(nullptr, dtFirst);  // leaves the freestyle end for a tie to nothing
  r.told();
  struct Step {
    const char* what;
    std::function<void()> act;
    Flags told;
  };
  // The steps run in order on one end and each builds on the state before it. A value given to a
  // tied end ends the tie, which is why 2.0 is reported once and its repeat is not.
  const Step steps[] = {
      {"same tie to nothing", [&] { end.do_tie(nullptr, dtFirst); }, {}},
      {"entity", [&] { end.do_tie(entity, dtFirst); }, {ufViewData}},
      {"same entity and tie", [&] { end.do_tie(entity, dtFirst); }, {}},
      {"other tie", [&] { end.do_tie(entity, dtLast); }, {ufViewData}},
      {"value on a tied end", [&] { end.do_tie(2.0); }, {ufViewData}},
      {"same value", [&] { end.do_tie(2.0); }, {}},
      {"other value", [&] { end.do_tie(2.5); }, {ufViewData}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(r.told(), step.told);
  }
  // Tie values run from 0 to 2 (dtLast), so 3 is the first one outside.
  EXPECT_THROW(end.do_tie(entity, static_cast<TNDimensionTie>(3)), ERangeError);
}

TEST(DimensionModel, ATiedEndFollowsItsEntityWithoutNotice) {
  TProjectHolder project;
  TBlock* block = AddBlock(project, 1, 0, 0, 3, 1, 1);
  TRoot r;
  CDimension* d = r.plan().add(true, 2)->addDimension();
  d->start()->do_tie(block->getNEntity(), dtFirst);
  d->stop()->do_tie(block->getNEntity(), dtLast);
  r.told();
  EXPECT_DOUBLE_EQ(d->start()->getValue(), 1);
  EXPECT_DOUBLE_EQ(d->stop()->getValue(), 3);
  // The move is in model units, 10000 to the metre, so 5000 shifts both ends by 0.5. The value is
  // worked out from the entity when asked for, hence no notice.
  block->moveBy(5000, 0, 0);
  EXPECT_DOUBLE_EQ(d->start()->getValue(), 1.5);
  EXPECT_DOUBLE_EQ(d->stop()->getValue(), 3.5);
  EXPECT_EQ(r.told(), Flags{});
  EXPECT_EQ(DimensionEntityOf(d->start()->getEntity().get()), block);
}

TEST(DimensionModel, FreeingAnEntityTakesItsDimensionsAndTheLinesTheyEmptied) {
  TProjectHolder project;
  TBlock* gone = AddBlock(project, 1, 0, 0, 3, 1, 1);
  TBlock* stays = AddBlock(project, 4, 0, 0, 5, 1, 1);
  TRoot r;
  CDimensionView& plan = r.plan();
  CDimensionLine* alone = plan.add(true, 1);
  alone->addDimension()->start()->do_tie(gone->getNEntity(), dtFirst);
  CDimensionLine* shared = plan.add(true, 2);
  shared->addDimension()->stop()->do_tie(gone->getNEntity(), dtMiddle);
  CDimension* other = shared->addDimension();
  other->start()->do_tie(stays->getNEntity(), dtFirst);
  // A plug-in still holds an end of a dimension that goes.
  const IPtr<INDimensionEnd> held = shared->object(0)->getStop();

  // One tied end is enough to take the whole dimension. The first line is emptied by this and goes
  // too; the second keeps the dimension tied to the other block.
  gone->free();
  ASSERT_EQ(plan.count(), 1);
  EXPECT_EQ(plan.getLine(0), shared);
  ASSERT_EQ(shared->count(), 1);
  EXPECT_EQ(shared->object(0), other);
  // The held end outlives its dimension's removal and must no longer point to the freed entity.
  EXPECT_EQ(held->getEntity(), nullptr);

  // A line emptied by the plug-in interface stays.
  shared->remove(shared->getItem(0).get());
  EXPECT_EQ(plan.count(), 1);
  EXPECT_EQ(shared->count(), 0);
}

TEST(DimensionModel, NestedBracketsSendOnceWithEveryChangesFlags) {
  TRoot r;
  CDimensionLine* line = r.plan().add(true, 1);
  r.told();
  r.root->beginUpdate();
  line->beginUpdate();
  line->setLevel(2);              // 6
  r.layers().setCurrentIndex(0);  // nothing: already current
  r.layers().add();               // 4, then
  r.layers().setCurrentIndex(0);  // 1
  // This closes only the inner bracket. The root's own bracket is still open, so nothing has been
  // sent yet.
  line->endUpdate();
  EXPECT_EQ(r.told(), Flags{});
  r.root->endUpdate();
  // The flags are joined: 6 | 4 | 1 = 7, which is ufViewData | ufPulse.
  EXPECT_EQ(r.told(), Flags{ufViewData | ufPulse});

  // Only data, then a pulse: the data change is still told.
  r.layers().beginUpdate();
  r.layers().object(0)->setName("kept");
  r.layers().setCurrentIndex(1);
  r.layers().endUpdate();
  EXPECT_EQ(r.told(), Flags{ufData | ufPulse});
  EXPECT_EQ(r.recorder->layers.back(), ufData | ufPulse);
}

TEST(DimensionModel, AHeldDimensionKeepsItsBranchAlive) {
  IPtr<INDimension> held;
  IPtr<INDimensionLayers> layers;
  {
    TRoot r;
    CDimensionLine* line = r.plan().add(true, 1);
    held = line->add();
    line->add();
    layers = r.root->getLayers();
    // Taken off its line, the dimension lives on with the plug-in.
    line->remove(held.get());
    EXPECT_EQ(line->count(), 1);
  }
  // The test's hold on the root is gone, but the held dimension still reaches its line, where the
  // second dimension remains, and the layer list still answers.
  held->getStart()->do_tie(1.5);
  EXPECT_DOUBLE_EQ(held->getStart()->getValue(), 1.5);
  EXPECT_EQ(held->getLine()->getCount(), 1);
  EXPECT_EQ(layers->getCount(), 1);
  // The dimension is released before the layer list, so the list has to work without it.
  held = nullptr;
  EXPECT_EQ(layers->getCurrent()->getName(), "Слой 1");
  layers = nullptr;
}

TEST(DimensionModel, LinesMeasureMergeAndTakeTheirSnapshot) {
  TRoot r;
  CDimensionLine* a = r.plan().add(true, 1);
  // The ends are given in reverse. getStart and getStop of the line take the smallest and the
  // largest value over all its dimensions, here 1 and 6.
  AddFree(*a, 3, 1);
  AddFree(*a, 4, 6);
  EXPECT_DOUBLE_EQ(a->getStart(), 1);
  EXPECT_DOUBLE_EQ(a->getStop(), 6);
  CDimensionLine* touching = r.plan().add(true, 1.05);
  AddFree(*touching, 3, 4);
  CDimensionLine* overlapping = r.plan().add(true, 1.05);
  AddFree(*overlapping, 5, 7);
  CDimensionLine* vertical = r.plan().add(false, 1.05);
  CDimensionLine* empty = r.plan().add(true, 3);
  // The span 3 to 4 fits exactly between 1 to 3 and 4 to 6, and touching is allowed. The span 5 to
  // 7 cuts into 4 to 6. Levels play no part: the empty line at 3 can merge with the one at 1.
  EXPECT_TRUE(a->canMerge(*touching));
  EXPECT_FALSE(a->canMerge(*overlapping));
  EXPECT_FALSE(a->canMerge(*vertical));
  EXPECT_TRUE(a->canMerge(*empty));
  r.told();
  a->merge(*touching);
  EXPECT_EQ(a->count(), 3);
  // The merged line keeps its dimension, so removing that line is left to the caller.
  EXPECT_EQ(touching->count(), 1);
  EXPECT_EQ(r.told(), Flags{ufViewData});
  a->merge(*empty);
  EXPECT_EQ(r.told(), Flags{});

  a->setLevel(2);
  // With true the level goes back to the remembered 1; with false the present level, 2, becomes
  // the remembered one.
  a->take_SPA(true);
  EXPECT_DOUBLE_EQ(a->getLevel(), 1);
  a->setLevel(2);
  a->take_SPA(false);
  EXPECT_DOUBLE_EQ(a->_last_level, 2);
}

TEST(DimensionModel, ClearLeavesSevenEmptyViewsAndOneFreshLayer) {
  TRoot r;
  r.layers().add();
  r.plan().add(true, 1)->addDimension();
  r.view(voN).add(false, 1);
  const IPtr<INDimensionLine> custom = r.root->getView(voCustom)->addLine(true);
  // This line belongs to no layer, so removing layers with their lines would miss it. clear has to
  // empty the views themselves.
  custom->setLayer(nullptr);
  r.told();
  r.root->clear();
  EXPECT_EQ(r.told(), Flags{ufPulse | ufViewData});
  std::vector<std::string> names;
  for (const IPtr<INDimensionView>& view : r.root->getEnumerator()) {
    names.push_back(view->getName());
    EXPECT_EQ(view->getCount(), 0);
  }
  // The seven views stand in the order of their orientation values, which is also their order in
  // the stored form. The value 7 is therefore out of range.
  EXPECT_EQ(names, (std::vector<std::string>{"perspective", "axonometry", "plan", "N", "W", "S", "E"}));
  ASSERT_EQ(r.layers().count(), 1);
  EXPECT_EQ(r.layers().getCurrent()->getName(), "Слой 1");
  EXPECT_THROW(r.root->getView(static_cast<TNViewOrientation>(7)), ERangeError);
}

TEST(DimensionModel, ChangingTheOrientationForgetsTheSelection) {
  TRoot r;
  DimensionSelection = {0, 0};
  // A new root already has this orientation, so nothing changes and the selection stays. It is the
  // real change to the plan that clears it.
  r.root->setOrientation(voCustom);
  EXPECT_TRUE(IsDimensionSelected());
  r.root->setOrientation(voPlan);
  EXPECT_TRUE(IsDimensionSelectionEmpty());
  EXPECT_EQ(r.root->getCurrent().get(), static_cast<INDimensionView*>(&r.plan()));
}

// ---- The stored form ---------------------------------------------------------------------------

TBytes Wide(std::u16string_view text) {
  // The length counts UTF-16 units, not bytes, and is written low byte first. "Слой 1" has 6 units
  // and takes 4 + 12 = 16 bytes.
  TBytes bytes;
  const auto n = static_cast<std::uint32_t>(text.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  for (const char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

TBytes Name(std::string_view name) {
  // Only the lowest length byte is filled, which is enough for names of up to 255 characters.
  // "Version615" takes 4 + 10 = 14 bytes.
  return Bytes({{static_cast<int>(name.size()), 0, 0, 0}, name});
}

// Two layers, the second current; one plan line on it with a dimension from the last edge of the
// entity written before to 2.25.
TBytes StoredRoot(const char* version, bool colors) {
  const auto color = [&](std::initializer_list<int> rgb) {
    // Gives no bytes at all for versions that store no colour. The last byte is written as 0,
    // whatever opacity the layer has in memory.
    return colors ? TBytes(rgb.begin(), rgb.end()) : TBytes{};
  };
  const TBytes none{0, 0, 0, 0};
  return Bytes({"PSTS",
                Name(version),  // header
                {2, 0, 0, 0},   // layers
                Name("dimensions.layer"),
                Wide(u"Слой 1"),
                {1},
                color({10, 20, 30, 0}),
                Name("dimensions.layer"),
                Wide(u"Слой 2"),
                {0},
                color({0x40, 0x50, 0x60, 0}),
                {1, 0, 0, 0},  // current layer
                none,
                none,          // perspective, axonometry
                {1, 0, 0, 0},  // plan: one line
                Name("dimensions.line"),
                {1, 0, 0, 0},
                Name("dimensions.dimension"),
                {0},
                {1, 0, 0, 0},
                {2, 0, 0, 0},  // start: object 1, last edge
                {1},
                {0, 0, 0, 0, 0, 0, 0x02, 0x40},  // stop: freestyle 2.25
                {1},
                {0, 0, 0, 0, 0, 0, 0xE0, 0x3F},
                {2, 0, 0, 0},  // horizontal, 0.5, layer 2
                none,
                none,
                none,
                none});  // N, W, S, E
}

// The entity is object 1 (after the version object); its property set takes the first interface
// index, as in a project.
TBytes WriteRoot(CDimensions& root, const TVersionInfoClass& version, TEntity* entity) {
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &version, ProjectSignature);
  // The entity and its property set are only entered in the writer's tables and not written, so
  // the bytes hold just the header and the root. ReadRoot has to enter the same two in the same
  // order, or the stored indexes name something else.
  writer->writeHeader();
  writer->addObject(entity);
  writer->addInterface(entity->getProperties());
  root.write(*writer);
  return stream.getBytes();
}

void ReadRoot(CDimensions& root, const TBytes& bytes, TEntity* entity) {
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
  // The header supplies the version of the stream. Version100 given above does not decide it:
  // colours are read for Version615 and skipped for Version530 through this same call.
  reader->readHeader();
  reader->addObject(entity);
  reader->addInterface(entity->getProperties());
  root.read(*reader);
}

TEST(DimensionStoredForm, ReadsAndWritesTheHandBuiltBytesAtVersion615) {
  TProjectHolder project;
  TBlock* block = AddBlock(project, 1, 0, 0, 3, 1, 1);
  const TBytes stored = StoredRoot("Version615", true);
  TRoot r;
  r.plan().add(false, 7);  // what was there goes
  r.told();
  r.recorder->layers.clear();
  ReadRoot(*r.root, stored, block);
  // Reading replaces the layers and everything on the views but tells the layer list's listeners
  // only once.
  EXPECT_EQ(r.recorder->layers, Flags{ufData});

  CDimensionLayers& layers = r.layers();
  ASSERT_EQ(layers.count(), 2);
  EXPECT_EQ(layers.object(0)->getName(), "Слой 1");
  EXPECT_TRUE(layers.object(0)->getVisible());
  // The stored fourth byte is 0, yet the colour is opaque once read. Writing has to turn it back
  // into 0 for the byte comparison below to hold.
  EXPECT_EQ(layers.object(0)->getColor(), (TRGBA{10, 20, 30, 255}));
  EXPECT_FALSE(layers.object(1)->getVisible());
  EXPECT_EQ(layers.object(1)->getColor(), (TRGBA{0x40, 0x50, 0x60, 255}));
  EXPECT_EQ(layers.getCurrentIndex(), 1);
  ASSERT_EQ(r.plan().count(), 1);
  CDimensionLine& line = *r.plan().getLine(0);
  EXPECT_TRUE(line.getHorizontal());
  EXPECT_DOUBLE_EQ(line.getLevel(), 0.5);
  EXPECT_EQ(line.layer(), layers.object(1));
  // A line that has been read has not been through a selection, so it has no remembered group yet.
  EXPECT_EQ(line._last_group, -1);
  ASSERT_EQ(line.count(), 1);
  CDimension& d = *line.object(0);
  EXPECT_EQ(DimensionEntityOf(d.start()->entity()), block);
  EXPECT_EQ(d.start()->getTie(), dtLast);
  // The end stores the entity and the tie but no number; 3 is the block's far edge in metres.
  EXPECT_DOUBLE_EQ(d.start()->getValue(), 3);
  EXPECT_TRUE(d.stop()->getFreestyle());
  EXPECT_DOUBLE_EQ(d.stop()->getValue(), 2.25);
  for (const TNViewOrientation o : {voCustom, voAxonometry, voN, voW, voS, voE})
    EXPECT_EQ(r.view(o).count(), 0);

  EXPECT_EQ(WriteRoot(*r.root, Version615::classInfo, block), stored);
  // The read tie holds: freeing the entity takes the dimension and its line.
  block->free();
  EXPECT_EQ(r.plan().count(), 0);
}

TEST(DimensionStoredForm, WhatTheReaderStillHoldsOutlivesItsRootSafely) {
  TProjectHolder project;
  TBlock* block = AddBlock(project, 1, 0, 0, 3, 1, 1);
  // No TRoot is made here to register the classes and factories that reading needs.
  dimensions_test::EnsureRegistered();
  TMemoryStream stream(StoredRoot("Version615", true));
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
  reader->readHeader();
  reader->addObject(block);
  reader->addInterface(block->getProperties());
  {
    CDimensions* root = make<CDimensions>(nullptr);
    const IPtr<IInterface> hold = root->getIdentity();
    // The root dies at the end of this block, while the reader outside it keeps what it created.
    root->read(*reader);
  }
  // The line and its dimension live on in the reader's table; the tie still tells them.
  block->free();
}

TEST(DimensionStoredForm, Version530HasNoLayerColours) {
  TProjectHolder project;
  TBlock* block = AddBlock(project, 1, 0, 0, 3, 1, 1);
  const TBytes stored = StoredRoot("Version530", false);
  TRoot r;
  ReadRoot(*r.root, stored, block);
  ASSERT_EQ(r.layers().count(), 2);
  // Without a stored colour a layer is black with an alpha of 1, not the 255 that a stored colour
  // gets.
  EXPECT_EQ(r.layers().object(0)->getColor(), (TRGBA{0, 0, 0, 1}));
  EXPECT_EQ(r.layers().object(1)->getColor(), (TRGBA{0, 0, 0, 1}));
  EXPECT_EQ(WriteRoot(*r.root, Version530::classInfo, block), stored);
}

TEST(DimensionStoredForm, DamagedStreamsFailAndLeaveALayer) {
  TProjectHolder project;
  TBlock* block = AddBlock(project, 1, 0, 0, 3, 1, 1);
  const TBytes good = StoredRoot("Version615", true);
  const auto patched = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    // The patch overwrites bytes of a copy and never changes the length, so the offsets below stay
    // valid.
    TBytes copy = good;
    std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<std::ptrdiff_t>(at));
    return copy;
  };
  // Signature (4) and version name (14) put the layer count at 18.
  const std::size_t layersAt = 4 + 14;
  // Each of the two layers takes 20 bytes for its class name, 16 for its own name, 1 for
  // visibility and 4 for the colour: 18 + 4 + 82 = 104.
  const std::size_t currentAt = layersAt + 4 + 2 * (20 + 16 + 1 + 4);
  // Behind the current index (4) come two empty views (8), the plan's line count (4), the line's
  // class name (19), its dimension count (4), the dimension's class name (24) and the start's
  // freestyle flag (1): 104 + 64 = 168. The tie follows 4 bytes later.
  const std::size_t startEntityAt = currentAt + 4 + 8 + 4 + 19 + 4 + 24 + 1;
  struct Case {
    const char* what;
    TBytes bytes;
    bool fails;
  };
  // Missing layers and a current index outside the list are tolerated. Bad references, ties and
  // counts, and a stream that ends early, make the read throw. The 28 zero bytes are the line
  // counts of seven empty views.
  const Case cases[] = {
      {"cut short", TBytes(good.begin(), good.end() - 6), true},
      {"no layers", Bytes({"PSTS", Name("Version615"), {0, 0, 0, 0}, {5, 0, 0, 0}, TBytes(28, 0)}), false},
      {"current index outside", patched(currentAt, {9, 0, 0, 0}), false},
      {"entity index outside", patched(startEntityAt, {7, 0, 0, 0}), true},
      {"version object as entity", patched(startEntityAt, {0, 0, 0, 0}), true},
      {"tie outside", patched(startEntityAt + 4, {3, 0, 0, 0}), true},
      {"huge layer count", patched(layersAt, {0xFF, 0xFF, 0xFF, 0x7F}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRoot r;
    if (c.fails) {
      EXPECT_ANY_THROW(ReadRoot(*r.root, c.bytes, block));
    } else {
      ReadRoot(*r.root, c.bytes, block);
    }
    // This holds after a failed read too: the root is left with at least one layer and a current
    // one, which the rest of the model depends on.
    EXPECT_GE(r.layers().count(), 1);
    EXPECT_NE(r.layers().current(), nullptr);
  }
}

TEST(DimensionStoredForm, FactoriesAreRegisteredUnderTheirNames) {
  dimensions_test::EnsureRegistered();
  IClassFactoryRegistry& registry = GetClassFactoryRegistry();
  for (const char* name :
       {"dimensions.dimension", "dimensions.line", "dimensions.layer", "dimensions.dimensions"}) {
    SCOPED_TRACE(name);
    // Each object must report the very name it was made under, since that name is written in front
    // of it and used to find the factory on reading.
    const IPtr<IInterface> made = registry.getFactory(name)(nullptr);
    const IPtr<IStreamableEx> stored = query<IStreamableEx>(made.get());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->getFactoryName(), name);
  }
  UnregisterDimensionFactories();
  EXPECT_THROW(registry.getFactory("dimensions.line"), EClassFactoryNotFound);
  // EnsureRegistered does its work only once per process, so it would not bring the factories back
  // for later tests. They have to be registered again here.
  RegisterDimensionFactories();
}

}  // namespace
}  // namespace quorix
