/*
 * Checks the flat board: its placement against a face, the normalising that makes the outline
 * carry the size, its texture axes, bounding box, zones, stored forms, change notifications and
 * visitors. A board combines an outline, a thickness and a matrix. Reading getShape normalises
 * them, moving scale from the matrix into the outline, while getInternalShape returns the outline
 * as it stands, so the order of these calls matters. Boards are made by NewBoard without a
 * placement or by BoardAt against a face.
 */
#include "scene/parts/parts_flat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

#include "parts_test_support.h"
#include "scene/entities/figures_zones.h"
#include "scene/shapes/borg.h"

namespace quorix {
namespace {

using namespace parts_test;

TStreamablePtr<TFlatShape> NewBoard() {
  return MakeOwned<TFlatShape>();
}

TStreamablePtr<TFlatShape> BoardAt(TFace face, double x = 0, double y = 0, double z = 0) {
  return TStreamablePtr<TFlatShape>(static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(x, y, z, face)));
}

// Measures how far the outline reaches along x. The search starts at -1, so an outline without
// points gives -1.
double MaxOutlineX(IShapeFS* shape) {
  IPtr<IShapeData> data = query<IShapeData>(shape);
  double m = -1;
  for (int i = 0; i < data->getCount(); ++i) m = std::max(m, data->getPoint(i).X);
  return m;
}

class FlatShape : public PartsTest {
 protected:
  FlatShape() { RegisterFlatShapeClass(); }
};

TEST_F(FlatShape, CreateAtTurnsTheBoardAgainstTheFaceAndLocksItsAxis) {
  struct TCase {
    TFace face;
    TVector_4 normal;
    TAxis lock;
  };
  const TCase cases[] = {
      {TFace::Left, MakeDirection(-1, 0, 0), xAxis}, {TFace::Bottom, MakeDirection(0, 1, 0), yAxis},
      {TFace::Back, MakeDirection(0, 0, -1), zAxis}, {TFace::Right, MakeDirection(1, 0, 0), xAxis},
      {TFace::Top, MakeDirection(0, 1, 0), yAxis},   {TFace::Front, MakeDirection(0, 0, 1), zAxis},
  };
  for (const TCase& c : cases) {
    TStreamablePtr<TFlatShape> board = BoardAt(c.face, 1, 2, 3);
    const TMatrix_4x4& m = board->getMatrix();
    // Column 2 of the matrix is the board's own z axis, scaled by 10000. For the left face it must
    // be (-10000, 0, 0). Bottom and top share the same upward direction.
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(m[row][2], 10000 * c.normal[row], 1e-9) << int(c.face);
    EXPECT_EQ(m[0][3], 1);
    EXPECT_EQ(m[2][3], 3);
    EXPECT_EQ(board->getThin(), 0.018);
    // Only the axis across the face is locked; comparing the whole set also catches extra locks.
    TLocks expected;
    expected.include(c.lock);
    EXPECT_EQ(board->getLocks(), expected) << int(c.face);
  }
  const TStreamablePtr<TFlatShape> board = BoardAt(TFace::Front);
  const TMatrix_4x4& front = board->getMatrix();
  EXPECT_EQ(front[0][0], 10000);
  EXPECT_EQ(front[1][1], 10000);
}

TEST_F(FlatShape, TheFirstNormalisationMakesTheOutlineMeasureTheBoard) {
  TStreamablePtr<TFlatShape> board = BoardAt(TFace::Front);
  // Must be read before getShape, which normalises the board and doubles this value.
  EXPECT_EQ(MaxOutlineX(board->getInternalShape()), 400);
  EXPECT_EQ(MaxOutlineX(board->getShape()), 800);
  double length = 0, width = 0, depth = 0;
  board->getBaseSizes(length, width, depth);
  EXPECT_NEAR(length, 8000, 1e-9);
  EXPECT_NEAR(width, 8000, 1e-9);
  EXPECT_NEAR(depth, 180, 1e-9);
  // The outline doubled from 400 to 800, so the scale halves from 10000 to 5000 and the board
  // keeps its size: 400 * 10000 = 800 * 5000. The depth is 0.018 * 10000 = 180.
  EXPECT_NEAR(board->getMatrix()[0][0], 5000, 1e-9);
  EXPECT_NEAR(board->getThin(), 0.018, 1e-15) << "the matrix scale along z was already right";
}

TEST_F(FlatShape, ABoardWithoutThicknessHasNoDepth) {
  TStreamablePtr<TFlatShape> board = NewBoard();
  board->getShape();
  double length = 0, width = 0, depth = 0;
  board->getBaseSizes(length, width, depth);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(board->getThin(), 0);
  EXPECT_NEAR(length, 0.8, 1e-12) << "unplaced, 800 outline units are 0.8 model units";
}

TEST_F(FlatShape, ARescaledBoardIsRenormalised) {
  TStreamablePtr<TFlatShape> board = BoardAt(TFace::Front);
  board->getShape();
  const TBox box = board->getBox();
  // Halves the length from 8000 to 4000, keeps the height and doubles the depth from 180 to 360.
  board->fitToBox(TBox{box.xMin, box.yMin, box.zMin, box.xMin + 4000, box.yMax, box.zMin + 360});
  board->getShape();
  // The new proportions end up in the outline and the thickness, 800 / 2 = 400 and 0.018 * 2 =
  // 0.036, while the matrix scale returns to 5000.
  EXPECT_NEAR(MaxOutlineX(board->getInternalShape()), 400, 1e-9);
  EXPECT_NEAR(board->getThin(), 0.036, 1e-12);
  EXPECT_NEAR(board->getMatrix()[0][0], 5000, 1e-9);
}

TEST_F(FlatShape, TextureAxesFollowTheLegacyTurnAndFlip) {
  TStreamablePtr<TFlatShape> board = BoardAt(TFace::Front);
  board->getShape();
  board->setOldMatRot(1);
  board->setFlip(true);
  TPartGeometry g;
  TMatrix_4x4 m = board->getMatrix();
  ASSERT_EQ(board->getGeometry(-1, 1, g, m, true), 4);
  // u is the local y edge (v = -y), v is -u; the flip reverses u
  const TMatrix_4x4& tm = g.Tm;
  EXPECT_NEAR(tm[0][1], 1, 1e-12);
  EXPECT_NEAR(tm[1][0], -1, 1e-12);
  // Only the direction of the axis matters here, so either sign is accepted.
  EXPECT_NEAR(std::abs(tm[2][2]), 1, 1e-12);
  EXPECT_NEAR(g.Tx, 8000, 1e-9) << "the default texture has no size: the edge length";
  EXPECT_NEAR(g.Ty, 8000, 1e-9);
  EXPECT_NEAR(board->getMagicVectors()[0].x, 8000, 1e-9) << "the measured edges are not turned";
}

TEST_F(FlatShape, AMirroredBoardExchangesItsRings) {
  TStreamablePtr<TFlatShape> board = BoardAt(TFace::Front);
  TPartGeometry plain, mirrored;
  TMatrix_4x4 identity;
  // With the identity matrix the vertices stay in the board's own space, where the two rings
  // differ only along z.
  MakeIdentityMatrix(identity);
  board->getGeometry(-1, 1, plain, identity, false);
  board->setMirrored(true);
  board->getGeometry(-1, 1, mirrored, identity, false);
  ASSERT_FALSE(plain.TopVertices.empty());
  // If the rings lay at z = 0, the exchange checked below would pass without showing anything.
  EXPECT_NE(plain.TopVertices[0].z, 0);
  EXPECT_EQ(mirrored.TopVertices[0].z, plain.BottomVertices[0].z);
  EXPECT_EQ(mirrored.BottomVertices[0].z, plain.TopVertices[0].z);
}

// The board computes its box by a way of its own, which must agree with the general one in
// TDiagonalBase to the last bit, and must leave the same measured vectors and position behind.
TEST_F(FlatShape, ItsBoxIsTheFinestGeometrysBoxBitForBit) {
  TStreamablePtr<TFlatShape> board = BoardAt(TFace::Front);
  IPtr<IShapeData> points = query<IShapeData>(board->getInternalShape());
  // The point is a copy, so the edit takes effect only through setPoint. An arc and a curve can
  // reach beyond their end points, which a box taken from the corners alone would miss.
  TShapePoint arc = points->getPoint(0);
  arc.spType = ptArc;
  arc.spArcAngle() = 1.1;
  arc.spArcConvex = true;
  points->setPoint(0, arc);
  TShapePoint curve = points->getPoint(2);
  curve.spType = ptCurve;
  curve.spHandles[0] = {500, 470};
  curve.spHandles[1] = {440, 130};
  points->setPoint(2, curve);
  TMatrix_4x4 turned = board->getMatrix();
  // Turns, uneven scales, a negative scale and an offset that is not exact in binary make rounding
  // depend on the order of the operations, so a merely equivalent formula would show up.
  RotateMatrixX(turned, 0.3);
  RotateMatrixY(turned, -1.7);
  ScaleMatrix(turned, 1.5, -0.25, 3);
  TranslateMatrix(turned, 1e5 / 3, -7, 0.1);
  TMatrix_4x4 identity;
  MakeIdentityMatrix(identity);
  // Compares raw bytes, so even 0 and -0 count as different.
  const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (const bool mirrored : {false, true}) {
    for (const double thin : {0.018, 0.0}) {
      for (const TMatrix_4x4& m : {board->getMatrix(), turned, identity}) {
        board->setMirrored(mirrored);
        board->setThin(thin);
        // A current box, so reading the measured fields below computes nothing.
        board->getBox();
        const TBox box = board->getTransformedBox(m);
        // Kept as copies, because the general computation below may write the same fields again.
        const TMagicVectors vectors = board->getMagicVectors();
        const TVector_4 pos = board->getMagicPos();
        EXPECT_TRUE(same(board->TDiagonalBase::getTransformedBox(m), box)) << mirrored << thin;
        EXPECT_TRUE(same(board->getMagicVectors(), vectors)) << mirrored << thin;
        EXPECT_TRUE(same(board->getMagicPos(), pos)) << mirrored << thin;
      }
    }
  }
}

TEST_F(FlatShape, BoardsWithArcsGiveOneZoneAlongTheirPlane) {
  TStreamablePtr<TFlatShape> board = NewBoard();
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  ScaleMatrix(m, 10000, 10000, 10000);
  board->setMatrix(m);
  board->setThin(0.018);
  IPtr<IShapeData> points = query<IShapeData>(board->getInternalShape());
  TShapePoint arc = points->getPoint(0);
  arc.spType = ptArc;
  // A quarter circle on one edge is enough to make this an outline with arcs.
  arc.spArcAngle() = std::numbers::pi / 2;
  arc.spArcConvex = true;
  points->setPoint(0, arc);
  // Tells the board that its outline was edited, so that the zones are worked out from the new
  // shape.
  board->getInternalShape()->notifyChanged();
  struct TCase {
    bool stretch;
    TAxis axis;
    int zones;
  };
  // Without stretching the board gives one zone along x and one along y, the axes of its plane,
  // and none along z. With arcs stretched there is none along x.
  for (const TCase c : {TCase{false, xAxis, 1}, {false, yAxis, 1}, {false, zAxis, 0}, {true, xAxis, 0}}) {
    StretchArcs = c.stretch;
    CZoneList zones;
    board->getZones(c.axis, zones);
    EXPECT_EQ(zones.getZones()->getCount(), c.zones) << c.stretch << " " << int(c.axis);
  }
  // The setting is global and would otherwise carry over into later tests.
  StretchArcs = false;
}

TEST_F(FlatShape, TheOutlineIsInlineBefore386AndASharedObjectFrom386) {
  TStreamablePtr<TFlatShape> board = BoardAt(TFace::Front);
  board->getShape();
  const TBytes shared = Store(*board, Version386::classInfo);
  const TBytes inline370 = Store(*board, Version370::classInfo);
  // A shared object is preceded by its class name with the length, 12 for this one, so finding
  // these bytes tells the two forms apart.
  const TBytes named = Bytes({Int(12), "TClosedShape"});
  const auto contains = [](const TBytes& bytes, const TBytes& part) {
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
  };
  EXPECT_TRUE(contains(shared, named));
  EXPECT_FALSE(contains(inline370, named));
  // the inline form is the outline's own data followed by the thickness
  const TBytes points = Written(Version370::classInfo, [&](IClassWriter& w) {
    query<IStreamable>(board->getInternalShape())->write(w);
  });
  const TBytes tail = Concat(TBytes(points.begin() + 18, points.end()), Dbl(0.018).bytes);
  // Compared from the back: the record has to end with these bytes, whatever comes before them.
  EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), inline370.rbegin()));

  for (const TBytes* bytes : {&shared, &inline370}) {
    TStreamablePtr<TFlatShape> back = NewBoard();
    Load(*back, *bytes);
    // The outline was normalised before it was stored, so either form must bring back 800 along
    // with the same thickness and box.
    EXPECT_NEAR(MaxOutlineX(back->getInternalShape()), 800, 1e-9);
    EXPECT_EQ(back->getThin(), 0.018);
    EXPECT_NEAR(back->getBox().xMax - back->getBox().xMin, 8000, 1e-9);
  }
}

