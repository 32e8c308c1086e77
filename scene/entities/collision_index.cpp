/*
 * Lays the entities' boxes out in grid cells, refreshes that layout after changes, and opens and
 * closes the scopes in which it is used. A rebuild takes the box of each child into a first grid;
 * takeChanged lists changed ones in a second grid over the same cells, and an item's moved flag
 * tells which of the two counts. The owner's change counter decides whether update does nothing,
 * refreshes or rebuilds. The index outlives its scopes, so opening the outermost one has to bring
 * it up to date.
 */
#include "scene/entities/collision_index.h"

#include <limits>

namespace quorix {

void TCollisionIndex::rebuild(TEntityOwner& owner, std::uint64_t changes) {
  _changes = changes;
  _noted = 0;
  _changed.clear();
  _overflow = false;
  _items.clear();
  _entities.clear();
  _slots.clear();
  _moved.clear();
  _movedLarge.clear();
  _movedCellStart.clear();
  _movedCellItems.clear();
  const std::int32_t count = owner.getChildCount();
  _items.reserve(static_cast<std::size_t>(count));
  _entities.reserve(static_cast<std::size_t>(count));
  double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin, zMin = xMin, zMax = -xMin;
  for (std::int32_t i = 0; i < count; ++i) {
    TEntity* entity = owner.getChild(i);
    const TBox box = entity->getBox();
    _items.push_back({entity, box, IsBoxFinite(box), false});
    _entities.push_back(entity);
    if (!_items.back().finite) continue;
    xMin = std::min(xMin, box.xMin);
    xMax = std::max(xMax, box.xMax);
    zMin = std::min(zMin, box.zMin);
    zMax = std::max(zMax, box.zMax);
  }
  // Ten children give ceil(sqrt(10)) = 4, a grid of 4 by 4. No children give 0, which the clamp
  // raises to 1 so that there is still a cell.
  const auto side = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  _columns = std::clamp(side, 1, kMaxSide);
  _rows = _columns;
  _x0 = std::isfinite(xMin) ? xMin : 0;
  _z0 = std::isfinite(zMin) ? zMin : 0;
  // With boxes from 0 to 400 and 4 columns a cell is 100 wide. If there is no extent, 1 keeps
  // column() and row() from dividing by zero.
  _cellX = std::isfinite(xMax) && xMax > xMin ? (xMax - xMin) / _columns : 1;
  _cellZ = std::isfinite(zMax) && zMax > zMin ? (zMax - zMin) / _rows : 1;

  std::vector<std::int32_t> all(_items.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int32_t>(i);
  _large.clear();
  layOut(all, _cellStart, _cellItems, _large);
  _seen.assign(_items.size(), 0);
  _query = 0;
}

// Cell c owns listed[start[c]] up to, but not including, listed[start[c + 1]]. Listing counts of
// 2, 0 and 1 become the starts 0, 2, 2, 3.
void TCollisionIndex::layOut(const std::vector<std::int32_t>& items, std::vector<std::int32_t>& start,
                             std::vector<std::int32_t>& listed, std::vector<std::int32_t>& large) const {
  // Count the listings per cell, then lay the lists out one after the other.
  start.assign(static_cast<std::size_t>(_columns * _rows) + 1, 0);
  std::vector<TCells> spans(items.size());
  for (std::size_t k = 0; k < items.size(); ++k) {
    const TItem& item = _items[static_cast<std::size_t>(items[k])];
    if (!item.finite || !cellsOf(item.box, spans[k])) {
      large.push_back(items[k]);
      // cellsOf fills the span even when it refuses the box. Emptied, it adds nothing in the
      // second pass, which would otherwise write listings that were not counted.
      spans[k] = {};
      continue;
    }
    forCells(spans[k], [&](std::int32_t cell) { ++start[static_cast<std::size_t>(cell) + 1]; });
  }
  for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
  listed.assign(static_cast<std::size_t>(start.back()), 0);
  std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
  for (std::size_t k = 0; k < items.size(); ++k) {
    forCells(spans[k], [&](std::int32_t cell) {
      listed[static_cast<std::size_t>(fill[static_cast<std::size_t>(cell)]++)] = items[k];
    });
  }
}

bool TCollisionIndex::sameChildren(TEntityOwner& owner) const {
  if (static_cast<std::size_t>(owner.getChildCount()) != _entities.size()) return false;
  for (std::size_t i = 0; i < _entities.size(); ++i) {
    if (owner.getChild(static_cast<std::int32_t>(i)) != _entities[i]) return false;
  }
  return true;
}

// Counter 10 before, 13 now and 3 changes noted means that each one is accounted for and the
// changed boxes suffice. With 2 noted, one came from elsewhere and all boxes are taken again.
void TCollisionIndex::update(TEntityOwner& owner, std::uint64_t changes, bool checkOrder) {
  // Changes that did not come through a top-level entity (children added, removed or put in
  // another order, the owner's own) may have left any item behind.
  const bool noted = changes - _changes == _noted && !_overflow;
  if (!noted || (checkOrder && !sameChildren(owner))) {
    rebuild(owner, changes);
    return;
  }
  // The children are compared before this return, so a new order that left the counter alone is
  // still noticed.
  if (_changes == changes) return;
  _changes = changes;
  takeChanged();
  // Once many have moved, one grid of all serves the queries better than two.
  if (_moved.size() > std::max<std::size_t>(64, _items.size() / 4)) rebuild(owner, changes);
}

// An entity that changes again gets its new box but stays in _moved once. The second grid is laid
// out anew from the whole of _moved, since earlier entries may have changed cells as well.
void TCollisionIndex::takeChanged() {
  if (_slots.empty()) {
    _slots.reserve(_items.size());
    for (std::size_t i = 0; i < _items.size(); ++i)
      _slots.emplace(_items[i].entity, static_cast<std::int32_t>(i));
  }
  for (TEntity* entity : _changed) {
    const auto slot = _slots.find(entity);
    if (slot == _slots.end()) continue;
    TItem& item = _items[static_cast<std::size_t>(slot->second)];
    item.box = entity->getBox();
    item.finite = IsBoxFinite(item.box);
    if (!item.moved) {
      item.moved = true;
      _moved.push_back(slot->second);
    }
  }
  _changed.clear();
  _noted = 0;
  _movedLarge.clear();
  layOut(_moved, _movedCellStart, _movedCellItems, _movedLarge);
}

// Only the outermost scope compares the children; a nested one just raises the count. A new index
// needs no update, as its constructor has already taken everything.
TCollisionScope::TCollisionScope(TEntityOwner& owner) : _owner(owner) {
  if (!_owner._collisionIndex) {
    _owner._collisionIndex = std::make_unique<TCollisionIndex>(owner, owner._changes);
  } else if (_owner._collisionScopes == 0) {
    _owner._collisionIndex->update(owner, owner._changes, true);
  }
  ++_owner._collisionScopes;
}

TCollisionScope::~TCollisionScope() {
  --_owner._collisionScopes;
}

}  // namespace quorix
