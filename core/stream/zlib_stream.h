// The zlib layer: a 4-byte signature, a 32-bit word written as 0 and never checked, then one zlib
// stream (RFC 1950) at zlib's default level holding the data.
#pragma once

#include <memory>

#include "core/stream/streams.h"

namespace quorix {

// zlib could not compress or a compressed stream is damaged; the message is zlib's own.
class EZlibError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// Compresses what is written to it into the stream beneath.
class TEncompressionStream : public TLayerStream {
 public:
  // Writes the signature and the 32-bit 0 at once.
  TEncompressionStream(TSignature signature, std::unique_ptr<TStream> base);
  ~TEncompressionStream() override;

  std::int64_t read(void* buffer, std::int64_t count) override;
  std::int64_t write(const void* buffer, std::int64_t count) override;
  std::int64_t getSize() override { return getLayerPosition(); }
  // Ends the zlib stream and writes the rest of it.
  void finish() override;

 protected:
  std::int64_t getLayerPosition() const override;

 private:
  struct TState;
  void deflatePending(int flush);

  std::unique_ptr<TState> _state;
};

// Inflates what it reads from the stream beneath.
class TDecompressionStream : public TLayerStream {
 public:
  // Reads the signature and the word after it; EWrongSignature when the signature differs.
  TDecompressionStream(TSignature signature, std::unique_ptr<TStream> base);
  ~TDecompressionStream() override;

  // Raises EZlibError when the compressed data is damaged or ends before the zlib stream does.
  std::int64_t read(void* buffer, std::int64_t count) override;
  std::int64_t write(const void* buffer, std::int64_t count) override;
  // The inflated size shows only at the end of the zlib stream, so asking for it inflates the rest
  // once, counting (EZlibError beyond 1 GiB), and again up to the position; memory stays a
  // buffer's.
  std::int64_t getSize() override;
  // A bound from the compressed bytes left (deflate expands by at most 1032 to 1), without
  // inflating them.
  std::int64_t available() override;

 protected:
  std::int64_t getLayerPosition() const override;

 private:
  struct TState;
  // Inflates up to size bytes into target; answers how many came.
  std::size_t inflateInto(std::uint8_t* target, std::size_t size);

  std::unique_ptr<TState> _state;
};

}  // namespace quorix