// A matrix that cannot be normalised must not stop a project from loading. The failure comes only
// when normalising is asked for directly, and then the outline and thickness stay as they were.
TEST_F(FlatShape, ADegenerateBoardIsReadAsItStands) {
  TStreamablePtr<TFlatShape> board = BoardAt(TFace::Front);
  TMatrix_4x4 m = board->getMatrix();
  m[0][0] = std::numeric_limits<double>::quiet_NaN();
  board->setMatrix(m);
  const TBytes bytes = Store(*board, Version615::classInfo);
  TStreamablePtr<TFlatShape> back = NewBoard();
  EXPECT_NO_THROW(Load(*back, bytes));
  // Still the 400 of a fresh outline, which shows that reading left it as stored.
  EXPECT_EQ(MaxOutlineX(back->getInternalShape()), 400);
  EXPECT_THROW(back->fixShapeAndMatrix(), EZeroDivide);
  EXPECT_EQ(MaxOutlineX(back->getInternalShape()), 400);
  EXPECT_EQ(back->getThin(), 0.018);
}

TEST_F(FlatShape, ThePlugInViewIsAFlat) {
  TStreamablePtr<TFlatShape> board = NewBoard();
  IPtr<INFlat> flat = query<INFlat>(static_cast<TEntity*>(board.get()));
  ASSERT_TRUE(flat);
  // Asking for the more general interface must give the same object and not a second view.
  EXPECT_EQ(query<INPart>(flat.get()).get(), static_cast<INPart*>(flat.get()));
  EXPECT_EQ(query<INEntity>(flat.get()).get(), board->getNEntity());
}

