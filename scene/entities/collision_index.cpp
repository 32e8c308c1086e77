#include "scene/entities/collision_index.h"

#include <limits>

namespace quorix {

void TCollisionIndex::rebuild(TEntityOwner& owner, std::uint64_t changes) {
  _changes = changes;
  _items.clear();
  _large.clear();
  const std::int32_t count = owner.getChildCount();
  _items.reserve(static_cast<std::size_t>(count));
  double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin, zMin = xMin, zMax = -xMin;
  for (std::int32_t i = 0; i < count; ++i) {
    TEntity* entity = owner.getChild(i);
    const TBox box = entity->getBox();
    _items.push_back({entity, box, IsBoxFinite(box)});
    if (!_items.back().finite) continue;
    xMin = std::min(xMin, box.xMin);
    xMax = std::max(xMax, box.xMax);
    zMin = std::min(zMin, box.zMin);
    zMax = std::max(zMax, box.zMax);
  }
  const auto side = static_cast<std::int32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  _columns = std::clamp(side, 1, kMaxSide);
  _rows = _columns;
  _x0 = std::isfinite(xMin) ? xMin : 0;
  _z0 = std::isfinite(zMin) ? zMin : 0;
  _cellX = std::isfinite(xMax) && xMax > xMin ? (xMax - xMin) / _columns : 1;
  _cellZ = std::isfinite(zMax) && zMax > zMin ? (zMax - zMin) / _rows : 1;

  // Count the listings per cell, then lay the lists out one after the other.
  _cellStart.assign(static_cast<std::size_t>(_columns * _rows) + 1, 0);
  std::vector<TCells> spans(_items.size());
  for (std::size_t i = 0; i < _items.size(); ++i) {
    if (!_items[i].finite || !cellsOf(_items[i].box, spans[i])) {
      _large.push_back(static_cast<std::int32_t>(i));
      spans[i] = {};
      continue;
    }
    forCells(spans[i], [&](std::int32_t cell) { ++_cellStart[static_cast<std::size_t>(cell) + 1]; });
  }
  for (std::size_t c = 1; c < _cellStart.size(); ++c) _cellStart[c] += _cellStart[c - 1];
  _cellItems.assign(static_cast<std::size_t>(_cellStart.back()), 0);
  std::vector<std::int32_t> fill(_cellStart.begin(), _cellStart.end() - 1);
  for (std::size_t i = 0; i < _items.size(); ++i) {
    if (spans[i].empty()) continue;
    forCells(spans[i], [&](std::int32_t cell) {
      _cellItems[static_cast<std::size_t>(fill[static_cast<std::size_t>(cell)]++)] =
          static_cast<std::int32_t>(i);
    });
  }
  _seen.assign(_items.size(), 0);
  _query = 0;
}

TCollisionScope::TCollisionScope(TEntityOwner& owner)
    : _owner(owner),
      _previous(owner._collisionIndex),
      _index(std::make_unique<TCollisionIndex>(owner, owner._changes)) {
  _owner._collisionIndex = _index.get();
}

TCollisionScope::~TCollisionScope() {
  _owner._collisionIndex = _previous;
}

}  // namespace quorix
