// Counters of the pixel memory that textures hold: the loaded images (DIBs) and the mip-maps the
// renderer attaches to them. One set per process.
#pragma once

#include <cstdint>

#include "core/base/interfaced_objects.h"

namespace quorix {

struct TTextureCacheAllocRec {
  std::uint32_t _count = 0;      // allocations alive
  std::uint32_t _allocated = 0;  // bytes alive
  std::uint32_t _peek = 0;       // largest single allocation since the last reset
};

struct ITextureCacheStats : virtual IInterface {
  static constexpr TGUID iid = "{244E2D23-5DD4-404A-88EB-3FFC141E3239}"_guid;
  virtual TTextureCacheAllocRec* getDibs() = 0;
  virtual TTextureCacheAllocRec* getMipmaps() = 0;
  // Both peaks to 0, with a change for each record and once more at the end.
  virtual void resetPeeks() = 0;
  // Tells the listeners of ITextureCacheStatsEvents.
  virtual void changed() = 0;
};

struct ITextureCacheStatsEvents : virtual IInterface {
  static constexpr TGUID iid = "{852FFE1A-303E-48FA-A7E9-80EA6CAD3DEF}"_guid;
  virtual void statsChanged(ITextureCacheStats* stats) = 0;
};

class CTextureCacheStats final : public Implements<TSafeInterfacedObject, ITextureCacheStats> {
 public:
  TTextureCacheAllocRec* getDibs() override { return &_dibs; }
  TTextureCacheAllocRec* getMipmaps() override { return &_mipmaps; }
  void resetPeeks() override;
  void changed() override;

 private:
  TTextureCacheAllocRec _dibs;
  TTextureCacheAllocRec _mipmaps;
};

// The process's statistics, made on first use.
ITextureCacheStats* texture_cache_stats();

// One allocation of bytes more in the record of the process's statistics, then their change.
void recordAlloc(TTextureCacheAllocRec& record, std::uint32_t bytes);
// One allocation of bytes less, then the change.
void recordFree(TTextureCacheAllocRec& record, std::uint32_t bytes);

}  // namespace quorix
