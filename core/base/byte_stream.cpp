/*
 * Supplies the base stream's helpers, built on the virtual read, write and seek, and the streams
 * over memory and over a file. The memory stream lends readBuffer a window of raw pointers into
 * its bytes, so its stored position lags until takeWindow counts what was taken; read, write, seek
 * and setSize therefore start with takeWindow and end with pointWindow. The file stream reads
 * ahead, so its descriptor stands past the logical position by the unread bytes, and dropBuffer
 * moves it back before a write or resize. Failures reach the caller as stream exceptions.
 */
#include "core/base/byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <typeinfo>
#include <utility>

namespace quorix {

// Finds the size by seeking to the end and then back, so it needs a stream that can seek;
// descendants that know their size override it.
std::int64_t TStream::getSize() {
  const std::int64_t position = getPosition();
  const std::int64_t size = seek(0, TSeekOrigin::soEnd);
  setPosition(position);
  return size;
}

void TStream::setSize(std::int64_t) {
  throw EStreamError("Stream size cannot be changed");
}

// A position past the end gives 0, not a negative count: size 10 at position 15 leaves 0.
std::int64_t TStream::remaining() {
  return std::max<std::int64_t>(0, getSize() - getPosition());
}

// The slow path of readBuffer, taken when the window holds too few bytes. With 2 bytes left and 4
// asked for, read delivers 2 and this raises, but the position has already moved past those 2.
void TStream::readThrough(void* buffer, std::int64_t count) {
  if (count > 0 && read(buffer, count) != count) throw EReadError();
}

void TStream::writeBuffer(const void* buffer, std::int64_t count) {
  if (count > 0 && write(buffer, count) != count) throw EWriteError();
}

// A count of 0 rewinds the source and takes its whole size, so an empty source copies nothing and
// returns 0.
std::int64_t TStream::copyFrom(TStream& source, std::int64_t count) {
  if (count == 0) {
    source.setPosition(0);
    count = source.getSize();
  }
  constexpr std::int64_t chunk = 64 * 1024;
  // A copy of 200,000 bytes goes as three chunks of 65,536 and one of 3,392; a copy of 100 bytes
  // allocates only 100.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(count, chunk)));
  for (std::int64_t left = count; left > 0;) {
    const std::int64_t n = std::min(left, chunk);
    // A source that ends early raises here, with the earlier chunks already written to this
    // stream.
    source.readBuffer(buffer.data(), n);
    writeBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

// The window is pointed by the first call, when the stream's own class is known.
TMemoryStream::TMemoryStream(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}

// A null _readNext means there is no window and _position is already right. Otherwise the
// pointer's distance from the start is the position: pointed at 4 and with 3 bytes taken, it gives
// 7. This must run before _bytes can reallocate, which would leave the pointer dangling.
void TMemoryStream::takeWindow() noexcept {
  if (_readNext) _position = _readNext - _bytes.data();
}

void TMemoryStream::pointWindow() noexcept {
  // A descendant may watch or refuse reads in its own read: it is given no window.
  if (typeid(*this) != typeid(TMemoryStream)) return;
  const auto size = static_cast<std::int64_t>(_bytes.size());
  if (_position < size) {
    _readNext = _bytes.data() + _position;
    _readEnd = _bytes.data() + size;
  } else {
    // An empty window sends readBuffer to read and leaves _position alone in takeWindow, even when
    // it lies past the end.
    _readNext = _readEnd = nullptr;
  }
}

std::int64_t TMemoryStream::read(void* buffer, std::int64_t count) {
  takeWindow();
  const auto size = static_cast<std::int64_t>(_bytes.size());
  if (count <= 0 || _position >= size) return 0;
  const std::int64_t n = std::min(count, size - _position);
  std::memcpy(buffer, _bytes.data() + _position, static_cast<std::size_t>(n));
  _position += n;
  pointWindow();
  return n;
}

std::int64_t TMemoryStream::write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  takeWindow();
  const std::int64_t end = _position + count;
  // Writing past the end fills the gap with zeros: 4 bytes, position 10 and a write of 2 give 12
  // bytes, with 4 to 9 zero.
  if (end > static_cast<std::int64_t>(_bytes.size())) _bytes.resize(static_cast<std::size_t>(end));
  std::memcpy(_bytes.data() + _position, buffer, static_cast<std::size_t>(count));
  _position = end;
  pointWindow();
  return count;
}

std::int64_t TMemoryStream::seek(std::int64_t offset, TSeekOrigin origin) {
  takeWindow();
  switch (origin) {
    case TSeekOrigin::soBeginning:
      _position = offset;
      break;
    case TSeekOrigin::soCurrent:
      _position += offset;
      break;
    case TSeekOrigin::soEnd:
      _position = static_cast<std::int64_t>(_bytes.size()) + offset;
      break;
  }
  // A move before the start stops at 0; one past the end is kept, and the bytes grow only on a
  // write.
  _position = std::max<std::int64_t>(0, _position);
  pointWindow();
  return _position;
}

void TMemoryStream::setSize(std::int64_t size) {
  takeWindow();
  _bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, size)));
  _position = std::min(_position, static_cast<std::int64_t>(_bytes.size()));
  pointWindow();
}

