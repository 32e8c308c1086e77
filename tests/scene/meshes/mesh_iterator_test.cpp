/*
 * Checks the iterator that walks one window of a progressive mesh and hands out its triangles,
 * quads, points and normals. Meshes are filled by hand, and the iterator is opened either for a
 * level, which picks one of the mesh's windows, or directly on a given window. It keeps its place
 * between calls, so a second pass needs a reset.
 */
#include "scene/meshes/mesh_iterator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mesh_test_support.h"

namespace quorix {
namespace {

using namespace mesh_test;

// Runs from the iterator's current place to its end and leaves it exhausted; a second call without
// a reset returns an empty list.
std::vector<TMeshTriangle> Triangles(IMeshIterator& iterator) {
  std::vector<TMeshTriangle> triangles;
  for (TMeshTriangle t; iterator.nextTriangle(t);) triangles.push_back(t);
  return triangles;
}

// Quads have a place of their own: draining the triangles first takes nothing away from them.
std::vector<TMeshQuad> Quads(IMeshIterator& iterator) {
  std::vector<TMeshQuad> quads;
  for (TMeshQuad q; iterator.nextQuad(q);) quads.push_back(q);
  return quads;
}

// 103 vertices; triangle 1 and quad 0 lie in the window of vertices 100 to 102.
IPtr<IProgressiveMesh> WindowFrom100() {
  // A new handle comes with the default sphere's data, hence the clear before filling.
  const IPtr<IProgressiveMesh> mesh = CreateMeshProxy();
  mesh->clear();
  for (int i = 0; i < 103; ++i) mesh->addVertex(Vertex(float(i), 0, 1));
  mesh->addTriangle(MakeMeshTriangle(0, 1, 2));
  // The complement carries a flag on the index. Made relative to vertex 100, ~102 must become ~2,
  // which is -3; subtracting 100 from the raw -103 would give -203.
  mesh->addTriangle(MakeMeshTriangle(100, 101, ~102));
  mesh->addQuad(MakeMeshQuad(100, 101, 102, 100, true, false, false, true));
  // Ranges include both ends: {100, 102} covers three vertices and {1, 1} just the second
  // triangle.
  mesh->addWindow(MakeMeshWindow({100, 102}, {1, 1}, {0, 0}, 1));
  return mesh;
}

TEST(MeshIterator, IndicesRelativeToTheWindowKeepTheirFlags) {
  const IPtr<IProgressiveMesh> mesh = WindowFrom100();
  const IPtr<IMeshIterator> iterator = CreateMeshIterator(mesh.get(), 0.5f);
  EXPECT_EQ(Triangles(*iterator), std::vector{MakeMeshTriangle(0, 1, ~2)});
  EXPECT_EQ(Quads(*iterator), std::vector{MakeMeshQuad(0, 1, 2, 0, true, false, false, true)});
  const TVector4Array points = iterator->getPoints();
  ASSERT_EQ(points.size(), 3u);
  // Only indices are made relative; the point at index 2 still has the x of vertex 102. Points
  // carry w = 1 and normals w = 0, so a translation moves points alone.
  EXPECT_EQ(points[2].x, 102);
  EXPECT_EQ(points[2].w, 1);
  // The argument scales the normals: the stored (0, 0, 1) comes back with z = 2.
  const TVector4Array normals = iterator->getNormals(2);
  ASSERT_EQ(normals.size(), 3u);
  EXPECT_EQ(normals[0].z, 2);
  EXPECT_EQ(normals[0].w, 0);
  // Exhausted until reset.
  TMeshTriangle t;
  EXPECT_FALSE(iterator->nextTriangle(t));
  iterator->reset();
  EXPECT_EQ(Triangles(*iterator).size(), 1u);
}

// The ranges come from a window, so without one the vertex and the triangle stay unreachable.
TEST(MeshIterator, MeshWithoutWindowsYieldsNothing) {
  const IPtr<IProgressiveMesh> mesh = CreateMeshProxy();
  mesh->clear();
  mesh->addVertex(Vertex(1, 2, 3));
  mesh->addTriangle(MakeMeshTriangle(0, 0, 0));
  const IPtr<IMeshIterator> iterator = CreateMeshIterator(mesh.get(), 1);
  EXPECT_EQ(iterator->getWindow(), TMeshWindow{});
  EXPECT_TRUE(Triangles(*iterator).empty());
  EXPECT_TRUE(Quads(*iterator).empty());
  EXPECT_TRUE(iterator->getPoints().empty());
  EXPECT_TRUE(iterator->getNormals(1).empty());
}

TEST(MeshIterator, NegativeLevelIteratesTheFinestWindow) {
  const IPtr<IProgressiveMesh> sphere = CreateMeshProxy();
  const IPtr<IMeshIterator> iterator = CreateMeshIterator(sphere.get(), -1);
  EXPECT_EQ(iterator->getWindow()._lod, 0.512);
  // The window covers 561 of the sphere's 1389 vertices.
  EXPECT_EQ(iterator->getPoints().size(), 561u);
  const std::vector<TMeshTriangle> triangles = Triangles(*iterator);
  ASSERT_EQ(triangles.size(), 960u);
  EXPECT_EQ(triangles[0], MakeMeshTriangle(0, 18, 1));
}

TEST(MeshIterator, WindowsReachingOutsideTheArraysAreClamped) {
  const IPtr<IProgressiveMesh> mesh = WindowFrom100();
  struct TCase {
    TMeshWindow window;
    std::size_t triangles, quads, points;
  };
  // Written as a subtraction because 0x80000000 doesn't fit a 32-bit int.
  const std::int32_t kMin = -0x7FFFFFFF - 1;
  const std::int32_t kMax = 0x7FFFFFFF;
  // The mesh has 103 vertices, 2 triangles and 1 quad. The first two windows are cut down to
  // exactly these; with the extreme limits, a count taken as last - first + 1 before clamping
  // would overflow. A range starting past the end or running backwards gives nothing.
  const TCase cases[] = {
      {MakeMeshWindow({-5, 1000}, {-3, 1000}, {-1, 9}, 1), 2, 1, 103},
      {MakeMeshWindow({kMin, kMax}, {kMin, kMax}, {kMin, kMax}, 1), 2, 1, 103},
      {MakeMeshWindow({200, 300}, {5, 9}, {1, 1}, 1), 0, 0, 0},
      {MakeMeshWindow({102, 100}, {1, 0}, {0, -1}, 1), 0, 0, 0},
  };
  for (const TCase& c : cases) {
    const IPtr<IMeshIterator> iterator = make<CMeshIterator>(mesh.get(), c.window);
    EXPECT_EQ(Triangles(*iterator).size(), c.triangles);
    EXPECT_EQ(Quads(*iterator).size(), c.quads);
    EXPECT_EQ(iterator->getPoints().size(), c.points);
    EXPECT_EQ(iterator->getNormals(1).size(), c.points);
  }
  // A window taken before the mesh shrank never reads past its new end.
  const IPtr<IMeshIterator> iterator = CreateMeshIterator(mesh.get(), 1);
  // The iterator keeps its window from before, so the limits must be compared with the mesh's size
  // at each read, not just at creation.
  mesh->clear();
  EXPECT_TRUE(Triangles(*iterator).empty());
  EXPECT_TRUE(iterator->getPoints().empty());
}

}  // namespace
}  // namespace quorix
