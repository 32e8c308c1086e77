/*
 * Checks the walk over a display list and the building of selection and snap boxes, without any
 * OpenGL. A recording renderer notes its calls and the names of the buffers it is given, so tests
 * compare plain text: as a set where only the choice matters, as a sequence where the order does.
 * The box tests build entities in a project, run a builder into display lists and look at the
 * vertices that come out. Those lists have to be created before a builder runs and released
 * afterwards.
 */
#include "render/gl/draw/renderer_draw_geometry.h"

#include <gtest/gtest.h>

#include <set>

#include "draw_recording.h"
#include "scene/entities/figures_entity_list.h"
#include "support/scene_doubles.h"

namespace quorix {
namespace {

using scene_test::TBlock;
using scene_test::TProjectHolder;
using testing::AddSquareAt;
using testing::Identity;
using testing::MaterialWith;
using testing::TRecordingRenderer;
using Calls = std::vector<std::string>;

// Switches at every yield, telling the frame around the switch.
class TSwitchingYield final : public Implements<TSafeInterfacedObject, IYield> {
 public:
  // Counts the call even without a frame. With one, both notices come back to back, as if another
  // task had run in between.
  bool yield(IYieldFrame* frame) override {
    ++yields;
    if (frame) frame->beforeSwitch();
    if (frame) frame->afterSwitch();
    return true;
  }
  int yields = 0;
};

// Five entries, each with a plain buffer "a" and a buffer "b" that is a mirror this frame.
struct FilteredList : ::testing::Test {
  // The entries differ in one property at a time, so a filter's result names the rule that let an
  // entry in or kept it out.
  FilteredList() {
    add("opaque", {}, true);
    add("transparent", {mfTransparent}, true);
    add("noShadow", {mfNoShadow}, true);
    add("light", {mfNoShadow, mfLight}, true);
    add("hidden", {}, false);
  }

  void add(const std::string& name, TGeometryMaterialFlags flags, bool visible) {
    const IPtr<IGeometryBufferList> buffers =
        list->add(Identity(), Identity(), MaterialWith(flags),
                  visible ? TDisplayListRecFlags{dlfVisible} : TDisplayListRecFlags{}, nullptr);
    // The buffer's address is the key under which the recording renderer finds the name to note.
    renderer->names[AddSquareAt(buffers.get(), 0)] = name + ".a";
    renderer->names[AddSquareAt(buffers.get(), 0)] = name + ".b";
  }

  // Marks are set again before every walk: the second flag belongs to the second buffer, so each
  // "b" counts as a mirror. The returned set drops the order and would hide a buffer drawn twice.
  std::set<std::string> draw(bool onlyVisible, std::uint8_t what) {
    for (TDisplayListRec* entry : *list) entry->dlMirrors = {false, true};
    renderer->drawn.clear();
    DrawDisplayList(list.get(), renderer.get(), nullptr, onlyVisible, what);
    return {renderer->drawn.begin(), renderer->drawn.end()};
  }

