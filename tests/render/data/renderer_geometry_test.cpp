/*
 * Checks the buffers that hold drawable geometry, the levels of detail built from them and the
 * shared cache that counts them. Vertices and indices are added between lock and unlock; unlock
 * trims the storage, works out tangents and reports the contents to the cache. Buffers are grouped
 * into records, records into lists, and a cached geometry keeps such lists under a numeric key.
 * Whatever is released must take its counts with it, so several tests compare statistics with a
 * snapshot taken beforehand.
 */
#include "render/data/renderer_geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "core/base/exceptions.h"
#include "support/change_counter.h"

namespace quorix {
namespace {

using quorix::testing::ChangeCounter;

TvbVertex Vertex(float x, float y, float z, float u, float v) {
  TvbVertex vertex;
  vertex.vbPosition = MakeHalf3(x, y, z);
  vertex.vbTexCoord = MakeHalf2(u, v);
  return vertex;
}

// Returns a copy, so a snapshot keeps its numbers while the cache goes on changing.
TGeometryCacheStatistics Statistics() {
  return geometry_cache()->getStatistics();
}

TEST(VertexBuffer, LockReservesAndUnlockTrimsOnce) {
  const IPtr<IVertexBuffer> buffer(make<CVertexBuffer>(vbQuads));
  auto* list = static_cast<CVertexBuffer*>(buffer.get());
  // The argument counts faces, not vertices: 3 quads of 4 vertices reserve 12.
  buffer->lock(3);
  EXPECT_EQ(list->getCapacity(), 12);
  buffer->lock(10);  // already locked: nothing more is reserved
  EXPECT_EQ(list->getCapacity(), 12);
  for (int i = 0; i < 4; ++i) buffer->add(Vertex(0, 0, 0, 0, 0));

  const TGeometryCacheStatistics before = Statistics();
  // Contents are counted here and not as they are added: 4 vertices make 1 quad, and the 12
  // reserved places shrink to the 4 in use.
  buffer->unlock();
  EXPECT_EQ(list->getCapacity(), 4);
  EXPECT_EQ(Statistics().vertices, before.vertices + 4);
  EXPECT_EQ(Statistics().quads, before.quads + 1);
  // A second unlock must add nothing, or the cache would count the same vertices twice. The bytes
  // stay at 4 vertices of 56 each.
  buffer->unlock();
  EXPECT_EQ(Statistics(),
            (TGeometryCacheStatistics{before.cachedGeometries, before.bufferLists, before.vertexBuffers,
                                      before.vertices + 4, before.triangles, before.quads + 1, before.lines,
                                      before.bytes + 4 * 56}));
}

TEST(VertexBuffer, TangentsAtUnlock) {
  const IPtr<IVertexBuffer> buffer(make<CVertexBuffer>(vbTriangles));
  buffer->lock(3);
  // A known face: u runs along x at half speed, v along y.
  buffer->add(Vertex(0, 0, 0, 0, 0));
  // Moving 1 along x raises u by 2, so the tangent, the change of position per unit of u, is (0.5,
  // 0, 0). Along y, v rises by 1 and the binormal is (0, 1, 0).
  buffer->add(Vertex(1, 0, 0, 2, 0));
  buffer->add(Vertex(0, 1, 0, 0, 1));
  // Equal texture coordinates give no texture space.
  for (int i = 0; i < 3; ++i) buffer->add(Vertex(static_cast<float>(i), 1, 2, 0.5f, 0.5f));
  // A face cut short by a stopped build.
  buffer->add(Vertex(0, 0, 0, 0, 0));
  // Eight vertices in all: two whole triangles and two vertices of a third. Unlock must not read a
  // ninth.
  buffer->add(Vertex(1, 0, 0, 1, 0));
  buffer->unlock();

  const TvbVertex* v = buffer->getData();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v[i].vbTangent, MakeHalf3(0.5f, 0, 0)) << i;
    EXPECT_EQ(v[i].vbBinormal, MakeHalf3(0, 1, 0)) << i;
  }
  // Vertices 3 to 5 have no usable texture space, and 6 and 7 belong to no whole triangle. Both
  // cases keep (1, 1, 1) in place of a result divided by zero.
  for (int i = 3; i < 8; ++i) {
    EXPECT_EQ(v[i].vbTangent, MakeHalf3(1, 1, 1)) << i;
    EXPECT_EQ(v[i].vbBinormal, MakeHalf3(1, 1, 1)) << i;
  }
}

