// The scan's lists kept between frames: a frame scans the tree again only when something the lists
// show may have changed since the scan that filled them, and a scan after a change of the view
// only files each part's entries again while its material and placement cannot have changed, and
// tests groups against the view by the boxes it kept of them. What the entries
// hold (buffers, materials, matrices, the levels of detail, the visible marks) follows from the tree, the
// selection, the entities' properties and snap marks, the cached levels, the room's walls, the view and the
// scan's options; the key compares every one of them.
#pragma once

#include <array>
#include <cstdint>

#include "core/base/types.h"
#include "core/geometry/dumb3d.h"
#include "render/data/renderer_display_lists.h"
#include "render/data/scan_geometry.h"

namespace quorix {

class TContainer;
class TViewInfo;

// The lists a scan fills; the frame fills the others itself every time.
inline constexpr std::array<TDisplayListKind, 5> ScannedListKinds{dlBoundingBoxes, dlGeometry, dlSnaps,
                                                                  dlHidden, dlHiddenSelection};

class TKeptScan {
 public:
  // Scans the container into the scanned lists, cleared first, unless they hold what that scan
  // would file; true when it scanned. A scan cut short (a stop included) keeps nothing.
  bool scan(TDisplayLists& lists, TContainer& container, const TViewInfo& view,
            const TScanGeometryOptions& options);
  // The next scan runs whatever it finds: the lists were emptied or changed elsewhere.
  void drop() { _kept = false; }

 private:
  struct TWallEntry {
    bool present = false;
    ITexture* texture = nullptr;
    TMaterialInfo info;
    TGeometryMaterialFlags flags;
    float4x4 texMatrix;
  };
  struct TKey {
    std::uint64_t treeChanges = 0;
    std::uint64_t hiddenState = 0;  // property sets and group members
    std::uint64_t snapFlags = 0;
    std::uint64_t levelDrops = 0;
    std::uint64_t scans = 0;  // another view's scan marks the entities as that view sees them
    TGUID selection{};
    bool selectedOutOfGroupBoxes = false;
    // The view as the scan reads it: the volume test and the levels of detail.
    TMatrix_4x4 viewMatrix{};
    TMatrix_4x4 observerMatrix{};
    float3 eye{};
    double focus = 0;
    double drawScale = 0;
    bool perspective = false;
    TBox workingBox{};
    double wallHiding = 0;
    TRenderSimplify details{};
    TFaces wallEdges;
    float lodFactor = 1;
    bool computeLOD = true;
    bool scanAll = false;
    bool showSelection = true;
    std::array<TWallEntry, 6> walls{};
  };

  static TKey keyOf(TContainer& container, const TViewInfo& view, const TScanGeometryOptions& options);
  static bool same(const TKey& a, const TKey& b);
  // Whether a part's material and placement may differ between the scans of the keys.
  static bool sameEntries(const TKey& a, const TKey& b);

  TKey _key;
  bool _kept = false;
  // The stamp of the entries the lists keep; 0 while they keep none.
  std::uint64_t _stamp = 0;
  TKey _stampKey;
  TGroupBoxes _groupBoxes;  // good while the stamp stands
};

}  // namespace quorix
