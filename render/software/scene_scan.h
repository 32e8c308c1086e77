// The scene scan of the software renderer: the project's flat parts and the room's walls become
// screen-space triangles of a view, their outlines line strips. Every box and point read from the
// model is scaled by 0.0001 into view units, transformed by the observer and the view matrix,
// clipped in homogeneous view coordinates and only then divided by w and mapped to pixels.
//
// Each smooth surface patch gets its own area number from one counter that only grows, so that the
// scan converter draws edge lines exactly where one patch meets another.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry/clip3d.h"
#include "core/geometry/dumb3d.h"
#include "core/raster/graphics_colors.h"
#include "render/software/scan_triangles.h"
#include "scene/dimensions/dimension_output.h"

class QPainter;

namespace quorix {

struct IConfiguration;
class TContainer;
class TEntity;
class TPolyline;
class TRoom;
class TViewInfo;

// The settings of the scene scan of section "display"; its level of detail and grid steps are
// shared with the other renderer (render/data/scan_helpers.h).
struct TSceneScanSettings {
  double lightShade = 20;  // percent of the shading that follows the light's angle
  double lightBias = 5;    // percent added to every shade
};

extern TSceneScanSettings SceneScanSettings;
void RegisterSceneScanSettings(IConfiguration* configuration);

// The area counter: the current number, and the step to the next one.
std::uint32_t CurrentArea() noexcept;
std::uint32_t NextArea() noexcept;

// The brightness of a surface with the normal under the view's light: with the defaults
// 0.85 + 0.2 |cos|.
double ShadePoint(const TViewInfo& view, const TVector_4& normal);

// OoW and OoZ of a point from its observer-space z (PointShd.z): 1/z both in perspective views (a
// zero z stays), 1 and -z in parallel ones.
void SetPointDepth(TPointInfo& point, bool perspective);

// What the triangles of one face share.
struct TFaceAttributes {
  std::int32_t facing = 1;  // as FillTriangle
  bool mute = false;
  double alpha = 0;
  bool glass = false;
  bool collision = false;
  bool selected = false;
  bool light = false;
  ITexture* material = nullptr;
  std::uint32_t faceIndex = 0;
  std::uint32_t area = 0;
  TEntity* owner = nullptr;
  std::uint32_t ownerOrdinal = 0;
};

// Ear-clips the first edgeCount points of a face already in window pixels into triangles. With
// skipTests every corner is an ear; otherwise a corner must turn the way front says, its diagonal
// cross no edge and no other point lie inside it. A triangle edge is a polygon edge when its
// points' Ix are consecutive (or last and first); the others are diagonals. The ears are taken
// out of the face: what remains of it is what could not be cut.
void TriangulateFace(TFaceInfo& face, bool skipTests, bool front, TTriangleList& triangles,
                     const TFaceAttributes& attributes);

// Where one scan puts its results. The strips may be nullptr (no outlines).
struct TScanContext {
  TTriangleList* triangles = nullptr;
  bool useLOD = true;
  const TViewInfo* view = nullptr;
  bool linesOnly = false;
  TPolyline* selectedLines = nullptr;
  TPolyline* otherLines = nullptr;
  TOwnerOrdinals* ordinals = nullptr;  // the owner numbers of the picture's face identifiers
};

// Scans an entity and its descendants (the project for the whole scene): groups are walked, flat
// parts become triangles and outlines; boxes wholly outside the view are skipped before their
// geometry is touched. Writes entityVisible, entityClipped and, with level of detail, LOD. A part
// whose geometry or level of detail fails is left out.
void ScanEntity(TEntity& entity, const TScanContext& context);

// The six walls of the room on the working box, each with a texture, facing into the room; walls
// are not pickable. With lines only, just the outlines of the walls that show. Raises EZeroDivide
// for a texture scale over a wall of no extent.
void ScanRoomWalls(const TBox& workingBox, const TRoom& room, TTriangleList& triangles, const TViewInfo& view,
                   bool linesOnly, TPolyline* lines);

// The level of detail for the entity's screen size; coarse (lines only) takes a fifth. Raises
// EZeroDivide when the size cannot be divided out.
double EntityLODSize(TEntity& entity, bool coarse, const TViewInfo& view);

// The grid on the given faces of the box: mode 0 at the grid steps, mode 1 at the coarser steps of
// GridStep, mode 2 the faces' outlines. Raises EZeroDivide for a step that divides to infinity.
void DrawBoxGrid(const TBox& box, const TViewInfo& view, TFaces faces, TPolyline& strip, std::int32_t mode);

// One resize handle of the selection.
struct THandleInfo {
  TPoint position;      // window pixels
  TVector_4 point;      // the handle's point in view coordinates
  TVector_4 direction;  // unit screen direction in which the handle stands off the box
  float3 modifiers;     // the box sides it moves along each axis: -1, 0 or 1
};

// The outline of the selection's box, and of every selected group that has handles; nothing when
// the selection is empty or its box flat.
void AddSelectionOutlines(TContainer& container, TPolyline& strip, const TViewInfo& view);
// The selection's box projected onto the floor and two walls of the working box.
void AddSelectionProjections(TContainer& container, TPolyline& strip, const TViewInfo& view);
// The eight resize handles on the face of the selection's box that the view looks at, those inside
// the view; a box thinner than 0.1 m has them on its middle plane. True when the face is seen.
bool CollectSelectionHandles(TContainer& container, std::vector<THandleInfo>& handles, const TViewInfo& view);

// A light grey square merged with what lies under it, framing a square of the colour.
void DrawHandle(QPainter& painter, TPoint position, TColor color);
void DrawHandles(QPainter& painter, const std::vector<THandleInfo>& handles, TColor color);

// Draws the labels in the colour with a font of the name and point size at the resolution (0: the
// painter's own), vertical labels turned by 90 degrees. Framed labels are centred on their
// position in a white box with a black frame; unframed horizontal ones stand centred above it,
// vertical ones to its left. Each label's rectangle is stored back into the list; the painter's
// state is kept.
void DrawTextLabels(ITextLabels& labels, QPainter& painter, TColor color, std::int32_t resolution,
                    bool framed, std::int32_t pointSize, const std::string& fontName);

}  // namespace quorix
