// The enciphered layer: the variant's 4-byte signature in plain, then the data enciphered in chunks
// of exactly 4096 bytes (the last one 1 to 4096 bytes, none for no data), each chunk by one call of
// the cipher's buffer encoding on one cipher object, so that its chaining runs on from chunk to chunk.
//
// The layer hides files from casual reading only: there is no initialisation vector and no integrity
// check, and every class stream starts with known bytes. It is no protection of secrets.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/stream/streams.h"
#include "platform/cipher/cipher.h"

namespace quorix {

class TCipherStream : public TLayerStream {
 public:
  static constexpr std::size_t ChunkSize = 4096;

  ~TCipherStream() override;

 protected:
  TCipherStream(TSignature signature, std::unique_ptr<TStream> base,
                std::unique_ptr<platform::TCipher> cipher);

  std::int64_t getLayerPosition() const override { return _position; }

  TSignature _signature;
  std::unique_ptr<platform::TCipher> _cipher;
  std::vector<std::uint8_t> _buffer;
  std::uint32_t _bufpos = 0;  // bytes used in the buffer
  std::int64_t _position = 0;
};

// The writing side.
class TEncodingStream : public TCipherStream {
 public:
  // Writes the signature at once.
  TEncodingStream(TSignature signature, std::unique_ptr<TStream> base,
                  std::unique_ptr<platform::TCipher> cipher);
  ~TEncodingStream() override;

  std::int64_t read(void* buffer, std::int64_t count) override;
  // A full chunk goes out only when more data follows or at finish(), so every chunk but the last
  // has exactly 4096 bytes.
  std::int64_t write(const void* buffer, std::int64_t count) override;
  std::int64_t getSize() override { return _position; }
  // Enciphers and writes the last chunk.
  void finish() override;

 private:
  void flush();
};

// The reading side.
class TDecodingStream : public TCipherStream {
 public:
  // Reads the signature; EWrongSignature, before anything is deciphered, when it is another one.
  TDecodingStream(TSignature signature, std::unique_ptr<TStream> base,
                  std::unique_ptr<platform::TCipher> cipher);

  // Delivers fewer bytes than asked only at the end of the file.
  std::int64_t read(void* buffer, std::int64_t count) override;
  std::int64_t write(const void* buffer, std::int64_t count) override;
  // The deciphered data is as long as the file after its signature.
  std::int64_t getSize() override;

 private:
  std::uint32_t _bufsize = 0;  // bytes valid in the buffer
};

// Opens a file for an enciphered layer: for writing a backup file stream creating it, for reading
// read-only; the cipher must already be keyed. Any failure destroys what was opened and raises.
std::unique_ptr<TStream> OpenCipherLayer(const std::string& fileName, bool forWriting, bool backup,
                                         TSignature signature, std::unique_ptr<platform::TCipher> cipher);

// --- Key material ---

// The settings that hold the layers' key material, read by name (never written back, never logged).
// By default they come from section [streams] of the configuration file shipped beside the program;
// without a reader (nullptr) no enciphered layer can open or create a file.
using TCipherKeyReader = std::function<std::optional<std::string>(const std::string& name)>;
void SetCipherKeyReader(TCipherKeyReader reader);
// The default reader, for putting it back.
std::optional<std::string> ReadShippedCipherKey(const std::string& name);
// The setting's text; EStreamError when no reader is set or the setting is missing.
std::string ReadCipherKey(const std::string& name);

}  // namespace quorix
