/*
 * Checks the mesh data object behind IMeshBorg: the built-in sphere with its levels of detail, the
 * choice of a level for a request, index checks, byte equality, sharing through makeUnique and
 * intern, and the stored forms at Version550 and Version551. Meshes come from NewBorg or
 * GetDefaultMeshBorg, are filled through the add and set calls, and are then compared through
 * IBorg or written and read through IStreamable. The default sphere is one shared object, so a
 * test that hangs something on it has to take it off again.
 */
#include "scene/meshes/pimp_structure_mesh_borg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/base/byte_stream.h"
#include "mesh_test_support.h"
#include "scene/shapes/borg.h"

namespace quorix {
namespace {

using namespace mesh_test;

IPtr<IMeshBorg> NewBorg() {
  return make<CMeshBorg>();
}

TEST(DefaultMesh, IsASphereOfEightLevels) {
  const IPtr<IMeshBorg> sphere = GetDefaultMeshBorg();
  EXPECT_EQ(sphere->getVertexCount(), 1389);
  EXPECT_EQ(sphere->getTriangleCount(), 2152);
  EXPECT_EQ(sphere->getQuadCount(), 0);
  ASSERT_EQ(sphere->getWindowCount(), 8);
  // Level n is a grid of 2n + 1 columns by n + 1 rows. For n = 3 that is 7 * 4 = 28 vertices and 6
  // * 4 = 24 triangles; over the eight levels the sums are the 1389 and 2152 expected above.
  const std::int32_t levels[] = {3, 4, 5, 6, 7, 8, 12, 16};
  for (std::int32_t k = 0; k < 8; ++k) {
    const std::int32_t n = levels[k];
    const TMeshWindow w = sphere->getWindow(k);
    SCOPED_TRACE(n);
    EXPECT_EQ(IndexRangeCount(w._vertices), (2 * n + 1) * (n + 1));
    EXPECT_EQ(IndexRangeCount(w._triangles), 2 * n * (2 * n - 2));
    // A range holds its last index inclusively, so {0, -1} is the empty one: last is one below
    // first.
    EXPECT_EQ(w._quads, (TMeshIndexRange{0, -1}));
    // Runs from 4 * 9 / 2000 = 0.018 at n = 3 to 4 * 256 / 2000 = 0.512 at n = 16.
    // LevelForARequest depends on these values.
    EXPECT_DOUBLE_EQ(w._lod, 4.0 * n * n / 2000);
    const TMeshVertex first = sphere->getVertex(w._vertices._first);
    EXPECT_EQ(first._position, (half3{0, 0.5f, 0}));
    EXPECT_EQ(first._texcoord, (half2{0, 0}));
    // Every vertex on the sphere, every triangle inside its own level.
    for (std::int32_t i = w._vertices._first; i <= w._vertices._last; ++i) {
      const half3 p = sphere->getVertex(i)._position;
      ASSERT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 0.5, 1e-6);
    }
    for (std::int32_t t = w._triangles._first; t <= w._triangles._last; ++t) {
      for (const std::int32_t index : sphere->getTriangle(t)._vertices) {
        // Triangle indices count from the start of the whole vertex array, not from the start of
        // the window, so each level has to stay between its own first and last vertex.
        ASSERT_GE(index, w._vertices._first);
        ASSERT_LE(index, w._vertices._last);
      }
    }
  }
  EXPECT_EQ(IndexRangeCount(sphere->getWindow(0)._vertices), 28);
  EXPECT_EQ(IndexRangeCount(sphere->getWindow(0)._triangles), 24);
  EXPECT_EQ(IndexRangeCount(sphere->getWindow(7)._vertices), 561);
  EXPECT_EQ(IndexRangeCount(sphere->getWindow(7)._triangles), 960);
  // The seam column (i = 2n) repeats the first with u = 1.
  const TMeshVertex seam = sphere->getVertex(2 * 3 * 4 + 1);
  EXPECT_EQ(seam._texcoord.u(), 1);
  EXPECT_FLOAT_EQ(seam._texcoord.v(), 1.0f / 3);
  EXPECT_NEAR(seam._position.x, sphere->getVertex(1)._position.x, 1e-7);
  EXPECT_NEAR(seam._position.z, sphere->getVertex(1)._position.z, 1e-7);
}

// The level chosen is the coarsest whose lod is not below the request. A request of 0.04 passes
// over 0.018 and 0.032 and gets 0.05. A negative request, or one above 0.512, gets the finest
// level, and 0 gets the coarsest.
TEST(DefaultMesh, LevelForARequest) {
  const IPtr<IMeshBorg> sphere = GetDefaultMeshBorg();
  struct TCase {
    float request;
    double lod;
  };
  // A request equal to a level as a decimal can fall just above it: 0.05 as a Single is above
  // the Double 0.05, while 0.018 as a Single is below 0.018.
  const TCase cases[] = {{-1, 0.512},    {0.04f, 0.05},   {0.06f, 0.072}, {1.0f, 0.512},
                         {0.05f, 0.072}, {0.018f, 0.018}, {0, 0.018}};
  for (const TCase& c : cases) {
    TMeshWindow w;
    ASSERT_TRUE(sphere->getWindowForLOD(w, c.request));
    EXPECT_DOUBLE_EQ(w._lod, c.lod) << "request " << c.request;
  }
  // A mesh without windows answers false and must not write to the output, so the window is filled
  // beforehand with values that would show a change.
  TMeshWindow untouched = MakeMeshWindow({1, 2}, {3, 4}, {5, 6}, 7);
  EXPECT_FALSE(NewBorg()->getWindowForLOD(untouched, 0.5f));
  EXPECT_EQ(untouched, MakeMeshWindow({1, 2}, {3, 4}, {5, 6}, 7));
}

// Covers levels that are out of order, repeated or negative, where the result depends on how ties
// are settled.
TEST(MeshBorg, LevelsAmongEqualAndNegativeOnes) {
  const IPtr<IMeshBorg> mesh = NewBorg();
  for (const double lod : {0.5, 2.0, 1.0, 2.0})
    mesh->addWindow(MakeMeshWindow({0, -1}, {0, -1}, {0, -1}, lod));
  for (std::int32_t i = 0; i < 4; ++i) {
    TMeshWindow w = mesh->getWindow(i);
    // Two windows have the same lod of 2.0, so the position is stored as the first vertex index to
    // tell which window was returned.
    w._vertices._first = i;
    mesh->setWindow(i, w);
  }
  TMeshWindow w;
  ASSERT_TRUE(mesh->getWindowForLOD(w, -1));
  EXPECT_EQ(w._vertices._first, 3);  // the last of the finest
  ASSERT_TRUE(mesh->getWindowForLOD(w, 0.7f));
  // Of the levels 0.5, 2.0, 1.0 and 2.0, only 1.0 and the two 2.0 reach 0.7, and 1.0 at position 2
  // is the coarsest of them.
  EXPECT_EQ(w._vertices._first, 2);
  ASSERT_TRUE(mesh->getWindowForLOD(w, 1.5f));
  EXPECT_EQ(w._vertices._first, 3);  // never the first of the finest: not below the finest held
  ASSERT_TRUE(mesh->getWindowForLOD(w, 3));
  EXPECT_EQ(w._vertices._first, 3);

  // With nothing but negative levels the answer is the first window, at -2, even though -1 is the
  // greater value and also equals the request.
  const IPtr<IMeshBorg> negative = NewBorg();
  negative->addWindow(MakeMeshWindow({7, 7}, {0, -1}, {0, -1}, -2));
  negative->addWindow(MakeMeshWindow({8, 8}, {0, -1}, {0, -1}, -1));
  ASSERT_TRUE(negative->getWindowForLOD(w, -1));
  EXPECT_EQ(w._vertices._first, 7);
}

TEST(MeshBorg, IndicesOutsideTheArraysRaiseRangeError) {
  const IPtr<IMeshBorg> mesh = NewBorg();
  mesh->addVertex(Vertex(1, 2, 3));
  mesh->addTriangle(MakeMeshTriangle(0, 0, 0));
  mesh->addQuad(MakeMeshQuad(0, 0, 0, 0, false, false, false, false));
  mesh->addWindow(TMeshWindow{});
  // Each array holds one element, so 1 is just past the end. The other values are -1 and the two
  // extremes of a 32-bit integer; the lowest is written as a subtraction because its magnitude
  // does not fit the type.
  for (const std::int32_t i : {-1, 1, std::int32_t(0x7FFFFFFF), std::int32_t(-0x7FFFFFFF - 1)}) {
    SCOPED_TRACE(i);
    EXPECT_THROW(mesh->getVertex(i), ERangeError);
    EXPECT_THROW(mesh->getTriangle(i), ERangeError);
    EXPECT_THROW(mesh->getQuad(i), ERangeError);
    EXPECT_THROW(mesh->getWindow(i), ERangeError);
    EXPECT_THROW(mesh->setVertex(i, Vertex(0, 0, 0)), ERangeError);
    EXPECT_THROW(mesh->setTriangle(i, {}), ERangeError);
    EXPECT_THROW(mesh->setQuad(i, {}), ERangeError);
    EXPECT_THROW(mesh->setWindow(i, {}), ERangeError);
  }
  // The refused calls must not have changed the vertex or added one.
  EXPECT_EQ(mesh->getVertex(0), Vertex(1, 2, 3));
  EXPECT_EQ(mesh->getVertexCount(), 1);
}

// Two meshes are equal when their contents match byte for byte. Sharing relies on this, so
// differences that an ordinary numeric comparison would miss have to count.
TEST(MeshBorg, EqualityIsByteForByte) {
  const IPtr<IMeshBorg> a = NewBorg();
  const IPtr<IMeshBorg> b = NewBorg();
  EXPECT_TRUE(query<IBorg>(a.get())->equals(query<IBorg>(b.get()).get()));
  for (const IPtr<IMeshBorg>& m : {a, b}) {
    m->addVertex(Vertex(1, 2, 3));
    m->addTriangle(MakeMeshTriangle(0, 1, 2));
  }
  EXPECT_TRUE(query<IBorg>(a.get())->equals(query<IBorg>(b.get()).get()));
  // A visible-edge flag alone makes them differ.
  b->setTriangle(0, MakeMeshTriangle(0, ~1, 2));
  EXPECT_FALSE(query<IBorg>(a.get())->equals(query<IBorg>(b.get()).get()));
  // So does the sign of a zero.
  b->setTriangle(0, MakeMeshTriangle(0, 1, 2));
  // -0.0f and 0.0f compare equal as floats and differ only in the sign bit, so a comparison by
  // value would wrongly find these meshes equal.
  b->setVertex(0, MakeMeshVertex({1, 2, 3}, {-0.0f, 0, 1}, {0.125f, 0.25f}));
  EXPECT_FALSE(query<IBorg>(a.get())->equals(query<IBorg>(b.get()).get()));
}

TEST(MeshBorg, MakeUniqueCopiesOnlySharedDataAndNeverTheGeometry) {
  struct TGeometry : Implements<TSafeInterfacedObject, ICachedGeometry> {};
  const IPtr<IMeshBorg> own = NewBorg();
  // Data that is not shared is handed back as it is, without a copy.
  EXPECT_EQ(own->makeUnique(), own);

  const IPtr<IMeshBorg> sphere = GetDefaultMeshBorg();
  query<IGeometryHolder>(sphere.get())->setGeometry(make<TGeometry>());
  const IPtr<IMeshBorg> copy = sphere->makeUnique();
  EXPECT_NE(copy, sphere);
  // The copy must be ordinary mesh data. Were it of the default's class, a caller could change
  // something that still passes for the built-in sphere.
  EXPECT_EQ(dynamic_cast<CDefaultMeshBorg*>(ImplementingObject(copy.get())), nullptr);
  // Cached geometry stays with the object it was set on; the copy starts without any, although its
  // content is equal.
  EXPECT_EQ(query<IGeometryHolder>(copy.get())->getGeometry(), nullptr);
  EXPECT_TRUE(query<IBorg>(copy.get())->equals(query<IBorg>(sphere.get()).get()));
  // The unchanged copy still has the sphere's content, so interning leads back to the sphere.
  EXPECT_EQ(copy->intern(), sphere);
  // The sphere is shared with other tests, so the geometry is taken off before leaving.
  query<IGeometryHolder>(sphere.get())->setGeometry(nullptr);
}

TEST(MeshPool, FindsTheMemberTheScanInPoolOrderWould) {
  // Three equal members, two others of the same counts, and the reference scan over all of them.
  std::vector<IPtr<IMeshBorg>> members;
  for (int i = 0; i < 5; ++i) {
    members.push_back(NewBorg());
    // Members 0 to 2 get x = 1, member 3 gets 3 and member 4 gets 4. Equal counts force the lookup
    // to compare contents and not just sizes.
    members.back()->addVertex(Vertex(i < 3 ? 1.0f : float(i), 2, 3));
  }
  // A plain list in the order of creation serves as the reference: intern must return the same
  // object as a search through this list, also where three members are equal.
  const IPtr<CBorgList> scan(make<CBorgList>());
  for (const IPtr<IMeshBorg>& m : members) scan->add(query<IBorg>(m.get()).get());
  for (const IPtr<IMeshBorg>& m : members) {
    const IPtr<IBorg> expected = scan->find_in_borg(query<IBorg>(m.get()).get());
    EXPECT_EQ(query<IBorg>(m->intern().get()), expected);
  }
  // After a change the member is found under its new content only.
  members[4]->setVertex(0, Vertex(1, 2, 3));
  // Member 4 now has the content of the first three, so intern must lead to one of those. A lookup
  // still filed under the old content would return member 4 itself.
  EXPECT_NE(members[4]->intern(), members[4]);
  EXPECT_EQ(query<IBorg>(members[4]->intern().get()),
            scan->find_in_borg(query<IBorg>(members[4].get()).get()));
  members[4]->clear();
  // Once emptied it equals none of the other four, so it is its own match.
  EXPECT_EQ(members[4]->intern(), members[4]);
}

// A mesh with every kind of element, flags on a triangle and a quad, and its bytes at 551.
IPtr<IMeshBorg> FlaggedMesh() {
  const IPtr<IMeshBorg> mesh = NewBorg();
  mesh->addVertex(Vertex(1, 2, 3));
  mesh->addVertex(Vertex(4, 5, 6));
  mesh->addVertex(Vertex(-1, 0.5f, 8));
  // A complemented index carries the visible-edge flag: ~1 is -2, which still names vertex 1.
  mesh->addTriangle(MakeMeshTriangle(0, ~1, 2));
  mesh->addQuad(MakeMeshQuad(0, 1, 2, 1, true, false, false, true));
  // 0.1 has no exact binary form, and its Single and Double values differ, so a round trip shows
  // which precision was stored.
  mesh->addWindow(MakeMeshWindow({0, 2}, {0, 0}, {0, 0}, 0.1));
  return mesh;
}

TBytes VerticesOf(IMeshBorg* mesh) {
  TBytes bytes;
  for (std::int32_t i = 0; i < mesh->getVertexCount(); ++i) {
    const TBytes v = VertexBytes(mesh->getVertex(i));
    bytes.insert(bytes.end(), v.begin(), v.end());
  }
  return bytes;
}

TEST(MeshBorgStoredForm, CurrentFormKeepsQuadsFlagsAndDoubleLevels) {
  const IPtr<IMeshBorg> mesh = FlaggedMesh();
  // Four little-endian counts follow the header: 3 vertices, 1 triangle, 1 quad and 1 window.
  const TBytes expected = Bytes({Header("Version551"),
                                 {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                 VerticesOf(mesh.get()),
                                 // triangle (0, ~1, 2)
                                 {0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0},
                                 // quad (~0, 1, 2, ~1)
                                 {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF},
                                 // window: vertices, triangles, quads, lod as a Double
                                 {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                 {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}});
  EXPECT_EQ(Store(Version551::classInfo, [&](IClassWriter& w) { query<IStreamable>(mesh.get())->write(w); }),
            expected);

  // Loading starts from a full copy of the sphere to show that reading replaces the old content
  // and does not append to it.
  const IPtr<IMeshBorg> loaded = GetDefaultMeshBorg()->makeUnique();
  Load(expected, [&](IClassReader& r) { query<IStreamable>(loaded.get())->read(r); });
  EXPECT_TRUE(query<IBorg>(loaded.get())->equals(query<IBorg>(mesh.get()).get()));
  EXPECT_EQ(loaded->intern(), mesh);
}

TEST(MeshBorgStoredForm, OlderFormDropsQuadsAndFlags) {
  const IPtr<IMeshBorg> mesh = FlaggedMesh();
  const TBytes expected = Bytes({Header("Version550"),
                                 {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                 VerticesOf(mesh.get()),
                                 // the triangle with plain indices
                                 {0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0},
                                 // window: triangles first, then vertices, lod as a Single
                                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0},
                                 F32(0.1f)});
  EXPECT_EQ(Store(Version550::classInfo, [&](IClassWriter& w) { query<IStreamable>(mesh.get())->write(w); }),
            expected);

  const IPtr<IMeshBorg> loaded = NewBorg();
  Load(expected, [&](IClassReader& r) { query<IStreamable>(loaded.get())->read(r); });
  EXPECT_EQ(loaded->getVertexCount(), 3);
  EXPECT_EQ(loaded->getVertex(2), mesh->getVertex(2));
  EXPECT_EQ(loaded->getTriangle(0), MakeMeshTriangle(0, 1, 2));
  EXPECT_EQ(loaded->getQuadCount(), 0);
  ASSERT_EQ(loaded->getWindowCount(), 1);
  // The quad range comes back empty, and the level is the Single 0.1 widened to a Double, which is
  // not the Double 0.1 that was written.
  EXPECT_EQ(loaded->getWindow(0), MakeMeshWindow({0, 2}, {0, 0}, {0, -1}, double(0.1f)));
}

// A count is checked against what the stream can still supply before memory is reserved, and the
// mesh is replaced only after a complete read. The huge counts also catch size arithmetic in 32
// bits: 0x40000000 windows of 32 bytes would wrap to 0.
TEST(MeshBorgStoredForm, BadCountsFailBeforeAllocatingAndChangeNothing) {
  const TBytes vertex = VertexBytes(Vertex(1, 2, 3));
  struct TCase {
    const char* name;
    TBytes bytes;
  };
  const TCase cases[] = {
      {"huge vertex count", Bytes({Header("Version551"), I32(0x7FFFFFFF), I32(0), I32(0), I32(0)})},
      {"negative triangle count", Bytes({Header("Version551"), I32(0), I32(-1), I32(0), I32(0)})},
      {"huge window count", Bytes({Header("Version551"), I32(0), I32(0), I32(0), I32(0x40000000)})},
      {"vertices cut short", Bytes({Header("Version551"), I32(2), I32(0), I32(0), I32(0), vertex})},
      {"older form, huge triangle count",
       Bytes({Header("Version550"), I32(1), I32(0x10000000), I32(0), vertex})},
      {"older form, window cut short", Bytes({Header("Version550"), I32(0), I32(0), I32(1), I32(0), I32(0)})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const IPtr<IMeshBorg> mesh = FlaggedMesh();
    EXPECT_THROW(Load(c.bytes, [&](IClassReader& r) { query<IStreamable>(mesh.get())->read(r); }),
                 EReadError);
    // Compared with a freshly built mesh, since the one being read into is the one that might have
    // been damaged.
    EXPECT_TRUE(query<IBorg>(mesh.get())->equals(query<IBorg>(FlaggedMesh().get()).get()));
  }
}

TEST(MeshBorg, FactoryMakesEmptyDataUnderItsName) {
  // The data factory gives an empty mesh, while the factory for handles starts on the default
  // sphere.
  const IPtr<IInterface> data = GetClassFactoryRegistry().getFactory(MeshDataFactoryName)(nullptr);
  const IPtr<IMeshBorg> mesh = query<IMeshBorg>(data.get());
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh->getVertexCount(), 0);
  EXPECT_EQ(query<IStreamableEx>(data.get())->getFactoryName(), "TMeshData");
}

}  // namespace
}  // namespace quorix
