/*
 * Puts a zlib stream between a caller and the stream beneath, one class for each direction.
 * Writing gathers bytes in a buffer, deflates it each time it is full, and needs finish to flush
 * the rest and the zlib trailer. Reading hands out bytes from a buffer of inflated data or
 * inflates straight into the caller's memory. An error inside zlib or the stream beneath during
 * this work marks the layer as failed, and later reads or writes then throw, since the zlib state
 * no longer matches the data.
 */
#include "core/stream/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace quorix {

namespace {

// Large enough that zlib works in long runs, small enough to stay in the cache.
constexpr std::size_t BufferSize = 64 * 1024;
// No file of the system inflates to more; a layer that does is damaged or hostile.
constexpr std::size_t MaxInflatedSize = std::size_t{1} << 30;

// zlib sets msg only for some errors; the general text for the code stands in when it is null.
[[noreturn]] void RaiseZlibError(const z_stream& zs, int code) {
  throw EZlibError(zs.msg ? zs.msg : zError(code));
}

}  // namespace

// --- TEncompressionStream ---

struct TEncompressionStream::TState {
  // zlib's internal state points back to this structure, so it must keep its address after
  // deflateInit; holding TState by pointer ensures that.
  z_stream zs{};
  // Set only after deflateInit succeeds, so the destructor does not end a stream that was never
  // set up.
  bool started = false;
  std::vector<std::uint8_t> in = std::vector<std::uint8_t>(BufferSize);
  std::size_t pending = 0;  // bytes waiting in `in`
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(BufferSize);
  std::int64_t written = 0;  // bytes accepted from the caller

  ~TState() {
    if (started) deflateEnd(&zs);
  }
};

TEncompressionStream::TEncompressionStream(TSignature signature, std::unique_ptr<TStream> base)
    : TLayerStream(std::move(base)), _state(std::make_unique<TState>()) {
  WriteSignature(*_base, signature);
  const std::uint32_t reserved = 0;
  _base->writeBuffer(&reserved, sizeof reserved);
  const int code = deflateInit(&_state->zs, Z_DEFAULT_COMPRESSION);
  if (code != Z_OK) RaiseZlibError(_state->zs, code);
  _state->started = true;
}

TEncompressionStream::~TEncompressionStream() {
  // Called here rather than left to the base destructor, because there _state would be gone and
  // virtual calls would no longer reach this class.
  finishOnDestruction();
}

std::int64_t TEncompressionStream::read(void*, std::int64_t) {
  return 0;
}

std::int64_t TEncompressionStream::write(const void* buffer, std::int64_t count) {
  if (_failed || _finished) throw EWriteError();
  auto* bytes = static_cast<const std::uint8_t*>(buffer);
  for (std::int64_t left = count; left > 0;) {
    // There is always room here, because a full buffer is deflated at once. Writing 100000 bytes
    // into an empty buffer deflates 65536 and leaves 34464 pending. A negative count skips the
    // loop and yields 0.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(left), BufferSize - _state->pending);
    std::memcpy(_state->in.data() + _state->pending, bytes, n);
    _state->pending += n;
    bytes += n;
    left -= static_cast<std::int64_t>(n);
    if (_state->pending == BufferSize) deflatePending(Z_NO_FLUSH);
  }
  _state->written += std::max<std::int64_t>(count, 0);
  return std::max<std::int64_t>(count, 0);
}

void TEncompressionStream::deflatePending(int flush) {
  z_stream& zs = _state->zs;
  zs.next_in = _state->in.data();
  zs.avail_in = static_cast<uInt>(_state->pending);
  try {
    int code;
    do {
      zs.next_out = _state->out.data();
      zs.avail_out = static_cast<uInt>(BufferSize);
      code = deflate(&zs, flush);
      // Z_BUF_ERROR is let through: it only means no progress was possible, as when the previous
      // call filled the output exactly and nothing was left over.
      if (code == Z_STREAM_ERROR) RaiseZlibError(zs, code);
      // A full output buffer may hide more output, so deflate is called again until space is left,
      // by which time all input is consumed. Z_FINISH must also go on until Z_STREAM_END, or the
      // trailer would be cut short.
      _base->writeBuffer(_state->out.data(), static_cast<std::int64_t>(BufferSize - zs.avail_out));
    } while (zs.avail_out == 0 || (flush == Z_FINISH && code != Z_STREAM_END));
  } catch (...) {
    _failed = true;
    throw;
  }
  _state->pending = 0;
}