  IPtr<IDisplayList> list = new_display_list();
  IPtr<TRecordingRenderer> renderer = make<TRecordingRenderer>();
};

TEST_F(FilteredList, WhatSelectsMaterialsAndBuffers) {
  using Set = std::set<std::string>;
  // The mask is a sum of bits. 1 takes plain buffers of ordinary materials, 2 those of transparent
  // ones, 4 the mirrors, and adding 16 to 1 brings in the light. Hidden entries are left out only
  // when visible ones alone are asked for.
  EXPECT_EQ(draw(false, 1), (Set{"opaque.a", "hidden.a"}));
  EXPECT_EQ(draw(true, 1), (Set{"opaque.a"}));
  EXPECT_EQ(draw(false, 2), (Set{"transparent.a"}));
  // Mirrors are taken from the transparent entry too, but not from the two whose material casts no
  // shadow.
  EXPECT_EQ(draw(false, 4), (Set{"opaque.b", "transparent.b", "hidden.b"}));
  EXPECT_EQ(draw(false, 17), (Set{"opaque.a", "light.a", "hidden.a"}));
  EXPECT_EQ(draw(true, 31), (Set{"opaque.a", "opaque.b", "transparent.a", "transparent.b", "noShadow.a",
                                 "noShadow.b", "light.a", "light.b"}));
  // With the five bits set and hidden entries included nothing is filtered: 5 entries with 2
  // buffers are 10.
  EXPECT_EQ(draw(false, 31).size(), 10u);
}

TEST_F(FilteredList, CallsComeInOrderAndCloseAfterAFailure) {
  list->clear();
  add("only", {}, true);
  draw(false, 1);
  EXPECT_EQ(renderer->calls, (Calls{"beginDraw", "beginEntry", "applyMaterial", "draw only.a", "endMaterial",
                                    "endEntry", "endDraw"}));

  renderer->calls.clear();
  // Makes the recording renderer throw at this buffer, after it has noted the call.
  renderer->failing = "only.a";
  EXPECT_THROW(draw(false, 31), std::runtime_error);
  // The three closing calls still come, innermost first, and "only.b" is not reached although the
  // mask allows mirrors. The renderer is thus left ready for another walk.
  EXPECT_EQ(renderer->calls, (Calls{"beginDraw", "beginEntry", "applyMaterial", "draw only.a", "endMaterial",
                                    "endEntry", "endDraw"}));
}

TEST_F(FilteredList, YieldsOncePerEntryWithTheRendererAsFrame) {
  list->clear();
  add("first", {}, true);
  add("skipped", {mfNoShadow}, true);
  const IPtr<TSwitchingYield> yield = make<TSwitchingYield>();
  // Called directly and not through draw(), so no buffer is marked as a mirror and "first.b" is
  // drawn as a plain one.
  DrawDisplayList(list.get(), renderer.get(), yield.get(), false, 1);
  EXPECT_EQ(yield->yields, 2);
  // The newer entry of a material comes first; the skipped one yields too.
  const Calls expected{"beginDraw",     "beforeYield",  "afterYield",   "beginEntry",
                       "applyMaterial", "draw first.a", "draw first.b", "endMaterial",
                       "endEntry",      "beforeYield",  "afterYield",   "endDraw"};
  EXPECT_EQ(renderer->calls, expected);
}

struct Boxes : ::testing::Test {
  // The lists are created and released in pairs around each test, so their buffers do not stay
  // behind in the shared geometry cache.
  Boxes() { create_display_lists(lists); }
  ~Boxes() override { release_display_lists(lists); }

  // Returns the single buffer of a list after checking its entry. The checks are EXPECT ones
  // because the ASSERT macros return without a value and cannot be used in a function that gives a
  // pointer.
  TGeometryBuffer* onlyBuffer(TDisplayListKind kind) {
    EXPECT_EQ(lists[kind]->getCount(), 1);
    TDisplayListRec* entry = lists[kind]->getItem(0);
    EXPECT_EQ(entry->dlBuffers->getCount(), 1);
    EXPECT_EQ(entry->dlFlags, TDisplayListRecFlags{dlfVisible});
    EXPECT_EQ(entry->dlObj, nullptr);
    // Vertices stay in the units of the boxes and the entry's matrix scales them: x = 600 becomes
    // 0.06 when drawn.
    EXPECT_DOUBLE_EQ(entry->dlMatrix[0].x, 0.0001);
    return entry->dlBuffers->getItem(0);
  }