// Has no content, because the tests only look at whether the holder still refers to it.
class TGeometry final : public Implements<TSafeInterfacedObject, ICachedGeometry> {};

// Boards the class stream makes, from each stored form of the outline (shared, inline, none before
// Version116), are boards read into a new board: the same outline, and they hear its changes.
TEST_F(FlatShape, BoardsTheStreamMakesHaveTheirOutlineWiredLikeANewBoard) {
  TStreamablePtr<TFlatShape> board = BoardAt(TFace::Front);
  // Normalised before storing, so the records hold the outline at its full size.
  board->getShape();
  const std::pair<const TVersionInfoClass*, const char*> versions[] = {{&Version615::classInfo, "shared"},
                                                                       {&Version370::classInfo, "inline"},
                                                                       {&Version115::classInfo, "none"}};
  for (const auto& [version, name] : versions) {
    // The board is written as an object the stream can create, whereas Store and Load below
    // transfer it into a board that already exists.
    TMemoryStream stream(Written(*version, [&](IClassWriter& w) { w.writeVersionInfo(board.get()); }));
    const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
    reader->readHeader();
    TStreamablePtr<TFlatShape> made = reader->createObjectAs<TFlatShape>();
    TStreamablePtr<TFlatShape> into = NewBoard();
    Load(*into, Store(*board, *version));
    ASSERT_TRUE(made->getInternalShape()) << name;
    EXPECT_EQ(MaxOutlineX(made->getInternalShape()), MaxOutlineX(into->getInternalShape())) << name;
    EXPECT_EQ(made->getThin(), into->getThin()) << name;
    EXPECT_EQ(made->getBox(), into->getBox()) << name;

    IPtr<IGeometryHolder> holder = query<IGeometryHolder>(static_cast<TEntity*>(made.get()));
    // The local pointer keeps the geometry alive, so an empty holder afterwards means that it was
    // let go and not that it was destroyed.
    const IPtr<ICachedGeometry> geometry = make<TGeometry>();
    holder->setGeometry(geometry.get());
    made->getInternalShape()->notifyChanged();
    EXPECT_FALSE(holder->getGeometry()) << name << ": the outline's change reaches the board";
  }
}

