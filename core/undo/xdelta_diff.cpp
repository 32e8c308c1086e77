/*
 * Finishes the writer's open command: a reference is written only now, when nothing can extend it
 * further, while a literal's bytes are already out and just its length is filled in.
 */
#include "core/undo/xdelta_diff.h"

#include <utility>

namespace quorix {

void CDiffWriter::flush() {
  switch (_state) {
    case TDiffState::diff_reference:
      _buf.writeByte(static_cast<std::uint8_t>(TDiffState::diff_reference));
      _buf.writeInteger(static_cast<std::int32_t>(_size));
      _buf.writeInteger(static_cast<std::int32_t>(_offset));
      break;
    case TDiffState::diff_literal:
      // Opcode and length take 5 bytes: from 10 to 18, the length is 3.
      _buf.patchInteger(_literal_start + 1,
                        static_cast<std::int32_t>(_buf.getPosition() - _literal_start - 5));
      break;
    case TDiffState::diff_unasigned:
      break;
  }
  _state = TDiffState::diff_unasigned;
}

std::vector<std::uint8_t> CDiffWriter::close() {
  flush();
  return std::exchange(_out, {});
}

}  // namespace quorix
