/*
 * Scans small projects into display lists and checks what comes out: the list an entry is filed
 * in, the view flags left on entities, the materials, and the buffers made for meshes, boards and
 * room walls. The fixture sets up a view with look(), then scan() clears the lists and fills them
 * again, so counts describe the latest scan alone. Geometry built by a scan stays cached on its
 * part, and tests that change a mesh, outline or property afterwards call dropGeometry before
 * scanning again. Materials and finest levels are also built by direct calls, which need no view.
 */
#include "render/data/scan_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <stdexcept>

#include "core/runtime/fibers.h"
#include "core/runtime/micro_threads.h"
#include "core/view/view3d.h"
#include "render/data/scan_helpers.h"
#include "scene/meshes/mesh_test_support.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/parts_test_support.h"
#include "scene/parts/room_info_impl.h"

namespace quorix {
namespace {

// Counts its yields and raises at the one numbered stopAt (0: never), as a stopped frame does.
class TCountingYield final : public Implements<TSafeInterfacedObject, IYield> {
 public:
  bool yield(IYieldFrame*) override {
    // Counting goes on from one scan to the next, so stopAt is measured from the creation of the
    // object. The first yield is number 1, which is why 0 matches none.
    if (++count == stopAt) throw std::runtime_error("stopped");
    return false;
  }
  int count = 0;
  int stopAt = 0;
};

class ScanGeometry : public parts_test::PartsTest {
 protected:
  ScanGeometry() {
    RegisterFlatShapeClass();
    RegisterMeshFactories();
    RegisterMeshedShapeClass();
    // A global, set to 0 so that parts are not hidden behind walls unless a test asks for it. With
    // 0.5 the board would be missing from the lists, as the test of the view flags shows.
    WallHidingDistance = 0;
    create_display_lists(lists);
  }
  ~ScanGeometry() override {
    // The global outlives the fixture, so the 0 used here must not stay in it.
    WallHidingDistance = 0.5;
    release_display_lists(lists);
  }

  TFlatShape* board() {
    return project->add(static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom)));
  }
  // Lets the scan build the part's geometry anew.
  static void dropGeometry(TEntity* part) { query<IGeometryHolder>(part)->setGeometry(nullptr); }
  TMeshedShape* meshed() {
    return project->add(static_cast<TMeshedShape*>(TMeshedShape::classInfo.create()));
  }
  void look(const TBox& box, TNViewOrientation orientation = voAxonometry) {
    view.setBox(box);
    view.setSize({64, 48});
    view.setOrientation(orientation);
    // Comes last because it has to work from the box, size and orientation set just before.
    view.update();
  }
  void scan() {
    clear_display_lists(lists);
    ScanContainerGeometry(lists, *project.project, view, options);
  }
  std::int32_t count(TDisplayListKind kind) { return lists[kind]->getCount(); }
  TDisplayListRec& entry(TDisplayListKind kind, std::int32_t i = 0) { return *lists[kind]->getItem(i); }

  scene_test::TProjectHolder project;
  TViewInfo view;
  TDisplayLists lists;
  TScanGeometryOptions options;
};

// A mesh of one triangle, or with quad of one quad, in the xy plane.
void OneFace(IProgressiveMesh& mesh, bool quad, std::int32_t a = 0) {
  mesh.clear();
  for (const auto& [x, y] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}})
    mesh.addVertex(mesh_test::Vertex(x, y, 0));
  if (quad) {
    mesh.addQuad(MakeMeshQuad(a, 1, 2, 3, true, false, false, false));
    // The ranges are vertices, triangles and quads, and both ends are included: {0, 3} holds four
    // vertices, {0, 0} one face, and {0, -1} is the empty range.
    mesh.addWindow(MakeMeshWindow({0, 3}, {0, -1}, {0, 0}, 1));
  } else {
    // The complemented index (~0 is -1) marks the edge that starts at this corner as visible. The
    // other two corners are stored plainly, so edge 0-1 is the one visible edge.
    mesh.addTriangle(MakeMeshTriangle(~a, 1, 2));
    mesh.addWindow(MakeMeshWindow({0, 3}, {0, 0}, {0, -1}, 1));
  }
}