void TEncompressionStream::finish() {
  if (_finished) return;
  if (_failed) throw EWriteError();
  // Runs even with nothing pending, since the end of the zlib stream must still be written.
  // _finished is set only on success; after a failure a further call throws EWriteError.
  deflatePending(Z_FINISH);
  _finished = true;
}

std::int64_t TEncompressionStream::getLayerPosition() const {
  return _state->written;
}

// --- TDecompressionStream ---

struct TDecompressionStream::TState {
  z_stream zs{};
  bool started = false;
  bool ended = false;  // the zlib stream is complete
  std::vector<std::uint8_t> in = std::vector<std::uint8_t>(BufferSize);
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(BufferSize);
  // Bytes from outPos up to outEnd are ready; equal values mean the buffer is empty.
  std::size_t outPos = 0, outEnd = 0;  // inflated bytes not yet delivered
  std::int64_t delivered = 0;
  std::int64_t start = 0;  // where the zlib stream begins in the stream beneath
  std::int64_t size = -1;  // the inflated size, once counted

  ~TState() {
    if (started) inflateEnd(&zs);
  }
};

TDecompressionStream::TDecompressionStream(TSignature signature, std::unique_ptr<TStream> base)
    : TLayerStream(std::move(base)), _state(std::make_unique<TState>()) {
  const TSignature found = ReadSignature(*_base);
  std::uint32_t reserved;
  _base->readBuffer(&reserved, sizeof reserved);
  if (found != signature) throw EWrongSignature(SignatureText(found));
  // Taken after the signature and the word, so that getSize can restart inflation here; with the
  // header at position 0 this is 8.
  _state->start = _base->getPosition();
  const int code = inflateInit(&_state->zs);
  if (code != Z_OK) RaiseZlibError(_state->zs, code);
  _state->started = true;
}

TDecompressionStream::~TDecompressionStream() = default;

std::size_t TDecompressionStream::inflateInto(std::uint8_t* target, std::size_t size) {
  z_stream& zs = _state->zs;
  zs.next_out = target;
  // avail_out is narrower than size_t, so one call is capped at 1 GiB and may return less than
  // asked; the callers loop.
  zs.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
  const uInt wanted = zs.avail_out;
  try {
    while (zs.avail_out > 0 && !_state->ended) {
      if (zs.avail_in == 0) {
        // Reads a whole buffer ahead, so the stream beneath can end up positioned past the end of
        // the zlib data.
        const std::int64_t n = _base->read(_state->in.data(), static_cast<std::int64_t>(BufferSize));
        if (n <= 0) throw EZlibError("unexpected end of file");
        zs.next_in = _state->in.data();
        zs.avail_in = static_cast<uInt>(n);
      }
      const int code = inflate(&zs, Z_NO_FLUSH);
      if (code == Z_STREAM_END) {
        _state->ended = true;
      } else if (code != Z_OK && code != Z_BUF_ERROR) {
        // Z_NEED_DICT is a positive code and not an error to zlib, but no dictionary is available
        // here, so it is reported as damaged data.
        RaiseZlibError(zs, code == Z_NEED_DICT ? Z_DATA_ERROR : code);
      }
    }
  } catch (...) {
    _failed = true;
    throw;
  }
  return wanted - zs.avail_out;
}

