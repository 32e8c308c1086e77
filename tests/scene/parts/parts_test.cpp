/*
 * Exercises the common behaviour of parts through a plain box part: its stored form across stream
 * versions, its material and texture, its report sizes, and its placement, zones and plug-in view.
 * The storage tests write a part with Store, compare the bytes with hand-built chunks or load them
 * into a fresh part, and then query that part. Offsets are often counted from the end of the
 * stream, because the trailing fields have a fixed size while names in front of them do not. The
 * texture substitute and the part renderer are shared state, so the tests that install one put the
 * former state back before they end.
 */
#include "scene/parts/parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "parts_test_support.h"
#include "scene/entities/figures_zones.h"
#include "support/near.h"

namespace quorix {
namespace {

using namespace parts_test;

TStreamablePtr<TBoxPart> NewPart() {
  return MakeOwned<TBoxPart>();
}

// The texture matrix of a quarter turn.
float4x4 QuarterTurn() {
  TTextureMatrix tm = MakeTextureMatrix(false, std::numbers::pi / 2);
  return TextureMatrixToMatrix(tm);
}

using StoredPart = PartsTest;

TEST_F(StoredPart, Version615ByTheByte) {
  TStreamablePtr<TBoxPart> part = NewPart();
  part->setName("Полка");
  part->setMaterialName("Дуб.jpg");
  part->setIsTransparent(true);
  part->setNMatRot(mr_rotated);
  part->setCutLengthO(2);
  part->setCutWidthO(3);
  part->setUseList(true);
  part->setUseMeasure(maVolume);
  part->setTextureAlignments({ta_center, ta_max});
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  TranslateMatrix(m, 5, 6, 7);
  part->setMatrix(m);
  // The box is dropped and computed again before storing, so that it follows the new matrix: the
  // 10 x 20 x 30 part moved by (5, 6, 7) spans (5, 6, 7) to (15, 26, 37).
  part->invalidateBox();
  part->getBox();

  // Everything behind the entity's own data, in stored order. The width cut value 3 stands before
  // the length value 2, and mr_rotated is written as 2. A field added, removed or moved in the
  // writer shifts all the bytes after it.
  const TBytes tail = Bytes({// box
                             Doubles({5, 6, 7, 15, 26, 37}),
                             Utf8Text("Дуб.jpg"),
                             // _matRot, transparent, flip, cutList, reserved
                             Int(0),
                             {1, 0, 1},
                             Int(0),
                             Int(0),
                             Int(0),
                             // useList, useMeasure; the cut values in material order
                             {1, 3},
                             Int(3),
                             Int(2),
                             Identity16(),
                             // n_mat_rot
                             {2},
                             // the placement matrix, then the alignments
                             Doubles({1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}),
                             {1, 2}});
  // The header and entity data come from the writer itself through writeEntity, so only the part's
  // own fields are spelled out by hand.
  const TBytes expected =
      Concat(Written(Version615::classInfo, [&](IClassWriter& w) { part->writeEntity(w); }), tail);
  const TBytes written = Store(*part, Version615::classInfo);
  // Equal sizes are required first, since the loop indexes both arrays by the length of written.
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < written.size(); ++i) ASSERT_EQ(written[i], expected[i]) << "byte " << i;

