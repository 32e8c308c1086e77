/*
 * Checks the mesh handle, which passes IProgressiveMesh calls on to a mesh data object that
 * handles with equal content share. A change through a handle first separates it from data others
 * still use, then applies the change and looks for existing data with the new content. BorgOf
 * exposes the data object, so the tests compare pointers to see whether handles share. Cached
 * geometry belongs to the data and not to the handle. The stored forms are checked for sharing
 * from Version501 on and for inline data before it.
 */
#include "scene/meshes/pimp_structure_mesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mesh_test_support.h"

namespace quorix {
namespace {

using namespace mesh_test;

// Reports its own lifetime through the caller's flag. The flag is held by reference, so it must
// outlive the geometry; the tests declare it before the handles, which are then destroyed first.
struct TGeometry : Implements<TSafeInterfacedObject, ICachedGeometry> {
  explicit TGeometry(bool& alive) : _alive(alive) { _alive = true; }
  ~TGeometry() override { _alive = false; }
  bool& _alive;
};

const std::vector<TMeshVertex> kVertices = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)};
// The flag on the middle index tells the stored forms apart, because the older ones drop it.
const std::vector<TMeshTriangle> kTriangles = {MakeMeshTriangle(0, ~1, 2)};
const std::vector<TMeshWindow> kWindows = {MakeMeshWindow({0, 2}, {0, 0}, {0, -1}, 1)};

TEST(MeshProxy, StartsOnTheDefaultSphere) {
  const IPtr<IProgressiveMesh> mesh = CreateMeshProxy();
  EXPECT_EQ(mesh->getVertexCount(), 1389);
  EXPECT_EQ(mesh->getTriangleCount(), 2152);
  EXPECT_EQ(mesh->getWindowCount(), 8);
  // Pointer equality: a new handle refers to the shared sphere itself and not to a copy.
  EXPECT_EQ(BorgOf(mesh.get()), GetDefaultMeshBorg());

  // Clearing a new handle leaves the default data alone.
  mesh->clear();
  EXPECT_EQ(mesh->getVertexCount(), 0);
  EXPECT_NE(BorgOf(mesh.get()), GetDefaultMeshBorg());
  EXPECT_EQ(GetDefaultMeshBorg()->getVertexCount(), 1389);
  EXPECT_EQ(CreateMeshProxy()->getWindowCount(), 8);
}

TEST(MeshProxy, EqualContentEndsOnOneDataAndOneGeometry) {
  bool alive = false;
  const IPtr<IProgressiveMesh> a = MeshOf(kVertices, kTriangles, kWindows);
  const IPtr<IProgressiveMesh> b = MeshOf(kVertices, kTriangles, kWindows);
  EXPECT_EQ(BorgOf(a.get()), BorgOf(b.get()));
  a.query<IGeometryHolder>()->setGeometry(make<TGeometry>(alive));
  // Set through one handle and visible through the other, because it is kept in the data both
  // refer to.
  EXPECT_TRUE(b.query<IGeometryHolder>()->getGeometry());

  // A change through one leaves the other's mesh as it was.
  b->setVertex(1, Vertex(5, 5, 5));
  EXPECT_EQ(a->getVertex(1), Vertex(1, 0, 0));
  EXPECT_EQ(b->getVertex(1), Vertex(5, 5, 5));
  // The data was shared, so b moved to data of its own. The geometry describes the old shape and
  // stays behind with a.
  EXPECT_NE(BorgOf(a.get()), BorgOf(b.get()));
  EXPECT_FALSE(b.query<IGeometryHolder>()->getGeometry());
  EXPECT_TRUE(a.query<IGeometryHolder>()->getGeometry());

  // Changed back, it joins the other again.
  b->setVertex(1, Vertex(1, 0, 0));
  // Content is looked up again after each change, so restoring the vertex is enough to share once
  // more.
  EXPECT_EQ(BorgOf(a.get()), BorgOf(b.get()));

  // Only a visible-edge flag differs: two data objects.
  b->setTriangle(0, MakeMeshTriangle(0, 1, 2));
  EXPECT_NE(BorgOf(a.get()), BorgOf(b.get()));
  // The geometry has survived all of b's changes because a never left its data.
  EXPECT_TRUE(alive);
}

