// Walking a frame's display lists: every entry goes to a geometry renderer of one style, filtered
// by its material and buffers, with a yield after each; and the box geometry of the selection and
// of snap candidates, rebuilt into their lists every frame.
#pragma once

#include <cstdint>

#include "core/base/interfaces.h"
#include "core/geometry/dumb3d.h"
#include "core/runtime/micro_threads.h"
#include "render/data/renderer_display_lists.h"
#include "render/data/renderer_geometry.h"

namespace quorix {

class TEntity;
struct IEntityList;

// Draws display-list entries in one style. The yield frame's switch operations save the renderer's
// GL state before other work runs between two entries and put it back afterwards.
struct IGeometryRenderer : virtual IYieldFrame {
  static constexpr TGUID iid = "{4E0F3B27-8A1D-4C62-9F5E-2B7D61C04A93}"_guid;
  virtual void setInvertFaces(bool invert) = 0;
  virtual void drawBuffer(const TGeometryBuffer& buffer) = 0;
  virtual void beginReflectivityPass(float strength) = 0;
  virtual void beginDraw() = 0;
  // entry is the drawing loop's copy; a renderer may change it for this draw.
  virtual void beginEntry(TDisplayListRec& entry) = 0;
  virtual void applyMaterial(const TGeometryMaterial& material) = 0;
  virtual void endMaterial() = 0;
  virtual void endEntry() = 0;
  virtual void endDraw() = 0;
  virtual void endReflectivityPass() = 0;
};

// Filter bits of DrawDisplayList.
inline constexpr std::uint8_t drawOpaque = 1;           // non-mirror buffers of opaque materials
inline constexpr std::uint8_t drawTransparent = 2;      // non-mirror buffers of transparent materials
inline constexpr std::uint8_t drawMirrors = 4;          // mirror buffers of every entry not skipped
inline constexpr std::uint8_t drawNoShadow = 8;         // keep materials that cast no shadow
inline constexpr std::uint8_t drawNoShadowLights = 16;  // keep lights among them
inline constexpr std::uint8_t drawEverything = 31;

// which: 1 the buffers that are no mirrors of this entry, 2 its mirrors, 3 both.
void DrawDisplayListEntry(const TDisplayListRec& entry, IGeometryRenderer* renderer, std::uint8_t which);
// The entries in list order; yield (may be nullptr) is asked after each, with the renderer as frame.
void DrawDisplayList(IDisplayList* list, IGeometryRenderer* renderer, IYield* yield, bool onlyVisible,
                     std::uint8_t what);

// Boxes of the selected entities without ".entity.nohandles" into dlSelectionBoxes and the overall
// box into dlSelectionBox; nothing for an empty selection or a flat overall box. checkedBox is the
// union of the boxes of those entities, in model units.
void BuildSelectionBoxes(IEntityList* selection, const TBox& checkedBox, TDisplayLists& lists);
// The corrected dimension boxes of every entity of the tree marked entitySnap into dlSnapBoxes.
void BuildSnapBoxes(TEntity* root, TDisplayLists& lists);

}  // namespace quorix
