// The index of a delta's base: every whole 64-byte block at a multiple of 64, found by the digest
// of its rolling checksum through 65536 buckets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorix {

struct TBlock {
  std::uint32_t _digest;  // r1 + r2 x 65536 of the block
  std::uint32_t _offset;  // where the block starts in the base
};

class CHashTable {
 public:
  // Buckets of a base with many blocks; a smaller base gets fewer (a whole part of the same
  // partition), which finds the same blocks.
  static constexpr std::uint32_t BucketCount = 65536;

  // Indexes the base, which must outlive the table. A tail shorter than a block is not indexed.
  explicit CHashTable(std::span<const std::uint8_t> base);

  // The offset of the first block of the base (the lowest offset) whose digest is digest and whose
  // 64 bytes equal those at window.
  std::optional<std::uint32_t> findBlock(std::uint32_t digest, const std::uint8_t* window) const noexcept;

  // Whether findBlock would answer the block at offset: a target that repeats the base runs on
  // from block to block, and this check costs no search.
  bool isBlock(std::uint32_t offset, std::uint32_t digest, const std::uint8_t* window) const noexcept;

 private:
  std::span<const std::uint8_t> _base;
  // The blocks grouped by bucket, each bucket in ascending offsets; bucket b holds the blocks
  // _blocks[_first[b]] .. _blocks[_first[b + 1] - 1]. A block whose bytes repeat an earlier one
  // is left out: the search would never reach it.
  std::vector<std::uint32_t> _first;
  std::vector<TBlock> _blocks;
  std::uint32_t _bucket_mask = 0;
  // Per block of the base: its digest, and whether it is in its bucket.
  std::vector<std::uint32_t> _digests;
  std::vector<bool> _listed;
  // One bit per hash of the digests present: most windows of changed data find theirs clear and
  // skip the bucket, whose blocks lie far apart in memory.
  std::vector<std::uint64_t> _filter;
  std::uint32_t _filter_shift = 32;

  std::uint32_t filterBit(std::uint32_t digest) const noexcept {
    return static_cast<std::uint32_t>((std::uint64_t{digest} * 0x9E3779B1u) & 0xFFFFFFFFu) >> _filter_shift;
  }
  std::uint32_t bucketOf(std::uint32_t digest) const noexcept;
  bool mayHold(std::uint32_t digest) const noexcept {
    const std::uint32_t bit = filterBit(digest);
    return (_filter[bit / 64] >> (bit % 64)) & 1;
  }
};

}  // namespace quorix
