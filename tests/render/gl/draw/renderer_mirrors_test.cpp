/*
 * Tests the mirror bookkeeping on flat squares, without GL. A test fills a display list, lets
 * CollectMirrors group the entries that are mirrors for the current eye into one record per plane,
 * then inspects the records and the marks left on the entries, or draws the list with a recording
 * renderer. The remaining tests call the plane helpers directly, with geometry whose plane can be
 * worked out by hand.
 */
#include "render/gl/draw/renderer_mirrors.h"

#include <gtest/gtest.h>

#include "draw_recording.h"

namespace quorix {
namespace {

using testing::AddSquareAt;
using testing::Identity;
using testing::MaterialWith;
using testing::TRecordingRenderer;

// Squares lying flat at some heights, seen from an eye below them, which they face.
struct Mirrors : ::testing::Test {
  // Each square gets buffers of its own. The entry is fetched as the last one of the list, so
  // nothing may be added between the add and the lookup.
  TDisplayListRec* addSquare(float z, TGeometryMaterialFlags flags) {
    const IPtr<IGeometryBufferList> buffers =
        list->add(Identity(), Identity(), MaterialWith(flags), {dlfVisible}, nullptr);
    AddSquareAt(buffers.get(), z);
    return list->getItem(list->getCount() - 1);
  }

  // Reads the eye as it is at the call, so a test moves the eye first and collects again. A new
  // collection replaces the records of the one before.
  void collect(bool reflections = true) { CollectMirrors(list.get(), mirrors.get(), eye, reflections); }

