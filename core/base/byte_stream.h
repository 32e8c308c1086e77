// Byte streams: the positioned, sized sequence of bytes that the class stream, the file layers and
// the undo buffer read and write. A stream belongs to whoever made or received it; layers that wrap
// another stream own it unless they say otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/exceptions.h"

namespace quorix {

// Four ASCII letters, in file order, as one little-endian 32-bit value.
using TSignature = std::uint32_t;

consteval TSignature MakeSignature(const char (&letters)[5]) {
  return static_cast<TSignature>(static_cast<unsigned char>(letters[0])) |
         static_cast<TSignature>(static_cast<unsigned char>(letters[1])) << 8 |
         static_cast<TSignature>(static_cast<unsigned char>(letters[2])) << 16 |
         static_cast<TSignature>(static_cast<unsigned char>(letters[3])) << 24;
}

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
// A read that could not deliver every byte asked for.
class EReadError : public EStreamError {
 public:
  EReadError() : EStreamError("Stream read error") {}
  using EStreamError::EStreamError;
};
// A write that could not store every byte given (a full disk, a failing layer).
class EWriteError : public EStreamError {
 public:
  EWriteError() : EStreamError("Stream write error") {}
  using EStreamError::EStreamError;
};
// A file that could not be opened or created; the message names the full path and the system's
// reason: Cannot open file "%s". %s
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // Reads up to count bytes; returns how many were read (fewer only at the end of the data).
  virtual std::int64_t read(void* buffer, std::int64_t count) = 0;
  // Writes up to count bytes; returns how many were written (fewer only when the stream is full).
  virtual std::int64_t write(const void* buffer, std::int64_t count) = 0;
  // Moves the position and returns the new one.
  virtual std::int64_t seek(std::int64_t offset, TSeekOrigin origin) = 0;

  virtual std::int64_t getSize();
  // Streams that cannot change their size raise EStreamError.
  virtual void setSize(std::int64_t size);

  std::int64_t getPosition() { return seek(0, TSeekOrigin::soCurrent); }
  void setPosition(std::int64_t position) { seek(position, TSeekOrigin::soBeginning); }
  // Bytes left between the position and the end.
  std::int64_t remaining();
  // At least the bytes still to be read, answered without reading them: readers check stored
  // counts against it before they allocate. remaining() unless a layer can only bound it.
  virtual std::int64_t available() { return remaining(); }

  // Reads exactly count bytes or raises EReadError. Inline, so that a small value a stream holds
  // in memory is copied without a call.
  [[gnu::always_inline]] void readBuffer(void* buffer, std::int64_t count) {
    if (count > 0 && count <= _readEnd - _readNext) {
      std::memcpy(buffer, _readNext, static_cast<std::size_t>(count));
      _readNext += count;
      return;
    }
    readThrough(buffer, count);
  }
  // Writes exactly count bytes or raises EWriteError.
  void writeBuffer(const void* buffer, std::int64_t count);
  // Copies count bytes from source (all of it from its start when count is 0); returns the count.
  std::int64_t copyFrom(TStream& source, std::int64_t count);

 protected:
  // The bytes from the position on that a stream over memory lets readBuffer take straight from
  // its storage; such a stream counts what was taken into its position before anything else it
  // does (see TMemoryStream), and points the window anew afterwards. Empty for other streams.
  const std::uint8_t* _readNext = nullptr;
  const std::uint8_t* _readEnd = nullptr;

 private:
  void readThrough(void* buffer, std::int64_t count);
};

// A stream over bytes in memory, growing as it is written.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes);

  std::int64_t read(void* buffer, std::int64_t count) override;
  std::int64_t write(const void* buffer, std::int64_t count) override;
  std::int64_t seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t getSize() override { return static_cast<std::int64_t>(_bytes.size()); }
  void setSize(std::int64_t size) override;

  const std::vector<std::uint8_t>& getBytes() const noexcept { return _bytes; }
  std::uint8_t* getMemory() noexcept { return _bytes.data(); }
  // Hands the bytes over and leaves the stream empty.
  std::vector<std::uint8_t> takeBytes() noexcept;
  void clear() noexcept;

 private:
  // What readBuffer took from the window, counted into the position; the window anew.
  void takeWindow() noexcept;
  void pointWindow() noexcept;

  std::vector<std::uint8_t> _bytes;
  std::int64_t _position = 0;
};

// Open modes of file streams.
enum class TFileMode {
  fmCreate,         // create or truncate, read and write
  fmOpenRead,       // existing file, read only
  fmOpenWrite,      // existing file, write only
  fmOpenReadWrite,  // existing file, read and write
};

// A stream over a file on disk.
class TFileStream : public TStream {
 public:
  // Raises EFOpenError (or EFCreateError for fmCreate) with the path and the system's reason; a
  // name that is no regular file (a folder, a pipe, a device) is refused without waiting on it.
  // Reading and writing raise EReadError and EWriteError with the system's reason when the disk
  // fails.
  TFileStream(const std::string& fileName, TFileMode mode);
  ~TFileStream() override;

  // Reads go through a buffer (a class stream asks for a few bytes at a time), and the position and
  // size are kept here: reading, moving within what was read and asking for the position or size
  // take no system call. The size is the file's when it was opened, followed through this stream's
  // own writes.
  std::int64_t read(void* buffer, std::int64_t count) override;
  std::int64_t write(const void* buffer, std::int64_t count) override;
  std::int64_t seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t getSize() override;
  void setSize(std::int64_t size) override;

  const std::string& getFileName() const noexcept { return _fileName; }

 protected:
  // A stream over a descriptor a descendant opened; it is closed with the stream.
  TFileStream(std::string fileName, int descriptor) noexcept
      : _fileName(std::move(fileName)), _fd(descriptor) {}
  int getDescriptor() const noexcept { return _fd; }
  // Closes the descriptor now; 0, or the system's error number.
  int closeDescriptor() noexcept;

 private:
  // Reads straight into target; raises EReadError when the disk fails.
  std::int64_t readDirect(std::uint8_t* target, std::int64_t count);
  // Puts the descriptor at the position and forgets the buffer, before a write or a resize.
  void dropBuffer();

  std::string _fileName;
  int _fd = -1;
  std::int64_t _position = 0;
  std::int64_t _size = 0;
  // Bytes read ahead: those from _next to _end follow the position.
  std::vector<std::uint8_t> _buffer;
  std::size_t _next = 0, _end = 0;
};

// The system's text for an error number, for messages such as Cannot open file "%s". %s
std::string SystemErrorText(int error);

}  // namespace quorix
