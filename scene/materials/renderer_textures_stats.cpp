/*
 * Keeps running totals of texture memory and tells listeners after each update. recordAlloc and
 * recordFree first alter the record they are given and then call changed on the process-wide
 * object, so a listener that reads the counters sees the new numbers.
 */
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
  // Never destroyed: textures that outlive every other static still count their pixels here.
  static ITextureCacheStats* const stats = [] {
    ITextureCacheStats* made = make<CTextureCacheStats>();
    made->_AddRef();
    return made;
  }();
  return stats;
}

void recordAlloc(TTextureCacheAllocRec& record, std::uint32_t bytes) {
  ++record._count;
  record._allocated += bytes;
  record._peek = std::max(record._peek, bytes);
  texture_cache_stats()->changed();
}

// The byte count must equal the one given to recordAlloc, because the totals are unsigned and wrap
// below zero. The peak stays.
void recordFree(TTextureCacheAllocRec& record, std::uint32_t bytes) {
  --record._count;
  record._allocated -= bytes;
  texture_cache_stats()->changed();
}

}  // namespace quorix