TEST(IndexBuffer, LockReservesPairsAndUnlockCountsLines) {
  const IPtr<IIndexBuffer> buffer(make<CIndexBuffer>());
  // Here the argument counts lines, and a line takes two indices, so 5 reserves 10.
  buffer->lock(5);
  EXPECT_EQ(static_cast<CIndexBuffer*>(buffer.get())->getCapacity(), 10);
  for (std::uint32_t i = 0; i < 6; ++i) buffer->add(i);
  const TGeometryCacheStatistics before = Statistics();
  buffer->unlock();
  // The repeated unlock is not counted: six indices stay 3 lines and 24 bytes, 4 bytes for each
  // index.
  buffer->unlock();
  EXPECT_EQ(Statistics().lines, before.lines + 3);
  EXPECT_EQ(Statistics().bytes, before.bytes + 24);
  EXPECT_EQ(buffer->getData()[5], 5u);
}

TEST(GeometryBufferList, RecordsStayInPlaceAsTheListGrows) {
  const IPtr<IGeometryBufferList> list(make<CGeometryBufferList>());
  // The pointer is kept across a hundred more additions. Callers fill a record through such a
  // pointer, so growing the list must not move it.
  TGeometryBuffer* first = list->add(vbTriangles, {vbfFlat});
  for (int i = 0; i < 100; ++i) list->add(vbQuads, {});
  EXPECT_EQ(list->getItem(0), first);
  EXPECT_EQ(first->_vertices->getKind(), vbTriangles);
  EXPECT_TRUE(first->_flags.contains(vbfFlat));
  float4x4 identity;
  MakeIdentityFloat4x4(identity);
  EXPECT_EQ(first->_tex_matrix, identity);
  int walked = 0;
  // Walking the list and indexing it must give the same records in the same order: the first one
  // and the hundred after it.
  for (TGeometryBuffer* buffer : *list) EXPECT_EQ(buffer, list->getItem(walked++));
  EXPECT_EQ(walked, 101);
}

TEST(BoxGeometry, SixQuadsTwelveWiresNoEdges) {
  const TGeometryCacheStatistics before = Statistics();
  const IPtr<ChangeCounter> counter(make<ChangeCounter>(geometry_cache().get()));
  {
    IPtr<IGeometryBufferList> list(make<CGeometryBufferList>());
    // An empty record goes in first, which shows that the box is added as a new record, item 1,
    // and does not fill an existing one.
    list->add(vbTriangles, {});
    add_box_geometry(list.get(), TBox{0, 0, 0, 10, 20, 30});
    TGeometryBuffer* box = list->getItem(1);
    // Each of the 6 faces has its own 4 vertices, as a shared corner could hold only one normal.
    // The 12 wires need 24 indices, two for each.
    ASSERT_EQ(box->_vertices->getCount(), 24);
    EXPECT_EQ(box->_vertices->getKind(), vbQuads);
    EXPECT_EQ(box->_wires->getCount(), 24);
    EXPECT_EQ(box->_edges->getCount(), 0);
    const TvbVertex* v = box->_vertices->getData();
    EXPECT_EQ(v[0].vbPosition, MakeHalf3(0, 0, 0));
    EXPECT_EQ(v[1].vbPosition, MakeHalf3(0, 20, 0));  // corner 4
    // Faces take four vertices in turn, so index 12 starts the fourth one, which looks along +x.
    EXPECT_EQ(v[12].vbPosition, MakeHalf3(10, 20, 30));
    EXPECT_EQ(v[12].vbNormal, MakeHalf3(1, 0, 0));
    EXPECT_EQ(v[23].vbTexCoord, MakeHalf2(0, 1));
    // The wires reuse the faces' vertices: a ring through 0 to 3, a ring through 12 to 15 on the
    // opposite face, then four lines joining the two: 0-14, 1-13, 2-12 and 3-15.
    const std::uint32_t* w = box->_wires->getData();
    EXPECT_EQ(std::vector<std::uint32_t>(w, w + 24),
              (std::vector<std::uint32_t>{0,  1,  1,  2,  2, 3,  3, 0,  12, 13, 13, 14,
                                          14, 15, 15, 12, 0, 14, 1, 13, 2,  12, 3,  15}));

    const TGeometryCacheStatistics filled = Statistics();
    EXPECT_EQ(filled.bufferLists, before.bufferLists + 1);
    // Two vertex buffers, since the empty record owns one as well as the box.
    EXPECT_EQ(filled.vertexBuffers, before.vertexBuffers + 2);
    EXPECT_EQ(filled.vertices, before.vertices + 24);
    EXPECT_EQ(filled.quads, before.quads + 6);
    EXPECT_EQ(filled.lines, before.lines + 12);
    // 24 vertices of 56 bytes and 24 indices of 4 bytes: 1344 + 96 = 1440.
    EXPECT_EQ(filled.bytes, before.bytes + 24 * 56 + 24 * 4);

    // Building the box may already have notified the counter, so it starts again from 0 for the
    // release.
    counter->calls = 0;
    list = nullptr;
    EXPECT_EQ(counter->calls, 1);  // the whole list with its six buffers goes in one notification
  }
  EXPECT_EQ(Statistics(), before);
}