TEST(MeshProxy, ChangingDataHeldAloneDropsItsGeometry) {
  bool alive = false;
  const IPtr<IProgressiveMesh> mesh = MeshOf(kVertices, kTriangles, kWindows);
  // A raw pointer, so that the test adds no holder of its own that could make the data count as
  // shared.
  IMeshBorg* data = BorgOf(mesh.get());
  mesh.query<IGeometryHolder>()->setGeometry(make<TGeometry>(alive));
  mesh->setVertex(1, Vertex(5, 5, 5));
  EXPECT_EQ(BorgOf(mesh.get()), data) << "changed in place";
  EXPECT_FALSE(mesh.query<IGeometryHolder>()->getGeometry());
  // The data held the only reference, so dropping the geometry also destroys it.
  EXPECT_FALSE(alive);
}

// A change that raises must leave the handle on the shared data, and the private copy it may have
// needed must not stay in the pool.
TEST(MeshProxy, RefusedChangeLeavesTheHandleOnItsData) {
  const IPtr<IProgressiveMesh> a = MeshOf(kVertices, kTriangles, kWindows);
  const IPtr<IProgressiveMesh> b = MeshOf(kVertices, kTriangles, kWindows);
  IMeshBorg* shared = BorgOf(a.get());
  const std::size_t members = GetMeshPoolCount();
  // There are three vertices, 0 to 2, so 3 is the first index out of range.
  EXPECT_THROW(b->setVertex(3, Vertex(5, 5, 5)), ERangeError);
  EXPECT_THROW(b->setWindow(-1, {}), ERangeError);
  EXPECT_EQ(BorgOf(b.get()), shared);
  EXPECT_EQ(GetMeshPoolCount(), members);
  EXPECT_EQ(b->getVertexCount(), 3);
}

TEST(MeshProxy, AddingReturnsTheNewIndex) {
  const IPtr<IProgressiveMesh> mesh = CreateMeshProxy();
  // Without this the handle would still hold the sphere, and the first new vertex would get index
  // 1389.
  mesh->clear();
  EXPECT_EQ(mesh->addVertexAt({1, 2, 3}, {0, 0, 1}, {0.5f, 0.5f}), 0);
  EXPECT_EQ(mesh->addVertex(Vertex(1, 1, 1)), 1);
  EXPECT_EQ(mesh->addTriangle(MakeMeshTriangle(0, 1, 1)), 0);
  EXPECT_EQ(mesh->addQuad(MakeMeshQuad(0, 1, 1, 0, false, true, false, false)), 0);
  EXPECT_EQ(mesh->addWindow({}), 0);
  EXPECT_EQ(mesh->getVertex(0), MakeMeshVertex({1, 2, 3}, {0, 0, 1}, {0.5f, 0.5f}));
  EXPECT_EQ(mesh->getQuad(0), MakeMeshQuad(0, 1, 1, 0, false, true, false, false));
}

// The default data stays for good, so nothing would release its geometry by itself. It has to go
// when the last handle on that data does, and not before: after the first of two handles has left
// it is still there.
TEST(MeshProxy, DefaultGeometryGoesWhenTheLastHandleLeaves) {
  bool alive = false;
  IPtr<IProgressiveMesh> first = CreateMeshProxy();
  IPtr<IProgressiveMesh> second = CreateMeshProxy();
  first.query<IGeometryHolder>()->setGeometry(make<TGeometry>(alive));
  first = nullptr;
  EXPECT_TRUE(alive);
  second = nullptr;
  EXPECT_FALSE(alive);
  EXPECT_FALSE(query<IGeometryHolder>(GetDefaultMeshBorg().get())->getGeometry());
}

TEST(MeshProxy, FactoryMakesAHandleOnTheDefaultMesh) {
  const IPtr<IInterface> made = GetClassFactoryRegistry().getFactory(MeshFactoryName)(nullptr);
  const IPtr<IProgressiveMesh> mesh = query<IProgressiveMesh>(made.get());
  ASSERT_TRUE(mesh);
  EXPECT_EQ(BorgOf(mesh.get()), GetDefaultMeshBorg());
  EXPECT_EQ(query<IStreamableEx>(made.get())->getFactoryName(), "TMesh");
}

