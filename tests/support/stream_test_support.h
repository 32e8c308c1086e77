// Shared helpers of the file-layer tests: a scratch folder, whole-file bytes, test key material and
// a stream that fails after a given number of bytes, as a full disk does.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/cipher_stream.h"

namespace quorix::testing {

using TBytes = std::vector<std::uint8_t>;

inline TBytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::filesystem::path& path, const TBytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline TBytes Bytes(std::string_view text) {
  return TBytes(text.begin(), text.end());
}

// Varied, partly repetitive bytes, as a class stream's are.
inline TBytes SampleData(std::size_t size) {
  TBytes bytes(size);
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245 + 12345;
    bytes[i] = i % 3 ? static_cast<std::uint8_t>(x >> 24) : static_cast<std::uint8_t>(i % 7);
  }
  return bytes;
}

// Every byte a stream has left, read in one request.
inline TBytes ReadAll(TStream& stream) {
  TBytes bytes;
  std::uint8_t chunk[1000];
  for (std::int64_t n; (n = stream.read(chunk, sizeof chunk)) > 0;)
    bytes.insert(bytes.end(), chunk, chunk + n);
  return bytes;
}

// A fresh folder per test, removed afterwards.
class TScratchFolder {
 public:
  TScratchFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    _path = std::filesystem::temp_directory_path() / ("quorix-" + std::string(test->test_suite_name()) + "-" +
                                                      test->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
  }
  ~TScratchFolder() { std::filesystem::remove_all(_path); }
  std::string operator/(const std::string& name) const { return (_path / name).string(); }

 private:
  std::filesystem::path _path;
};

// Test key material for the enciphered layers (the shipped values are the installation's own).
inline void UseTestCipherKeys() {
  SetCipherKeyReader([](const std::string& name) -> std::optional<std::string> {
    if (name == "des.a") return "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";
    if (name == "des.b") return "F0E1D2C3B4A5968778695A4B3C2D1E0FF0E1D2C3B4A5968778695A4B3C2D1E0F";
    if (name == "blowfish.a") return "{0B3D4C5E-6F70-4182-93A4-B5C6D7E8F901}";
    return std::nullopt;
  });
}

// Accepts `capacity` bytes, then writes nothing more, as a full disk.
class TFailingStream : public TMemoryStream {
 public:
  explicit TFailingStream(std::int64_t capacity) : _capacity(capacity) {}
  std::int64_t write(const void* buffer, std::int64_t count) override {
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, _capacity - getSize()));
    return TMemoryStream::write(buffer, n);
  }

 private:
  std::int64_t _capacity;
};

// Writes all the data and finishes; answers whether that was refused with the write error. After a
// refusal the layer must stay failed.
inline bool WriteFails(TLayerStream& layer, const TBytes& data) {
  try {
    layer.writeBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    layer.finish();
    return false;
  } catch (const EWriteError&) {
    EXPECT_THROW(layer.finish(), EWriteError);
    EXPECT_THROW(layer.writeBuffer("x", 1), EWriteError);
    return true;
  }
}

// Appends what is written to bytes the test keeps, and notes the size of every write.
class TRecordingStream : public TStream {
 public:
  explicit TRecordingStream(TBytes& bytes, std::vector<std::int64_t>* writes = nullptr)
      : _bytes(bytes), _writes(writes) {}
  std::int64_t read(void*, std::int64_t) override { return 0; }
  std::int64_t write(const void* buffer, std::int64_t count) override {
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    _bytes.insert(_bytes.end(), p, p + count);
    if (_writes) _writes->push_back(count);
    return count;
  }
  std::int64_t seek(std::int64_t, TSeekOrigin) override { return static_cast<std::int64_t>(_bytes.size()); }

 private:
  TBytes& _bytes;
  std::vector<std::int64_t>* _writes;
};

}  // namespace quorix::testing
