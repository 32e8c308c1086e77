// The writer of delta commands. A delta is a sequence of commands, integers 32-bit signed
// little-endian:
//   reference  1, size, offset        append size bytes of the base from offset
//   literal    2, length, the bytes   append the bytes that follow
// Adjacent references merge into one command, and literal bytes gather into one command until a
// reference interrupts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/undo/xdelta_stream.h"

namespace quorix {

enum class TDiffState : std::uint8_t {
  diff_unasigned = 0,  // no command open
  diff_reference = 1,
  diff_literal = 2,
};

struct IDiffWriter : virtual IInterface {
  static constexpr TGUID iid = "{76948083-F211-46A1-AAA9-97FAEA0C603D}"_guid;
  virtual void reference(std::uint32_t offset, std::uint32_t size) = 0;
  virtual void literalByte(std::uint8_t value) = 0;
  virtual void literal(const std::uint8_t* bytes, std::size_t count) = 0;
};

class CDiffWriter final : public Implements<TSafeInterfacedObject, IDiffWriter> {
 public:
  CDiffWriter() = default;

  void reference(std::uint32_t offset, std::uint32_t size) override {
    if (_state == TDiffState::diff_reference && offset == _offset + _size) {
      _size += size;
      return;
    }
    flush();
    _state = TDiffState::diff_reference;
    _offset = offset;
    _size = size;
  }
  void literalByte(std::uint8_t value) override { literal(&value, 1); }
  void literal(const std::uint8_t* bytes, std::size_t count) override {
    if (count == 0) return;
    if (_state != TDiffState::diff_literal) {
      flush();
      _state = TDiffState::diff_literal;
      _literal_start = _buf.getPosition();
      _buf.writeByte(static_cast<std::uint8_t>(TDiffState::diff_literal));
      _buf.writeInteger(0);  // the length, set when the literal is written out
    }
    _buf.writeBytes(bytes, count);
  }

  // Writes out the open command and hands over the delta; the writer is empty afterwards.
  std::vector<std::uint8_t> close();

 private:
  void flush();

  std::vector<std::uint8_t> _out;
  TByteStream _buf{_out};
  TDiffState _state = TDiffState::diff_unasigned;
  std::uint32_t _offset = 0;  // the open reference
  std::uint32_t _size = 0;
  std::size_t _literal_start = 0;  // where the open literal's command begins in _out
};

}  // namespace quorix
