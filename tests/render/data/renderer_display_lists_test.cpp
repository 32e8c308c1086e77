/*
 * Checks how drawing entries are ordered, what they hold and how a whole set of lists is emptied.
 * An entry joins two matrices, a material, flags and an entity with a list of geometry buffers,
 * which is either passed in or made empty for the caller to fill. The list sorts entries as they
 * are added, so the tests read them back by position. Buffers are counted in the shared geometry
 * cache, so the last test compares its statistics with those taken at the start.
 */
#include "render/data/renderer_display_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/change_counter.h"
#include "support/named_texture.h"

namespace quorix {
namespace {

using quorix::testing::ChangeCounter;

using quorix::testing::NamedTexture;

// The texture colour is deliberately not white, so that a test can see the list replace it.
TGeometryMaterial Material(ITexture* texture, bool transparent) {
  TGeometryMaterial material;
  material.gmTexture = texture;
  material.gmTexColor = MakeSingleRGB(0.2f, 0.3f, 0.4f);
  if (transparent) material.gmFlags.include(mfTransparent);
  return material;
}

float4x4 Identity() {
  float4x4 m;
  MakeIdentityFloat4x4(m);
  return m;
}

// Each entry's entity stands for the order it was added in.
std::vector<TEntity*> Order(IDisplayList& list) {
  std::vector<TEntity*> order;
  for (TDisplayListRec* record : list) order.push_back(record->dlObj);
  return order;
}

// The number serves as a label only: the pointer leads to no object and must not be dereferenced.
TEntity* Entity(std::intptr_t n) {
  return reinterpret_cast<TEntity*>(n);
}

TEST(DisplayList, OpaqueFirstGroupedByTextureNameNewBeforeEqual) {
  // Textures made in the opposite order of their names, so that addresses cannot decide.
  const IPtr<ITexture> oak = NamedTexture("oak.jpg");
  const IPtr<ITexture> ash = NamedTexture("ash.jpg");
  const IPtr<IDisplayList> list = new_display_list();
  // The same matrices are used for every entry, which leaves the material and the order of adding
  // to decide the sequence.
  const float4x4 m = Identity();
  list->add(m, m, Material(nullptr, true), {}, Entity(1));
  list->add(m, m, Material(oak.get(), false), {}, Entity(2));
  list->add(m, m, Material(ash.get(), true), {}, Entity(3));
  list->add(m, m, Material(oak.get(), false), {}, Entity(4));
  list->add(m, m, Material(nullptr, false), {}, Entity(5));
  list->add(m, m, Material(ash.get(), false), {}, Entity(6));
  list->add(m, m, Material(nullptr, true), {}, Entity(7));

  // Opaque entries come first: 5 without a texture, 6 with ash, then 4 before 2, both oak, as the
  // newer of equals leads. The transparent ones follow by the same rule: 7 and 1 without a
  // texture, then 3 with ash.
  EXPECT_EQ(Order(*list), (std::vector<TEntity*>{Entity(5), Entity(6), Entity(4), Entity(2), Entity(7),
                                                 Entity(1), Entity(3)}));
  ASSERT_EQ(list->getCount(), 7);
  EXPECT_EQ(list->getItem(2)->dlObj, Entity(4));
}

TEST(DisplayList, EntriesReferToTheirBuffersWithAWhiteTextureColour) {
  const IPtr<IDisplayList> list = new_display_list();
  const IPtr<IGeometryBufferList> plain(make<CGeometryBufferList>());
  plain->add(vbTriangles, {vbfFlat});
  const IPtr<IGeometryBufferList> untextured(make<CGeometryBufferList>());
  untextured->add(vbTriangles, {});
  // One of the two buffers carries vbfNoTexture, and that is enough for the whole entry to be
  // marked dlfNoTexture below.
  untextured->add(vbQuads, {vbfNoTexture});
  float4x4 moved = Identity();
  // Makes this matrix differ from the identity. It is passed once as the position matrix and once
  // as the texture matrix, so swapping the two would show.
  moved[3].x = 5;

  list->addBuffers(plain.get(), moved, Identity(), Material(nullptr, false), {dlfCCW}, nullptr);
  list->addBuffers(untextured.get(), Identity(), moved, Material(nullptr, false), {dlfVisible}, nullptr);
  // This form takes no buffers: it returns the entry's new, empty list, and the entry keeps the
  // same one.
  const IPtr<IGeometryBufferList> filled =
      list->add(Identity(), Identity(), Material(nullptr, false), {}, nullptr);
  EXPECT_EQ(filled->getCount(), 0);

  TDisplayListRec* last = list->getItem(0);  // the newest of equal materials comes first
  TDisplayListRec* second = list->getItem(1);
  TDisplayListRec* first = list->getItem(2);
  EXPECT_EQ(last->dlBuffers, filled);
  EXPECT_EQ(second->dlBuffers, untextured);
  EXPECT_EQ(second->dlFlags, (TDisplayListRecFlags{dlfVisible, dlfNoTexture}));
  EXPECT_EQ(second->dlTxtMatrix, moved);
  EXPECT_EQ(first->dlBuffers, plain);
  EXPECT_EQ(first->dlFlags, TDisplayListRecFlags{dlfCCW});
  EXPECT_EQ(first->dlMatrix, moved);
  for (TDisplayListRec* record : *list) EXPECT_EQ(record->dlMaterial.gmTexColor, MakeSingleRGB(1, 1, 1));
}

TEST(DisplayLists, EightListsClearedInOneNotificationEach) {
  // Other tests may have left counts in the shared cache, so only differences from this snapshot
  // mean anything.
  const TGeometryCacheStatistics before = geometry_cache()->getStatistics();
  TDisplayLists lists;
  create_display_lists(lists);
  for (const IPtr<IDisplayList>& list : lists) ASSERT_TRUE(list);
  EXPECT_NE(lists[dlBoundingBoxes], lists[dlHiddenSelection]);
  for (int i = 0; i < 3; ++i) {
    add_box_geometry(
        lists[dlGeometry]->add(Identity(), Identity(), Material(nullptr, false), {}, nullptr).get(),
        TBox{0, 0, 0, 1, 1, 1});
  }
  EXPECT_EQ(geometry_cache()->getStatistics().bufferLists, before.bufferLists + 3);

  // Attached after the boxes are built, so it hears only of the clearing. Three buffer lists go
  // away, yet the eight lists together cause a single notification.
  const IPtr<ChangeCounter> counter(make<ChangeCounter>(geometry_cache().get()));
  clear_display_lists(lists);
  EXPECT_EQ(counter->calls, 1);
  EXPECT_EQ(lists[dlGeometry]->getCount(), 0);
  // Equal statistics show that the entries held the last references to their buffers.
  EXPECT_EQ(geometry_cache()->getStatistics(), before);
  // Clearing leaves the lists usable and empty; releasing drops the lists themselves and leaves
  // null pointers in the array.
  release_display_lists(lists);
  EXPECT_FALSE(lists[dlGeometry]);
}

}  // namespace
}  // namespace quorix
