// The scene scan: before every frame it walks the project's entity tree, marks what the view sees,
// works out each entity's level of detail, builds or reuses the cached render geometry of every
// part (meshed parts from their mesh, boards from their outline) and files the display entries by
// kind. It also builds the materials of parts and room walls, which the plug-in view of the scene
// and the parts themselves use.
//
// Geometry is in the part's own coordinates and model units; boxes are scaled into view units
// before they are tested against the view.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/geometry/dumb3d.h"
#include "core/geometry/papi_structure.h"
#include "render/data/renderer_display_lists.h"
#include "render/data/renderer_settings.h"

namespace quorix {

struct INMaterial;
struct INTexture;
struct IYield;
class TEntity;
class TEntityOwner;
class TFreeBase;
class TPart;
class TViewInfo;

// The key of the box level every cached geometry holds beside its real levels.
inline constexpr float BoxLevelKey = -1.0f;
// The level-of-detail value of the finest level.
inline constexpr double FinestLevelValue = 2147483647.0;

// Boxes of groups, by group, kept between scans.
using TGroupBoxes = std::unordered_map<const TEntity*, TBox>;

struct TScanGeometryOptions {
  TRenderSimplify details = simplify_all;
  TFaces wallEdges;           // the walls whose outline is drawn
  float lodFactor = 1;        // times every level-of-detail value
  bool computeLOD = true;     // work out every entity's level of detail
  bool scanAll = false;       // scan entities out of view too
  bool showSelection = true;  // tint selected and colliding parts and fill the snap list
  IYield* yieldSource = nullptr;
  INHook_show_details* showDetails = nullptr;
  INHook_custom_matrix* customMatrix = nullptr;
  // Not 0: the lists were rewound, not cleared, and a part whose entries the scan before filed
  // under this stamp, in the same state and at the same level of detail, gets them again as they
  // stand. The caller gives a new stamp whenever a part's material or placement may have changed.
  std::uint64_t entryStamp = 0;
  // Not nullptr: the boxes of groups the view test needs, taken from here and kept here. A group's
  // box is the union of its members' boxes; the caller empties it whenever one may have changed.
  TGroupBoxes* groupBoxes = nullptr;
};

// Files the project into the lists (which the caller has cleared) inside the geometry cache's
// update bracket. A stop raised by the yield source unwinds the scan; a level cut short by it is
// dropped, so the next scan builds it whole.
void ScanContainerGeometry(TDisplayLists& lists, TEntityOwner& container, const TViewInfo& view,
                           const TScanGeometryOptions& options);

// Scans begun since the program started, by any renderer. Each marks the entities it visits as its
// view sees them (entityVisible, entityClipped, their level of detail), which the labels and snaps
// read; a scan of another renderer counts itself with NoteScanBegun.
std::uint64_t ScansBegun() noexcept;
void NoteScanBegun() noexcept;

// The level-of-detail value of an entity in the view; 0 when it cannot be worked out.
double EntityLevelOfDetail(TEntity& entity, const TViewInfo& view);

// The material of a part as it is drawn, tinted for collision and selection.
TGeometryMaterial BuildPartMaterial(TPart& part, bool colliding, bool selected);

// The material of a room wall (box face in TFace order); false when the wall has no texture.
bool BuildRoomWallMaterial(TEntityOwner& container, TFace face, TGeometryMaterial& material);
// The material and texture matrix a room wall is filed with; false when the wall has no texture.
bool BuildRoomWallEntry(TEntityOwner& container, TFace face, TGeometryMaterial& material,
                        float4x4& texMatrix);
// The one quad buffer of a wall alone, in view units.
TGeometryBuffer BuildRoomWallBuffer(TEntityOwner& container, TFace face);

// The part's finest level, built without hooks at full detail; nullptr for a part that has none,
// also when its geometry cannot be made.
IPtr<ILOD> BuildFinestPartGeometry(TPart& part);

// The box face a room wall covers.
TFace WallFace(TNWall wall);

// ---- The plug-in view ---------------------------------------------------------------------------

// The part's finest level under its plug-in matrix; nil for a part without geometry.
IPtr<INGeometry> GetPartNGeometry(TFreeBase* part, TNGeometryOrientation orientation);
// The part's material as drawn without collision or selection, and its texture.
IPtr<INMaterial> GetPartNMaterial(TPart* part);
IPtr<INTexture> GetPartNTexture(TPart* part);
// The render material flags of a part (the TGeometryMaterialFlags bits).
std::uint32_t GetPartMaterialFlags(TPart* part);
// Nil for a wall without a texture.
IPtr<INMaterial> GetRoomWallNMaterial(TEntityOwner* container, TNWall wall);
IPtr<INTexture> GetRoomWallNTexture(TEntityOwner* container, TNWall wall);
IPtr<INGeometry> GetRoomWallNGeometry(TEntityOwner* container, TNWall wall);

// Lets the scene model answer through the accessors above; runs at start-up.
void InstallRenderGeometryAccess();

}  // namespace quorix