TEST_F(FlatShape, ItsTexturesChangesDropTheCachedGeometry) {
  image("oak.bmp");
  TStreamablePtr<TFlatShape> board = NewBoard();
  IPtr<IGeometryHolder> holder = query<IGeometryHolder>(static_cast<TEntity*>(board.get()));
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder.get(), query<IGeometryHolder>(board->getInternalShape()).get()) << "kept with the outline";
  const IPtr<ICachedGeometry> geometry = make<TGeometry>();
  // The geometry has to be set again after each drop, otherwise the next check would find the
  // holder empty for the wrong reason.
  holder->setGeometry(geometry.get());
  WhiteTexture->changed();
  EXPECT_EQ(holder->getGeometry(), geometry) << "another texture";
  board->getTexture()->changed();
  EXPECT_EQ(holder->getGeometry(), nullptr);

  holder->setGeometry(geometry.get());
  // Changing the material disconnects the board from the old texture and drops the geometry, as
  // the cached form was made for that texture.
  board->setMaterialName("oak.bmp");
  EXPECT_EQ(holder->getGeometry(), nullptr) << "a new texture";
  holder->setGeometry(geometry.get());
  DefaultTexture->changed();
  EXPECT_EQ(holder->getGeometry(), geometry) << "no longer connected to the old one";
}

