/*
 * Checks the view of parts and room walls that plug-ins read: vertices in final positions,
 * buffers, materials and textures. A single vertex is converted first, with numbers that can be
 * followed by hand. The later tests go through a part's entity or through the wall renderer's
 * hooks, walk the geometry with enumerators and compare it with the source mesh or room. Those
 * hooks are globals, so the fixture saves them, installs the render module's own and puts the old
 * ones back.
 */
#include "render/data/pimp_structure_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/data/scan_geometry.h"
#include "scene/meshes/mesh_test_support.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/parts/parts_test_support.h"
#include "scene/parts/room_info_impl.h"

namespace quorix {
namespace {

// An enumerator starts before its first element, so moveNext() has to succeed before getCurrent()
// is read.
std::vector<IPtr<INGeometryBuffer>> Buffers(INGeometry& geometry) {
  std::vector<IPtr<INGeometryBuffer>> buffers;
  const IPtr<IIterator<INGeometryBuffer>> it = geometry.getEnumerator();
  while (it->moveNext()) buffers.push_back(it->getCurrent());
  return buffers;
}

// Besides collecting the vertices, this checks that an enumerator which has reached its end stays
// there when asked again.
std::vector<TNGeometryVertex> Vertices(INGeometryBuffer& buffer) {
  std::vector<TNGeometryVertex> vertices;
  const IPtr<IIterator<TNGeometryVertex>> it = buffer.getEnumerator();
  while (it->moveNext()) vertices.push_back(it->getCurrent());
  EXPECT_FALSE(it->moveNext());
  return vertices;
}

TEST(PlugInGeometry, VerticesArePlacedByTheMatrixAndTheTextureMatrix) {
  TvbVertex v{};
  v.vbPosition = {1, 2, 3};
  v.vbNormal = {0, 0, 1};
  v.vbTexCoord = {0.5f, 0.25f};
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  // The scale comes first, so the offset of 10 is not doubled: x is 1 * 2 + 10 = 12. In the
  // opposite order it would be 22. The texture coordinates go through their own matrix: 0.5 * 4 =
  // 2 and 0.25 * 2 = 0.5.
  ScaleMatrix(m, 2, 2, 2);
  TranslateMatrix(m, 10, 0, 0);
  TMatrix_4x4 t;
  MakeIdentityMatrix(t);
  ScaleMatrix(t, 4, 2, 1);
  const TNGeometryVertex out = ConvertGeometryVertex(v, m, t);
  EXPECT_DOUBLE_EQ(out.position.x, 12);
  EXPECT_DOUBLE_EQ(out.position.y, 4);
  EXPECT_DOUBLE_EQ(out.position.z, 6);
  EXPECT_DOUBLE_EQ(out.normal.z, 1);  // unit again after the scale
  EXPECT_DOUBLE_EQ(out.texcoord.x, 2);
  EXPECT_DOUBLE_EQ(out.texcoord.y, 0.5);

  // w = 2 divides; a null normal stays null.
  TMatrix_4x4 h;
  MakeIdentityMatrix(h);
  // The position's own w is 1, so this entry makes the transformed w equal to 2 and z becomes 3 /
  // 2 = 1.5.
  h[3].w = 2;
  v.vbNormal = {0, 0, 0};
  const TNGeometryVertex divided = ConvertGeometryVertex(v, h, t);
  EXPECT_DOUBLE_EQ(divided.position.z, 1.5);
  EXPECT_DOUBLE_EQ(divided.normal.x, 0);
  // Bringing a normal of length 0 to unit length would divide 0 by 0, so it has to be left as it
  // is.
  EXPECT_FALSE(std::isnan(divided.normal.z));
}

class PlugInGeometryParts : public parts_test::PartsTest {
 protected:
  PlugInGeometryParts() {
    RegisterMeshFactories();
    RegisterMeshedShapeClass();
    // Both hooks are copied before InstallRenderGeometryAccess() replaces them; saved any later,
    // the destructor would restore the wrong ones.
    saved = PartRenderer;
    savedWalls = RoomWallRenderer;
    InstallRenderGeometryAccess();
  }
  ~PlugInGeometryParts() override {
    PartRenderer = saved;
    RoomWallRenderer = savedWalls;
  }

  scene_test::TProjectHolder project;
  TPartRenderer saved;
  TRoomWallRenderer savedWalls;
};

TEST_F(PlugInGeometryParts, ATwoSidedMeshGivesEachFaceOnce) {
  auto* part = project->add(static_cast<TMeshedShape*>(TMeshedShape::classInfo.create()));
  const IPtr<IProgressiveMesh> mesh = part->getMesh();
  mesh->clear();
  // A right triangle in the plane z = 0 with legs of length 1. Vertex 1 is (1, 0, 0), the point
  // followed through the matrix below.
  for (const auto& [x, y] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}})
    mesh->addVertex(mesh_test::Vertex(x, y, 0));
  mesh->addTriangle(MakeMeshTriangle(0, 1, 2));
  mesh->addWindow(MakeMeshWindow({0, 2}, {0, 0}, {0, -1}, 1));
  part->invalidateBox();
  // The renderer's own geometry has two buffers for this mesh, while the plug-in's view must show
  // one buffer of three vertices. Otherwise a plug-in would get the same face twice.
  ASSERT_EQ(BuildFinestPartGeometry(*part)->getCount(), 2);  // front and back

