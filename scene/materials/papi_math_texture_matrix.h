// The editable placement of a texture on a surface (rotation, offset, scale, mirror along u), its
// conversion to and from a texture-coordinate matrix, the full matrix of one surface, and the
// record with which the material dialogs edit a part's or a wall's placement.
#pragma once

#include "core/geometry/math_vector.h"
#include "core/geometry/papi_structure.h"

namespace quorix {

struct ITexture;

struct TTextureMatrix {
  double _rotation = 0;  // radians
  float2 _translation{0, 0};
  float2 _scale{1, 1};
  bool _flip = false;  // mirrored along u
};

TTextureMatrix MakeTextureMatrix(bool flip, double rotation);
// A coordinate p maps to scale(rotate(p + translation)); a zero scale is set to 1 in tm first.
float4x4 TextureMatrixToMatrix(TTextureMatrix& tm);
// The placement of a matrix, rotation in [0, 2 pi); EZeroDivide when row 0 or row 1 has zero length.
TTextureMatrix MatrixToTextureMatrix(const float4x4& m);
// The texture-coordinate matrix of a surface of that extent, origin and direction: a zero size
// fits the texture to the extent in the rotated frame, the alignments place it.
float4x4 BuildFaceTextureMatrix(TTextureMatrix& tm, const TTextureAlignments& alignments, float2 size,
                                const float2& extent, const float2& origin, const float2& direction);

struct TMaterialData {
  bool _transparent = false;
  bool _mirror = false;
  bool _light = false;
  float2 _size{0, 0};  // outer size of the texture, plug-in units
  TTextureAlignments _alignments;
  TTextureMatrix matrix;
};

void ClearMaterialData(TMaterialData& data);
// The texture's outer size.
void SetMaterialDataSize(TMaterialData& data, ITexture* texture);

}  // namespace quorix
