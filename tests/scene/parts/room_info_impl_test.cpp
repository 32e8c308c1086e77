/*
 * Checks how a TRoom reads and writes its six surfaces in several stream versions, and how its
 * setters treat textures, mirrors and matrices. RoomBytes builds a stored form by hand; the tests
 * load it, look at the getters and, for three versions, store the room again and compare the
 * bytes. Other tests store one room and load it into another, so that only what the version can
 * express comes back.
 */
#include "scene/parts/room_info_impl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "parts_test_support.h"

namespace quorix {
namespace {

using namespace parts_test;

class Room : public PartsTest {
 protected:
  Room() { RegisterRoomClass(); }
  // The flag is global, so it is cleared here even when a failed assertion ends a test early;
  // otherwise later reads of Version540 would skip the mirror bytes too.
  ~Room() override { roomMirrorsAbsent = false; }
};

// Six rotations 0..5, flips on N and W, transparent S, mirror Floor; empty names.
TBytes RoomBytes(const char* version, bool mirrors, bool placements) {
  // The length 10 is fixed, so the version name must have ten characters, as "Version530" has.
  TBytes bytes = Bytes({"PSTS", Int(10), version});
  // This compares text, not numbers, which works because the names used here all have three
  // digits.
  const bool flagged = std::string(version) >= "Version500";
  for (int w = 0; w < 6; ++w) bytes = Concat(bytes, flagged ? Utf8Text("").bytes : AnsiText("").bytes);
  // The wall order is N, S, E, W, Floor, Ceil. Rotation 2 therefore belongs to E, the flip bytes
  // 1, 0, 0, 1 set N and W, and the second transparency byte sets S.
  bytes = Concat(
      bytes, Bytes({Int(0), Int(1), Int(2), Int(3), Int(0), Int(1), {1, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 0}}));
  if (mirrors) bytes = Concat(bytes, Bytes({{0, 0, 0, 0, 1, 0}}));
  if (placements) {
    // Each surface gets a matrix and two alignment bytes; 2 and 1 read back as ta_max and
    // ta_center.
    for (int w = 0; w < 6; ++w) bytes = Concat(bytes, Bytes({Identity16(), {2, 1}}));
  }
  return bytes;
}

TEST_F(Room, StoredFormsAt530And540And612) {
  for (const auto& [version, mirrors, placements] :
       {std::tuple{"Version530", false, false}, {"Version540", true, false}, {"Version612", true, true}}) {
    const TBytes bytes = RoomBytes(version, mirrors, placements);
    TStreamablePtr<TRoom> room = MakeOwned<TRoom>();
    Load(*room, bytes);
    EXPECT_EQ(room->getRotation(wallE), 2) << version;
    EXPECT_TRUE(room->getFlip(wallW)) << version;
    EXPECT_TRUE(room->getTransparent(wallS)) << version;
    EXPECT_EQ(room->getMirror(wallFloor), mirrors) << version;
    EXPECT_EQ(room->getTexture(wallN), nullptr) << "an empty name has no texture";
    if (placements) {
      EXPECT_EQ(room->getAlignments(wallCeil), (TTextureAlignments{ta_max, ta_center}));
      EXPECT_EQ(room->getMatrix(wallE)[0][0], 1) << "the stored matrix, not the rotation";
    } else {
      EXPECT_EQ(room->getAlignments(wallCeil), (TTextureAlignments{ta_min, ta_min}));
      // Without a stored matrix the room derives one from the rotation: E has 2 quarter turns,
      // which is pi.
      EXPECT_NEAR(MatrixToTextureMatrix(room->getMatrix(wallE))._rotation, std::numbers::pi, 1e-12);
    }
    const TVersionInfoClass* cls =
        static_cast<const TVersionInfoClass*>(GetStreamableRegistry().getClass(version));
    // Storing in the version that was read must give back the same optional blocks, byte for byte.
    EXPECT_EQ(Store(*room, *cls), bytes) << version;
  }
}

TEST_F(Room, TheCompatibilityModeSkipsTheMirrorBytes) {
  roomMirrorsAbsent = true;
  TStreamablePtr<TRoom> room = MakeOwned<TRoom>();
  // The bytes claim Version540 but leave out the mirror block, which only the flag set above makes
  // readable.
  Load(*room, RoomBytes("Version540", false, false));
  EXPECT_TRUE(room->getTransparent(wallS));
  EXPECT_FALSE(room->getMirror(wallFloor));
}

TEST_F(Room, OldFilesKeepQuarterTurnsAndFlipsOnly) {
  TStreamablePtr<TRoom> room = MakeOwned<TRoom>();
  TTextureMatrix quarter = MakeTextureMatrix(true, std::numbers::pi / 2);
  room->setMatrix(wallN, TextureMatrixToMatrix(quarter));
  TTextureMatrix thirty = MakeTextureMatrix(false, std::numbers::pi / 6);
  // Neither the 30 degree turn nor the shift of 0.5 fits a count of quarter turns, so S comes back
  // with rotation 0 and no translation.
  thirty._translation = {0.5, 0};
  room->setMatrix(wallS, TextureMatrixToMatrix(thirty));
  TStreamablePtr<TRoom> back = MakeOwned<TRoom>();
  Load(*back, Store(*room, Version604::classInfo));
  EXPECT_EQ(back->getRotation(wallN), 1);
  EXPECT_TRUE(back->getFlip(wallN));
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(back->getMatrix(wallN).element(i), room->getMatrix(wallN).element(i), 1e-12) << i;
  EXPECT_EQ(back->getRotation(wallS), 0);
  const TTextureMatrix lost = MatrixToTextureMatrix(back->getMatrix(wallS));
  EXPECT_EQ(lost._rotation, 0);
  EXPECT_EQ(lost._translation.x, 0);
}

TEST_F(Room, OnlyAChangedMatrixMarksTheProjectModified) {
  TProject* project = make<TProject>();
  TStreamablePtr<TRoom> room = MakeOwned<TRoom>();
  Load(*room, Store(*room, Version615::classInfo), project);
  ASSERT_EQ(room->getOwner(), project);
  float4x4 m = room->getMatrix(wallE);
  // Setting an equal matrix must not count as a change; the single new element below must.
  room->setMatrix(wallE, m);
  EXPECT_EQ(project->undo().modifiedSets, 0);
  m[1][3] = 0.25;
  room->setMatrix(wallE, m);
  EXPECT_EQ(project->undo().modifiedSets, 1);
  project->free();
}

TEST_F(Room, AStreamRootThatIsNoProjectFailsTheRead) {
  TStreamablePtr<TRoom> room = MakeOwned<TRoom>();
  // The third argument of Load acts as the stream's root, which the room takes as its owning
  // project; another room in that place cannot be cast.
  TStreamablePtr<TRoom> notAProject = MakeOwned<TRoom>();
  EXPECT_THROW(Load(*room, Store(*room, Version615::classInfo), notAProject.get()), EInvalidCast);
}

TEST_F(Room, MaterialsResolveWithGlassAndMissingFilesShowTheErrorTexture) {
  image("glass.bmp");
  write("textures.ini", "[glass.bmp]\nglass=1\n");
  TStreamablePtr<TRoom> room = MakeOwned<TRoom>();
  room->setMaterialName(wallN, "glass.bmp");
  // The transparency comes from the glass entry in textures.ini, not from a call on the room.
  EXPECT_TRUE(room->getTransparent(wallN));
  EXPECT_NE(room->getTexture(wallN), nullptr);
  room->setMaterialName(wallS, "gone.bmp");
  EXPECT_EQ(room->getTexture(wallS), ErrorTexture.get());
  EXPECT_EQ(room->getMaterialName(wallS), "gone.bmp");

  TMaterialData data;
  data._mirror = true;
  room->setMaterialData(wallE, data);
  EXPECT_FALSE(room->getMirror(wallE)) << "a surface without texture is left alone";
  room->setMaterialData(wallN, data);
  EXPECT_TRUE(room->getMirror(wallN));
  EXPECT_TRUE(room->getMaterialData(wallN)._mirror);
}

}  // namespace
}  // namespace quorix
