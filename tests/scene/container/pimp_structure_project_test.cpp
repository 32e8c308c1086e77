/*
 * Checks the project interface that the container hands out for plug-ins. Lookups must return the
 * container's own selection, dimensions and cameras, while the renderer is asked of a connected
 * editor through the event table. Wall queries go through a global set of callbacks, which the
 * test swaps and puts back. New meshes, flats and groups are traced from their interface to the
 * entity with EntityOf, to see that they became children of the container.
 */
#include "scene/container/pimp_structure_project.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/events.h"
#include "core/base/exceptions.h"
#include "scene/container/figures_container.h"
#include "scene/entities/pimp_structure_bitmap.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "tests/support/scene_doubles.h"

namespace quorix {
namespace {

using scene_test::Box;
using scene_test::TBlock;

// The parts' headers and the price information's clash, so these tests keep off the shared
// container fixture, which reads the price classes.
class ProjectView : public ::testing::Test {
 protected:
  // The fixture owns the container through a plain pointer, so it is freed here, after the test
  // body and its local references are gone.
  ~ProjectView() override { container->free(); }
  TBlock* block(double x0) {
    TBlock* b = make<TBlock>(Box(x0, 0, 0, x0 + 1000, 1000, 1000));
    container->add(b);
    return b;
  }
  TContainer* container = make<TContainer>(false);
  TContainer* operator->() const { return container; }
};

// Draws nothing: the tests compare a renderer's address alone, so its images are null and its
// other actions empty.
class TRenderer final : public Implements<TSafeInterfacedObject, INRenderer> {
 public:
  void exportImage(std::string_view, std::int32_t, std::int32_t, bool, bool) override {}
  void exportCube(std::string_view, std::int32_t, bool, bool) override {}
  IPtr<INBitmap> getImage(std::int32_t, std::int32_t, bool) override { return nullptr; }
  IPtr<IList<INBitmap>> getCube(std::int32_t, bool) override { return nullptr; }
  std::int32_t getWidth() override { return 640; }
  std::int32_t getHeight() override { return 480; }
  void update() override {}
  void refresh() override {}
};

// An editor as a project sees it: it hands out its renderer and notes who asked.
class TRendererRequest final : public Implements<TSafeInterfacedObject, IRendererRequest> {
 public:
  IPtr<INRenderer> getRenderer(INProject* project) override {
    // Noted before answering, so that a test can tell an editor that was asked from one that was
    // passed over.
    asked.push_back(project);
    return renderer;
  }
  // One renderer for each editor, so the pointer that comes back tells which editor answered.
  IPtr<INRenderer> renderer = make<TRenderer>();
  std::vector<INProject*> asked;
};

TEST_F(ProjectView, HandsOutWhatBelongsToTheProject) {
  INProject* project = container->getNProject();
  EXPECT_EQ(query<INProject>(container).get(), project);
  EXPECT_EQ(project->getSelection().get(), container->getNSelection());
  EXPECT_EQ(project->getNdimensions().get(), container->getNdimensions());
  EXPECT_EQ(project->getCameras().get(), container->getCameras());
  EXPECT_EQ(project->getCamera().get(), query<INCamera>(container->getCameras()->getCurrent().get()).get());
  EXPECT_NE(project->getLights(), nullptr);
  EXPECT_NE(project->getEffects(), nullptr);
  // A metre is 10000 units, so 12345 reads as 1.2345. That is the minimum of the box; its centre
  // would read 1.2845.
  TBlock* b = block(12345);
  EXPECT_EQ(b->getNEntity()->getProject().get(), project);
  EXPECT_NEAR(project->getPosition().x, 1.2345, 1e-12) << "the entity operations speak metres";
}

TEST_F(ProjectView, TheRendererComesFromTheFirstConnectedEditor) {
  INProject* project = container->getNProject();
  // With no editor connected there is nobody to ask, and the answer is null, not an exception.
  EXPECT_EQ(project->getRenderer(), nullptr);
  IPtr<TRendererRequest> first = make<TRendererRequest>();
  IPtr<TRendererRequest> second = make<TRendererRequest>();
  ConnectEvents(container, first.get());
  ConnectEvents(container, second.get());
  // The first target in the event table answers; the other one is not asked.
  const IPtr<INRenderer> renderer = project->getRenderer();
  // The table's order need not be the order of connecting, so the test learns from the notes which
  // editor was asked and expects the other's list to be empty.
  TRendererRequest* asked = first->asked.empty() ? second.get() : first.get();
  TRendererRequest* left = asked == first.get() ? second.get() : first.get();
  EXPECT_EQ(renderer, asked->renderer);
  EXPECT_EQ(asked->asked, std::vector<INProject*>{project});
  EXPECT_TRUE(left->asked.empty());
  // The container is freed with the fixture and outlives both editors, so they leave its event
  // table before their references go.
  DisconnectEvents(container, first.get());
  DisconnectEvents(container, second.get());
}

TEST_F(ProjectView, WallsAreAnsweredByTheRendererOnceInstalled) {
  INProject* project = container->getNProject();
  // These callbacks are global, so the old set is kept for the end of the test; otherwise later
  // tests would call the lambdas below.
  const TRoomWallRenderer saved = RoomWallRenderer;
  RoomWallRenderer = {};
  EXPECT_EQ(project->getWallMaterial(wallE), nullptr);
  EXPECT_EQ(project->getWallTexture(wallE), nullptr);
  EXPECT_EQ(project->getWallGeometry(wallE), nullptr);

  // Static, because a lambda without captures can use it while a local vector would need
  // capturing. Clearing it lets a repeated run start empty.
  static std::vector<std::string> asked;
  asked.clear();
  RoomWallRenderer.nMaterial = [](TEntityOwner* owner, TNWall wall) -> IPtr<INMaterial> {
    // The cast shows that the owner passed on is the container. The wall prints as its number, 4
    // for the floor.
    asked.push_back("material " + std::to_string(wall) +
                    (dynamic_cast<TContainer*>(owner) ? " project" : ""));
    return nullptr;
  };
  RoomWallRenderer.nGeometry = [](TEntityOwner*, TNWall wall) -> IPtr<INGeometry> {
    asked.push_back("geometry " + std::to_string(wall));
    return nullptr;
  };
  project->getWallMaterial(wallFloor);
  project->getWallGeometry(wallCeil);
  EXPECT_EQ(asked, (std::vector<std::string>{"material 4 project", "geometry 5"}));
  // WallCount is the first value past the last wall and tests the edge of the range. The check
  // comes before the callback, so the list stays at two entries.
  EXPECT_THROW(project->getWallMaterial(static_cast<TNWall>(WallCount)), ERangeError);
  EXPECT_THROW(project->getWallGeometry(static_cast<TNWall>(200)), ERangeError);
  EXPECT_EQ(asked.size(), 2u);
  RoomWallRenderer = saved;
}

TEST_F(ProjectView, NewPartsAndGroupsJoinTheTopLevel) {
  INProject* project = container->getNProject();
  const TGUID revision = container->getRevision();

  IPtr<INMesh> mesh = project->addMesh();
  ASSERT_NE(mesh, nullptr);
  // The cast proves the concrete class behind the interface; the assertion after it ends the test
  // before a null part is used.
  auto* part = dynamic_cast<TMeshedShape*>(EntityOf(mesh.get()));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->getParent(), container);
  EXPECT_EQ(part->getOwner(), container);
  EXPECT_GE(container->getEntities()->indexOf(part), 0);
  EXPECT_EQ(part->getMesh()->getVertexCount(), 0) << "ready for a plug-in to fill";
  EXPECT_NE(container->getRevision(), revision);

  IPtr<INFlat> flat = project->addFlat();
  ASSERT_NE(flat, nullptr);
  EXPECT_NE(dynamic_cast<TFlatShape*>(EntityOf(flat.get())), nullptr);
  IPtr<INGroup> group = project->addGroup();
  ASSERT_NE(group, nullptr);
  auto* g = dynamic_cast<TGroup*>(EntityOf(group.get()));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->getChildCount(), 0);
  // The mesh, the flat and the group are appended in the order of their creation, so the group has
  // index 2.
  EXPECT_EQ(container->getChildCount(), 3);
  EXPECT_EQ(container->getChild(2), g);
}

}  // namespace
}  // namespace quorix