TEST(CachedGeometry, LevelsByAscendingKey) {
  const TGeometryCacheStatistics before = Statistics();
  {
    const IPtr<ICachedGeometry> geometry = new_cached_geometry();
    CCachedGeometry* levels = CachedGeometryOf(geometry.get());
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(levels->getFinest(), nullptr);
    EXPECT_FALSE(levels->getSimple());

    // getLOD() makes a level when its key is absent and says so in "made"; asked again for 0.5 it
    // returns the same level with "made" false.
    const TLODResult mid = levels->getLOD(0.5f);
    EXPECT_TRUE(mid.made);
    EXPECT_TRUE(levels->getLOD(-1.0f).made);
    EXPECT_TRUE(levels->getLOD(2.0f).made);
    const TLODResult again = levels->getLOD(0.5f);
    EXPECT_FALSE(again.made);
    EXPECT_EQ(again.lod, mid.lod);

    // The keys were asked for as 0.5, -1 and 2 but are kept in ascending order, so the finest
    // level is the last one, under the highest key.
    ASSERT_EQ(levels->getCount(), 3);
    EXPECT_EQ(levels->getKey(0), -1.0f);
    EXPECT_EQ(levels->getKey(1), 0.5f);
    EXPECT_EQ(levels->getKey(2), 2.0f);
    EXPECT_EQ(levels->getFinest(), levels->getValue(2.0f));
    // Unlike getLOD(), getValue() does not make a missing level but throws. add() throws too when
    // the key is already there, so it cannot replace a level unnoticed.
    EXPECT_THROW(levels->getValue(1.0f), EDictionary);
    EXPECT_THROW(levels->add(0.5f, nullptr), EDictionary);

    add_box_geometry(mid.lod.get(), TBox{0, 0, 0, 1, 1, 1});
    EXPECT_EQ(Statistics().cachedGeometries, before.cachedGeometries + 1);
    // Each of the three levels counts as a buffer list, although just one of them has been filled.
    EXPECT_EQ(Statistics().bufferLists, before.bufferLists + 3);
  }
  EXPECT_EQ(Statistics(), before);
}

