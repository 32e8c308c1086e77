/*
 * Holds the finish of each room wall in arrays indexed by wall, and loads and stores them in
 * version-dependent layouts. A material name is the source and the texture follows from it through
 * resolve. Texture placement exists twice: as a matrix, which the material data uses, and as a
 * quarter-turn rotation with a flip, which older streams carry. read builds the matrices from the
 * older pair when it must, and write goes the other way.
 */
#include "scene/parts/room_info_impl.h"

#include <cmath>
#include <numbers>

#include "core/stream/versions.h"
#include "scene/parts/parts.h"

namespace quorix {

TRoomWallRenderer RoomWallRenderer;

bool roomMirrorsAbsent = false;

void RegisterRoomClass() {
  GetStreamableRegistry().registerClass(&TRoom::classInfo);
}

TRoom::TRoom() {
  for (float4x4& m : _matrices) MakeIdentityFloat4x4(m);
}

void TRoom::resolve(TNWall w) {
  IPtr<ITexture> texture = ResolveTextureField(_materials[w], nullptr);
  // Textures are compared by address. When the lookup gives the one already held, or none again,
  // the transparent flag is not touched.
  if (texture.get() == _textures[w].get()) return;
  _textures[w] = std::move(texture);
  ApplyTextureGlass(_transparents[w], _textures[w].get());
}

void TRoom::setMaterialName(TNWall w, const std::string& name) {
  if (name == _materials[w]) return;
  _materials[w] = name;
  resolve(w);
}

void TRoom::setMatrix(TNWall w, const float4x4& value) {
  bool differs = false;
  // Compared before the assignment and without tolerance, so the smallest difference in one
  // element counts as a change. read assigns the matrices directly, so loading does not mark the
  // project modified.
  for (int i = 0; i < 16; ++i) differs = differs || _matrices[w].element(i) != value.element(i);
  _matrices[w] = value;
  if (differs && _owner) {
    if (IUndoBuffer* undo = _owner->getUndoBuffer()) undo->setModified(true);
  }
}

TMaterialData TRoom::getMaterialData(TNWall w) const {
  TMaterialData data;
  ClearMaterialData(data);
  // A wall without texture answers with cleared data, and setMaterialData ignores such a wall in
  // turn.
  if (!_textures[w]) return data;
  SetMaterialDataSize(data, _textures[w].get());
  data.matrix = MatrixToTextureMatrix(_matrices[w]);
  data._transparent = _transparents[w];
  data._mirror = _mirrors[w];
  data._light = false;
  data._alignments = _alignments[w];
  return data;
}

void TRoom::setMaterialData(TNWall w, const TMaterialData& data) {
  if (!_textures[w]) return;
  TTextureMatrix tm = data.matrix;
  setMatrix(w, TextureMatrixToMatrix(tm));
  setTransparent(w, data._transparent);
  setMirror(w, data._mirror);
  setAlignments(w, data._alignments);
}

void TRoom::read(IClassReader& reader) {
  TStreamable::read(reader);
  TStreamable* root = reader.getRoot();
  auto* owner = dynamic_cast<TEntityOwner*>(root);
  // A null root also casts to null, so only a root that exists but is no entity owner raises.
  if (root && !owner) throw EInvalidCast();
  _owner = owner;

  const Version100& version = StreamVersion(reader);
  // The names come first and are resolved at once. The transparent flags read further down then
  // replace whatever resolve left in _transparents.
  for (int w = 0; w < WallCount; ++w) {
    _materials[w] = version.readRawString(reader).toUtf8();
    resolve(TNWall(w));
  }
  for (std::int32_t& rotation : _rotations) rotation = reader.readInteger();
  for (bool& flip : _flips) flip = reader.readByte() != 0;
  for (bool& transparent : _transparents) transparent = reader.readByte() != 0;
  // When the mirror flags are skipped, no bytes are consumed and _mirrors keeps what it held.
  if (IsAtLeast<Version540>(reader) && !roomMirrorsAbsent) {
    for (bool& mirror : _mirrors) mirror = reader.readByte() != 0;
  }
  if (IsAtLeast<Version612>(reader)) {
    for (int w = 0; w < WallCount; ++w) {
      for (int i = 0; i < 16; ++i) _matrices[w].element(i) = version.readFloat(reader);
      _alignments[w]._u = TTextureAlignment(ReadEnumByte(reader, 3));
      _alignments[w]._v = TTextureAlignment(ReadEnumByte(reader, 3));
    }
  } else {
    for (int w = 0; w < WallCount; ++w) {
      // The stored rotation counts quarter turns: 3 becomes 3 * pi / 2.
      TTextureMatrix tm = MakeTextureMatrix(_flips[w], _rotations[w] * std::numbers::pi / 2);
      _matrices[w] = TextureMatrixToMatrix(tm);
      _alignments[w] = {ta_min, ta_min};
    }
  }
}

void TRoom::write(IClassWriter& writer) {
  TStreamable::write(writer);
  const bool placements = IsAtLeast<Version612>(writer);
  if (!placements) {
    for (int w = 0; w < WallCount; ++w) {
      try {
        const TTextureMatrix tm = MatrixToTextureMatrix(_matrices[w]);
        // Rounds to the nearest quarter turn: 1.6 radians is about 91.7 degrees and gives 1, a
        // full turn gives 4 % 4 = 0. The sign survives the remainder, so -90 degrees gives -1,
        // which read turns back into the same angle. Saving in an old version thus also changes
        // the held _rotations and _flips.
        _rotations[w] =
            static_cast<std::int32_t>(std::nearbyint(tm._rotation * 180 / std::numbers::pi / 90)) % 4;
        _flips[w] = tm._flip;
      } catch (const EZeroDivide&) {
        // A matrix without extent keeps the rotation and flip held.
      }
    }
  }
  const Version100& version = StreamVersion(writer);
  for (const std::string& name : _materials) version.writeRawString(writer, TRawString::utf8(name));
  // Rotations and flips are written in every version, which keeps the order of the leading fields
  // the same. From Version612 they go out as held, not derived from the matrices.
  for (std::int32_t rotation : _rotations) writer.writeInteger(rotation);
  for (bool flip : _flips) writer.writeByte(flip ? 1 : 0);
  for (bool transparent : _transparents) writer.writeByte(transparent ? 1 : 0);
  if (IsAtLeast<Version540>(writer)) {
    for (bool mirror : _mirrors) writer.writeByte(mirror ? 1 : 0);
  }
  if (placements) {
    for (int w = 0; w < WallCount; ++w) {
      for (int i = 0; i < 16; ++i) version.writeFloat(writer, _matrices[w].element(i));
      writer.writeByte(_alignments[w]._u);
      writer.writeByte(_alignments[w]._v);
    }
  }
}

}  // namespace quorix
