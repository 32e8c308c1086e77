/*
 * Indexes a base by the checksums of its aligned 64-byte blocks, so that a window of other data is
 * found without scanning the base. The constructor builds a digest per block, a bit filter, and
 * the blocks grouped by bucket in one array, with _first marking where each group begins. A lookup
 * narrows from filter to bucket to digest and lets the bytes decide; isBlock tests one guessed
 * offset without the first two.
 */
#include "core/undo/xdelta_table.h"

#include <cstring>

#include "core/undo/xdelta_slide.h"

namespace quorix {

namespace {

bool SameBlock(const std::uint8_t* a, const std::uint8_t* b) noexcept {
  return std::memcmp(a, b, DeltaBlockSize) == 0;
}

}  // namespace

// A trailing partial block is not indexed: a base of 200 bytes gives 3 blocks, and its last 8
// bytes match nothing.
CHashTable::CHashTable(std::span<const std::uint8_t> base)
    : _base(base), _digests(base.size() / DeltaBlockSize), _listed(_digests.size()) {
  const std::size_t count = _digests.size();
  std::uint32_t buckets = 1;
  while (buckets < BucketCount && buckets < count) buckets *= 2;
  // A power of two minus one serves as a mask: 5 blocks give 8 buckets and mask 7.
  _bucket_mask = buckets - 1;
  // About eight filter bits per block, at least 4096 and at most 2^23 (1 MB).
  std::uint32_t filter_bits = 12;
  while (filter_bits < 23 && (std::size_t{1} << filter_bits) < count * 8) ++filter_bits;
  _filter.assign((std::size_t{1} << filter_bits) / 64, 0);
  _filter_shift = 32 - filter_bits;
  // Counting sort by bucket, in ascending offsets, so that each bucket keeps the order in which
  // its blocks were added: sizes, then starts, then the blocks.
  std::vector<std::uint32_t> start(buckets + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    TSlide slide;
    slide.init(base.data() + i * DeltaBlockSize);
    _digests[i] = slide.digest();
    // Counting one slot further on lets the running sum give starts: sizes 2, 0, 3 become 0, 2, 2,
    // 5.
    ++start[bucketOf(_digests[i]) + 1];
    // Digests may share a bit, so a set bit proves nothing, but a clear one rules the digest out.
    const std::uint32_t bit = filterBit(_digests[i]);
    _filter[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
  for (std::uint32_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  std::vector<TBlock> sorted(count);
  for (std::size_t i = 0; i < count; ++i) {
    sorted[next[bucketOf(_digests[i])]++] =
        TBlock{_digests[i], static_cast<std::uint32_t>(i * DeltaBlockSize)};
  }
  // Keep the first block of every content in each bucket.
  _first.resize(buckets + 1);
  _blocks.reserve(count);
  for (std::uint32_t b = 0; b < buckets; ++b) {
    _first[b] = static_cast<std::uint32_t>(_blocks.size());
    for (std::uint32_t k = start[b]; k < start[b + 1]; ++k) {
      const TBlock& block = sorted[k];
      bool repeated = false;
      // Equal blocks have equal digests and so share a bucket, which makes searching this bucket
      // enough. The lowest offset survives.
      for (std::uint32_t j = _first[b]; j < _blocks.size() && !repeated; ++j) {
        repeated = _blocks[j]._digest == block._digest &&
                   SameBlock(base.data() + _blocks[j]._offset, base.data() + block._offset);
      }
      if (!repeated) {
        _blocks.push_back(block);
        // Unlisted repeats are refused by isBlock too, so both lookups name the same copy.
        _listed[block._offset / DeltaBlockSize] = true;
      }
    }
  }
  // The extra entry ends the last bucket.
  _first[buckets] = static_cast<std::uint32_t>(_blocks.size());
}

std::uint32_t CHashTable::bucketOf(std::uint32_t digest) const noexcept {
  return DigestBucket(digest) & _bucket_mask;
}

std::optional<std::uint32_t> CHashTable::findBlock(std::uint32_t digest,
                                                   const std::uint8_t* window) const noexcept {
  if (!mayHold(digest)) return std::nullopt;
  const std::uint32_t bucket = bucketOf(digest);
  for (std::uint32_t i = _first[bucket], end = _first[bucket + 1]; i < end; ++i) {
    const TBlock& block = _blocks[i];
    if (block._digest == digest && SameBlock(_base.data() + block._offset, window)) return block._offset;
  }
  return std::nullopt;
}

bool CHashTable::isBlock(std::uint32_t offset, std::uint32_t digest,
                         const std::uint8_t* window) const noexcept {
  const std::size_t index = offset / DeltaBlockSize;
  // The index is checked before it is used, and unaligned offsets such as 1 fail at once.
  return offset % DeltaBlockSize == 0 && index < _digests.size() && _digests[index] == digest &&
         _listed[index] && SameBlock(_base.data() + offset, window);
}

}  // namespace quorix