  INPart& face = dynamic_cast<INPart&>(*part->getNEntity());
  const IPtr<INGeometry> geometry = face.getNGeometry();
  ASSERT_NE(geometry, nullptr);
  const std::vector<IPtr<INGeometryBuffer>> buffers = Buffers(*geometry);
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0]->getVerticesPerFace(), 3);
  EXPECT_EQ(buffers[0]->getCount(), 3);
  const float4x4 matrix = face.getMatrix();
  const std::vector<TNGeometryVertex> vertices = Vertices(*buffers[0]);
  ASSERT_EQ(vertices.size(), 3u);
  // The vertices come out already placed: vertex 1 equals its mesh position multiplied by the
  // part's matrix, so a reader must not apply that matrix again.
  const float4 expected = MultiplyFloat4x4ByFloat4(matrix, {1, 0, 0, 1});
  EXPECT_NEAR(vertices[1].position.x, expected.x, 1e-9);
  EXPECT_NEAR(vertices[1].position.y, expected.y, 1e-9);
  for (const TNGeometryVertex& v : vertices)
    EXPECT_NEAR(std::hypot(v.normal.x, v.normal.y, v.normal.z), 1, 1e-9);
  // The view holds its buffers past the part's dropping them.
  part->setGeometry(nullptr);
  // Walked afresh from the view, so the vertices are read after the part has let its geometry go.
  EXPECT_EQ(Vertices(*Buffers(*geometry)[0]).size(), 3u);
}

TEST_F(PlugInGeometryParts, WallsWithoutTextureAreNilAndATexturedOneIsOneQuad) {
  const std::string name = "wall.bmp";
  image(name, 8, 8);
  TRoom* room = make<TRoom>();
  project->room = room;
  project->workingBox = MakeBox(0, 0, 0, 40000, 25000, 30000);
  // The room has no material name for this wall yet, and all three hooks answer null, which a
  // caller has to expect.
  EXPECT_EQ(RoomWallRenderer.nMaterial(project.project, wallE), nullptr);
  EXPECT_EQ(RoomWallRenderer.nTexture(project.project, wallE), nullptr);
  EXPECT_EQ(RoomWallRenderer.nGeometry(project.project, wallE), nullptr);

  room->setMaterialName(wallE, name);
  EXPECT_NE(RoomWallRenderer.nMaterial(project.project, wallE), nullptr);
  EXPECT_EQ(RoomWallRenderer.nTexture(project.project, wallE)->getName(), room->getTexture(wallE)->getName());
  const IPtr<INGeometry> geometry = RoomWallRenderer.nGeometry(project.project, wallE);
  ASSERT_NE(geometry, nullptr);
  EXPECT_EQ(geometry->getOrientation(), orientation_cw);
  const std::vector<IPtr<INGeometryBuffer>> buffers = Buffers(*geometry);
  ASSERT_EQ(buffers.size(), 1u);
  EXPECT_EQ(buffers[0]->getCount(), 4);
  EXPECT_EQ(buffers[0]->getVerticesPerFace(), 4);
  for (const TNGeometryVertex& v : Vertices(*buffers[0])) {
    // The working box ends at x = 40000 and the wall stands at 4, so one view unit is 10000
    // project units. The normal of -1 points back into the room.
    EXPECT_DOUBLE_EQ(v.position.x, 4);  // the right wall, in view units
    EXPECT_DOUBLE_EQ(v.normal.x, -1);
  }
  // The room is taken out of the project before it is freed, so the project is not left with a
  // pointer to it.
  project->room = nullptr;
  room->free();
}

TEST_F(PlugInGeometryParts, PartsAnswerTheirRenderMaterial) {
  auto* part = project->add(static_cast<TMeshedShape*>(TMeshedShape::classInfo.create()));
  INPart& face = dynamic_cast<INPart&>(*part->getNEntity());
  part->getProperties()->setValue(".entity.transparency", "0.5");
  // The transparency was set as text through the part's properties; it must show both as the
  // lowest flag bit and as the material's value of 0.5.
  EXPECT_EQ(face.getMaterialFlags() & 1u, 1u);  // transparent
  ASSERT_NE(face.getNMaterial(), nullptr);
  EXPECT_DOUBLE_EQ(face.getNMaterial()->getTransparency(), 0.5);
  EXPECT_EQ(face.getNTexture(), part->getTexture());
}

}  // namespace
}  // namespace quorix
