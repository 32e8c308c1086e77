// Registers the mesh factories before the tests and shuts the mesh data down after them: by then
// only the default mesh may be left in the pool, and under ASan nothing may leak.
#include <gtest/gtest.h>

#include "scene/meshes/pimp_structure_mesh.h"
#include "scene/meshes/pimp_structure_mesh_borg.h"

namespace quorix {
namespace {

class TMeshEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { RegisterMeshFactories(); }
  void TearDown() override {
    EXPECT_LE(GetMeshPoolCount(), 1u) << "mesh data left alive by the tests";
    ReleaseMeshData();
  }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TMeshEnvironment);

TEST(MeshShutdown, ReleasesTheDefaultMeshAndStartsAgainAfterwards) {
  IPtr<IMeshBorg> first = GetDefaultMeshBorg();
  ReleaseMeshData();
  // Data held through the shutdown lives on and leaves its old pool safely.
  EXPECT_EQ(first->getVertexCount(), 1389);
  EXPECT_EQ(GetMeshPoolCount(), 0u);
  const IPtr<IMeshBorg> second = GetDefaultMeshBorg();
  EXPECT_NE(second, first);
  EXPECT_EQ(GetMeshPoolCount(), 1u);
  first = nullptr;
  EXPECT_EQ(GetMeshPoolCount(), 1u);
}

}  // namespace
}  // namespace quorix