std::vector<std::uint8_t> TMemoryStream::takeBytes() noexcept {
  _position = 0;
  _readNext = _readEnd = nullptr;
  return std::exchange(_bytes, {});
}

void TMemoryStream::clear() noexcept {
  _bytes.clear();
  _position = 0;
  // Without this, readBuffer could still hand out the cleared bytes through the old pointers.
  _readNext = _readEnd = nullptr;
}

std::string SystemErrorText(int error) {
  char text[256];
  // The GNU variant returns the text, which may or may not be the buffer.
  return strerror_r(error, text, sizeof text);
}

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : _fileName(fileName) {
  // Non-blocking, so that a pipe or a device under the name cannot hang the open; only regular
  // files are taken.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case TFileMode::fmCreate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case TFileMode::fmOpenRead:
      flags |= O_RDONLY;
      break;
    case TFileMode::fmOpenWrite:
      flags |= O_WRONLY;
      break;
    case TFileMode::fmOpenReadWrite:
      flags |= O_RDWR;
      break;
  }
  do {
    _fd = ::open(fileName.c_str(), flags, 0666);
  } while (_fd < 0 && errno == EINTR);
  // The destructor does not run when the constructor throws, so the descriptor is closed here.
  // Callers build the reason text first, before close can change errno.
  const auto refuse = [&](const std::string& reason) {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
    if (mode == TFileMode::fmCreate)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
  };
  if (_fd < 0) refuse(SystemErrorText(errno));
  struct stat info;
  if (::fstat(_fd, &info) != 0) refuse(SystemErrorText(errno));
  // A folder opens without error for reading, so it is caught here and given the system's own text
  // for it.
  if (S_ISDIR(info.st_mode)) refuse(SystemErrorText(EISDIR));
  if (!S_ISREG(info.st_mode)) refuse("It is not a regular file");
  _size = info.st_size;
  ::fcntl(_fd, F_SETFL, ::fcntl(_fd, F_GETFL) & ~O_NONBLOCK);
}

TFileStream::~TFileStream() {
  closeDescriptor();
}

int TFileStream::closeDescriptor() noexcept {
  if (_fd < 0) return 0;
  // _fd is cleared before the close, so a second call does nothing and cannot close a number the
  // system has since reused.
  const int result = ::close(std::exchange(_fd, -1));
  // After EINTR the descriptor is closed all the same.
  return result == 0 || errno == EINTR ? 0 : errno;
}

namespace {
constexpr std::size_t FileBufferSize = 64 * 1024;
}  // namespace