  TStreamablePtr<TBoxPart> back = NewPart();
  Load(*back, expected);
  EXPECT_EQ(back->getName(), "Полка");
  EXPECT_EQ(back->getMaterialName(), "Дуб.jpg");
  // No image was created for this material, so the part shows the error texture but keeps the
  // stored name.
  EXPECT_EQ(back->getTexture(), ErrorTexture.get());
  EXPECT_TRUE(back->getIsTransparent());
  EXPECT_EQ(back->getNMatRot(), mr_rotated);
  EXPECT_EQ(back->getCutLengthO(), 2);
  EXPECT_EQ(back->getCutWidthO(), 3);
  EXPECT_EQ(back->getUseMeasure(), maVolume);
  EXPECT_EQ(back->getTextureAlignments(), (TTextureAlignments{ta_center, ta_max}));
  EXPECT_EQ(back->getBox(), Box(5, 6, 7, 15, 26, 37));
  EXPECT_EQ(back->getObsoleteBounds(), Box(5, 6, 7, 15, 26, 37));
}

TEST_F(StoredPart, Version613StoresTheEffectiveRotationAsAByte) {
  TStreamablePtr<TBoxPart> part = NewPart();
  part->setTxtMatrix(QuarterTurn());
  const TBytes bytes = Store(*part, Version613::classInfo);
  // the rotation byte, then the placement and the alignments
  ASSERT_GE(bytes.size(), 131u);
  // 131 = 1 rotation byte + 16 * 8 placement bytes + 2 alignment bytes. The turn was given only
  // through the texture matrix, yet it is stored as 1 and comes back as mr_rotated.
  EXPECT_EQ(bytes[bytes.size() - 131], 1);

  TStreamablePtr<TBoxPart> back = NewPart();
  Load(*back, bytes);
  EXPECT_EQ(back->getNMatRot(), mr_rotated);
  TStreamablePtr<TBoxPart> plain = NewPart();
  Load(*plain, Store(*NewPart(), Version613::classInfo));
  EXPECT_EQ(plain->getNMatRot(), mr_normal);
}

// Before Version550 the cut values are stored length side first, the length side being the one
// the turned material runs along.
TEST_F(StoredPart, CutValuesKeepTheirSidesAtEveryVersion) {
  // The two versions lie on either side of the change in storage order, so a writer and a reader
  // that disagree about the order would exchange 4 and 9 in one of them.
  for (const TVersionInfoClass* version :
       std::vector<const TVersionInfoClass*>{&Version540::classInfo, &Version550::classInfo}) {
    TStreamablePtr<TBoxPart> part = NewPart();
    part->setTxtMatrix(QuarterTurn());
    // The quarter turn has to be in effect here, or the loop would not cover the turned case at
    // all.
    ASSERT_EQ(part->effectiveRotation(), 1);
    part->setCutLengthO(4);
    part->setCutWidthO(9);
    TStreamablePtr<TBoxPart> back = NewPart();
    Load(*back, Store(*part, *version));
    EXPECT_EQ(back->effectiveRotation(), 1) << version->getClassName();
    EXPECT_EQ(back->getCutLengthO(), 4) << version->getClassName();
    EXPECT_EQ(back->getCutWidthO(), 9) << version->getClassName();
  }
}

TEST_F(StoredPart, Version540WritesTheLengthSideFirst) {
  TStreamablePtr<TBoxPart> part = NewPart();
  part->setTxtMatrix(QuarterTurn());
  part->setCutLengthO(4);
  part->setCutWidthO(9);
  const TBytes bytes = Store(*part, Version540::classInfo);
  // the cut values stand before the 16-double placement, the angles (none) and the mirror float
  const std::size_t at = bytes.size() - 8 * 16 - 8 - 8;
  EXPECT_EQ(TBytes(bytes.begin() + at, bytes.begin() + at + 8), Bytes({Int(4), Int(9)}));
}

TEST_F(StoredPart, Version329WritesTheObsoleteExtent) {
  TStreamablePtr<TBoxPart> part = NewPart();
  part->setName("a");
  const TBytes bytes = Store(*part, Version329::classInfo);
  const TBytes entity = EntityBytes(Version329::classInfo, "a");
  // Guards the iterators below, which reach 96 bytes past the entity data. The first 48 of those,
  // six doubles, are stepped over, and the next six must hold the fixed extent from 0 to 1e7
  // whatever the part's real size.
  ASSERT_GT(bytes.size(), entity.size() + 96);
  EXPECT_EQ(TBytes(bytes.begin() + entity.size() + 48, bytes.begin() + entity.size() + 96),
            Doubles({0, 0, 0, 1e7, 1e7, 1e7}).bytes);
}

// A Version101 part: entity (name, locks), box as singles, name, _matRot, transparent.
TBytes Part101(const std::string& entityName, std::int32_t matRot) {
  // The header is written out by hand: 10 is the length of the version name that follows it. The
  // twelve singles are two equal runs of 0, 0, 0, 1, 1, 1, and the empty text is the material
  // name.
  return Bytes({"PSTS", Int(10),      "Version101", AnsiText(entityName),
                {0},    Sgl(0),       Sgl(0),       Sgl(0),
                Sgl(1), Sgl(1),       Sgl(1),       Sgl(0),
                Sgl(0), Sgl(0),       Sgl(1),       Sgl(1),
                Sgl(1), AnsiText(""), Int(matRot),  {0}});
}

TEST_F(StoredPart, OldFilesListEveryPartByAreaAndKeepTheSignOfTheRotation) {
  TStreamablePtr<TBoxPart> part = NewPart();
  Load(*part, Part101("LIGHT 1", -1));
  EXPECT_TRUE(part->getUseList());
  EXPECT_EQ(part->getUseMeasure(), maArea);
  // The rotation is reduced the way a signed remainder by 4 would do it: -1 stays -1 instead of
  // becoming 3, and 6 below becomes 2.
  EXPECT_EQ(part->getOldMatRot(), -1);
  EXPECT_TRUE(part->getIsLight());
  EXPECT_EQ(part->getTexture(), DefaultTexture.get());

  TStreamablePtr<TBoxPart> other = NewPart();
  Load(*other, Part101("Light 1", 6));
  // The light name is matched with its case: "LIGHT 1" makes a light, "Light 1" does not.
  EXPECT_FALSE(other->getIsLight());
  EXPECT_EQ(other->getOldMatRot(), 2);
}

// The byte is patched to 3, one above the 2 that mr_rotated is written as. Loading must throw
// rather than cast the unknown value into the enumeration.
TEST_F(StoredPart, AnEnumerationOutOfRangeIsADamagedStream) {
  TStreamablePtr<TBoxPart> part = NewPart();
  TBytes bytes = Store(*part, Version615::classInfo);
  // the n_mat_rot byte stands before the placement and the alignments
  bytes[bytes.size() - 131] = 3;
  EXPECT_THROW(Load(*NewPart(), bytes), EReadError);
}

using PartMaterial = PartsTest;

// Renames one name, as the user does in the substitute dialog.
class TRename final : public Implements<TSafeInterfacedObject, ITextureSubstitute> {
 public:
  TRename(std::string from, std::string to) : _from(std::move(from)), _to(std::move(to)) {}
  // The name is both input and result: it is replaced only on an exact match, and the return value
  // tells the caller whether that happened.
  bool substitute(std::string& name) override {
    if (name != _from) return false;
    name = _to;
    return true;
  }
  void resetChoices() override {}

