// Clipping of faces, lines and points against the canonical view volume, in homogeneous
// coordinates after obsViewMtx and before the scale to pixels:
//   -w < x < w,  -w < y < w,  -w < z < 0,
// with the planes named by TFace: Left x = -w, Bottom y = -w, Back z = -w, Right x = w,
// Top y = w, Front z = 0. Faces carry the renderer's vertex attributes through the clip,
// interpolated perspective-correctly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/geometry/dumb3d.h"

namespace quorix {

// A vertex of a face to be drawn.
struct TPointInfo {
  TVector_4 point;     // homogeneous clip-space position
  TVector_4 pointOrg;  // position before projection, as the renderer fills it
  TVector_4 normal;
  bool edgeVisible = false;  // the edge that ends here is drawn as an outline
  bool edgeAA = false;       // and smoothed
  double shading = 0;
  double OoZ = 0, OoW = 0, UoW = 0, VoW = 0;  // 1/z, 1/w, texture coordinates over w
  std::int32_t Ix = 0;
  TVector_4 PointShd;  // position in the shadow map
  TVector_4 PointTxt;  // position in texture space
};

using TPointInfoArray = std::vector<TPointInfo>;

// A polygon: the first edgeCount entries of edges are its vertices.
struct TFaceInfo {
  std::int32_t edgeCount = 0;
  TPointInfoArray edges;
  std::uint32_t faceIx = 0;
  std::uint32_t faceID = 0;
  bool faceVisible = false;
  TVector_4 faceNormal;
  bool prevUnconformity = false;
  bool nextUnconformity = false;
};

struct TLineInfo {
  TVector_4 liStartPoint;
  TVector_4 liEndPoint;
};

using TLineInfoArray = std::vector<TLineInfo>;

// Lines: the first ciLineCount entries of ciLines.
struct TCubeInfo {
  std::int32_t ciLineCount = 0;
  TLineInfoArray ciLines;
};

class EClip3DError : public EDumb3DError {
 public:
  using EDumb3DError::EDumb3DError;
};

// Outcode bits of ClipOutcode.
inline constexpr std::uint32_t ocTop = 1, ocBottom = 2, ocRight = 4, ocLeft = 8, ocBack = 16, ocFront = 32;

// Strictly inside one plane: a point on the plane is outside.
bool IsInsideClipPlane(const TVector_4& point, TFace plane);
// The planes the point lies strictly beyond (a point on a plane is inside).
inline std::uint32_t ClipOutcode(const TVector_4& p) {
  return (p.y > p.w ? ocTop : 0) | (p.y < -p.w ? ocBottom : 0) | (p.x > p.w ? ocRight : 0) |
         (p.x < -p.w ? ocLeft : 0) | (p.z < -p.w ? ocBack : 0) | (p.z > 0 ? ocFront : 0);
}
inline bool IsPointInside(const TVector_4& point) {
  return ClipOutcode(point) == 0;
}
// False when all eight corners lie beyond one plane; allInside when none lies beyond any.
bool IsBoxVisible(const std::array<TVector_4, 8>& corners, bool& allInside);

// Clips the polygon in place against Back, Front, Top, Bottom, Right and Left; true when vertices
// remain. A vertex made by the clip takes the edge flags of the vertex it leads to (cleared where
// the polygon enters the volume again); with interpolate its rendering attributes are interpolated,
// otherwise they, Ix, PointShd and PointTxt keep what the slot held. EClip3DError for an edge
// along which the plane cannot be found.
bool ClipFace(TFaceInfo& face, bool interpolate);
// Clips the segment in place; true when a part remains.
bool ClipLine(TVector_4& a, TVector_4& b);
// Clips every line, keeping the visible ones in their order at the front; true when any remain.
bool ClipCubeLines(TCubeInfo& cube);

// Make the array hold the index: it grows to (index + 32) rounded down to a multiple of 32.
std::int32_t ReserveFaceEdges(TFaceInfo& face, std::int32_t index);
std::int32_t ReserveCubeLines(TCubeInfo& cube, std::int32_t index);

// The face's unit normal by Newell's sum over the dehomogenised pointOrg of its vertices; false
// for a degenerate face.
bool CalcFaceNormal(TFaceInfo& face);

}  // namespace quorix
