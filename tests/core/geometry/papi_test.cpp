/*
 * Checks the mesh records with their index ranges and iterators, and the structure helpers for
 * winding, strength and update brackets. Small classes stand behind the interfaces: a numbered
 * mesh whose items reveal their own index, an object that counts open updates, and one without the
 * update interface. Iterators take their range from a window and fetch items from the mesh, so the
 * vertices they return tell which indexes were visited.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/geometry/papi_mesh.h"
#include "core/geometry/papi_structure.h"

namespace quorix {
namespace {

TEST(PapiMesh, VisibleEdgesAreComplementedIndexes) {
  // Visible edges store ~index, hidden ones the plain index: 4 becomes -5 and 6 becomes -7. The
  // sign alone therefore answers IsQuadEdgeVisible.
  const TMeshQuad quad = MakeMeshQuad(4, 5, 6, 7, true, false, true, false);
  EXPECT_EQ(quad, (TMeshQuad{{-5, 5, -7, 7}}));
  const bool visible[] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(IsQuadEdgeVisible(quad, i), visible[i]);
  // 130 modulo 128 is 2, a visible edge. The 4 on the next line is not wrapped to 0 and raises.
  EXPECT_TRUE(IsQuadEdgeVisible(quad, 128 + 2));  // taken modulo 128
  EXPECT_THROW(IsQuadEdgeVisible(quad, 4), ERangeError);

  // Index 0 shows why the complement is used and not a minus sign: ~0 is -1, while -0 could not be
  // told from a hidden 0.
  const TMeshTriangle triangle = MakeMeshTriangle(~0, 1, 2);
  EXPECT_TRUE(IsTriangleEdgeVisible(triangle, 0));
  EXPECT_FALSE(IsTriangleEdgeVisible(triangle, 2));
  EXPECT_THROW(IsTriangleEdgeVisible(triangle, 3), ERangeError);

  EXPECT_EQ(IndexRangeCount(TMeshIndexRange{}), 0);
  // Both ends of a range belong to it, so {3, 3} holds one item and {2, 4} holds three.
  EXPECT_EQ(IndexRangeCount(TMeshIndexRange{3, 3}), 1);
  TMeshWindow window = MakeMeshWindow({0, 9}, {2, 4}, {0, -1}, 0.5);
  EXPECT_EQ(IndexRangeCount(window._triangles), 3);
  // Cleared ranges become {0, -1}, which counts zero items. A range of {0, 0} would still name
  // item 0.
  ClearMeshWindow(window);
  EXPECT_EQ(window, (TMeshWindow{{0, -1}, {0, -1}, {0, -1}, 0}));

  const TMeshVertex v = MakeMeshVertex({1, 2, 3}, {0, 0, 1}, {0.5f, 0.25f});
  EXPECT_EQ(v._texcoord.v(), 0.25f);
}

// A mesh of numbered triangles and quads: item i has the vertices (i, i + 1, ...).
class CNumberedMesh : public Implements<TSafeInterfacedObject, IProgressiveMesh> {
 public:
  std::int32_t getVertexCount() override { return 0; }
  std::int32_t getTriangleCount() override { return 10; }
  std::int32_t getQuadCount() override { return 10; }
  std::int32_t getWindowCount() override { return 0; }
  TMeshVertex getVertex(std::int32_t) override { return {}; }
  TMeshTriangle getTriangle(std::int32_t i) override { return MakeMeshTriangle(i, i + 1, i + 2); }
  // No edge is visible, so the vertices stay plain and the last one is i + 3.
  TMeshQuad getQuad(std::int32_t i) override {
    return MakeMeshQuad(i, i + 1, i + 2, i + 3, false, false, false, false);
  }
  TMeshWindow getWindow(std::int32_t) override { return {}; }
  void setVertex(std::int32_t, const TMeshVertex&) override {}
  void setTriangle(std::int32_t, const TMeshTriangle&) override {}
  void setQuad(std::int32_t, const TMeshQuad&) override {}
  void setWindow(std::int32_t, const TMeshWindow&) override {}
  std::int32_t addVertex(const TMeshVertex&) override { return 0; }
  std::int32_t addTriangle(const TMeshTriangle&) override { return 0; }
  std::int32_t addQuad(const TMeshQuad&) override { return 0; }
  std::int32_t addWindow(const TMeshWindow&) override { return 0; }
  std::int32_t addVertexAt(const half3&, const half3&, const half2&) override { return 0; }
  bool getWindowForLOD(TMeshWindow&, float) override { return false; }
  void clear() override {}
};

TEST(PapiMesh, IteratorsWalkTheRangesOfAWindow) {
  IPtr<IProgressiveMesh> mesh = make<CNumberedMesh>();
  const TMeshWindow window = MakeMeshWindow({0, 20}, {2, 4}, {0, -1}, 1);
  std::vector<std::int32_t> firsts;
  // The first vertex of triangle i is i, so the collected values are the indexes visited, with
  // both ends of {2, 4} included.
  for (const TMeshTriangle& t : CreateMeshTriangleIterator(mesh.get(), window))
    firsts.push_back(t._vertices[0]);
  EXPECT_EQ(firsts, (std::vector<std::int32_t>{2, 3, 4}));
  IPtr<IIterator<TMeshQuad>> quads = CreateMeshQuadIterator(mesh.get(), window);
  // The quad range {0, -1} is empty, so the very first moveNext reports the end.
  EXPECT_FALSE(quads->moveNext());
  EXPECT_EQ(quads->getEnumerator(), quads);

  IPtr<IIterator<TMeshQuad>> kept = CreateMeshQuadIterator(mesh.get(), MakeMeshWindow({}, {}, {7, 7}, 0));
  mesh = nullptr;  // the iterator keeps the mesh alive
  // An iterator starts before its first item, so moveNext must succeed before getCurrent is used.
  // Quad 7 has the vertices 7 to 10.
  ASSERT_TRUE(kept->moveNext());
  EXPECT_EQ(kept->getCurrent()._vertices[3], 10);
  EXPECT_FALSE(kept->moveNext());
}

TEST(PapiStructure, TriangleWindingAndStrength) {
  // Swapping vertices 1 and 2 while 0 stays in place reverses the winding.
  EXPECT_EQ(FlipTriangleVertex(0), 0);
  EXPECT_EQ(FlipTriangleVertex(1), 2);
  EXPECT_EQ(FlipTriangleVertex(2), 1);
  EXPECT_THROW(FlipTriangleVertex(3), ERangeError);

  // Strength 1 gives 1 - (1 - value)^4, so 0.5 becomes 0.9375; strength 0 uses the power 0.25, and
  // 0.5 leaves the value as it is. The ends 0 and 1 do not move in the cases that use them.
  const struct {
    double value, strength, result;
  } cases[] = {
      {0.5, 1, 0.9375}, {0.5, 0, 1 - std::pow(0.5, 0.25)}, {0.3, 0.5, 0.3}, {0, 0.8, 0}, {1, 0.2, 1}};
  for (const auto& c : cases) EXPECT_NEAR(ApplyStrength(c.value, c.strength), c.result, 1E-12);
  EXPECT_NEAR(ApplyStrength(0.5, 0), 0.159, 1E-3);
  EXPECT_EQ(MakeTextureAlignments(ta_center, ta_max), (TTextureAlignments{ta_center, ta_max}));
}

// Counts the brackets still open, so that a forwarded begin or end can be seen from outside.
class CStructure : public Implements<TSafeInterfacedObject, IStructureUpdate> {
 public:
  void beginUpdate() override { ++depth; }
  void endUpdate() override { --depth; }
  void changed(TNUpdateFlags) override {}
  int depth = 0;
};

class CPlain : public TSafeInterfacedObject {};

TEST(PapiStructure, UpdateBracketsReachOnlyStructureObjects) {
  IPtr<CStructure> structure = make<CStructure>();
  BeginStructureUpdate(structure.get());
  // Nested begins are passed on one by one, not merged, so each needs its own end.
  BeginStructureUpdate(structure.get());
  EXPECT_EQ(structure->depth, 2);
  EndStructureUpdate(structure.get());
  EXPECT_EQ(structure->depth, 1);

  // The helpers take any interface pointer and ignore an object without IStructureUpdate;
  // BeginStructureUpdate also accepts null.
  IPtr<IInterface> plain = make<CPlain>();
  EXPECT_NO_THROW(BeginStructureUpdate(plain.get()));
  EXPECT_NO_THROW(EndStructureUpdate(plain.get()));
  EXPECT_NO_THROW(BeginStructureUpdate(nullptr));
}

}  // namespace
}  // namespace quorix
