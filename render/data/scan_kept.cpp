/*
 * Compares a key of change counters, view values, options and room walls with the key of the last
 * kept scan to decide whether the scanned lists can stand. Equal keys end the call with the lists
 * untouched; otherwise ScanContainerGeometry runs again. A narrower comparison, without the view,
 * then decides whether the entries' stamp and the group boxes survive; if not, a new stamp is
 * drawn and the boxes are emptied. A scan that may not be kept runs with stamp 0 on cleared lists.
 */
#include "render/data/scan_kept.h"

#include <atomic>

#include "core/view/view3d.h"
#include "render/data/scan_helpers.h"
#include "scene/container/figures_container.h"
#include "scene/entities/figures.h"
#include "scene/entities/pimp_structure_entity.h"

namespace quorix {

bool TKeptScan::scan(TDisplayLists& lists, TContainer& container, const TViewInfo& view,
                     const TScanGeometryOptions& options) {
  // Plug-in hooks may answer otherwise every time they are asked.
  const bool keepable = !options.showDetails && !options.customMatrix;
  TKey key = keyOf(container, view, options);
  if (keepable && _kept && same(key, _key)) return false;
  // Reset before a list changes, so that a scan left by an exception is not taken for a kept one
  // at the next call.
  _kept = false;
  if (!keepable) {
    // Stamp 0 also makes the next keepable scan draw a new stamp, whatever its key says.
    _stamp = 0;
  } else if (_stamp == 0 || !sameEntries(key, _stampKey)) {
    // Stamps are never given twice, so that no list finds an entry of another scan's.
    static std::atomic<std::uint64_t> stamps{0};
    // Adding 1 makes the first stamp 1, so that 0 stays free to mean none.
    _stamp = stamps.fetch_add(1, std::memory_order_relaxed) + 1;
    // This key dates from before the scan, unlike _key: if levelDrops moves during the scan, the
    // next scan that runs takes a new stamp.
    _stampKey = key;
    _groupBoxes.clear();
  }
  TScanGeometryOptions scanning = options;
  scanning.entryStamp = _stamp;
  scanning.groupBoxes = _stamp != 0 ? &_groupBoxes : nullptr;
  for (const TDisplayListKind kind : ScannedListKinds) {
    if (_stamp != 0) {
      lists[kind]->rewind();
    } else {
      lists[kind]->clear();
    }
  }
  ScanContainerGeometry(lists, container, view, scanning);
  // Taken after the scan: the levels it made or dropped are in the lists.
  if (keepable) {
    _key = keyOf(container, view, options);
    _kept = true;
  }
  return true;
}

TKeptScan::TKey TKeptScan::keyOf(TContainer& container, const TViewInfo& view,
                                 const TScanGeometryOptions& options) {
  TKey key;
  key.treeChanges = container.getChangeCount();
  key.hiddenState = HiddenStateRevision();
  key.snapFlags = SnapFlagChanges();
  key.levelDrops = CachedLevelDrops();
  key.scans = ScansBegun();
  key.selection = container.getSelectionRevision();
  key.selectedOutOfGroupBoxes = ExcludeSelectedFromGroupBoxes;
  key.viewMatrix = view.viewMtx;
  key.observerMatrix = view.observerMtx;
  key.eye = view.getLocation();
  key.focus = view.getFocus();
  key.drawScale = view.getDrawScale();
  key.perspective = view.getPerspect();
  key.workingBox = container.getWorkingBox();
  key.wallHiding = WallHidingDistance;
  key.details = options.details;
  key.wallEdges = options.wallEdges;
  key.lodFactor = options.lodFactor;
  key.computeLOD = options.computeLOD;
  key.scanAll = options.scanAll;
  key.showSelection = options.showSelection;
  for (std::size_t f = 0; f < key.walls.size(); ++f) {
    TWallEntry& wall = key.walls[f];
    TGeometryMaterial material;
    wall.present = BuildRoomWallEntry(container, static_cast<TFace>(f), material, wall.texMatrix);
    if (!wall.present) continue;
    // Only an address to compare; the key does not own the texture.
    wall.texture = material.gmTexture.get();
    wall.info = material.gmMaterialInfo;
    wall.flags = material.gmFlags;
  }
  return key;
}

// True when all six values agree. Turning the camera changes viewMatrix, so same() fails and the
// scan runs, while this still holds and the stamp and the group boxes stay.
bool TKeptScan::sameEntries(const TKey& a, const TKey& b) {
  return a.treeChanges == b.treeChanges && a.hiddenState == b.hiddenState && a.levelDrops == b.levelDrops &&
         a.selection == b.selection && a.selectedOutOfGroupBoxes == b.selectedOutOfGroupBoxes &&
         a.showSelection == b.showSelection;
}

// The bitwise comparisons find 0.0 and -0.0 different, which costs another scan but keeps no
// outdated list.
bool TKeptScan::same(const TKey& a, const TKey& b) {
  if (!sameEntries(a, b) || a.snapFlags != b.snapFlags || a.scans != b.scans) return false;
  if (!SameBits(a.viewMatrix, b.viewMatrix) || !SameBits(a.observerMatrix, b.observerMatrix) ||
      !SameBits(a.eye, b.eye) || !SameBits(a.focus, b.focus) || !SameBits(a.drawScale, b.drawScale) ||
      a.perspective != b.perspective || !SameBits(a.workingBox, b.workingBox) ||
      !SameBits(a.wallHiding, b.wallHiding))
    return false;
  if (a.details != b.details || !(a.wallEdges == b.wallEdges) || !SameBits(a.lodFactor, b.lodFactor) ||
      a.computeLOD != b.computeLOD || a.scanAll != b.scanAll || a.showSelection != b.showSelection)
    return false;
  for (std::size_t f = 0; f < a.walls.size(); ++f) {
    const TWallEntry& x = a.walls[f];
    const TWallEntry& y = b.walls[f];
    if (x.present != y.present) return false;
    // The other fields of an absent wall are not compared, as keyOf leaves them without meaning.
    if (x.present && (x.texture != y.texture || !SameMaterialInfo(x.info, y.info) || !(x.flags == y.flags) ||
                      !SameBits(x.texMatrix, y.texMatrix)))
      return false;
  }
  return true;
}

}  // namespace quorix