TEST_F(ScanGeometry, EntriesGoToTheListOfTheirState) {
  struct Case {
    const char* name;
    bool hidden, selected, snap, muted, showSelection;
    // Lists that are not named here must be empty; the loop below goes through all kinds.
    std::map<TDisplayListKind, int> expected;
  };
  const Case cases[] = {
      {"plain", false, false, false, false, true, {{dlBoundingBoxes, 1}, {dlGeometry, 1}}},
      {"hidden", true, false, false, false, true, {{dlBoundingBoxes, 1}, {dlHidden, 1}}},
      {"hidden selected", true, true, false, false, true, {{dlBoundingBoxes, 1}, {dlHiddenSelection, 1}}},
      {"hidden selected, no selection shown",
       true,
       true,
       false,
       false,
       false,
       {{dlBoundingBoxes, 1}, {dlHiddenSelection, 1}}},
      {"snap", false, false, true, false, true, {{dlBoundingBoxes, 1}, {dlGeometry, 1}, {dlSnaps, 1}}},
      {"muted", false, false, false, true, true, {{dlGeometry, 1}}},
  };
  TFlatShape* part = board();
  look(project->getBox());
  for (const Case& c : cases) {
    // One part serves all cases, so each state is written both ways and nothing carries over from
    // the case before.
    part->setHidden(c.hidden);
    part->setSelected(c.selected);
    part->setMute(c.muted);
    if (c.snap) {
      part->flags.include(entitySnap);
    } else {
      part->flags.exclude(entitySnap);
    }
    options.showSelection = c.showSelection;
    scan();
    for (std::size_t k = 0; k < DisplayListKinds; ++k) {
      const auto kind = static_cast<TDisplayListKind>(k);
      const auto it = c.expected.find(kind);
      EXPECT_EQ(count(kind), it == c.expected.end() ? 0 : it->second) << c.name << " list " << k;
    }
    // Being visible means being in view, whichever list the part went to: hidden and muted parts
    // carry the flag too.
    EXPECT_TRUE(part->flags.contains(entityVisible)) << c.name;
  }
  // Only the shown selection tints.
  part->setHidden(false);
  part->setMute(false);
  part->setSelected(true);
  options.showSelection = false;
  scan();
  EXPECT_EQ(entry(dlGeometry).dlMaterial.gmFrame.b, 0);
  options.showSelection = true;
  scan();
  EXPECT_GT(entry(dlGeometry).dlMaterial.gmFrame.b, 0);
  EXPECT_EQ(entry(dlGeometry).dlObj, part);
  EXPECT_TRUE(entry(dlGeometry).dlFlags.contains(dlfVisible));
}

TEST_F(ScanGeometry, ViewFlagsAndTheCutOffOfGroupsOutOfView) {
  TFlatShape* near = board();
  TGroup* group = project->add(make<TGroup>());
  auto* far = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Bottom));
  // This part is hung under the group directly and not added to the project itself, so the scan
  // reaches it through the group.
  far->setOwner(project.project);
  far->setParent(group);
  // Far outside the box looked at below. It is the group's sole child, so the whole group lies out
  // of view and can be cut off without visiting the part.
  far->moveBy(10000000, 0, 0);
  look(near->getBox());
  scan();
  EXPECT_TRUE(project->flags.contains(entityVisible));
  EXPECT_TRUE(near->flags.contains(entityVisible));
  EXPECT_FALSE(group->flags.contains(entityVisible));
  EXPECT_TRUE(group->flags.contains(entityClipped));
  EXPECT_EQ(count(dlGeometry), 1);

  // A part wholly in view is not clipped; one reaching out is.
  look(MakeBox(-1e6, -1e6, -1e6, 1e6, 1e6, 1e6));
  scan();
  EXPECT_FALSE(near->flags.contains(entityClipped));
  look(near->getBox());

  options.scanAll = true;
  scan();
  EXPECT_FALSE(far->flags.contains(entityVisible));
  EXPECT_EQ(count(dlGeometry), 2);  // scanned, filed as not visible
  // The order of the entries is not relied on; it is enough that one of the two is marked as not
  // visible.
  bool invisible = false;
  for (std::int32_t i = 0; i < count(dlGeometry); ++i)
    invisible |= !entry(dlGeometry, i).dlFlags.contains(dlfVisible);
  EXPECT_TRUE(invisible);
  options.scanAll = false;

  // Hiding behind walls keeps only what was thrown in and the selection.
  WallHidingDistance = 0.5;
  scan();
  EXPECT_FALSE(near->flags.contains(entityVisible));
  EXPECT_EQ(count(dlGeometry), 0);
  near->flags.include(entityThrown);
  scan();
  EXPECT_TRUE(near->flags.contains(entityVisible));
  // Taken away again so that the selection alone has to keep the part visible.
  near->flags.exclude(entityThrown);
  near->setSelected(true);
  scan();
  EXPECT_TRUE(near->flags.contains(entityVisible));
}