std::int64_t TDecompressionStream::read(void* buffer, std::int64_t count) {
  if (_failed) throw EZlibError("data error");
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const auto wanted = static_cast<std::size_t>(count - done);
    // Buffered bytes go out first, which keeps the order right before a large request is inflated
    // in place.
    if (_state->outPos == _state->outEnd) {
      if (_state->ended) break;
      // Requests of a buffer's size or more are inflated in place; smaller ones (a class stream's
      // numbers) through the buffer, since inflating in small steps costs more than copying.
      if (wanted >= BufferSize) {
        done += static_cast<std::int64_t>(inflateInto(bytes + done, wanted));
        continue;
      }
      _state->outPos = 0;
      // May yield 0 when only the trailer was left; the next round then sees ended and stops. A
      // read of 8 bytes normally fills 65536 and leaves 65528 for later.
      _state->outEnd = inflateInto(_state->out.data(), BufferSize);
      continue;
    }
    const std::size_t n = std::min(wanted, _state->outEnd - _state->outPos);
    std::memcpy(bytes + done, _state->out.data() + _state->outPos, n);
    _state->outPos += n;
    done += static_cast<std::int64_t>(n);
  }
  _state->delivered += done;
  return done;
}

std::int64_t TDecompressionStream::write(const void*, std::int64_t) {
  return 0;
}

std::int64_t TDecompressionStream::getSize() {
  if (_failed) throw EZlibError("data error");
  TState& state = *_state;
  // All that zlib has produced so far, including bytes still in the buffer, and so the point to
  // which the second pass must return.
  const std::int64_t inflated = state.delivered + static_cast<std::int64_t>(state.outEnd - state.outPos);
  if (state.ended) return inflated;
  if (state.size >= 0) return state.size;
  // The size shows only at the end of the zlib stream. The rest is inflated and counted, then the
  // stream inflated again from its start up to where reading is: memory stays a buffer's, however
  // much a hostile layer inflates to.
  std::vector<std::uint8_t> scratch(BufferSize);
  const auto inflateUpTo = [&](std::int64_t limit) {
    std::int64_t count = 0;
    while (!state.ended && count < limit) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(limit - count, BufferSize));
      count += static_cast<std::int64_t>(inflateInto(scratch.data(), n));
    }
    return count;
  };
  // The extra byte lets a rest of exactly 1 GiB reach its end marker: with the output already
  // full, zlib would have had no call in which to report it.
  const std::int64_t rest = inflateUpTo(static_cast<std::int64_t>(MaxInflatedSize) + 1);
  if (!state.ended) {
    _failed = true;
    throw EZlibError("inflated data too large");
  }
  state.size = inflated + rest;
  try {
    const int code = inflateReset(&state.zs);
    if (code != Z_OK) RaiseZlibError(state.zs, code);
    _base->setPosition(state.start);
    // Drops input left from the first pass, which belongs to a later place than the start. The
    // stream beneath must be able to seek back.
    state.zs.avail_in = 0;
    state.ended = false;
  } catch (...) {
    _failed = true;
    throw;
  }
  // Only scratch is overwritten, so the buffered bytes stay valid. With 100 delivered and 65436
  // buffered, 65536 bytes are discarded and the next fill continues right behind the buffer.
  if (inflateUpTo(inflated) != inflated) {
    _failed = true;
    throw EZlibError("data error");
  }
  return state.size;
}

std::int64_t TDecompressionStream::available() {
  if (_failed) throw EZlibError("data error");
  constexpr std::int64_t MaxDeflateRatio = 1032;
  const TState& state = *_state;
  const auto buffered = static_cast<std::int64_t>(state.outEnd - state.outPos);
  if (state.ended) return buffered;
  // Input already fetched but not yet inflated counts along with what remains beneath.
  const std::int64_t compressed = static_cast<std::int64_t>(state.zs.avail_in) + _base->remaining();
  // The clamp keeps the product within half the range, leaving room for the buffered bytes. With
  // 100 buffered and 10 compressed bytes left, the bound is 100 + 10320 = 10420.
  return buffered + std::min(compressed, std::numeric_limits<std::int64_t>::max() / (2 * MaxDeflateRatio)) *
                        MaxDeflateRatio;
}

std::int64_t TDecompressionStream::getLayerPosition() const {
  // Counts only bytes handed to the caller; those waiting in the buffer are not yet part of the
  // position.
  return _state->delivered;
}

}  // namespace quorix