// Records what a board reports to a visitor. The enter flag is the answer given to visitFlat and
// decides whether leaveFlat may follow.
class TFlatVisitor final : public Implements<TSafeInterfacedObject, INVisitor> {
 public:
  bool visitGroup(INGroup*) override { return true; }
  void leaveGroup(INGroup*) override {}
  bool visitProject(INProject*) override { return true; }
  void leaveProject(INProject*) override {}
  bool visitFlat(INFlat* flat) override {
    visited = flat;
    return enter;
  }
  void leaveFlat(INFlat*) override { ++left; }
  bool visitMesh(INMesh*) override { return false; }
  void leaveMesh(INMesh*) override {}
  bool enter = false;
  INFlat* visited = nullptr;
  int left = 0;
};

TEST_F(FlatShape, VisitorsLeaveOnlyTheBoardsTheyEnter) {
  TStreamablePtr<TFlatShape> board = NewBoard();
  IPtr<INVisitor> visitor = make<TFlatVisitor>();
  // The cast gives access to the recorded fields; the interface pointer above keeps the object
  // alive.
  auto& v = static_cast<TFlatVisitor&>(*visitor);
  board->accept(visitor.get());
  EXPECT_EQ(v.visited, query<INFlat>(static_cast<TEntity*>(board.get())).get());
  // The visitor declined to enter, so no leave call may follow.
  EXPECT_EQ(v.left, 0);
  v.enter = true;
  board->accept(visitor.get());
  // The count was still 0 after the first visit, so 1 means exactly one leave call for the visit
  // that was accepted.
  EXPECT_EQ(v.left, 1);
}

}  // namespace
}  // namespace quorix