// The scan recurses once per level of groups: at the deepest nesting a project may hold it fits
// the stack of a micro-thread's fiber.
TEST_F(ScanGeometry, TheDeepestNestingOfGroupsFitsAMicroThreadsStack) {
  TEntity* inner = board();
  // Builds from the inside out: each pass wraps what exists so far in one more group. The
  // outermost group is attached to the project after the loop, so the board ends up
  // MaxGroupNesting levels down.
  for (int level = 0; level < MaxGroupNesting; ++level) {
    TGroup* group = make<TGroup>();
    group->setOwner(project.project);
    inner->setParent(group);
    inner = group;
  }
  inner->setParent(project.project);
  look(MakeBox(-1e6, -1e6, -1e6, 1e6, 1e6, 1e6));
  // Keeps the scan from stopping at a group because of the view, so the recursion reaches the full
  // depth.
  options.scanAll = true;
  std::exception_ptr failure;
  const TFiberPtr fiber = CreateFiber([&] {
    // An exception must not leave the fiber's function, since the test's handlers are on another
    // stack. It is carried across in failure and raised again after the switch back.
    try {
      scan();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  SwitchFiber(fiber.get());
  // The outcome may be judged only once the fiber has run to its end; a scan broken off midway
  // would leave failure empty as well.
  ASSERT_TRUE(FiberFinished(fiber.get()));
  if (failure) std::rethrow_exception(failure);
  EXPECT_EQ(count(dlGeometry), 1);
}

TEST_F(ScanGeometry, MaterialsFromTransparencyMirrorsAndLights) {
  const std::string name = "oak.bmp";
  image(name, 8, 8);
  TFlatShape* part = board();
  part->setMaterialName(name);
  struct Case {
    const char* transparency;
    bool transparent, noShadow;
  };
  // A decimal comma is read like a point, and text that is no finite number leaves the part
  // opaque. A value of 7 is accepted but held to 1 at most. The shadow remains at 0.1 and is gone
  // at 0.2, so slight transparency still casts one.
  for (const Case& c : {Case{"0.1", true, false}, Case{"0,2", true, true}, Case{"abc", false, false},
                        Case{"nan", false, false}, Case{"7", true, true}}) {
    part->getProperties()->setValue(".entity.transparency", c.transparency);
    const TGeometryMaterial m = BuildPartMaterial(*part, false, false);
    EXPECT_EQ(m.gmFlags.contains(mfTransparent), c.transparent) << c.transparency;
    EXPECT_EQ(m.gmFlags.contains(mfNoShadow), c.noShadow) << c.transparency;
    EXPECT_LE(m.gmMaterialInfo.miTransparency, 1.0f) << c.transparency;
  }
  part->getProperties()->setValue(".entity.transparency", "");
  part->setIsTransparent(true);
  EXPECT_FLOAT_EQ(BuildPartMaterial(*part, false, false).gmMaterialInfo.miTransparency, 0.8f);
  // Switched off so that the next material shows the mirror alone; the same is done with the
  // mirror before the light.
  part->setIsTransparent(false);

  part->setIsMirror(true);
  TGeometryMaterial m = BuildPartMaterial(*part, false, false);
  EXPECT_FLOAT_EQ(m.gmMaterialInfo.miReflectivity, 0.8f);
  EXPECT_FLOAT_EQ(m.gmMaterialInfo.miExponent, 4096);
  EXPECT_TRUE(m.gmFlags.contains(mfMirror));
  part->setIsMirror(false);

  part->setIsLight(true);
  m = BuildPartMaterial(*part, false, false);
  EXPECT_TRUE(m.gmFlags.contains(mfNoShadow));
  EXPECT_TRUE(m.gmFlags.contains(mfLight));
  // A light loses its shadow without being transparent, so mfNoShadow does not imply
  // mfTransparent.
  EXPECT_FALSE(m.gmFlags.contains(mfTransparent));
}

TEST_F(ScanGeometry, TintsForCollisionSelectionAndGlue) {
  TFlatShape* part = board();
  const TGeometryMaterial plain = BuildPartMaterial(*part, false, false);
  EXPECT_EQ(plain.gmSpecial.r, 1);
  EXPECT_EQ(plain.gmFrame.r, 0);
  const TGeometryMaterial colliding = BuildPartMaterial(*part, true, false);
  EXPECT_FLOAT_EQ(colliding.gmSpecial.r, 0.5f);
  // Tints are weighted means with the untinted colour, which is 1 for the surface and 0 for the
  // frame. Green comes to (1 + 0.25) / 4 = 0.3125 here, and the frame's red to 1 / 4 = 0.25.
  EXPECT_FLOAT_EQ(colliding.gmSpecial.g, (1 + 0.25f) / 4);
  EXPECT_FLOAT_EQ(colliding.gmFrame.r, 0.25f);
  const TGeometryMaterial selected = BuildPartMaterial(*part, false, true);
  // The result may exceed 1 and is not clamped: (1 + 12) / 4 = 3.25 for the surface and 6 / 4 =
  // 1.5 for the frame.
  EXPECT_FLOAT_EQ(selected.gmSpecial.b, (1 + 12.0f) / 4);
  EXPECT_FLOAT_EQ(selected.gmFrame.b, 6.0f / 4);
  const TGeometryMaterial both = BuildPartMaterial(*part, true, true);
  // The tints are applied one after the other. The collision first brings red to 0.5, then the
  // selection mixes its 0.0025 over that with weight 3: (0.5 + 0.0075) / 4 = 0.126875.
  EXPECT_FLOAT_EQ(both.gmSpecial.r, (0.5f + 3 * 0.0025f) / 4);

  TFlatShape* other = board();
  part->getLinks()->setLink("glue", other);
  other->setSelected(true);
  // Both arguments are false, so the green comes from the linked part being selected. This tint
  // weighs 6 against 1: red is (1 + 1.5) / 7, about 0.357, and green stays at 1.
  const TGeometryMaterial glued = BuildPartMaterial(*part, false, false);
  EXPECT_FLOAT_EQ(glued.gmSpecial.g, 1);
  EXPECT_FLOAT_EQ(glued.gmSpecial.r, (1 + 6 * 0.25f) / 7);
  EXPECT_FLOAT_EQ(glued.gmFrame.g, 6.0f / 7);
}

TEST_F(ScanGeometry, TheDefaultTextureTakesTheMaterialOfItsProperties) {
  TFlatShape* part = board();
  ASSERT_EQ(part->getTexture(), DefaultTexture.get());
  EXPECT_EQ(BuildPartMaterial(*part, false, false).gmTexture, DefaultTexture);
  part->getProperties()->setValue(".material.default.diffuse", "0.5 0.25 0.125");
  part->getProperties()->setValue(".material.default.transparency", "0.5");
  const TGeometryMaterial m = BuildPartMaterial(*part, false, false);
  // Once the properties describe a material, the white texture replaces the default one, so that
  // the texture does not colour the diffuse value given.
  EXPECT_EQ(m.gmTexture, WhiteTexture);
  EXPECT_FLOAT_EQ(m.gmMaterialInfo.miTransparency, 0.5f);
  EXPECT_TRUE(m.gmFlags.contains(mfNoShadow));
}

TEST_F(ScanGeometry, MeshSidesFlagsAndEdges) {
  TMeshedShape* part = meshed();
  look(MakeBox(-20000, -20000, -20000, 20000, 20000, 20000));
  struct Case {
    const char* orientation;
    std::int32_t buffers;
  };
  // Orientations 2 and 1 build one side of the mesh; 0 builds both, each in a buffer of its own.
  for (const Case& c : {Case{"2", 1}, Case{"1", 1}, Case{"0", 2}}) {
    OneFace(*part->getMesh(), false);
    part->getProperties()->setValue(MeshOrientationKey, c.orientation);
    dropGeometry(part);
    scan();
    ASSERT_EQ(count(dlGeometry), 1) << c.orientation;
    IGeometryBufferList& level = *entry(dlGeometry).dlBuffers;
    ASSERT_EQ(level.getCount(), c.buffers) << c.orientation;
    TGeometryBuffer& front = *level.getItem(0);
    EXPECT_EQ(front._vertices->getCount(), 3);
    // Wires and edges hold pairs of vertex indices: three sides make six entries, and one visible
    // edge makes two.
    EXPECT_EQ(front._wires->getCount(), 6);
    EXPECT_EQ(front._edges->getCount(), 2);  // only the edge stored as visible
    if (c.buffers == 2) {
      TGeometryBuffer& back = *level.getItem(1);
      EXPECT_TRUE(back._flags.contains(vbfDuplicated));
      EXPECT_FALSE(front._flags.contains(vbfDuplicated));
      // The back side runs the other way with normals turned round.
      const TvbVertex* f = front._vertices->getData();
      const TvbVertex* b = back._vertices->getData();
      // Corner i of the back is corner 2 - i of the front, which reverses the winding.
      EXPECT_EQ(b[0].vbPosition, f[2].vbPosition);
      EXPECT_FLOAT_EQ(b[0].vbNormal.z, -f[2].vbNormal.z);
      // The visible edge 0-1 of the front runs 2-1 on the back.
      EXPECT_EQ(back._edges->getData()[0], 2u);
      EXPECT_EQ(back._edges->getData()[1], 1u);
    }
  }
}

TEST_F(ScanGeometry, MeshFlagsChangeNormalsTextureAndEdges) {
  TMeshedShape* part = meshed();
  part->getProperties()->setValue(MeshOrientationKey, "2");
  look(MakeBox(-20000, -20000, -20000, 20000, 20000, 20000));
  const char* keys[] = {".mesh.normals.nosmooth", ".mesh.normals.invert", ".mesh.uv.invert",
                        ".mesh.edges.force", ".mesh.edges.hide"};
  auto build = [&](const char* key) -> TGeometryBuffer& {
    OneFace(*part->getMesh(), true);
    // This normal points along x while the face's points along z, so the checks can tell which of
    // the two was used.
    part->getMesh()->setVertex(0, MakeMeshVertex({0, 0, 0}, {1, 0, 0}, {0, 0}));
    // Turns on at most one key and resets the others, since the part keeps its properties between
    // builds. The comparison goes through string_view because two char pointers would be compared
    // by address.
    for (const char* k : keys) part->getProperties()->setValue(k, k == std::string_view(key) ? "1" : "");
    dropGeometry(part);
    scan();
    return *entry(dlGeometry).dlBuffers->getItem(0);
  };
  // The reference points into geometry that the next build drops, so all checks on plain come
  // before build is called again.
  TGeometryBuffer& plain = build("");
  EXPECT_EQ(plain._vertices->getKind(), vbQuads);
  EXPECT_FLOAT_EQ(plain._vertices->getData()[0].vbNormal.x, 1);  // its own normal
  EXPECT_EQ(plain._edges->getCount(), 2);
  EXPECT_FLOAT_EQ(build(keys[0])._vertices->getData()[0].vbNormal.z, 1);   // the face's
  EXPECT_FLOAT_EQ(build(keys[1])._vertices->getData()[0].vbNormal.z, -1);  // inverted comes with face normals
  const TvbVertex& swapped = build(keys[2])._vertices->getData()[2];
  EXPECT_FLOAT_EQ(swapped.vbTexCoord.x, -1.0f / 8);
  EXPECT_FLOAT_EQ(swapped.vbTexCoord.y, 1.0f / 8);
  // Forcing shows all four sides of the quad, 4 * 2 = 8 indices, although the mesh marks one of
  // them as visible.
  EXPECT_EQ(build(keys[3])._edges->getCount(), 8);
  EXPECT_EQ(build(keys[4])._edges->getCount(), 0);

  // With the same texture coordinates at every corner a texture has no extent on the face, and the
  // buffer is marked as having none.
  OneFace(*part->getMesh(), true);
  for (std::int32_t i = 0; i < 4; ++i) {
    TMeshVertex v = part->getMesh()->getVertex(i);
    v._texcoord = {0, 0};
    part->getMesh()->setVertex(i, v);
  }
  for (const char* k : keys) part->getProperties()->setValue(k, "");
  dropGeometry(part);
  scan();
  EXPECT_TRUE(entry(dlGeometry).dlBuffers->getItem(0)->_flags.contains(vbfNoTexture));
}

TEST_F(ScanGeometry, BadFacesAndDegenerateNormals) {
  TMeshedShape* part = meshed();
  part->getProperties()->setValue(MeshOrientationKey, "2");
  const IPtr<IProgressiveMesh> mesh = part->getMesh();
  mesh->clear();
  for (const auto& [x, y] : {std::pair{0.f, 0.f}, {1.f, 0.f}, {2.f, 0.f}, {0.f, 1.f}})
    mesh->addVertex(MakeMeshVertex({x, y, 0}, {0, 0, 0}, {x, y}));
  mesh->addTriangle(MakeMeshTriangle(0, 1, 2));  // on one line: no face normal
  mesh->addTriangle(MakeMeshTriangle(0, 1, 9));  // outside the window
  mesh->addTriangle(MakeMeshTriangle(0, 1, 3));
  mesh->addWindow(MakeMeshWindow({0, 3}, {0, 2}, {0, -1}, 1));
  // Makes the build use face normals, which the triangle on one line does not have: its cross
  // product is zero, and normalising that by plain division would give NaN.
  part->getProperties()->setValue(".mesh.normals.nosmooth", "1");
  look(MakeBox(-20000, -20000, -20000, 20000, 20000, 20000));
  scan();
  TGeometryBuffer& buffer = *entry(dlGeometry).dlBuffers->getItem(0);
  // Two of the three triangles remain. The one naming vertex 9 is dropped because the mesh holds
  // four, so corner 3 is the first corner of the last triangle.
  ASSERT_EQ(buffer._vertices->getCount(), 6);
  EXPECT_FLOAT_EQ(buffer._vertices->getData()[3].vbNormal.z, 1);  // the next face keeps its own
  for (std::int32_t i = 0; i < 6; ++i) EXPECT_FALSE(std::isnan(buffer._vertices->getData()[i].vbNormal.x));

  // A window reaching past the mesh keeps what the mesh holds; one whose ends lie far apart the
  // wrong way round holds nothing.
  for (const TMeshIndexRange quads : {TMeshIndexRange{0, 7}, TMeshIndexRange{2000000000, -2000000000}}) {
    // Vertices and triangles reach past both ends of what the mesh holds, and quads are asked for
    // though there are none. For the second range the length is -3999999999, which does not fit 32
    // bits and would wrap to the positive 294967297, so the ends must be compared without a narrow
    // subtraction.
    mesh->setWindow(0, MakeMeshWindow({-4, 40}, {-1, 99}, quads, 1));
    dropGeometry(part);
    ASSERT_NO_THROW(scan());
    IGeometryBufferList& level = *entry(dlGeometry).dlBuffers;
    ASSERT_EQ(level.getCount(), 1);  // no quads
    EXPECT_EQ(level.getItem(0)->_vertices->getCount(), 6);
  }
}

TEST_F(ScanGeometry, ABoardCapsAndSides) {
  TFlatShape* part = board();
  look(project->getBox());
  scan();
  ASSERT_EQ(count(dlGeometry), 1);
  IGeometryBufferList& level = *entry(dlGeometry).dlBuffers;
  // Two caps of two triangles with four outline edges each, and four sides cut at the corners.
  ASSERT_EQ(level.getCount(), 6);
  for (std::int32_t c = 0; c < 2; ++c) {
    TGeometryBuffer& cap = *level.getItem(c);
    EXPECT_EQ(cap._vertices->getCount(), 6) << c;
    EXPECT_EQ(cap._edges->getCount(), 8) << c;
    EXPECT_TRUE(cap._flags.contains(vbfFlat));
    EXPECT_FLOAT_EQ(cap._vertices->getData()[0].vbNormal.z, c == 0 ? -1 : 1);
    // The cap's texture coordinates span the outline box once.
    float uMin = 1, uMax = 0, vMin = 0, vMax = -1;
    // The extremes start crossed over, so they can reach 0 to 1 and -1 to 0 only if vertices
    // really touch both ends of each range.
    for (std::int32_t i = 0; i < 6; ++i) {
      const half2 t = cap._vertices->getData()[i].vbTexCoord;
      uMin = std::min(uMin, t.x), uMax = std::max(uMax, t.x), vMin = std::min(vMin, t.y),
      vMax = std::max(vMax, t.y);
    }
    EXPECT_FLOAT_EQ(uMin, 0);
    EXPECT_FLOAT_EQ(uMax, 1);
    EXPECT_FLOAT_EQ(vMin, -1);
    EXPECT_FLOAT_EQ(vMax, 0);
  }
  for (std::int32_t s = 2; s < 6; ++s) {
    TGeometryBuffer& side = *level.getItem(s);
    EXPECT_EQ(side._vertices->getKind(), vbQuads);
    EXPECT_EQ(side._vertices->getCount(), 4) << s;
    // Each side contributes one edge, four in all; the outlines of the two caps come with the
    // caps.
    EXPECT_EQ(side._edges->getCount(), 2) << s;
  }
  part->getProperties()->setValue(".flat.reflections.mirror", "0");
  dropGeometry(part);
  scan();
  EXPECT_FALSE(entry(dlGeometry).dlBuffers->getItem(0)->_flags.contains(vbfFlat));
}

TEST_F(ScanGeometry, ABoardWhoseOutlineCannotBeMadeIsLeftOutAndTheFrameGoesOn) {
  TFlatShape* good = board();
  TFlatShape* bad = board();
  IPtr<IShapeData> outline = query<IShapeData>(bad->getInternalShape());
  TShapePoint p = outline->getPoint(1);
  TShapePoint q = outline->getPoint(2);
  q.X = p.X;
  q.Y = p.Y;
  // p and q are local copies, so changes to them reach the outline only through setPoint.
  outline->setPoint(2, q);
  p.spType = ptArc;  // an arc of no angle between two equal points
  p.spArcAngle() = std::numeric_limits<double>::quiet_NaN();
  outline->setPoint(1, p);
  // Confirms that the outline really raises when its box is asked for; otherwise the scans below
  // would prove nothing.
  ASSERT_THROW(bad->getBox(), EZeroDivide);
  look(good->getBox());
  // Both ways through the scan are tried: scanAll takes in parts whatever the view, so the failing
  // part has to be left out there too.
  for (const bool all : {false, true}) {
    options.scanAll = all;
    ASSERT_NO_THROW(scan());
    ASSERT_EQ(count(dlGeometry), 1);
    EXPECT_EQ(entry(dlGeometry).dlObj, good);
    EXPECT_FALSE(bad->flags.contains(entityVisible));
  }
  // For a single part the failure comes back as null and not as an exception, so callers have to
  // test the result.
  EXPECT_EQ(BuildFinestPartGeometry(*bad), nullptr);
  EXPECT_NE(BuildFinestPartGeometry(*good), nullptr);
}

TEST_F(ScanGeometry, AStraightBoardHasOneLevelACurvedOneALevelPerKey) {
  TFlatShape* part = board();
  look(project->getBox());
  for (double lod : {0.1, 1.0, 5.0}) {
    // With this off the scan takes the value set by hand on the part instead of computing one from
    // the view.
    options.computeLOD = false;
    part->LOD = lod;
    scan();
  }
  CCachedGeometry* cached = CachedGeometryOf(query<IGeometryHolder>(part)->getGeometry().get());
  // Three different values still give one level, because a straight outline gains nothing from
  // finer steps.
  EXPECT_EQ(cached->getCount(), 2);  // the box and one level
  EXPECT_TRUE(cached->getSimple());

  IPtr<IShapeData> outline = query<IShapeData>(part->getShape());
  TShapePoint p = outline->getPoint(1);
  p.spType = ptArc;
  p.spArcConvex = true;
  outline->setPoint(1, p);
  dropGeometry(part);
  for (double lod : {0.1, 1.0, 5.0}) {
    part->LOD = lod;
    scan();
  }
  // The pointer has to be fetched anew: the former one belonged to the geometry that was dropped.
  // The count is now the box and three levels, one for each value used.
  cached = CachedGeometryOf(query<IGeometryHolder>(part)->getGeometry().get());
  EXPECT_FALSE(cached->getSimple());
  EXPECT_EQ(cached->getCount(), 4);
}

TEST_F(ScanGeometry, LevelOfDetailValues) {
  TFlatShape* part = board();
  look(project->getBox(), voPlan);
  const double parallel = EntityLevelOfDetail(*part, view);
  // In a parallel view distance plays no part. The factor 0.0001 turns model units into those of
  // the view, and halving the draw scale doubles the value.
  EXPECT_NEAR(parallel, part->getLODSize() * 0.0001 * 10 / view.getDrawScale(), 1e-9);
  view.setDrawScale(view.getDrawScale() / 2);
  EXPECT_NEAR(EntityLevelOfDetail(*part, view), parallel * 2, parallel * 1e-9);

  look(project->getBox(), voCustom);
  // The centre is scaled into the units of the eye's location, as the distance between them would
  // be meaningless otherwise.
  const TVector_4 centre = ScaleVector(BoxCenter(part->getBox()), 0.0001);
  const float3 eye = view.getLocation();
  const double distance = std::hypot(centre.x - eye.x, centre.y - eye.y, centre.z - eye.z);
  EXPECT_NEAR(EntityLevelOfDetail(*part, view), part->getLODSize() * 0.0001 / distance * view.getFocus() * 2,
              1e-9);
  options.lodFactor = 0.5;
  scan();
  // The scan stores its own value on the part, multiplied by the factor, here half of what the
  // function returns.
  EXPECT_NEAR(part->LOD, EntityLevelOfDetail(*part, view) * 0.5, 1e-9);
}

TEST_F(ScanGeometry, PartsOnOneMeshBuildItOnceAndAStopLeavesNoLevel) {
  TMeshedShape* a = meshed();
  TMeshedShape* b = meshed();
  b->setMeshIndex(0);
  // The part's own mesh is removed first, so that index 0 then names the mesh of a and both parts
  // refer to one object.
  b->getMeshes().clear();
  IPtr<IProgressiveMesh> shared = a->getMesh();
  b->getMeshes().setItem(0, shared);
  look(MakeBox(-20000, -20000, -20000, 20000, 20000, 20000));
  scan();
  ASSERT_EQ(count(dlGeometry), 2);
  // Compares the pointers, not the contents: both entries must share one set of buffers.
  EXPECT_EQ(entry(dlGeometry, 0).dlBuffers, entry(dlGeometry, 1).dlBuffers);

  dropGeometry(a);
  const IPtr<TCountingYield> yield = make<TCountingYield>();
  options.yieldSource = yield.get();
  yield->stopAt = 8;  // inside the first mesh's faces
  EXPECT_THROW(scan(), std::runtime_error);
  CCachedGeometry* cached = CachedGeometryOf(a->getGeometry().get());
  ASSERT_NE(cached, nullptr);
  // A level is entered only when it is complete. After the stop the box level remains, and the
  // next scan can build the missing one into the same cache.
  EXPECT_EQ(cached->getCount(), 1);  // only the box level
  yield->stopAt = 0;
  scan();
  EXPECT_EQ(cached->getCount(), 2);
}

TEST_F(ScanGeometry, OnlyTexturedWallsWithEdgesOnTheWallsAsked) {
  const std::string name = "wall.bmp";
  image(name, 8, 8);
  TRoom* room = make<TRoom>();
  project->room = room;
  project->workingBox = MakeBox(0, 0, 0, 40000, 25000, 30000);
  look(project->workingBox);
  scan();
  // A room whose walls have no texture named adds no entries at all.
  EXPECT_EQ(count(dlGeometry), 0);
  TGeometryMaterial material;
  EXPECT_FALSE(BuildRoomWallMaterial(*project.project, TFace::Back, material));

  room->setMaterialName(wallN, name);
  room->setMaterialName(wallFloor, name);
  options.wallEdges.include(TFace::Bottom);
  scan();
  ASSERT_EQ(count(dlGeometry), 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    TDisplayListRec& wall = entry(dlGeometry, i);
    // Walls belong to no entity, so code that follows dlObj has to expect null.
    EXPECT_EQ(wall.dlObj, nullptr);
    TGeometryBuffer& buffer = *wall.dlBuffers->getItem(0);
    EXPECT_EQ(buffer._vertices->getCount(), 4);
    EXPECT_TRUE(buffer._flags.contains(vbfFlat));
    // The floor is told by its upward normal, not by its place in the list. It alone was asked for
    // edges, and four sides make eight indices.
    const bool floor = buffer._vertices->getData()[0].vbNormal.y == 1;
    EXPECT_EQ(buffer._edges->getCount(), floor ? 8 : 0);
  }
  ASSERT_TRUE(BuildRoomWallMaterial(*project.project, TFace::Back, material));
  EXPECT_EQ(material.gmTexture->getName(), room->getTexture(wallN)->getName());
  const TGeometryBuffer back = BuildRoomWallBuffer(*project.project, TFace::Back);
  ASSERT_EQ(back._vertices->getCount(), 4);
  const TvbVertex* v = back._vertices->getData();
  EXPECT_FLOAT_EQ(v[0].vbNormal.z, 1);
  EXPECT_EQ(v[1].vbTexCoord, (half2{0, 1}));
  EXPECT_EQ(v[2].vbTexCoord, (half2{1, 1}));
  EXPECT_FLOAT_EQ(v[2].vbPosition.x, 0);  // corner 4 of the box: x min, y max, z min
  // The box's 25000 in y, times 0.0001, gives 2.5.
  EXPECT_FLOAT_EQ(v[2].vbPosition.y, 2.5f);
  // Detached before it is freed, so that the project does not keep a pointer to a room that is
  // gone.
  project->room = nullptr;
  room->free();
}

TEST_F(ScanGeometry, TheFinestLevelOfAPart) {
  TMeshedShape* part = meshed();
  const IPtr<ILOD> finest = BuildFinestPartGeometry(*part);
  ASSERT_NE(finest, nullptr);
  EXPECT_GT(finest->getCount(), 0);
  // The second call must return the very same object, which shows that the finest level is kept
  // and not built again.
  EXPECT_EQ(BuildFinestPartGeometry(*part), finest);
}

}  // namespace
}  // namespace quorix
