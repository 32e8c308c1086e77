/*
 * Checks the part that shows a mesh out of a list: which mesh it picks, how it is placed, scaled
 * and measured, where its render geometry is kept, how visitors pass through it and what its
 * stored form holds. The current mesh follows from the list and an index, so tests change either
 * one and ask again. Orientation, dimension map and geometry caching are text properties that take
 * effect at the next call. Mesh factories and the shape class are registered before a part is
 * made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "mesh_test_support.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/parts/parts_test_support.h"
#include "support/near.h"

namespace quorix {
namespace {

using namespace mesh_test;
using parts_test::PartsTest;
using scene_test::TProject;

class MeshedShape : public PartsTest {
 protected:
  // Runs anew for each test, so both registrations have to bear being repeated in one process.
  MeshedShape() {
    RegisterMeshFactories();
    RegisterMeshedShapeClass();
  }
};

TStreamablePtr<TMeshedShape> NewPart() {
  return MakeOwned<TMeshedShape>();
}

TEST_F(MeshedShape, NewPartShowsTheSphere) {
  const TStreamablePtr<TMeshedShape> part = NewPart();
  EXPECT_EQ(part->getMeshes().getCount(), 1);
  EXPECT_EQ(part->getMesh()->getVertexCount(), 1389);
  EXPECT_FALSE(part->getNonvisual());
  EXPECT_FALSE(part->getCutList());
  // The part's points are those of one window, not all 1389 vertices.
  EXPECT_EQ(part->getPoints().size(), 561u);
  const IPtr<INMesh> face = query<INMesh>(static_cast<TEntity*>(part.get()));
  ASSERT_TRUE(face);
  EXPECT_EQ(face->getMesh(), part->getMesh());
  // Both queries must lead to the same object, whichever interface is asked for first.
  EXPECT_EQ(query<INPart>(static_cast<TEntity*>(part.get())).get(), static_cast<INPart*>(face.get()));
}

// The matrix scales by 10000 and then moves to the low corner of the working box: x = 1 gives 100
// + 10000 = 10100, and z = 3 gives 300 + 30000 = 30300.
TEST_F(MeshedShape, PreparedForThePluginInterfaceIsEmptyScaledAndAtTheWorkingBox) {
  TProject* project = make<TProject>();
  project->workingBox = {100, 200, 300, 900, 900, 900};
  TMeshedShape* part = project->add(static_cast<TMeshedShape*>(TMeshedShape::classInfo.create()));
  part->prepareForCOM();
  EXPECT_TRUE(part->getNonvisual());
  EXPECT_EQ(part->getPoints().size(), 0u);
  const TMatrix_4x4& m = part->getMatrix();
  const TVector_4 p = TransformVector(m, MakeVector(1, 2, 3));
  EXPECT_NEAR(p.x, 10100, 1e-9);
  EXPECT_NEAR(p.y, 20200, 1e-9);
  EXPECT_NEAR(p.z, 30300, 1e-9);

  // With every mesh of the list empty the box is all zeros.
  part->getMeshes().clear();
  // Clearing the list leaves one handle on the default sphere, so that mesh has to be emptied as
  // well.
  part->getMesh()->clear();
  // Without points there is nothing to transform: the box stays at zero and is not moved to 100,
  // 200, 300.
  const TBox box = part->getTransformedBox(m);
  EXPECT_EQ(box.xMin, 0);
  EXPECT_EQ(box.yMax, 0);
  EXPECT_EQ(box.zMax, 0);
  project->free();
}

TEST_F(MeshedShape, MeshIndexIsClampedOnlyWhenUsed) {
  const TStreamablePtr<TMeshedShape> part = NewPart();
  // Passed in empty; add creates the handle and returns it through this reference.
  IPtr<IProgressiveMesh> second;
  part->getMeshes().add(second);
  const IPtr<IProgressiveMesh> first = part->getMeshes().getItem(0);
  part->setMeshIndex(5);
  // The index is kept as set and clamped on each use. With two meshes, 5 picks the last and -3 the
  // first, and a later, longer list could make 5 valid.
  EXPECT_EQ(part->getMeshIndex(), 5);
  EXPECT_EQ(part->getMesh(), second);
  part->setMeshIndex(-3);
  EXPECT_EQ(part->getMesh(), first);
}

// Numbers outside the range go to its nearest end, so "7" gives the last orientation and "-1" the
// first. Text that isn't wholly a number counts as unknown; "2x" is not read as 2.
TEST_F(MeshedShape, OrientationIsAClampedInteger) {
  const TStreamablePtr<TMeshedShape> part = NewPart();
  const struct {
    const char* text;
    TNGeometryOrientation expected;
  } cases[] = {{"", orientation_unknown},   {"1", orientation_ccw},     {"7", orientation_cw},
               {"-1", orientation_unknown}, {"x", orientation_unknown}, {"2x", orientation_unknown}};
  for (const auto& c : cases) {
    part->getProperties()->setValue(MeshOrientationKey, c.text);
    EXPECT_EQ(part->getOrientation(), c.expected) << c.text;
  }
}

// The extents are x = 1, y = 2 and z = 3, and the letters name the axes for length, width and
// depth. An empty map means x, z, y. "ZX" is too short and gives plain x, y, z. In "ZQX" the
// unknown Q leaves width on y, while the other two letters still count. Case doesn't matter.
TEST_F(MeshedShape, BaseSizesFollowTheDimensionMap) {
  const TStreamablePtr<TMeshedShape> part = NewPart();
  part->getMesh()->clear();
  part->getMesh()->addVertex(Vertex(0, 0, 0));
  part->getMesh()->addVertex(Vertex(1, 2, 3));
  // The vertices were changed through the mesh, so the part is told to drop the box it may hold.
  part->invalidateBox();
  const struct {
    const char* map;
    double length, width, depth;
  } cases[] = {{"", 1, 3, 2}, {"xyz", 1, 2, 3}, {"ZX", 1, 2, 3}, {"ZQX", 3, 2, 1}, {"yzx", 2, 3, 1}};
  for (const auto& c : cases) {
    part->getProperties()->setValue(MapDimensionsKey, c.map);
    double length = 0, width = 0, depth = 0;
    part->getBaseSizes(length, width, depth);
    EXPECT_EQ(length, c.length) << c.map;
    EXPECT_EQ(width, c.width) << c.map;
    EXPECT_EQ(depth, c.depth) << c.map;
  }
}

// Position comes last, after scale and turn. Had it been scaled too, z would be 70000 - 10000
// instead of 7 - 10000.
TEST_F(MeshedShape, CreatedAgainstAFaceIsScaledAndTurned) {
  const TStreamablePtr<TMeshedShape> right(
      static_cast<TMeshedShape*>(TMeshedShape::classInfo.createAt(5, 6, 7, TFace::Right)));
  const TVector_4 p = TransformVector(right->getMatrix(), MakeVector(1, 0, 0));
  // A turn of 90 degrees about y takes x to -z.
  EXPECT_NEAR(p.x, 5, 1e-9);
  EXPECT_NEAR(p.y, 6, 1e-9);
  EXPECT_NEAR(p.z, 7 - 10000, 1e-9);
  const TStreamablePtr<TMeshedShape> top(
      static_cast<TMeshedShape*>(TMeshedShape::classInfo.createAt(0, 0, 0, TFace::Top)));
  // The top face needs no turn that moves the x axis; only the scale shows.
  EXPECT_NEAR(TransformVector(top->getMatrix(), MakeVector(1, 0, 0)).x, 10000, 1e-9);
}

// Has no content: the test compares geometries by identity alone.
struct TGeometry : Implements<TSafeInterfacedObject, ICachedGeometry> {};

// By default the part passes geometry on to its mesh, so parts on one mesh can share it. With the
// property set, the part uses a slot of its own.
TEST_F(MeshedShape, RenderGeometryIsTheSharedMeshsUnlessPerInstance) {
  const TStreamablePtr<TMeshedShape> part = NewPart();
  const IPtr<IGeometryHolder> holder = query<IGeometryHolder>(static_cast<TEntity*>(part.get()));
  const IPtr<IGeometryHolder> shared = query<IGeometryHolder>(part->getMesh().get());
  const IPtr<ICachedGeometry> geometry = make<TGeometry>();
  holder->setGeometry(geometry.get());
  EXPECT_EQ(shared->getGeometry(), geometry);

  part->getProperties()->setValue(MeshCachePerInstanceKey, "1");
  // The part's own slot starts empty; the mesh's geometry is not copied into it.
  EXPECT_EQ(holder->getGeometry(), nullptr);
  const IPtr<ICachedGeometry> own = make<TGeometry>();
  holder->setGeometry(own.get());
  EXPECT_EQ(holder->getGeometry(), own);
  EXPECT_EQ(shared->getGeometry(), geometry);
  // Takes the geometry off again, as the sphere's data can be in use beyond this test.
  shared->setGeometry(nullptr);
}

// Records the mesh it meets and counts the leaves; enter decides what visitMesh answers. The
// recorded pointer holds no reference, so it is good only while the part lives.
class TMeshVisitor final : public Implements<TSafeInterfacedObject, INVisitor> {
 public:
  bool visitGroup(INGroup*) override { return true; }
  void leaveGroup(INGroup*) override {}
  bool visitProject(INProject*) override { return true; }
  void leaveProject(INProject*) override {}
  bool visitFlat(INFlat*) override { return true; }
  void leaveFlat(INFlat*) override {}
  bool visitMesh(INMesh* mesh) override {
    visited = mesh;
    return enter;
  }
  void leaveMesh(INMesh*) override { ++left; }
  bool enter = false;
  INMesh* visited = nullptr;
  int left = 0;
};

// A visitor that returns false from visitMesh gets no matching leaveMesh. The count therefore goes
// from 0 after the first walk to 1 after the second.
TEST_F(MeshedShape, VisitorsLeaveOnlyTheMeshesTheyEnter) {
  const TStreamablePtr<TMeshedShape> part = NewPart();
  const IPtr<INVisitor> visitor = make<TMeshVisitor>();
  auto& v = static_cast<TMeshVisitor&>(*visitor);
  part->accept(visitor.get());
  EXPECT_EQ(v.visited, query<INMesh>(static_cast<TEntity*>(part.get())).get());
  EXPECT_EQ(v.left, 0);
  v.enter = true;
  part->accept(visitor.get());
  EXPECT_EQ(v.left, 1);
}

TEST_F(MeshedShape, StoredFormKeepsTheListAndTheIndexFrom604) {
  const TStreamablePtr<TMeshedShape> part = NewPart();
  // Replaces the sphere by a single vertex, so that the mesh read back can be told from the one a
  // new part has anyway.
  part->getMesh()->clear();
  part->getMesh()->addVertex(Vertex(1, 2, 3));
  IPtr<IProgressiveMesh> second;
  part->getMeshes().add(second);
  part->setMeshIndex(1);
  const TVersionInfoClass* versions[] = {&Version604::classInfo, &Version551::classInfo};
  for (const TVersionInfoClass* version : versions) {
    const TBytes bytes = Store(*version, [&](IClassWriter& w) { part->write(w); });
    const TStreamablePtr<TMeshedShape> back = NewPart();
    Load(bytes, [&](IClassReader& r) { back->read(r); });
    const bool current = version == versions[0];
    // At 551 only the first mesh is stored and the index is lost. The part showed mesh 1 when
    // written, yet the one read back shows mesh 0.
    EXPECT_EQ(back->getMeshes().getCount(), current ? 2 : 1);
    EXPECT_EQ(back->getMeshIndex(), current ? 1 : 0);
    EXPECT_EQ(back->getMeshes().getItem(0)->getVertex(0), Vertex(1, 2, 3));
  }
}

}  // namespace
}  // namespace quorix