  IPtr<IDisplayList> list = new_display_list();
  IPtr<IMirrorList> mirrors = NewMirrorList();
  TVector_4 eye = MakeVector(0.5, 0.5, -5);
};

TEST_F(Mirrors, PlanesCloserThanHalfATenthOfAMillimetreShareARecord) {
  struct Case {
    float second;
    std::int32_t records;
  };
  // The two gaps lie on either side of the limit: 0.0004 still merges the planes, 0.0006 keeps
  // them apart.
  for (const Case c : {Case{0.0004f, 1}, Case{0.0006f, 2}}) {
    list->clear();
    addSquare(0, {mfMirror});
    addSquare(c.second, {mfMirror});
    collect();
    ASSERT_EQ(mirrors->getCount(), c.records) << c.second;
    // One record holds both squares (3 - 1 = 2), two records hold one each (3 - 2 = 1).
    EXPECT_EQ(mirrors->getItem(0).mirrorDisplayRec->getCount(), 3 - c.records);
    const TVector_4 plane = mirrors->getItem(0).mirrorPlane;
    // The normal points to the eye: at z = -5 the plane (0, 0, -1, 0) gives +5.
    EXPECT_NEAR(plane.z, -1, 1e-12);
    // The tolerance admits the plane of either square, as the larger gap is 0.0006.
    EXPECT_NEAR(std::abs(plane.w), 0, 0.001);
  }
}

TEST_F(Mirrors, AMirrorFacingAwayOrWithoutReflectionsIsAnOrdinarySurface) {
  TDisplayListRec* entry = addSquare(0, {mfMirror});
  collect();
  EXPECT_TRUE(entry->isMirror(0));
  // The same entry is collected again from behind its face, so the mark set by the first
  // collection has to be taken back, not merely left unset.
  eye = MakeVector(0.5, 0.5, 5);
  collect();
  EXPECT_EQ(mirrors->getCount(), 0);
  EXPECT_FALSE(entry->isMirror(0));
  // The eye is in front again, so only the switched-off reflections can keep the record away.
  eye = MakeVector(0.5, 0.5, -5);
  collect(false);
  EXPECT_EQ(mirrors->getCount(), 0);
  EXPECT_FALSE(entry->isMirror(0));
}

TEST_F(Mirrors, TransparentAndOpaqueMirrorsOfOnePlaneAreApart) {
  addSquare(0, {mfMirror});
  addSquare(0, {mfMirror, mfTransparent});
  // A plain square in the same plane must join neither record, hence the count of one in each
  // below.
  addSquare(0, {});
  collect();
  ASSERT_EQ(mirrors->getCount(), 2);
  EXPECT_NE(mirrors->getItem(0).mirrorTransparent, mirrors->getItem(1).mirrorTransparent);
  for (std::int32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(mirrors->getItem(i).mirrorDisplayRec->getCount(), 1);
    EXPECT_TRUE(mirrors->getItem(i).mirrorDisplayRec->getItem(0).isMirror(0));
  }
}

// Identical boards share their buffers; only the board that is a mirror leaves its face to the
// mirror pass.
TEST_F(Mirrors, TheTwinOfAMirrorBoardKeepsItsFace) {
  const IPtr<IGeometryBufferList> board(make<CGeometryBufferList>());
  const IPtr<TRecordingRenderer> renderer = make<TRecordingRenderer>();
  renderer->names[AddSquareAt(board.get(), 0)] = "face";
  list->addBuffers(board.get(), Identity(), Identity(), MaterialWith({}), {dlfVisible}, nullptr);
  list->addBuffers(board.get(), Identity(), Identity(), MaterialWith({mfMirror}), {dlfVisible}, nullptr);
  collect();
  ASSERT_EQ(mirrors->getCount(), 1);
  DrawDisplayList(list.get(), renderer.get(), nullptr, true, 1);
  // The single name is the plain twin's. A mark kept on the shared buffer would give none, and a
  // mirror drawn here as well would give two.
  EXPECT_EQ(renderer->drawn, std::vector<std::string>{"face"});
  renderer->drawn.clear();
  DrawDisplayList(list.get(), renderer.get(), nullptr, true, 4);
  EXPECT_EQ(renderer->drawn, std::vector<std::string>{"face"});
}

TEST(MirrorPlanes, FacingPlaneNeedsAWholeFaceAndAnArea) {
  const IPtr<IGeometryBufferList> buffers(make<CGeometryBufferList>());
  // Four corners on one line span no area and so give no normal.
  TGeometryBuffer* degenerate = testing::AddQuad(buffers.get(), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  EXPECT_FALSE(FacingPlane(degenerate->_vertices.get(), MakeVector(0, 1, 0), Identity(), false));
  TGeometryBuffer* partial = buffers->add(vbQuads, {vbfFlat});
  // One vertex is short of the four a quad needs.
  partial->_vertices->add(TvbVertex{});
  EXPECT_FALSE(FacingPlane(partial->_vertices.get(), MakeVector(0, 1, 0), Identity(), false));
  // Counter-clockwise winding turns the facing side over.
  TGeometryBuffer* square = AddSquareAt(buffers.get(), 0);
  EXPECT_TRUE(FacingPlane(square->_vertices.get(), MakeVector(0, 0, 5), Identity(), true));
  EXPECT_FALSE(FacingPlane(square->_vertices.get(), MakeVector(0, 0, 5), Identity(), false));
  // The matrix moves the plane.
  float4x4 lifted = Identity();
  TranslateFloat4x4(lifted, 0, 0, 2);
  const auto plane = FacingPlane(square->_vertices.get(), MakeVector(0, 0, -5), lifted, false);
  ASSERT_TRUE(plane);
  // The square lay in z = 0 and was lifted by 2, so a point with z = 2 must satisfy the plane,
  // whichever way its normal points.
  EXPECT_NEAR(plane->z * 2 + plane->w, 0, 1e-12);
}

TEST(MirrorPlanes, ClipPlanesStandOffTheNormalisedPlane) {
  // The normal has length 2, so the plane normalises to (0, 0, 1, 1) before the offset of 0.0006
  // is applied to w.
  const TVector_4 plane{{0, 0, 2, 2}};
  const auto below = MirrorClipPlaneBelow(plane);
  const auto above = MirrorClipPlaneAbove(plane);
  ASSERT_TRUE(below && above);
  EXPECT_EQ(below->z, 1);
  EXPECT_DOUBLE_EQ(below->w, 1 - 0.0006);
  EXPECT_DOUBLE_EQ(above->w, 1 + 0.0006);
  // A zero normal cannot be normalised, so there is no clip plane.
  EXPECT_FALSE(MirrorClipPlaneBelow(TVector_4{{0, 0, 0, 1}}));
}

TEST(MirrorPlanes, TheMirrorMatrixReflectsInThePlane) {
  // This is the plane y = 1, so a point at y = 3 lands at 2 * 1 - 3 = -1 and keeps its x and z.
  const TMatrix_4x4 m = MirrorMatrixOfPlane(TVector_4{{0, 1, 0, -1}});
  const TVector_4 p = TransformVector(m, MakeVector(2, 3, 4));
  EXPECT_NEAR(p.x, 2, 1e-12);
  EXPECT_NEAR(p.y, -1, 1e-12);
  EXPECT_NEAR(p.z, 4, 1e-12);
}

}  // namespace
}  // namespace quorix
