// The routines of the scene scan that both renderers share: the mesh render flags of an entity,
// the hiding of elements in wall views, the grid step, the faces of the working box a view sees
// and the face under a window point, the box tables, and the background picture of the 3-D views.
//
// Boxes are in model units; every box read here is scaled by 0.0001 into view units before it is
// transformed by the view.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/base/types.h"
#include "core/geometry/dumb3d.h"
#include "core/geometry/math_vector.h"

namespace quorix {

struct IConfiguration;
struct TDIB;
class TEntity;
class TGroup;
class TViewInfo;

// Bit for bit, so that a NaN compares equal to itself: what a scan kept stays kept.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// ---- Box tables ---------------------------------------------------------------------------------

// The corners of GetBoxCorners, as indices into a box read as its six values (xMin, yMin, zMin,
// xMax, yMax, zMax).
inline constexpr std::array<std::array<std::int32_t, 3>, 8> BoxCornerValues = {{
    {0, 1, 2},
    {0, 1, 5},
    {3, 1, 5},
    {3, 1, 2},
    {0, 4, 2},
    {0, 4, 5},
    {3, 4, 5},
    {3, 4, 2},
}};

struct TBoxFaceInfo {
  std::array<std::int32_t, 4> corners;  // numbers of GetBoxCorners
  std::array<TAxis, 2> wallExtents;     // the wall's width and height axes
  std::array<TAxis, 2> gridAxes;        // the grid's first and second axes
};

// Per face in TFace order.
inline constexpr std::array<TBoxFaceInfo, 6> BoxFaceTable = {{
    {{0, 4, 5, 1}, {zAxis, yAxis}, {yAxis, zAxis}},
    {{2, 3, 0, 1}, {xAxis, zAxis}, {zAxis, xAxis}},
    {{3, 7, 4, 0}, {xAxis, yAxis}, {xAxis, yAxis}},
    {{2, 6, 7, 3}, {zAxis, yAxis}, {yAxis, zAxis}},
    {{5, 4, 7, 6}, {xAxis, zAxis}, {zAxis, xAxis}},
    {{1, 5, 6, 2}, {xAxis, yAxis}, {xAxis, yAxis}},
}};

// The twelve edges of a box as pairs of corner numbers.
inline constexpr std::array<std::array<std::int32_t, 2>, 12> BoxEdges = {{
    {4, 5},
    {5, 6},
    {6, 7},
    {7, 4},
    {0, 1},
    {1, 2},
    {2, 3},
    {3, 0},
    {4, 0},
    {5, 1},
    {7, 3},
    {6, 2},
}};

// The sides each resize handle moves (-1 the minimum side, 1 the maximum, 0 none on x, y and z),
// per face and handle: corners at even places, edge middles at odd ones, around the face.
inline constexpr std::array<std::array<float3, 8>, 6> HandleModifiers = {{
    {{{0, -1, -1}, {0, 0, -1}, {0, 1, -1}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {0, -1, 1}, {0, -1, 0}}},
    {{{1, 0, 1}, {1, 0, 0}, {1, 0, -1}, {0, 0, -1}, {-1, 0, -1}, {-1, 0, 0}, {-1, 0, 1}, {0, 0, 1}}},
    {{{1, -1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}}},
    {{{0, -1, 1}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 1, -1}, {0, 0, -1}, {0, -1, -1}, {0, -1, 0}}},
    {{{-1, 0, 1}, {-1, 0, 0}, {-1, 0, -1}, {0, 0, -1}, {1, 0, -1}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
    {{{-1, -1, 0}, {-1, 0, 0}, {-1, 1, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, -1, 0}, {0, -1, 0}}},
}};

// The four corners of a box face in the table's order, in view units.
std::array<TVector_4, 4> BoxFaceCorners(const TBox& box, TFace face);

// ---- Mesh flags ---------------------------------------------------------------------------------

using TMeshFlags = std::uint32_t;

inline constexpr TMeshFlags meshFaceNormals = 1;    // face normals only
inline constexpr TMeshFlags meshInvertNormals = 2;  // normals turned round
inline constexpr TMeshFlags meshSwapTexture = 4;    // u and v exchanged
inline constexpr TMeshFlags meshForceEdges = 8;     // every edge an outline
inline constexpr TMeshFlags meshHideEdges = 16;     // no outlines

// The mesh render flags of an entity from its properties (set when not empty) and tags. Inverted
// normals always come with face normals.
TMeshFlags EntityMeshFlags(TEntity& entity);

// ---- Wall views ---------------------------------------------------------------------------------

// [display] "clip.distance" in metres: how far from the viewed wall elements stay drawn in the
// four wall views; negative hides the elements near the wall behind the viewer instead; 0 is off.
extern double WallHidingDistance;

// [display] "details": the level-of-detail factor of both scene scans in tenths, 10 neutral.
extern std::int32_t Details;

// [edit] "grid.x", "grid.y", "grid.z": the grid step along each axis in metres.
extern std::array<double, 3> GridSteps;

// Binds the settings of the scan with their defaults.
void RegisterScanSettings(IConfiguration* configuration);

// Whether wall views hide elements; a distance that is no number is taken as off.
bool WallHidingEnabled();

// Run before a frame while hiding is on: the container gets entityThrown, and each top-level entity
// with all its descendants gets it (it stays drawn) or loses it. In the wall views only the
// elements within the hiding distance of the viewed wall of the working box stay; in every other
// view all do. Nothing while hiding is off.
void FlagWallViewEntities(const TBox& workingBox, TGroup& container, const TViewInfo& view);

// ---- Grid and faces -----------------------------------------------------------------------------

// The interval of the grid lines: mode 0 the step; mode 1 the first of 1, 5 and 10 that is a whole
// multiple of the step, else 100; other modes 100.
double GridStep(std::int32_t mode, double step);

// The faces of the box whose inside the view sees: those whose corners, clipped and mapped to the
// window, turn the right way with a screen normal of z at least 0.1.
TFaces VisibleBoxFaces(const TBox& box, const TViewInfo& view);

struct TPickedFace {
  TFace face = TFace::Left;
  TVector_4 normal;  // unit normal of the face on the screen
  TVector_4 point;   // a point of the face in window coordinates (x, y in pixels, z the depth)
};

// The first face of the box (in TFace order) that contains the window point, with its plane on
// the screen; false when none does. Faces that cannot be projected are skipped.
bool PickBoxFace(const TBox& box, TPoint point, const TViewInfo& view, TPickedFace& picked);

// ---- Background picture -------------------------------------------------------------------------

// Frees the background picture, then loads the BMP file when it exists. A file that cannot be read
// leaves no picture; the failure goes to the exception log.
void LoadBackgroundTexture(const std::string& fileName);
// The picture the 3-D views tile behind the scene; nullptr when none is loaded.
const TDIB* GetBackgroundTexture() noexcept;
// Frees the picture (program end).
void FreeBackgroundTexture() noexcept;

}  // namespace quorix