// Loops because one system read may return less than asked; 0 means the end of the file. It leaves
// _position to the caller.
std::int64_t TFileStream::readDirect(std::uint8_t* target, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::read(_fd, target + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    // A failing disk is no end of the data.
    if (n < 0) throw EReadError("Cannot read file \"" + _fileName + "\". " + SystemErrorText(errno));
    if (n == 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::read(void* buffer, std::int64_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    if (_next == _end) {
      // Large requests go straight to the file; small ones through a fresh buffer.
      if (count - done >= static_cast<std::int64_t>(FileBufferSize)) {
        // The descriptor is about to pass the buffered bytes, so they are marked gone and seek
        // cannot move back into them.
        _next = _end = 0;
        done += readDirect(bytes + done, count - done);
        break;
      }
      _buffer.resize(FileBufferSize);
      _next = 0;
      _end = static_cast<std::size_t>(readDirect(_buffer.data(), static_cast<std::int64_t>(FileBufferSize)));
      if (_end == 0) break;
    }
    // With 40 bytes buffered and 100 asked for, this copies 40, the next turn refills the buffer,
    // and 60 more follow.
    const std::size_t n = std::min(static_cast<std::size_t>(count - done), _end - _next);
    std::memcpy(bytes + done, _buffer.data() + _next, n);
    _next += n;
    done += static_cast<std::int64_t>(n);
  }
  _position += done;
  // A file that grew behind the stream's back shows the bytes read.
  _size = std::max(_size, _position);
  return done;
}

void TFileStream::dropBuffer() {
  // With nothing unread, the descriptor already stands at the position. After reading 10 bytes of
  // a 1,000-byte file it stands at 1,000, and the lseek below brings it back to 10.
  if (_next == _end) return;
  _next = _end = 0;
  if (::lseek(_fd, _position, SEEK_SET) < 0)
    throw EStreamError("Cannot seek in file \"" + _fileName + "\". " + SystemErrorText(errno));
}

std::int64_t TFileStream::write(const void* buffer, std::int64_t count) {
  dropBuffer();
  std::int64_t done = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(_fd, bytes + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EWriteError("Cannot write file \"" + _fileName + "\". " + SystemErrorText(errno));
    // Stops with a short count, which writeBuffer turns into EWriteError.
    if (n == 0) break;
    done += n;
  }
  _position += done;
  _size = std::max(_size, _position);
  return done;
}

std::int64_t TFileStream::seek(std::int64_t offset, TSeekOrigin origin) {
  if (origin != TSeekOrigin::soEnd) {
    // A relative move is made absolute from _position, because the descriptor's own offset is
    // ahead by the bytes not yet taken.
    const std::int64_t target = origin == TSeekOrigin::soBeginning ? offset : _position + offset;
    // Within what was read ahead (or read last): no system call.
    const auto back = static_cast<std::int64_t>(_next), ahead = static_cast<std::int64_t>(_end - _next);
    // After reading 10 of 1,000 buffered bytes, back is 10 and ahead is 990, so any target from 0
    // to 1,000 only moves _next.
    if (_end > 0 && target >= _position - back && target <= _position + ahead) {
      _next = static_cast<std::size_t>(static_cast<std::int64_t>(_next) + (target - _position));
      _position = target;
      return _position;
    }
    offset = target;
  }
  const off_t position = ::lseek(_fd, offset, origin == TSeekOrigin::soEnd ? SEEK_END : SEEK_SET);
  if (position < 0)
    throw EStreamError("Cannot seek in file \"" + _fileName + "\". " + SystemErrorText(errno));
  // Reached only when lseek succeeded, so a refused move, such as one to a negative offset, leaves
  // the buffer and position as they were.
  _next = _end = 0;
  _position = position;
  return _position;
}

std::int64_t TFileStream::getSize() {
  return _size;
}

void TFileStream::setSize(std::int64_t size) {
  dropBuffer();
  if (::ftruncate(_fd, size) != 0) throw EWriteError();
  _size = size;
  // Shrinking the file below the position brings the position back to the new end.
  if (_position > size) setPosition(size);
}

}  // namespace quorix
