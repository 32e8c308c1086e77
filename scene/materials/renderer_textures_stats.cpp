#include "scene/materials/renderer_textures_stats.h"

#include <algorithm>

#include "core/base/events.h"

namespace quorix {

void CTextureCacheStats::resetPeeks() {
  _dibs._peek = 0;
  changed();
  _mipmaps._peek = 0;
  changed();
  changed();
}

void CTextureCacheStats::changed() {
  for (const IPtr<ITextureCacheStatsEvents>& target : EventTargets<ITextureCacheStatsEvents>(this)) {
    target->statsChanged(this);
  }
}

ITextureCacheStats* texture_cache_stats() {
  // Lives until the process ends; nothing else holds it.
  static const IPtr<ITextureCacheStats> stats(make<CTextureCacheStats>());
  return stats.get();
}

void recordAlloc(TTextureCacheAllocRec& record, std::uint32_t bytes) {
  ++record._count;
  record._allocated += bytes;
  record._peek = std::max(record._peek, bytes);
  texture_cache_stats()->changed();
}

void recordFree(TTextureCacheAllocRec& record, std::uint32_t bytes) {
  --record._count;
  record._allocated -= bytes;
  texture_cache_stats()->changed();
}

}  // namespace quorix
