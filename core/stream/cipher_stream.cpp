/*
 * Puts a cipher between a caller and a base stream. Written bytes gather in a chunk buffer that is
 * enciphered in place and passed down when more data needs the room or the stream finishes;
 * reading refills the same buffer from below, deciphers it and hands it out in pieces. Both
 * directions share the buffer, its position and one cipher object whose state carries over, so
 * chunks must pass strictly in order. The opening function picks the direction, and the key
 * functions at the end supply the text of named settings through a replaceable reader.
 */
#include "core/stream/cipher_stream.h"

#include <algorithm>
#include <cstring>

#include "core/config/ini_files.h"
#include "platform/program_files.h"

namespace quorix {

TCipherStream::TCipherStream(TSignature signature, std::unique_ptr<TStream> base,
                             std::unique_ptr<platform::TCipher> cipher)
    : TLayerStream(std::move(base)), _signature(signature), _cipher(std::move(cipher)), _buffer(ChunkSize) {}

// The derived destructor runs first, so the encoding side can still use the buffered bytes before
// they are overwritten here.
TCipherStream::~TCipherStream() {
  std::fill(_buffer.begin(), _buffer.end(), 0);
}

// --- TEncodingStream ---

TEncodingStream::TEncodingStream(TSignature signature, std::unique_ptr<TStream> base,
                                 std::unique_ptr<platform::TCipher> cipher)
    : TCipherStream(signature, std::move(base), std::move(cipher)) {
  WriteSignature(*_base, _signature);
}

// The call belongs in this class: from a base destructor the virtual finish() would no longer
// reach the override here.
TEncodingStream::~TEncodingStream() {
  finishOnDestruction();
}

std::int64_t TEncodingStream::read(void*, std::int64_t) {
  return 0;
}

std::int64_t TEncodingStream::write(const void* buffer, std::int64_t count) {
  if (_failed || _finished) throw EWriteError();
  auto* bytes = static_cast<const std::uint8_t*>(buffer);
  for (std::int64_t left = count; left > 0;) {
    // Flushing before the copy keeps a full chunk back until another byte arrives. Writing 10000
    // bytes into an empty buffer sends out two chunks of 4096 and leaves 1808 waiting.
    if (_bufpos == ChunkSize) flush();
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(left), ChunkSize - _bufpos);
    std::memcpy(_buffer.data() + _bufpos, bytes, n);
    _bufpos += static_cast<std::uint32_t>(n);
    bytes += n;
    left -= static_cast<std::int64_t>(n);
  }
  _position += std::max<std::int64_t>(count, 0);
  return std::max<std::int64_t>(count, 0);
}

void TEncodingStream::flush() {
  if (_bufpos == 0) return;
  try {
    _cipher->encodeBuffer(_buffer.data(), _bufpos);
    _base->writeBuffer(_buffer.data(), _bufpos);
  } catch (...) {
    // The buffer may already be enciphered and the chaining advanced, so a second attempt could
    // not produce the right bytes. The flag makes each later write() or unfinished finish() throw
    // instead.
    _failed = true;
    throw;
  }
  _bufpos = 0;
}

// A repeated call does nothing. With no data written, flush() returns at once and only the
// signature is in the base stream.
void TEncodingStream::finish() {
  if (_finished) return;
  if (_failed) throw EWriteError();
  flush();
  _finished = true;
}

// --- TDecodingStream ---

TDecodingStream::TDecodingStream(TSignature signature, std::unique_ptr<TStream> base,
                                 std::unique_ptr<platform::TCipher> cipher)
    : TCipherStream(signature, std::move(base), std::move(cipher)) {
  // Reading the signature also moves the base stream to the first enciphered byte, where read()
  // starts.
  const TSignature found = ReadSignature(*_base);
  if (found != _signature) throw EWrongSignature(SignatureText(found));
}

std::int64_t TDecodingStream::read(void* buffer, std::int64_t count) {
  auto* bytes = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    // Both counters start at 0, so the first read fills the buffer too.
    if (_bufpos == _bufsize) {
      // A chunk is whole unless the file ends: a short read from the stream beneath must not cut
      // it, or the chaining would take its end for the file's last part-block.
      std::size_t got = 0;
      while (got < ChunkSize) {
        const std::int64_t n = _base->read(_buffer.data() + got, static_cast<std::int64_t>(ChunkSize - got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      // The counters stay equal at the end, so a later call asks the base stream again and returns
      // 0 if it still has nothing.
      if (got == 0) break;
      _cipher->decodeBuffer(_buffer.data(), got);
      _bufpos = 0;
      _bufsize = static_cast<std::uint32_t>(got);
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count - done), _bufsize - _bufpos);
    std::memcpy(bytes + done, _buffer.data() + _bufpos, n);
    _bufpos += static_cast<std::uint32_t>(n);
    done += static_cast<std::int64_t>(n);
  }
  _position += done;
  return done;
}

std::int64_t TDecodingStream::write(const void*, std::int64_t) {
  return 0;
}

std::int64_t TDecodingStream::getSize() {
  return std::max<std::int64_t>(0, _base->getSize() - 4);
}

// --- Opening ---

std::unique_ptr<TStream> OpenCipherLayer(const std::string& fileName, bool forWriting, bool backup,
                                         TSignature signature, std::unique_ptr<platform::TCipher> cipher) {
  if (forWriting) {
    return std::make_unique<TEncodingStream>(signature, std::make_unique<TBackupFileStream>(fileName, backup),
                                             std::move(cipher));
  }
  // The lambda moves the cipher out, so it can serve one call only.
  return OpenOwnLayer(fileName, 4, [&](std::unique_ptr<TStream> file) {
    return std::make_unique<TDecodingStream>(signature, std::move(file), std::move(cipher));
  });
}

// --- Key material ---

// The key material ships in the program's configuration file, in section [streams]. The copy
// beside the program comes first: a user's copy holds the settings written back at exit, which
// never include the keys.
std::optional<std::string> ReadShippedCipherKey(const std::string& name) {
  const std::string fileName = platform::ProgramName() + ".ini";
  for (const std::string& path :
       {platform::ProgramFolder() + fileName, platform::UserFilesFolder() + fileName}) {
    TMemIniFile ini(path);
    // An empty value counts as missing, and the search goes on to the next file.
    if (std::string value = ini.readString("streams", name, ""); !value.empty()) return value;
  }
  return std::nullopt;
}

namespace {

TCipherKeyReader& KeyReader() {
  static TCipherKeyReader reader = ReadShippedCipherKey;
  return reader;
}

}  // namespace

void SetCipherKeyReader(TCipherKeyReader reader) {
  KeyReader() = std::move(reader);
}

std::string ReadCipherKey(const std::string& name) {
  std::optional<std::string> value;
  // An empty reader tests false, which leads to the same error as a setting that was not found.
  if (const auto& reader = KeyReader()) value = reader(name);
  if (!value) throw EStreamError("The key setting \"" + name + "\" of the enciphered layers is missing");
  return *value;
}

}  // namespace quorix