  TProjectHolder project;
  TDisplayLists lists;
};

TEST_F(Boxes, SelectionBoxesLeaveOutEntitiesWithoutHandles) {
  TBlock* a = project->add(make<TBlock>(TBox{0, 0, 0, 100, 100, 100}));
  TBlock* b = project->add(make<TBlock>(TBox{200, 0, 0, 300, 100, 100}));
  // Lies at negative x, apart from the others, so one vertex below zero would show that its box
  // was built after all.
  TBlock* bare = project->add(make<TBlock>(TBox{-900, 0, 0, -800, 100, 100}));
  bare->getProperties()->setValue(".entity.nohandles", "1");
  const IPtr<IEntityList> selection = CreateEntityList();
  selection->add(a);
  selection->add(bare);
  selection->add(b);

  BuildSelectionBoxes(selection.get(), TBox{0, 0, 0, 300, 100, 100}, lists);
  TGeometryBuffer* boxes = onlyBuffer(dlSelectionBoxes);
  // A box is 6 faces of 4 vertices, 24 in all, so 48 are two boxes. The wires also come to 48: 12
  // edges with 2 ends for each box.
  ASSERT_EQ(boxes->_vertices->getCount(), 48);
  EXPECT_EQ(boxes->_wires->getCount(), 48);
  for (std::int32_t i = 0; i < boxes->_vertices->getCount(); ++i)
    EXPECT_GE(boxes->_vertices->getItem(i).vbPosition.x, 0);
  TGeometryBuffer* overall = onlyBuffer(dlSelectionBox);
  ASSERT_EQ(overall->_vertices->getCount(), 24);
  // Any corner of the overall box may come first, so both of its x values are accepted.
  EXPECT_EQ(
      overall->_vertices->getItem(0).vbPosition.x == 0 || overall->_vertices->getItem(0).vbPosition.x == 300,
      true);
}

TEST_F(Boxes, FlatOrEmptySelectionBuildsNothing) {
  TBlock* a = project->add(make<TBlock>(TBox{0, 0, 0, 100, 0, 100}));
  const IPtr<IEntityList> selection = CreateEntityList();
  // The selection is empty but the box passed is solid, so the box alone must not bring up the
  // overall frame.
  BuildSelectionBoxes(selection.get(), TBox{0, 0, 0, 100, 100, 100}, lists);
  selection->add(a);
  // Now there is an entity, but its box has no height in y, and neither the entity's list nor the
  // overall one gets an entry.
  BuildSelectionBoxes(selection.get(), a->getBox(), lists);
  EXPECT_EQ(lists[dlSelectionBoxes]->getCount(), 0);
  EXPECT_EQ(lists[dlSelectionBox]->getCount(), 0);
}

TEST_F(Boxes, SnapBoxesComeFromMarkedEntitiesAndAreCountedUntilCleared) {
  // The cache is shared by the whole process, so its counts are compared with these and not with
  // zero.
  const TGeometryCacheStatistics before = geometry_cache()->getStatistics();
  TGroup* group = project->add(make<TGroup>());
  TBlock* inner = make<TBlock>(TBox{0, 0, 0, 100, 100, 100});
  inner->setOwner(project.project);
  // The marked block sits inside a group that is not marked itself, so finding it requires a walk
  // down into groups.
  inner->setParent(group);
  TBlock* sized = project->add(make<TBlock>(TBox{500, 0, 0, 600, 100, 100}));
  sized->setUseDimension(true);
  // Left unmarked and placed furthest out: if it were taken, the largest x would be 1000 and not
  // 600.
  project->add(make<TBlock>(TBox{900, 0, 0, 1000, 100, 100}));
  inner->flags.include(entitySnap);
  sized->flags.include(entitySnap);

  BuildSnapBoxes(project.project, lists);
  TGeometryBuffer* boxes = onlyBuffer(dlSnapBoxes);
  ASSERT_EQ(boxes->_vertices->getCount(), 48);
  float largest = 0;
  for (std::int32_t i = 0; i < 48; ++i)
    largest = std::max(largest, boxes->_vertices->getItem(i).vbPosition.x);
  EXPECT_EQ(largest, 600);
  // The block without its dimension box snaps by its box: a point box would be flat.
  EXPECT_EQ(
      boxes->_vertices->getItem(0).vbPosition.x == 0 || boxes->_vertices->getItem(0).vbPosition.x == 100,
      true);
  EXPECT_EQ(geometry_cache()->getStatistics().vertices, before.vertices + 48);
  clear_display_lists(lists);
  // Clearing the lists gives the 48 vertices back, and every other figure of the statistics
  // returns to its start as well.
  EXPECT_EQ(geometry_cache()->getStatistics(), before);
}

}  // namespace
}  // namespace quorix
