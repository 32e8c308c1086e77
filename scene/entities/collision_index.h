// The collision index of a project's top-level entities and the scope that keeps one open.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/geometry/dumb3d.h"
#include "scene/entities/figures.h"

namespace quorix {

// Whether the boxes have a point in common, edges included.
inline bool BoxesTouch(const TBox& a, const TBox& b) {
  return a.xMin <= b.xMax && b.xMin <= a.xMax && a.yMin <= b.yMax && b.yMin <= a.yMax && a.zMin <= b.zMax &&
         b.zMin <= a.zMax;
}

inline bool IsBoxFinite(const TBox& box) {
  for (int i = 0; i < 6; ++i) {
    if (!std::isfinite(box[i])) return false;
  }
  return true;
}

// The top-level entities of a project in a grid over the floor (x and z): a box is listed in every
// cell it covers, unless it covers too many, in which case it is tested every time. The owner keeps
// the index between scopes; entities that report a change are listed again on their own in a
// second, small grid, so that a move step does not take every box again.
class TCollisionIndex {
 public:
  TCollisionIndex(TEntityOwner& owner, std::uint64_t changes) { rebuild(owner, changes); }

  std::uint64_t changes() const noexcept { return _changes; }

  void rebuild(TEntityOwner& owner, std::uint64_t changes);

  // A top-level entity is about to report a change.
  void noteChanged(TEntity* entity) {
    ++_noted;
    if (_overflow) return;
    // Resizing the parts of an element notes the element once for each part: one box to take.
    if (!_changed.empty() && _changed.back() == entity) return;
    if (_changed.size() >= std::max<std::size_t>(kMinNoted, _items.size())) {
      _overflow = true;  // a full rebuild is cheaper than the list; it stops growing
      _changed.clear();
      return;
    }
    _changed.push_back(entity);
  }

  // The owner is about to report a change of its own that only follows changes its top-level
  // entities reported: it leaves every box where the noted ones put it.
  void noteOwnChange() noexcept { ++_noted; }

  // Brings the index up to the owner's changes: the noted entities alone when every change since
  // came from them, else all. checkOrder first compares the children with the entities taken.
  void update(TEntityOwner& owner, std::uint64_t changes, bool checkOrder);

  // Visits, in child order, the entities whose boxes (as they were taken) touch the region.
  template <class Visit>
  void forEachNear(const TBox& region, Visit&& visit) {
    std::vector<std::int32_t> found;
    if (!IsBoxFinite(region)) {
      for (std::size_t i = 0; i < _items.size(); ++i) found.push_back(static_cast<std::int32_t>(i));
    } else {
      if (++_query == 0) {  // the stamps wrapped around: none may look current
        std::fill(_seen.begin(), _seen.end(), 0);
        _query = 1;
      }
      const auto test = [&](std::int32_t i) {
        if (_seen[static_cast<std::size_t>(i)] == _query) return;
        _seen[static_cast<std::size_t>(i)] = _query;
        const TItem& item = _items[static_cast<std::size_t>(i)];
        if (!item.finite || BoxesTouch(item.box, region)) found.push_back(i);
      };
      TCells span;
      clampedCellsOf(region, span);
      forCells(span, [&](std::int32_t cell) {
        for (std::int32_t k = _cellStart[static_cast<std::size_t>(cell)];
             k < _cellStart[static_cast<std::size_t>(cell) + 1]; ++k) {
          const std::int32_t i = _cellItems[static_cast<std::size_t>(k)];
          if (!_items[static_cast<std::size_t>(i)].moved) test(i);
        }
        if (_movedCellStart.empty()) return;
        for (std::int32_t k = _movedCellStart[static_cast<std::size_t>(cell)];
             k < _movedCellStart[static_cast<std::size_t>(cell) + 1]; ++k) {
          test(_movedCellItems[static_cast<std::size_t>(k)]);
        }
      });
      for (const std::int32_t i : _large) {
        if (!_items[static_cast<std::size_t>(i)].moved) test(i);
      }
      for (const std::int32_t i : _movedLarge) test(i);
      std::sort(found.begin(), found.end());
    }
    // The walk is over before anyone is told, so a visit may ask the index again.
    for (const std::int32_t i : found) visit(_items[static_cast<std::size_t>(i)].entity);
  }

