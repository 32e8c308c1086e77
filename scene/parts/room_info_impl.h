// The finish of the six surfaces of the room the furniture stands in: per wall a material (the
// path of a texture image), its texture placement and the transparent and mirror flags. The
// project owns one room and stores it with itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/geometry/papi_structure.h"
#include "core/stream/class_io.h"
#include "scene/entities/figures.h"
#include "scene/materials/papi_math_texture_matrix.h"
#include "scene/materials/renderer_textures.h"

namespace quorix {

// Set by the project loader only while it repeats a failed load: rooms of Version540 and later
// are then read without their mirror flags, as some files were written.
extern bool roomMirrorsAbsent;

class TRoom : public Streamable<TRoom, TStreamable, "TRoom"> {
 public:
  TRoom();

  // Reading makes the stream's root (nullptr or a project; any other object raises EInvalidCast)
  // the owner and resolves every material.
  void read(IClassReader& reader) override;
  // Before Version612 the rotations and flips are taken from the matrices first.
  void write(IClassWriter& writer) override;

  std::string getMaterialName(TNWall w) const { return _materials[w]; }
  ITexture* getTexture(TNWall w) const noexcept { return _textures[w].get(); }
  std::int32_t getRotation(TNWall w) const noexcept { return _rotations[w]; }
  bool getFlip(TNWall w) const noexcept { return _flips[w]; }
  bool getTransparent(TNWall w) const noexcept { return _transparents[w]; }
  bool getMirror(TNWall w) const noexcept { return _mirrors[w]; }
  const TTextureAlignments& getAlignments(TNWall w) const noexcept { return _alignments[w]; }
  const float4x4& getMatrix(TNWall w) const noexcept { return _matrices[w]; }
  TMaterialData getMaterialData(TNWall w) const;
  TEntityOwner* getOwner() const noexcept { return _owner; }

  // A changed name resolves its texture again.
  void setMaterialName(TNWall w, const std::string& name);
  void setRotation(TNWall w, std::int32_t value) noexcept { _rotations[w] = value; }
  void setFlip(TNWall w, bool value) noexcept { _flips[w] = value; }
  void setTransparent(TNWall w, bool value) noexcept { _transparents[w] = value; }
  void setMirror(TNWall w, bool value) noexcept { _mirrors[w] = value; }
  void setAlignments(TNWall w, const TTextureAlignments& value) noexcept { _alignments[w] = value; }
  // A matrix that differs from the one held marks the owner's project modified.
  void setMatrix(TNWall w, const float4x4& value);
  // Nothing for a surface without texture.
  void setMaterialData(TNWall w, const TMaterialData& data);

 private:
  void resolve(TNWall w);

  TEntityOwner* _owner = nullptr;
  std::array<std::string, WallCount> _materials;
  std::array<IPtr<ITexture>, WallCount> _textures;
  std::array<std::int32_t, WallCount> _rotations{};
  std::array<bool, WallCount> _flips{};
  std::array<bool, WallCount> _transparents{};
  std::array<bool, WallCount> _mirrors{};
  std::array<float4x4, WallCount> _matrices;
  std::array<TTextureAlignments, WallCount> _alignments;
};

// Registers TRoom for the class stream; runs when the program starts.
void RegisterRoomClass();

// What the renderer answers about the walls of a project for plug-ins: the material, texture and
// geometry of a wall, each nil for a wall without a texture. The renderer installs it at start-up;
// until then every answer is nil.
struct TRoomWallRenderer {
  IPtr<INMaterial> (*nMaterial)(TEntityOwner* project, TNWall wall) = nullptr;
  IPtr<INTexture> (*nTexture)(TEntityOwner* project, TNWall wall) = nullptr;
  IPtr<INGeometry> (*nGeometry)(TEntityOwner* project, TNWall wall) = nullptr;
};
extern TRoomWallRenderer RoomWallRenderer;

}  // namespace quorix
