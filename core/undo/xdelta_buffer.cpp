/*
 * Encodes a target as references into a base plus literal bytes, and rebuilds it from the two.
 * Encoding indexes the base in a CHashTable, slides a TScanner over the target and sends matches,
 * and the bytes between them, to a CDiffWriter; decoding walks the commands directly. A delta
 * carries no checksum of its base, so it must be applied to the very bytes it was made from: other
 * bytes of sufficient length give a wrong target without an error.
 */
#include "core/undo/xdelta_buffer.h"

#include <limits>
#include <optional>

#include "core/undo/xdelta_diff.h"
#include "core/undo/xdelta_scanner.h"
#include "core/undo/xdelta_table.h"

namespace quorix {

namespace {

constexpr std::size_t MaxDeltaSize = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::vector<std::uint8_t> MakeDelta(std::span<const std::uint8_t> base,
                                    std::span<const std::uint8_t> target) {
  if (base.size() > MaxDeltaSize || target.size() > MaxDeltaSize) {
    throw EDeltaError("A delta cannot describe data of 2 GB or more");
  }
  const CHashTable table(base);
  CDiffWriter writer;
  TScanner scanner(target);
  // Bytes without a match gather from here until the next match.
  std::size_t literal_from = 0;
  // After a match the next window most often continues the base at the following block.
  std::uint32_t expected = 1;  // never a block's offset
  while (scanner.hasWindow()) {
    std::optional<std::uint32_t> offset;
    // Trying the following block first spares the lookup and keeps references consecutive, so that
    // the writer can merge them: matches at 0 and 64 become one reference of size 128.
    if (table.isBlock(expected, scanner.digest(), scanner.window())) {
      offset = expected;
    } else {
      offset = table.findBlock(scanner.digest(), scanner.window());
    }
    if (offset) {
      // Between two adjacent matches this is empty, and an empty literal leaves the open reference
      // open for merging.
      writer.literal(target.data() + literal_from, scanner._offset - literal_from);
      writer.reference(*offset, DeltaBlockSize);
      scanner.skipWindow();
      literal_from = scanner._offset;
      expected = *offset + DeltaBlockSize;
    } else {
      scanner.step();
    }
  }
  // The tail holds whatever follows the last match, including the final bytes too few to fill a
  // window.
  writer.literal(target.data() + literal_from, target.size() - literal_from);
  return writer.close();
}

std::vector<std::uint8_t> ApplyDelta(std::span<const std::uint8_t> base,
                                     std::span<const std::uint8_t> delta) {
  // The first pass checks every command and sums the target's length, the second copies.
  const auto walk = [&](auto&& command) {
    for (std::size_t at = 0; at < delta.size();) {
      const std::uint8_t opcode = delta[at];
      if (opcode == static_cast<std::uint8_t>(TDiffState::diff_reference) && delta.size() - at >= 9) {
        const std::int32_t size = ReadDeltaInteger(&delta[at + 1]);
        const std::int32_t offset = ReadDeltaInteger(&delta[at + 5]);
        // Subtracting from the base's size, after the offset is known to lie within it, avoids a
        // sum that could overflow.
        if (size < 0 || offset < 0 || static_cast<std::size_t>(offset) > base.size() ||
            static_cast<std::size_t>(size) > base.size() - static_cast<std::size_t>(offset)) {
          throw EDeltaError("The delta refers outside its base");
        }
        command(base.data() + offset, static_cast<std::size_t>(size));
        at += 9;
      } else if (opcode == static_cast<std::uint8_t>(TDiffState::diff_literal) && delta.size() - at >= 5) {
        const std::int32_t length = ReadDeltaInteger(&delta[at + 1]);
        if (length < 0 || static_cast<std::size_t>(length) > delta.size() - at - 5) {
          throw EDeltaError("The delta ends inside a literal");
        }
        command(delta.data() + at + 5, static_cast<std::size_t>(length));
        at += 5 + static_cast<std::size_t>(length);
      } else {
        throw EDeltaError("The delta holds an unknown or cut command");
      }
    }
  };
  std::size_t total = 0;
  walk([&](const std::uint8_t*, std::size_t n) {
    total += n;
    // References can repeat, so a short delta may describe a huge target; the limit is checked
    // before anything is reserved.
    if (total > MaxDeltaSize) throw EDeltaError("The delta describes data of 2 GB or more");
  });
  // Reserved, not sized: every byte of the target is written once, by its command.
  std::vector<std::uint8_t> target;
  target.reserve(total);
  walk([&](const std::uint8_t* bytes, std::size_t n) { target.insert(target.end(), bytes, bytes + n); });
  return target;
}

}  // namespace quorix
