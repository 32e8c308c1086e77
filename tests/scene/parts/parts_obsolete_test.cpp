/*
 * Checks that part classes of old streams still load: a rectangle comes back as a flat board, and
 * a diagonal keeps its vertex rings and rejects a damaged count. The fixture's constructor
 * registers the flat shape and the obsolete classes, which has to happen before an object can be
 * created from its stored class. The rectangle travels as a whole object record through RoundTrip,
 * while the diagonal's data is stored and loaded straight into an existing object.
 */
#include "scene/parts/parts_obsolete.h"

#include <gtest/gtest.h>

#include <cmath>

#include "parts_test_support.h"

namespace quorix {
namespace {

using namespace parts_test;

class ObsoleteParts : public PartsTest {
 protected:
  ObsoleteParts() {
    RegisterFlatShapeClass();
    RegisterObsoletePartClasses();
  }

  // The object record of obj in a stream of the version, read back as an object.
  static TStreamablePtr<TStreamable> RoundTrip(TStreamable& obj, const TVersionInfoClass& version) {
    const TBytes bytes = Written(version, [&](IClassWriter& w) { w.writeVersionInfo(&obj); });
    TMemoryStream stream(bytes);
    const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
    // Written puts a header in front of the record, so it must be consumed before createObject.
    reader->readHeader();
    return reader->createObject();
  }
};

TEST_F(ObsoleteParts, ARectangleBecomesABoardAgainstItsThinnestSide) {
  image("oak.bmp");
  TStreamablePtr<TRectangle> rect = MakeOwned<TRectangle>();
  rect->setBounds(Box(0, 0, 0, 600, 18, 400));
  rect->setName("Дно");
  rect->setMaterialName("oak.bmp");
  rect->setCutList(false);
  rect->setUseList(true);
  rect->setUseMeasure(maLength);
  rect->setPriceID(7);
  rect->setFlip(true);
  TLocks z;
  z.include(zAxis);
  rect->setLocks(z);

  TStreamablePtr<TStreamable> read = RoundTrip(*rect, Version329::classInfo);
  auto* board = dynamic_cast<TFlatShape*>(read.get());
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->getName(), "Дно");
  EXPECT_EQ(board->getMaterialName(), "oak.bmp");
  EXPECT_FALSE(board->getCutList());
  EXPECT_TRUE(board->getUseList());
  EXPECT_EQ(board->getUseMeasure(), maLength);
  EXPECT_EQ(board->getPriceID(), 7);
  EXPECT_TRUE(board->getFlip());
  EXPECT_EQ(board->getLocks(), z) << "the rectangle's own locks replace the face's";
  EXPECT_NEAR(std::abs(board->getMagicVectors()[2].y), 18, 1e-6)
      << "against Bottom: the thickness runs along y";
  const TBox box = board->getBox();
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], Box(0, 0, 0, 600, 18, 400)[i], 1e-6) << i;
  EXPECT_EQ(&TRectangle::classInfo.getReplacementClass(), &TFlatShape::classInfo);
}

TEST_F(ObsoleteParts, DiagonalRingsAreStoredFrom108) {
  TStreamablePtr<TDiagonal> diagonal = MakeOwned<TDiagonal>();
  diagonal->setRings({MakeVector(1, 2, 3), MakeVector(4, 5, 6), MakeVector(7, 8, 9)},
                     {MakeVector(1, 2, 0), MakeVector(4, 5, 0)});
  const TBytes bytes = Store(*diagonal, Version108::classInfo);
  // Three top vertices meet two bottom ones, so two pairs are stored and (7, 8, 9) is dropped. The
  // count comes first, then for each pair the top and the bottom vertex as four singles with a
  // closing 1: 1 + 2 * 8 = 17 values, 68 bytes.
  const TBytes tail = Bytes({Int(2), Sgl(1), Sgl(2), Sgl(3), Sgl(1), Sgl(1), Sgl(2), Sgl(0), Sgl(1), Sgl(4),
                             Sgl(5), Sgl(6), Sgl(1), Sgl(4), Sgl(5), Sgl(0), Sgl(1)});
  ASSERT_GT(bytes.size(), tail.size());
  EXPECT_EQ(TBytes(bytes.end() - tail.size(), bytes.end()), tail);

  TStreamablePtr<TDiagonal> back = MakeOwned<TDiagonal>();
  Load(*back, bytes);
  ASSERT_EQ(back->getTopVertices().size(), 2u);
  EXPECT_EQ(back->getBottomVertices()[1].x, 4);
  EXPECT_EQ(back->getBox(), Box(1, 2, 0, 4, 5, 6));

  TPartGeometry g;
  back->setMirrored(true);
  TMatrix_4x4 ignored;
  MakeIdentityMatrix(ignored);
  EXPECT_EQ(back->getGeometry(0, 2, g, ignored, false), 2);
  EXPECT_EQ(g.TopVertices[0].z, 0) << "a mirrored diagonal exchanges its rings";
  EXPECT_EQ(g.BottomVertices[0].z, 6);
  EXPECT_EQ(g.Tx, 1);

  TBytes damaged = bytes;
  // The pair count opens the tail. Setting its high byte turns the little-endian 2 into
  // 0x10000002, far more pairs than the remaining 64 bytes can supply.
  const std::size_t count = damaged.size() - tail.size();
  damaged[count + 3] = 0x10;
  EXPECT_THROW(Load(*MakeOwned<TDiagonal>(), damaged), EReadError) << "more pairs than the stream holds";
}

}  // namespace
}  // namespace quorix
