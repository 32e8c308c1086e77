// The lights of one frame as flat records: one per spot light and one global record that carries
// the sun and the camera (head) light. Each record holds the matrix its shadow map is rendered and
// looked up with. Positions are in view units (model coordinates times 0.0001).
//
// The sun has three projections: an orthographic box around the whole scene, the same fitted to the
// part of the working box the camera sees (VSSM), and perspective shadow maps built in the camera's
// post-perspective space (PSM). The PSM products are computed here, with the same arithmetic as the
// graphics library's matrix calls, so no GL state is read.
#pragma once

#include <array>
#include <cstdint>

#include "core/base/list.h"
#include "core/geometry/dumb3d.h"
#include "core/raster/graphics_colors.h"
#include "core/view/view3d.h"
#include "scene/entities/figures.h"
#include "scene/lights/figures_lights.h"
#include "scene/materials/renderer_textures.h"

namespace quorix {

class TPart;

enum TLightKind : std::uint8_t {
  lkPoint,
  lkDirectional,
  lkDirectionalShadow,
  lkSpot,
  lkSpotShadow,
  lkRadiosity,
  lkGOD,  // the global record: sun and camera light
};

struct TLightRec {
  TLightKind lightKind = lkPoint;
  TSingleRGB lightColor;     // colour times intensity (spot or sun)
  TVector_4 lightPosition;   // w = 1
  TVector_4 lightDirection;  // unit direction the light shines along, w = 0
  TMatrix_4x4 lightMatrix;   // shadow projection: the light's view and projection
  IPtr<ITexture> lightGobo;  // the texture a spot projects, or nil
  float lightOffsetMul = 0;  // scale of the shadow offset
  TSingleRGB lightCamColor;  // camera light colour times intensity
  TVector_4 lightCamPosition;
  TVector_4 lightCamDirection;
  float lightEmissive = 0;
  float lightOuterAngle = 0;  // cosine of half of lightOuterAngleDeg
  float lightInnerAngle = 0;  // cosine of half of lightInnerAngleDeg
  float lightOuterAngleDeg = 0;
  float lightInnerAngleDeg = 0;
  TPart* lightObj = nullptr;  // the spot's part, else nil

  void init(TLightKind kind);
  // A shadow-casting spot; lightObj is left nil.
  void initSpot(const TSingleRGB& color, const TVector_4& position, const TVector_4& direction,
                const TMatrix_4x4& matrix, ITexture* gobo, float outerAngleDeg, float innerAngleDeg);
};

bool CastsShadow(const TLightRec& light);

IPtr<IList<TLightRec>> NewLightList();

// How the sun's shadow is projected; the renderer passes its debug tweaks PSM and VSSM.
struct TSunShadowMode {
  bool PSM = false;
  bool VSSM = false;
};

// Appends the records of the lit lights below the top nodes: the global record first when a sun or
// camera light is lit (and always when nothing else is, black then), spots of the selection
// before the other spots.
void ScanLights(IList<ILightProxy>* tops, IList<TLightRec>* list, TEntityOwner* container,
                const TViewInfo& view, TSunShadowMode mode);

// Identity turned about x by -elevation degrees, then about y by -(azimuth + 180) degrees.
TMatrix_4x4 SunRotation(double azimuth, double elevation);
// The rotation whose rows are m's images of the three axes, each normalised (an axis that m
// collapses stays a zero row).
TMatrix_4x4 AxesRotation(const TMatrix_4x4& m);
// The sun's perspective shadow projection in the camera's post-perspective space, for the camera's
// world-to-canonical matrix and the sun's unit direction.
TMatrix_4x4 PerspectiveSunMatrix(const TMatrix_4x4& obsViewMtx, const TVector_4& lightDirection);

// A plane (a, b, c, d): the value of a point is a x + b y + c z + d.
using TPlanes = std::array<TVector_4, 6>;
// The six faces of a box in model units as planes in view units, normalised, negative inside.
TPlanes BoxPlanes(const TBox& box);
// The six planes of the view volume of m (16 numbers read as rows), normalised, positive inside.
TPlanes FrustumPlanes(const TMatrix_4x4& m);
// The point the three planes share; false when they meet in no single point.
bool IntersectPlanes(const TVector_4& p1, const TVector_4& p2, const TVector_4& p3, TVector_4& point);
// The corners of the part of the box (model units) inside the view volume of m, in view units;
// with repeats where corners coincide.
TVector4Array ClipBoxByFrustum(const TBox& box, const TMatrix_4x4& m);

}  // namespace quorix