 private:
  // Larger grids cost more to clear than they save.
  static constexpr std::int32_t kMaxSide = 256;
  // A box over more cells than this is tested on every query.
  static constexpr std::int32_t kMaxCellsPerItem = 64;
  // Changes noted before the list gives way to a rebuild, however few entities there are.
  static constexpr std::size_t kMinNoted = 1024;

  struct TItem {
    TEntity* entity;
    TBox box;
    bool finite;
    // Listed in the grid of changed entities, not in the first one.
    bool moved;
  };

  struct TCells {
    std::int32_t c0 = 0, c1 = -1, r0 = 0, r1 = -1;
    bool empty() const noexcept { return c1 < c0 || r1 < r0; }
  };

  std::int32_t column(double x) const {
    return static_cast<std::int32_t>(std::clamp(std::floor((x - _x0) / _cellX), 0.0, double(_columns - 1)));
  }
  std::int32_t row(double z) const {
    return static_cast<std::int32_t>(std::clamp(std::floor((z - _z0) / _cellZ), 0.0, double(_rows - 1)));
  }

  void clampedCellsOf(const TBox& box, TCells& span) const {
    span = {column(box.xMin), column(box.xMax), row(box.zMin), row(box.zMax)};
  }

  // False when the box covers too many cells to be listed.
  bool cellsOf(const TBox& box, TCells& span) const {
    clampedCellsOf(box, span);
    return static_cast<std::int64_t>(span.c1 - span.c0 + 1) * (span.r1 - span.r0 + 1) <= kMaxCellsPerItem;
  }

  template <class F>
  void forCells(const TCells& span, F&& f) const {
    for (std::int32_t r = span.r0; r <= span.r1; ++r) {
      for (std::int32_t c = span.c0; c <= span.c1; ++c) f(r * _columns + c);
    }
  }

  // Lists the items in cells (start and items laid out one list after the other), those that
  // cover too many cells in large.
  void layOut(const std::vector<std::int32_t>& items, std::vector<std::int32_t>& start,
              std::vector<std::int32_t>& listed, std::vector<std::int32_t>& large) const;
  bool sameChildren(TEntityOwner& owner) const;
  void takeChanged();

  std::uint64_t _changes = 0;
  std::vector<TItem> _items;
  // The entities of the items, packed for the comparison with the children.
  std::vector<const TEntity*> _entities;
  std::vector<std::int32_t> _large;
  std::vector<std::int32_t> _cellStart;
  std::vector<std::int32_t> _cellItems;
  double _x0 = 0, _z0 = 0, _cellX = 1, _cellZ = 1;
  std::int32_t _columns = 1, _rows = 1;
  std::vector<std::uint32_t> _seen;
  std::uint32_t _query = 0;

  // The changed entities since the last rebuild, in their own grid.
  std::vector<std::int32_t> _moved;
  std::vector<std::int32_t> _movedLarge;
  std::vector<std::int32_t> _movedCellStart;
  std::vector<std::int32_t> _movedCellItems;
  // Where each entity is among the items; made when first needed after a rebuild.
  std::unordered_map<const TEntity*, std::int32_t> _slots;
  // Changes noted since the index was brought up to date, and the entities that reported them.
  std::uint64_t _noted = 0;
  std::vector<TEntity*> _changed;
  bool _overflow = false;
};

// Collision tests against the top-level entities of a project look, while a scope lives, only at
// the entities whose boxes lie near the tested box. The boxes are taken when the scope opens (again
// only those of entities that changed since the last scope, unless the children changed); a change
// made meanwhile is taken before the next test. Scopes nest and share the owner's index.
class TCollisionScope {
 public:
  explicit TCollisionScope(TEntityOwner& owner);
  ~TCollisionScope();
  TCollisionScope(const TCollisionScope&) = delete;
  TCollisionScope& operator=(const TCollisionScope&) = delete;

 private:
  TEntityOwner& _owner;
};

}  // namespace quorix