 private:
  std::string _from, _to;
};

TEST_F(PartMaterial, ANormalisedNameMarksTheProjectModifiedOnce) {
  image("oak.bmp");
  const IPtr<ITextureSubstitute> rename = make<TRename>("old oak.bmp", "oak.bmp");
  texture_cache()->setSubstitute(rename.get());
  TProject* project = make<TProject>();
  TBoxPart* part = project->add(make<TBoxPart>());
  // The substitute turns the name into "oak.bmp", so the part ends up with a name other than the
  // one it was given, and that counts as one change to the project. Setting "oak.bmp" afterwards
  // needs no renaming and leaves the count at 1.
  part->setMaterialName("old oak.bmp");
  EXPECT_EQ(part->getMaterialName(), "oak.bmp");
  EXPECT_NE(part->getTexture(), ErrorTexture.get());
  EXPECT_EQ(project->undo().modifiedSets, 1);
  part->setMaterialName("oak.bmp");
  EXPECT_EQ(project->undo().modifiedSets, 1);
  // The substitute is taken out of the cache before rename goes out of scope, so that later
  // lookups do not go through it.
  texture_cache()->setSubstitute(nullptr);
  project->free();
}

// Both fallback textures, the default one for an empty name and the error one for a file that is
// not found, give no light texture. Clearing the name brings the part back from the error texture
// to the default.
TEST_F(PartMaterial, AMissingFileKeepsTheNameOnTheErrorTexture) {
  TStreamablePtr<TBoxPart> part = NewPart();
  EXPECT_EQ(part->getTexture(), DefaultTexture.get());
  EXPECT_EQ(part->getLightTexture(), nullptr);
  part->setMaterialName("gone.bmp");
  EXPECT_EQ(part->getMaterialName(), "gone.bmp");
  EXPECT_EQ(part->getTexture(), ErrorTexture.get());
  EXPECT_EQ(part->getLightTexture(), nullptr);
  part->setMaterialName("");
  EXPECT_EQ(part->getTexture(), DefaultTexture.get());
}

TEST_F(PartMaterial, GlassDecidesTransparencyUnlessItIsTwo) {
  image("clear.bmp");
  image("frosted.bmp");
  image("any.bmp");
  write("textures.ini", "[clear.bmp]\nglass=1\n[frosted.bmp]\nglass=0\n[any.bmp]\nglass=2\n");
  TStreamablePtr<TBoxPart> part = NewPart();
  part->setMaterialName("clear.bmp");
  EXPECT_TRUE(part->getIsTransparent());
  EXPECT_EQ(part->getLightTexture(), part->getTexture());
  // The order of the three materials matters. With glass=2 the flag stays as it was, which shows
  // only because clear.bmp has just set it to true; glass=0 then clears it.
  part->setMaterialName("any.bmp");
  EXPECT_TRUE(part->getIsTransparent());
  part->setMaterialName("frosted.bmp");
  EXPECT_FALSE(part->getIsTransparent());
}

// The stored flag wins over the material's glass setting, both ways.
TEST_F(PartMaterial, TheStoredTransparencyOutlivesTheMaterialsGlass) {
  image("clear.bmp");
  image("frosted.bmp");
  write("textures.ini", "[clear.bmp]\nglass=1\n[frosted.bmp]\nglass=0\n");
  for (const auto& [material, stored] : {std::pair{"clear.bmp", false}, std::pair{"frosted.bmp", true}}) {
    SCOPED_TRACE(material);
    TStreamablePtr<TBoxPart> part = NewPart();
    part->setMaterialName(material);
    // This has to follow setMaterialName, which sets the flag from the material's glass value and
    // would overwrite it. The same conflict arises on loading, where the stored flag must be the
    // one that remains. Storing the loaded part again must give identical bytes.
    part->setIsTransparent(stored);
    const TBytes bytes = Store(*part, Version615::classInfo);
    TStreamablePtr<TBoxPart> back = NewPart();
    Load(*back, bytes);
    EXPECT_EQ(back->getIsTransparent(), stored);
    EXPECT_EQ(Store(*back, Version615::classInfo), bytes);
  }
}

TEST_F(PartMaterial, FlagsLiveInThePropertySet) {
  TStreamablePtr<TBoxPart> part = NewPart();
  part->setIsMirror(true);
  // A true flag is kept as the text "-1". Reading is wider: "TRUE" and the nonzero numbers 2 and
  // -1 count as true, while "yes" and an empty text count as false.
  EXPECT_EQ(part->getProperties()->getValue(MaterialMirrorKey), "-1");
  for (const char* text : {"TRUE", "2", "-1"}) {
    part->getProperties()->setValue(SpotlightKey, text);
    EXPECT_TRUE(part->getIsLight()) << text;
  }
  for (const char* text : {"False", "0", "", "yes"}) {
    part->getProperties()->setValue(SpotlightKey, text);
    EXPECT_FALSE(part->getIsLight()) << text;
  }
}

using ReportSizes = PartsTest;

// A part of the given length (x) inside a group whose extras are given, with a block making the
// group 900 long.
struct TGroupedPart {
  TGroupedPart(const std::string& partExtras, const std::string& groupExtras) {
    // The group and the part already exist at this point, because their member initialisers run
    // before the constructor body. The block from 0 to 900 is what stretches the group beyond the
    // part's own 300.
    part->size = MakeVector(300, 20, 10);
    part->setExtras(partExtras);
    group->setExtras(groupExtras);
    part->setParent(group);
    make<scene_test::TBlock>(Box(0, 0, 0, 900, 5, 5))->setParent(group);
  }
  // Only the group is freed; the part and the block were handed to it by setParent.
  ~TGroupedPart() { group->free(); }
  double length() {
    double l = 0, w = 0, d = 0;
    part->computeSizes(l, w, d);
    return l;
  }
  TGroup* group = make<TGroup>();
  TBoxPart* part = make<TBoxPart>();
};

// A negative result is kept, not clamped. The tags ignore case, the number may use a decimal
// comma, and ";" works as a separator as well as ":". The part's own 300 is returned when the bind
// cannot be used: its brace is not closed, it has no divisor, the group has no tag, or the part
// has no lookup.
TEST_F(ReportSizes, TheLookupBindsTheGroupSize) {
  struct TCase {
    const char* part;
    const char* group;
    double length;
  };
  // (900 + 100) / 2 - (900 - 300)
  const TCase cases[] = {
      {"{LengthLookup}", "{LengthTag}{LengthBind:100:2}", -100},
      {"{heightlookup}", "{HeightTag}{HEIGHTBIND:100,0:2}", -100},
      {"{LengthLookup}", "{LengthTag}{LengthBind:100:2", 300},
      {"{LengthLookup}", "{LengthTag}{LengthBind:100;2}", -100},
      {"{LengthLookup}", "{LengthTag}{LengthBind:100}", 300},
      {"{LengthLookup}", "{LengthBind:100:2}", 300},
      {"{LengthTag}{LengthLookup}{LengthBind:x:2}", "{LengthBind:0:1}", 900},
      {"{LengthTag}{LengthLookup}", "", 300},
      {"", "{LengthTag}{LengthBind:100:2}", 300},
  };
  for (const TCase& c : cases) {
    // A new group is built for every row and freed at the end of the pass, so no extras carry over
    // to the next one.
    TGroupedPart grouped(c.part, c.group);
    EXPECT_DOUBLE_EQ(grouped.length(), c.length) << c.part << " in " << c.group;
  }
}

TEST_F(ReportSizes, ADivisorOfZeroRaises) {
  TGroupedPart grouped("{LengthLookup}", "{LengthTag}{LengthBind:100:0}");
  // A divisor of 0 must raise an exception; a plain floating-point division would put an infinite
  // length into the report.
  EXPECT_THROW(grouped.length(), EZeroDivide);
}

TEST_F(ReportSizes, ATurnedMaterialSwapsLengthAndWidth) {
  TStreamablePtr<TBoxPart> part = NewPart();
  part->size = MakeVector(300, 20, 10);
  double l = 0, w = 0, d = 0;
  part->getSizes(l, w, d);
  EXPECT_EQ(l, 300);
  part->setNMatRot(mr_rotated);
  part->getSizes(l, w, d);
  EXPECT_EQ(l, 20);
  EXPECT_EQ(w, 300);
}

using FreeBase = PartsTest;

TEST_F(FreeBase, MirrorReflectsAboutTheBoxCentreAndTogglesTheFlip) {
  TStreamablePtr<TBoxPart> part = NewPart();
  // With no extent in x the part is a plane at x = 2, so xMin is its exact position. The box
  // centre is x = 5, and the reflection gives 2 * 5 - 2 = 8. One mirroring also reverses the
  // winding, which mirrorFix reports as -1.
  part->size = MakeVector(0, 1, 1);
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  TranslateMatrix(m, 2, 0, 0);
  part->setMatrix(m);
  part->mirror(Box(0, 0, 0, 10, 1, 1));
  EXPECT_NEAR(part->getBox().xMin, 8, 1e-12);
  EXPECT_TRUE(part->getFlip());
  EXPECT_TRUE(part->getMirrored());
  EXPECT_EQ(part->mirrorFix(), -1);
  EXPECT_TRUE(part->getCcw());
}

TEST_F(FreeBase, FitToBoxKeepsTheScaleOfAZeroExtent) {
  TStreamablePtr<TBoxPart> part = NewPart();
  // The x extent grows from 10 to 20 and z from 30 to 60. A y extent of 0 offers no ratio to scale
  // by, so the part stays flat and is placed at the middle of the target, (100 + 150) / 2 = 125.
  part->size = MakeVector(10, 0, 30);
  part->fitToBox(Box(100, 100, 100, 120, 150, 160));
  const TBox box = part->getBox();
  EXPECT_NEAR(box.xMin, 100, 1e-9);
  EXPECT_NEAR(box.xMax, 120, 1e-9);
  EXPECT_NEAR(box.yMin, 125, 1e-9);
  EXPECT_NEAR(box.yMax, 125, 1e-9);
  EXPECT_NEAR(box.zMin, 100, 1e-9);
  EXPECT_NEAR(box.zMax, 160, 1e-9);
}

TEST_F(FreeBase, MovesAndTurnsChangeTheMatrixAndTheBox) {
  TStreamablePtr<TBoxPart> part = NewPart();
  EXPECT_EQ(part->getBox(), Box(0, 0, 0, 10, 20, 30));
  part->moveBy(1, 2, 3);
  EXPECT_EQ(part->getBox(), Box(1, 2, 3, 11, 22, 33));
  // A quarter turn about z through (1, 2, 3) sends x to 1 - (y - 2) and y to 2 + (x - 1). With y
  // from 2 to 22 and x from 1 to 11, the new x runs from -19 to 1 and the new y up to 12.
  // getUnrotatedBox takes the same turn back out and finds 11 and 22 again.
  part->rotateAround(1, 2, 3, 0, 0, std::numbers::pi / 2);
  const TBox turned = part->getBox();
  EXPECT_NEAR(turned.xMin, -19, 1e-9);
  EXPECT_NEAR(turned.xMax, 1, 1e-9);
  EXPECT_NEAR(turned.yMax, 12, 1e-9);
  const TBox back = part->getUnrotatedBox(1, 2, 3, 0, 0, std::numbers::pi / 2);
  EXPECT_NEAR(back.xMax, 11, 1e-9);
  EXPECT_NEAR(back.yMax, 22, 1e-9);
}

TEST_F(FreeBase, AnglesAreStoredInWholeDegreesBeforeVersion433) {
  TStreamablePtr<TBoxPart> part = NewPart();
  part->rotateAround(0, 0, 0, 0, 30.2 * std::numbers::pi / 180, 0);
  const TBytes at430 = Store(*part, Version430::classInfo);
  // angles, then the mirror float
  EXPECT_EQ(TBytes(at430.end() - 20, at430.end() - 8), Bytes({Int(0), Int(30), Int(0)}));
  const TBytes at433 = Store(*part, Version433::classInfo);
  TBytes matrixAndMirror;
  for (int i = 0; i < 16; ++i)
    matrixAndMirror = Concat(matrixAndMirror, Dbl(part->getMatrix().element(i)).bytes);
  matrixAndMirror = Concat(matrixAndMirror, Dbl(1).bytes);
  // 136 = 16 * 8 bytes of matrix + 8 of mirror float, with no angles between them. At Version430
  // the three integers add 12 bytes there, so the same matrix starts 148 bytes from the end.
  EXPECT_EQ(TBytes(at433.end() - 136, at433.end()), matrixAndMirror);
  EXPECT_EQ(TBytes(at430.end() - 148, at430.end() - 20),
            TBytes(matrixAndMirror.begin(), matrixAndMirror.end() - 8));

  TStreamablePtr<TBoxPart> back = NewPart();
  Load(*back, at430);
  // The stored matrix still holds the turn of 30.2 degrees, so a result of exactly 30 shows that
  // the rotation is taken from the integer angles.
  EXPECT_NEAR(back->getRotation().y, 30 * std::numbers::pi / 180, 1e-12);
}

TEST_F(FreeBase, TheMirrorFloatIsReadFrom122ToBefore600) {
  for (const TVersionInfoClass* version : std::vector<const TVersionInfoClass*>{
           &Version122::classInfo, &Version551::classInfo, &Version600::classInfo, &Version121::classInfo}) {
    TStreamablePtr<TBoxPart> part = NewPart();
    part->mirror(Box(0, 0, 0, 0, 0, 0));
    TStreamablePtr<TBoxPart> back = NewPart();
    Load(*back, Store(*part, *version));
    // Version121 is the only one of the four that loses the mirroring; a part loaded from it comes
    // back unmirrored. Version600 must still restore it.
    EXPECT_EQ(back->getMirrored(), version != &Version121::classInfo) << version->getClassName();
  }
}

TEST_F(FreeBase, TinyMatrixElementsReadAsZero) {
  TStreamablePtr<TBoxPart> part = NewPart();
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  // The two values lie on either side of the cut-off: 1e-12 comes back as exactly 0, while 2e-11
  // must survive storing and loading without any change.
  m[0][1] = 1e-12;
  m[0][2] = 2e-11;
  part->setMatrix(m);
  TStreamablePtr<TBoxPart> back = NewPart();
  Load(*back, Store(*part, Version615::classInfo));
  EXPECT_EQ(back->getMatrix()[0][1], 0);
  EXPECT_EQ(back->getMatrix()[0][2], 2e-11);
}

TEST_F(FreeBase, BeforeVersion612TheTexturePlacementComesFromTheLegacyFields) {
  TStreamablePtr<TBoxPart> part = NewPart();
  TTextureMatrix tm = MakeTextureMatrix(true, std::numbers::pi);
  part->setTxtMatrix(TextureMatrixToMatrix(tm));
  TStreamablePtr<TBoxPart> back = NewPart();
  Load(*back, Store(*part, Version604::classInfo));
  // The half turn comes back as 2 quarter turns and the flip as its own flag, and the texture
  // matrix is rebuilt from them. The alignments {ta_max, ta_min} appear although the part was
  // never given any.
  EXPECT_EQ(back->getOldMatRot(), 2);
  EXPECT_TRUE(back->getFlip());
  const TTextureMatrix read = MatrixToTextureMatrix(back->getTxtMatrix());
  EXPECT_NEAR(read._rotation, std::numbers::pi, 1e-9);
  EXPECT_TRUE(read._flip);
  EXPECT_EQ(back->getTextureAlignments(), (TTextureAlignments{ta_max, ta_min}));
}

TEST_F(FreeBase, DiagonalZonesSpanTheBoxWhenTurnedOffTheRightAngles) {
  TStreamablePtr<TBoxPart> part = NewPart();
  // Thirty degrees about z leaves x oblique to the part's sides, so a single zone is expected
  // along x. The z axis is unaffected by such a turn.
  part->rotateAround(0, 0, 0, 0, 0, std::numbers::pi / 6);
  CZoneList zones;
  part->getZones(xAxis, zones);
  EXPECT_EQ(zones.getZones()->getCount(), 1);
  CZoneList alongZ;
  part->getZones(zAxis, alongZ);
  EXPECT_EQ(alongZ.getZones()->getCount(), 0) << "a turn about z keeps z's own zones (none unlocked)";
}

TEST_F(FreeBase, NoVertexGivesTheZeroBox) {
  TStreamablePtr<TBoxPart> part = NewPart();
  // With this set getGeometry returns 0 vertices. The box must then be all zeros, not the leftover
  // start values of a minimum and maximum search. It is set before the first getBox call.
  part->empty = true;
  EXPECT_EQ(part->getBox(), TBox{});
}

// Renderer double: the flags of the render material are what it was told.
std::uint32_t RenderFlags = 0;
std::uint32_t FlagsOf(TPart*) {
  return RenderFlags;
}

TEST_F(FreeBase, ThePlugInViewSpeaksMetresAndRepacksTheMaterialFlags) {
  TStreamablePtr<TBoxPart> part = NewPart();
  IPtr<INPart> view = query<INPart>(static_cast<TEntity*>(part.get()));
  ASSERT_TRUE(view);
  EXPECT_FALSE(query<INFlat>(view.get()));
  float4x4 m;
  MakeIdentityFloat4x4(m);
  // One metre is 10000 units in the part's own matrix. The scale elements are converted as well as
  // the offset, so the identity's 1 becomes 10000 and 0.5 becomes 5000; getMatrix on the view
  // divides them back.
  m[0][3] = 0.5;
  view->setMatrix(m);
  EXPECT_EQ(part->getMatrix()[0][0], 10000);
  EXPECT_EQ(part->getMatrix()[0][3], 5000);
  EXPECT_EQ(part->getBox().xMin, 5000);
  EXPECT_NEAR(view->getMatrix()[0][0], 1, 1e-15);
  EXPECT_NEAR(view->getMatrix()[0][3], 0.5, 1e-15);

  EXPECT_EQ(view->getMaterialFlags(), 0u) << "no renderer installed";
  // The renderer is global, so it is saved here and restored after the loop. The checks in between
  // do not stop the test on failure, which lets the restore run.
  const TPartRenderer saved = PartRenderer;
  PartRenderer.materialFlags = FlagsOf;
  struct TCase {
    std::uint32_t flags;
    bool light;
    std::uint32_t packed;
  };
  // Bits 0 and 1 pass through, bit 2 moves to bit 3, and bit 2 of the result is taken from the
  // part's light flag. So 0b110 on a light gives 0b010 + 0b1000 + 0b100 = 0b1110, and bit 4 is
  // dropped.
  for (const TCase c :
       {TCase{0b111, false, 0b1011}, {0b10000, false, 0}, {0b1, true, 0b101}, {0b110, true, 0b1110}}) {
    RenderFlags = c.flags;
    view->setIsLight(c.light);
    EXPECT_EQ(view->getMaterialFlags(), c.packed) << c.flags;
  }
  PartRenderer = saved;
}

TEST_F(FreeBase, LightsByTheSpotFlagOrByName) {
  TStreamablePtr<TBoxPart> part = NewPart();
  IPtr<INPart> view = query<INPart>(static_cast<TEntity*>(part.get()));
  EXPECT_FALSE(IsLightEntity(part.get()));
  EXPECT_FALSE(IsLightEntity(nullptr));
  view->setIsLight(true);
  EXPECT_TRUE(IsLightEntity(part.get()));
  // The flag is cleared first, so that the name alone decides in the next two checks. Upper-case
  // "LIGHT2" counts as a light and "Light2" does not.
  view->setIsLight(false);
  part->setName("LIGHT2");
  EXPECT_TRUE(IsLightEntity(part.get()));
  part->setName("Light2");
  EXPECT_FALSE(IsLightEntity(part.get()));
  // The part's face is an entity's face too.
  view->setName("Lamp");
  EXPECT_EQ(part->getName(), "Lamp");
}

TEST_F(FreeBase, MaterialDataGoesThroughThePlugInView) {
  TStreamablePtr<TBoxPart> part = NewPart();
  IPtr<INPart> view = query<INPart>(static_cast<TEntity*>(part.get()));
  TMaterialData data;
  data.matrix = MakeTextureMatrix(true, std::numbers::pi / 2);
  data._mirror = true;
  data._light = true;
  data._transparent = true;
  data._alignments = {ta_center, ta_max};
  ApplyMaterialData(data, view.get());
  // A fresh record is filled from the view, so the values checked must have passed through the
  // part and cannot be left over from data.
  TMaterialData read;
  ReadMaterialData(read, view.get(), WhiteTexture.get());
  EXPECT_TRUE(read._mirror && read._light && read._transparent);
  EXPECT_NEAR(read.matrix._rotation, std::numbers::pi / 2, 1e-12);
  EXPECT_TRUE(read.matrix._flip);
  EXPECT_EQ(read._alignments, data._alignments);
  // Resetting writes to the part behind the view: both alignments return to ta_min and the texture
  // loses its quarter turn.
  ResetMaterialData(read, view.get());
  EXPECT_EQ(part->getTextureAlignments(), (TTextureAlignments{ta_min, ta_min}));
  EXPECT_EQ(MatrixToTextureMatrix(part->getTxtMatrix())._rotation, 0);
}

}  // namespace
}  // namespace quorix