// The stored form of the data of kVertices, kTriangles and kWindows before Version551.
TBytes OlderData() {
  // Layout: counts of vertices, triangles and windows, the vertices, the triangle with plain
  // indices, then the window with its triangle range 0 to 0 ahead of its vertex range 0 to 2, and
  // the level as a Single.
  TBytes vertices;
  for (const TMeshVertex& v : kVertices) {
    const TBytes bytes = VertexBytes(v);
    vertices.insert(vertices.end(), bytes.begin(), bytes.end());
  }
  return Bytes(
      {I32(3), I32(1), I32(1), vertices, I32(0), I32(1), I32(2), I32(0), I32(0), I32(0), I32(2), F32(1)});
}

TEST(MeshProxyStoredForm, SharedDataOnceThenItsIndexFrom501) {
  const IPtr<IProgressiveMesh> a = MeshOf(kVertices, kTriangles, kWindows);
  const IPtr<IProgressiveMesh> b = MeshOf(kVertices, kTriangles, kWindows);
  // The first handle writes index 0, the name with its length of 9, and the data. The second
  // handle shares that data and writes only index 0.
  const TBytes expected = Bytes({Header("Version501"), I32(0), I32(9), "TMeshData", OlderData(), I32(0)});
  EXPECT_EQ(Store(Version501::classInfo,
                  [&](IClassWriter& w) {
                    a.query<IStreamable>()->write(w);
                    b.query<IStreamable>()->write(w);
                  }),
            expected);

  const IPtr<IProgressiveMesh> c = CreateMeshProxy();
  const IPtr<IProgressiveMesh> d = CreateMeshProxy();
  Load(expected, [&](IClassReader& r) {
    c.query<IStreamable>()->read(r);
    d.query<IStreamable>()->read(r);
  });
  // One data object, in the older form without the visible-edge flag.
  EXPECT_EQ(BorgOf(c.get()), BorgOf(d.get()));
  EXPECT_EQ(c->getTriangle(0), MakeMeshTriangle(0, 1, 2));
  EXPECT_EQ(c->getVertex(2), kVertices[2]);
}

TEST(MeshProxyStoredForm, InlineDataBefore501) {
  const IPtr<IProgressiveMesh> a = MeshOf(kVertices, kTriangles, kWindows);
  // Without shared records the same data is written in full each time, even for one and the same
  // handle.
  const TBytes expected = Bytes({Header("Version500"), OlderData(), OlderData()});
  EXPECT_EQ(Store(Version500::classInfo,
                  [&](IClassWriter& w) {
                    a.query<IStreamable>()->write(w);
                    a.query<IStreamable>()->write(w);
                  }),
            expected);

  // Built without the flag on purpose: the inline form loses it, so what is read back equals this
  // mesh and not the one that was written.
  const IPtr<IProgressiveMesh> plain = MeshOf(kVertices, {MakeMeshTriangle(0, 1, 2)}, kWindows);
  const IPtr<IProgressiveMesh> c = CreateMeshProxy();
  const IPtr<IProgressiveMesh> d = CreateMeshProxy();
  Load(expected, [&](IClassReader& r) {
    c.query<IStreamable>()->read(r);
    d.query<IStreamable>()->read(r);
  });
  // Read apart, interned together, with the plain data.
  EXPECT_EQ(BorgOf(c.get()), BorgOf(plain.get()));
  EXPECT_EQ(BorgOf(d.get()), BorgOf(plain.get()));
}

TEST(MeshProxyStoredForm, DamagedRecordsLeaveTheHandleAsItWas) {
  const TBytes cases[] = {
      // a shared record of another kind
      Bytes({Header("Version551"), I32(0), I32(5), "TMesh", I32(0)}),
      // a count the stream cannot hold
      Bytes({Header("Version551"), I32(0), I32(9), "TMeshData", I32(1000), I32(0), I32(0), I32(0)}),
      Bytes({Header("Version500"), I32(3), I32(0), I32(0)}),
  };
  // Reading into a handle on the default sphere makes any partial result visible, since the handle
  // must still refer to the very same object after the failure.
  for (const TBytes& bytes : cases) {
    const IPtr<IProgressiveMesh> mesh = CreateMeshProxy();
    EXPECT_THROW(Load(bytes, [&](IClassReader& r) { mesh.query<IStreamable>()->read(r); }), Exception);
    EXPECT_EQ(BorgOf(mesh.get()), GetDefaultMeshBorg());
  }
}

}  // namespace
}  // namespace quorix