// Lookups read a copy of the few levels a part has: every change of the dictionary, past that
// copy's size and back, must show in them.
TEST(CachedGeometry, LookupsFollowEveryChange) {
  const IPtr<ICachedGeometry> geometry = new_cached_geometry();
  CCachedGeometry* levels = CachedGeometryOf(geometry.get());
  std::vector<IPtr<ILOD>> made;
  // The levels in "made" follow this order of asking, not the sorted one: made[2] belongs to 0.25
  // and made[3] to 8.
  for (const float key : {3.0f, -1.0f, 0.25f, 8.0f, 1.0f, 0.5f}) made.push_back(levels->getLOD(key).lod);
  const auto expectFound = [&](float key, const IPtr<ILOD>& lod) {
    const TLODResult found = levels->getLOD(key);
    EXPECT_FALSE(found.made) << key;
    EXPECT_EQ(found.lod, lod) << key;
  };
  EXPECT_EQ(levels->getCount(), 6);
  expectFound(0.25f, made[2]);
  expectFound(8.0f, made[3]);

  // The last, the fourth and the second of the sorted keys are removed, leaving -1, 0.5 and 1.
  // Those three must still be found under their own keys.
  levels->remove(8.0f);
  levels->remove(3.0f);
  levels->remove(0.25f);
  EXPECT_EQ(levels->getCount(), 3);
  expectFound(-1.0f, made[1]);
  expectFound(1.0f, made[4]);
  expectFound(0.5f, made[5]);
  // 3 was removed above, so it must be made again and not found in an outdated copy. It is now the
  // highest of four keys, at index 3.
  EXPECT_TRUE(levels->getLOD(3.0f).made);
  EXPECT_EQ(levels->getKey(3), 3.0f);

  // NaN compares equal to every key: it finds what the dictionary's own search finds.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  IPtr<ILOD> searched;
  // Which level this finds depends on the dictionary's search, so the test asks the dictionary
  // first and expects getLOD() to agree.
  ASSERT_TRUE(levels->tryGetValue(nan, searched));
  expectFound(nan, searched);

  const IPtr<ILOD> replaced(make<CLOD>());
  levels->setValue(1.0f, replaced);
  expectFound(1.0f, replaced);
  // For a key that is absent setValue() adds it: 2 joins -1, 0.5, 1 and 3, which makes five. For 1
  // above it replaced the level and left the count alone.
  levels->setValue(2.0f, replaced);
  EXPECT_EQ(levels->getCount(), 5);
  expectFound(2.0f, replaced);
  expectFound(3.0f, levels->getValue(3.0f));

  levels->clear();
  EXPECT_EQ(levels->getCount(), 0);
  // After clear() the level under -1 must be made anew; finding it would mean that the lookup copy
  // had outlived the dictionary's contents.
  EXPECT_TRUE(levels->getLOD(-1.0f).made);
  EXPECT_EQ(levels->getCount(), 1);
}

TEST(CachedGeometry, OnlyTheRenderersOwnClassIsTakenAsOne) {
  // It has the same interface but is another class, so treating it as CCachedGeometry would read
  // memory that is not laid out that way. The conversion throws for it, while null simply stays
  // null.
  struct TForeign : Implements<TSafeInterfacedObject, ICachedGeometry> {};
  const IPtr<ICachedGeometry> foreign(make<TForeign>());
  EXPECT_THROW(CachedGeometryOf(foreign.get()), EInvalidCast);
  EXPECT_EQ(CachedGeometryOf(nullptr), nullptr);
}

TEST(GeometryCache, GlobalBracketBatchesNotifications) {
  const IPtr<ChangeCounter> counter(make<ChangeCounter>(geometry_cache().get()));
  // Until the matching endUpdateGlobal() changes are only noted. The explicit change and the list
  // made and released below reach the counter as one call, sent when the bracket closes.
  CGeometryCache::beginUpdateGlobal();
  CGeometryCache::changedGlobal();
  { const IPtr<IGeometryBufferList> list(make<CGeometryBufferList>()); }
  EXPECT_EQ(counter->calls, 0);
  CGeometryCache::endUpdateGlobal();
  EXPECT_EQ(counter->calls, 1);
  // Both calls must return the same object: the counts and the listeners are of use only if
  // everyone shares one cache.
  EXPECT_EQ(geometry_cache(), geometry_cache());
}

}  // namespace
}  // namespace quorix
