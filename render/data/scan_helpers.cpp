/*
 * Gives helpers for looking at boxes and entities through a view: which box faces are seen or hit
 * by a point, which elements lie near the wall a view faces, and which mesh flags an entity's
 * properties and tags ask for. Face tests share one path: BoxFaceCorners gives ordered corners in
 * view units, ProjectFace clips them and maps them to the window, and ScreenNormal tells which way
 * the result turns. Wall tests stay in model units and leave their answer in the entities'
 * entityThrown flag. The settings and the one background texture are shared by the whole program.
 */
#include "render/data/scan_helpers.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/base/exception_log.h"
#include "core/base/exceptions.h"
#include "core/config/config_intf.h"
#include "core/geometry/clip3d.h"
#include "core/geometry/papi_structure.h"
#include "core/raster/dib_files.h"
#include "core/raster/graphics_dibs.h"
#include "core/view/view3d.h"
#include "scene/entities/entity_tags.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"

namespace quorix {

namespace {

constexpr double ViewUnits = 1 / ModelUnitsPerViewUnit;

TDIBHolder BackgroundTexture;

// Only emptiness is tested, so a property holding "0" or "false" counts as set too.
bool PropertySet(TEntity& entity, std::string_view key) {
  IPropertySet* properties = entity.getProperties();
  return properties != nullptr && !properties->getValue(key).empty();
}

// The wall a wall view looks at; none for the other views.
std::optional<TFace> ViewedWall(TNViewOrientation orientation) {
  switch (orientation) {
    case voN:
      return TFace::Back;
    case voW:
      return TFace::Left;
    case voS:
      return TFace::Front;
    case voE:
      return TFace::Right;
    default:
      return std::nullopt;
  }
}

// Relies on the order of TFace: values 0 to 2 are the minimum faces and 3 to 5 the maximum faces
// of the same axes, so face 4 is the maximum face of axis 1.
bool IsMinimumFace(TFace face) {
  return static_cast<int>(face) < 3;
}

TAxis FaceAxis(TFace face) {
  return static_cast<TAxis>(static_cast<int>(face) % 3);
}

// Whether an element's box lies within d (model units) of the wall's face of the working box; a
// negative d asks whether it lies further than |d| from the opposite face.
bool WallViewContains(const TBox& workingBox, const TBox& box, TFace wall, double d) {
  // With a working box from 0 to 10 on the axis and the wall at 0, d = 2 accepts a box whose
  // minimum is below 2. With d = -2 the opposite face at 10 gives the plane 8, and the box's
  // maximum must be below 8. A box just touching the plane is not accepted.
  const bool nearWall = d >= 0;
  const TFace face = nearWall ? wall : OppositeFace(wall);
  const double depth = std::abs(d);
  const TAxis axis = FaceAxis(face);
  if (IsMinimumFace(face)) {
    const double plane = workingBox.minima(axis) + depth;
    return nearWall ? box.minima(axis) < plane : box.minima(axis) > plane;
  }
  const double plane = workingBox.maxima(axis) - depth;
  return nearWall ? box.maxima(axis) > plane : box.maxima(axis) < plane;
}

// The value is pushed down to all descendants, so members follow the decision made for their
// outermost group, whatever their own boxes say.
void SetThrown(TEntity& entity, bool thrown) {
  if (thrown) {
    entity.flags.include(entityThrown);
  } else {
    entity.flags.exclude(entityThrown);
  }
  if (auto* group = dynamic_cast<TGroup*>(&entity)) {
    for (std::int32_t i = 0; i < group->getChildCount(); ++i) SetThrown(*group->getChild(i), thrown);
  }
}

// The face's corners through the view and clipped, mapped to the window; fewer than three points
// when too little of it is in view.
std::vector<TVector_4> ProjectFace(const TBox& box, TFace face, const TViewInfo& view) {
  const auto corners = BoxFaceCorners(box, face);
  TFaceInfo info;
  ReserveFaceEdges(info, 3);
  info.edgeCount = 4;
  for (std::size_t i = 0; i < corners.size(); ++i)
    info.edges[i].point = TransformVector(view.obsViewMtx, corners[i]);
  std::vector<TVector_4> points;
  // Clipping comes before the division by w in Dehomogenize, and it can change the number of
  // points, so callers must not expect four.
  if (!ClipFace(info, false) || info.edgeCount <= 2) return points;
  points.reserve(static_cast<std::size_t>(info.edgeCount));
  for (std::int32_t i = 0; i < info.edgeCount; ++i)
    points.push_back(
        TransformVector(view.scaleMtx, Dehomogenize(info.edges[static_cast<std::size_t>(i)].point)));
  return points;
}

// Needs at least three points, which callers check first. The later edge is the first operand, so
// z is positive for the turning direction that PickBoxFace's inside test accepts.
TVector_4 ScreenNormal(const std::vector<TVector_4>& points) {
  return CrossProduct(DirectionFromTo(points[1], points[2]), DirectionFromTo(points[0], points[1]));
}

}  // namespace

double WallHidingDistance = 0.5;
std::int32_t Details = 12;
std::array<double, 3> GridSteps = {0.5, 0.5, 0.5};

// The corner order from BoxFaceTable must be kept, as the facing and inside tests both depend on
// it. The box comes in model units and the corners leave in view units.
std::array<TVector_4, 4> BoxFaceCorners(const TBox& box, TFace face) {
  const auto corners = GetBoxCorners(box, ViewUnits);
  const auto& table = BoxFaceTable[static_cast<std::size_t>(face)].corners;
  std::array<TVector_4, 4> result;
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = corners[static_cast<std::size_t>(table[i])];
  return result;
}

TMeshFlags EntityMeshFlags(TEntity& entity) {
  TMeshFlags flags = 0;
  // Inverting also turns on face normals, so either the property or the tag yields both flags.
  if (PropertySet(entity, ".mesh.normals.invert") || EntityHasTag("@InvertFaceNormals@", entity))
    flags |= meshInvertNormals | meshFaceNormals;
  if (PropertySet(entity, ".mesh.normals.nosmooth") || EntityHasTag("@FaceNormals@", entity))
    flags |= meshFaceNormals;
  if (PropertySet(entity, ".mesh.uv.invert")) flags |= meshSwapTexture;
  if (PropertySet(entity, ".mesh.edges.force")) flags |= meshForceEdges;
  if (PropertySet(entity, ".mesh.edges.hide")) flags |= meshHideEdges;
  return flags;
}

void RegisterScanSettings(IConfiguration* configuration) {
  Bind(configuration, WallHidingDistance, "display", "clip.distance");
  Bind(configuration, Details, "display", "details");
  Bind(configuration, GridSteps[0], "edit", "grid.x");
  Bind(configuration, GridSteps[1], "edit", "grid.y");
  Bind(configuration, GridSteps[2], "edit", "grid.z");
}

// Zero, infinity and NaN all switch the hiding off; a negative distance is valid and measures from
// the opposite face.
bool WallHidingEnabled() {
  return std::isfinite(WallHidingDistance) && WallHidingDistance != 0;
}

void FlagWallViewEntities(const TBox& workingBox, TGroup& container, const TViewInfo& view) {
  // When hiding is off, the flags stay as they were, including those of an earlier call.
  if (!WallHidingEnabled()) return;
  container.flags.include(entityThrown);
  const std::optional<TFace> wall = ViewedWall(view.getOrientation());
  const double d = WallHidingDistance * ModelUnitsPerViewUnit;
  for (std::int32_t i = 0; i < container.getChildCount(); ++i) {
    TEntity& entity = *container.getChild(i);
    // A view that faces no wall flags every element; otherwise each direct child is judged by its
    // whole box.
    SetThrown(entity, !wall || WallViewContains(workingBox, entity.getBox(), *wall, d));
  }
}

double GridStep(std::int32_t mode, double step) {
  if (mode == 0) return step;
  if (mode == 1) {
    for (const double interval : {1.0, 5.0, 10.0}) {
      const double quotient = interval / step;
      if (std::isfinite(quotient) && quotient == std::trunc(quotient)) return interval;
    }
  }
  return 100;
}

TFaces VisibleBoxFaces(const TBox& box, const TViewInfo& view) {
  TFaces faces;
  for (int f = 0; f < 6; ++f) {
    const auto face = static_cast<TFace>(f);
    try {
      const std::vector<TVector_4> points = ProjectFace(box, face, view);
      if (points.size() <= 2) continue;
      TVector_4 normal;
      // Normalizing makes the 0.1 limit independent of the face's size; faces turned away, nearly
      // edge-on or without a usable normal are left out.
      if (TryNormalizeVector(ScreenNormal(points), normal) && normal.z >= 0.1) faces.include(face);
    } catch (const EDumb3DError&) {
      // a face that cannot be projected is not seen
    } catch (const EZeroDivide&) {
    }
  }
  return faces;
}

// Returns the first face in TFace order that contains the point.
bool PickBoxFace(const TBox& box, TPoint point, const TViewInfo& view, TPickedFace& picked) {
  const TVector_4 at = MakeVector(point.X, point.Y, 0);
  for (int f = 0; f < 6; ++f) {
    const auto face = static_cast<TFace>(f);
    try {
      const std::vector<TVector_4> points = ProjectFace(box, face, view);
      if (points.size() <= 2) continue;
      const TVector_4 normal = ScreenNormal(points);
      if (normal.z == 0) continue;
      bool inside = true;
      for (std::size_t i = 0; i < points.size() && inside; ++i) {
        const TVector_4& a = points[i];
        const TVector_4& b = points[(i + 1) % points.size()];
        // The point must lie strictly on the same side of every edge, so one exactly on an edge
        // misses. Faces turned away run the other way round and fail here too.
        inside = CrossProduct(DirectionFromTo(a, b), DirectionFromTo(a, at)).z < 0;
      }
      if (!inside) continue;
      picked.face = face;
      picked.normal = NormalizeVector(normal);
      // This is the second projected corner in window coordinates, not the spot that was hit.
      picked.point = points[1];
      return true;
    } catch (const EDumb3DError&) {
      // a face that cannot be projected cannot be picked
    } catch (const EZeroDivide&) {
    }
  }
  return false;
}

void LoadBackgroundTexture(const std::string& fileName) {
  // The old texture goes first, so a missing file or a failed load leaves none; load errors are
  // logged and not passed on.
  BackgroundTexture.reset();
  std::error_code error;
  if (!std::filesystem::exists(fileName, error)) return;
  try {
    BackgroundTexture = LoadDIBFromFile(fileName, TDIBFileKind::dfkBMP);
  } catch (...) {
    LogException(std::current_exception(), nullptr);
  }
}

// Null while no texture is loaded. The holder keeps ownership, so the pointer must not be used
// after the next load or free.
const TDIB* GetBackgroundTexture() noexcept {
  return BackgroundTexture.get();
}

void FreeBackgroundTexture() noexcept {
  BackgroundTexture.reset();
}

}  // namespace quorix
