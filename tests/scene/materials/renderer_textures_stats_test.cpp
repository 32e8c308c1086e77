/*
 * Checks the bookkeeping of texture memory: recordAlloc and recordFree change a record's count,
 * total and peak, and a listener registered for the stats events hears of the changes. The records
 * outlive the test, so expectations are relative to a starting copy.
 */
#include "scene/materials/renderer_textures_stats.h"

#include <gtest/gtest.h>

#include "core/base/events.h"

namespace quorix {
namespace {

class TStatsListener final : public Implements<TSafeInterfacedObject, ITextureCacheStatsEvents> {
 public:
  void statsChanged(ITextureCacheStats* stats) override {
    ++told;
    last = stats;
  }
  int told = 0;
  ITextureCacheStats* last = nullptr;
};

TEST(TextureCacheStats, RecordsFollowAllocationsAndPeaksReset) {
  const IPtr<TStatsListener> listener = make<TStatsListener>();
  AddEventListener(ITextureCacheStatsEvents::iid, static_cast<ITextureCacheStatsEvents*>(listener.get()));
  ITextureCacheStats* stats = texture_cache_stats();
  TTextureCacheAllocRec& mipmaps = *stats->getMipmaps();
  // A copy by value, while mipmaps is a reference to the live record.
  const TTextureCacheAllocRec start = mipmaps;

  recordAlloc(mipmaps, 100);
  recordAlloc(mipmaps, 40);
  EXPECT_EQ(mipmaps._count, start._count + 2);
  EXPECT_EQ(mipmaps._allocated, start._allocated + 140);
  // The peak follows the largest single allocation and not the running total: after 100 and 40 the
  // total has grown by 140, yet the peak is at least 100.
  EXPECT_EQ(mipmaps._peek, std::max(start._peek, 100u));
  recordFree(mipmaps, 100);
  EXPECT_EQ(mipmaps._count, start._count + 1);
  EXPECT_EQ(mipmaps._allocated, start._allocated + 40);
  EXPECT_EQ(listener->told, 3);
  EXPECT_EQ(listener->last, stats);

  stats->resetPeeks();
  EXPECT_EQ(mipmaps._peek, 0u);
  EXPECT_EQ(stats->getDibs()->_peek, 0u);
  EXPECT_EQ(listener->told, 3 + 3);  // one for each record and one at the end
  // Frees the remaining 40 so that the shared record ends where it started.
  recordFree(mipmaps, 40);
  EXPECT_EQ(mipmaps._allocated, start._allocated);
  RemoveEventListener(ITextureCacheStatsEvents::iid, static_cast<ITextureCacheStatsEvents*>(listener.get()));
}

}  // namespace
}  // namespace quorix
