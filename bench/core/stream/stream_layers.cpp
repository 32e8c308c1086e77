// Throughput of the file layers over 64 MB, each against what it is built on: the zlib layer
// against zlib's own compress2/uncompress at the same level, the Blowfish layer against the bare
// Blowfish block cipher over the same buffer, and the NewDES layer on its own. The layers are fed
// and drained in 4 KB requests, as a class stream does in large arrays.
#include <benchmark/benchmark.h>
#include <cryptopp/blowfish.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "core/stream/cipher_stream.h"
#include "core/stream/streamfactory_presentation.h"
#include "core/stream/zlib_stream.h"

namespace quorix {
namespace {

// 64 MiB, or 67,108,864 bytes. The loops below step by 32, by 8 and by Request without handling a
// shorter last piece, so the size has to stay a multiple of all three: it gives 2,097,152 records
// and 16,384 requests.
constexpr std::size_t DataSize = 64 << 20;
constexpr std::size_t Request = 4096;

// Records as a class stream holds them: a coordinate from a small set, a running number and a
// class name, 32 bytes each.
const std::vector<std::uint8_t>& Data() {
  // Built once, on the first call, and shared by the benchmarks from then on, so they all work on
  // identical bytes.
  static const std::vector<std::uint8_t> data = [] {
    static const char* const names[] = {"TFlatShape", "TMeshedShape", "TGroup",
                                        "TRoom",      "TViewInfo",    "TObserver"};
    std::vector<std::uint8_t> bytes(DataSize);
    std::uint32_t x = 1;
    for (std::size_t at = 0; at < bytes.size(); at += 32) {
      // A linear congruential step modulo 2^32. The top ten bits pick one of 1024 coordinates from
      // 0 to 511.5 in halves, and other bits pick the name. The first step gives x = 1015568748,
      // so x >> 22 is 242 and the coordinate 121.0, while (x >> 8) % 6 is 3, which is TRoom.
      x = x * 1664525 + 1013904223;
      const double coordinate = (x >> 22) * 0.5;
      const auto number = static_cast<std::uint32_t>(at / 32);
      std::memcpy(&bytes[at], &coordinate, 8);
      std::memcpy(&bytes[at + 8], &number, 4);
      // strncpy fills the rest of the 20 bytes with zeros, which completes the record (8 + 4 + 20
      // = 32). The longest name has 12 characters, so a terminating zero remains.
      std::strncpy(reinterpret_cast<char*>(&bytes[at + 12]), names[(x >> 8) % 6], 20);
    }
    return bytes;
  }();
  return data;
}

// Takes what is written into memory set aside beforehand, as a disk cache would.
class TSinkStream : public TStream {
 public:
  // Only a reference is kept: the vector must outlive the stream and already have its full size,
  // because write() copies into it and never grows it.
  explicit TSinkStream(std::vector<std::uint8_t>& bytes) : _bytes(bytes) {}
  std::int64_t read(void*, std::int64_t) override { return 0; }
  std::int64_t write(const void* buffer, std::int64_t count) override {
    std::memcpy(_bytes.data() + _size, buffer, static_cast<std::size_t>(count));
    _size += static_cast<std::size_t>(count);
    return count;
  }
  // Reports the number of bytes written so far whatever offset is asked for, and moves nothing;
  // the sink can only be appended to.
  std::int64_t seek(std::int64_t, TSeekOrigin) override { return static_cast<std::int64_t>(_size); }
  std::size_t size() const { return _size; }

 private:
  std::vector<std::uint8_t>& _bytes;
  std::size_t _size = 0;
};

// Pushes the whole of Data() through the stream. The caller still has to call finish() on a layer
// afterwards.
void WriteInRequests(TStream& stream) {
  const auto& data = Data();
  for (std::size_t at = 0; at < data.size(); at += Request) stream.writeBuffer(data.data() + at, Request);
}

// Drains exactly DataSize bytes into one reused chunk. The content is not compared with Data(),
// since only the speed matters here.
void ReadInRequests(TStream& stream) {
  std::vector<std::uint8_t> chunk(Request);
  for (std::size_t at = 0; at < DataSize; at += Request) stream.readBuffer(chunk.data(), Request);
}

// The compressed form of Data(), made once by the layer itself, so that both reading benchmarks
// inflate the same bytes.
const std::vector<std::uint8_t>& ZlibFile() {
  static const std::vector<std::uint8_t> file = [] {
    // compressBound is zlib's worst case for its own output; the 64 spare bytes leave room for
    // what the layer puts around it.
    std::vector<std::uint8_t> bytes(compressBound(DataSize) + 64);
    auto sink = std::make_unique<TSinkStream>(bytes);
    // The layer takes ownership of the sink, so this plain pointer is the way to ask for the size
    // later. It is valid only while the layer lives.
    auto* s = sink.get();
    TEncompressionStream layer(ZlibLayerSignature, std::move(sink));
    WriteInRequests(layer);
    layer.finish();
    // The size is read after finish(), when the last compressed bytes have reached the sink, and
    // the unused tail is cut off so that readers see just the file.
    bytes.resize(s->size());
    return bytes;
  }();
  return file;
}

void RawZlibCompress(benchmark::State& state) {
  std::vector<std::uint8_t> out(compressBound(DataSize));
  for (auto _ : state) {
    // In and out parameter: compress2 reads the capacity from it and overwrites it with the
    // compressed length, so it is set anew in each pass.
    uLongf size = static_cast<uLongf>(out.size());
    compress2(out.data(), &size, Data().data(), DataSize, Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataSize));
}

void ZlibLayerWrite(benchmark::State& state) {
  std::vector<std::uint8_t> out(compressBound(DataSize) + 64);
  for (auto _ : state) {
    // A new sink starts at offset 0, so every pass overwrites the same vector and no allocation of
    // the output is timed.
    TEncompressionStream layer(ZlibLayerSignature, std::make_unique<TSinkStream>(out));
    WriteInRequests(layer);
    layer.finish();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataSize));
  // Compressed size divided by original size, so smaller is better. It is worked out after the
  // loop and adds nothing to the time.
  state.counters["ratio"] = static_cast<double>(ZlibFile().size()) / DataSize;
}

void RawZlibUncompress(benchmark::State& state) {
  const auto& file = ZlibFile();
  std::vector<std::uint8_t> out(DataSize);
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(out.size());
    // The layer's file has 8 bytes in front of the zlib data; uncompress must start after them,
    // with the length reduced to match.
    uncompress(out.data(), &size, file.data() + 8, static_cast<uLong>(file.size() - 8));
    benchmark::DoNotOptimize(size);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataSize));
}

void ZlibLayerRead(benchmark::State& state) {
  const auto& file = ZlibFile();
  for (auto _ : state) {
    // Only the preparation of the memory stream is left out of the time. Setting up the layer
    // counts, as it does in the writing benchmarks.
    state.PauseTiming();
    auto memory = std::make_unique<TMemoryStream>(file);
    state.ResumeTiming();
    TDecompressionStream layer(ZlibLayerSignature, std::move(memory));
    ReadInRequests(layer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataSize));
}

// The bare block cipher: every 8-byte block of the buffer through Crypto++'s Blowfish.
void BareBlowfish(benchmark::State& state) {
  const std::uint8_t key[32] = {1, 2, 3};
  CryptoPP::Blowfish::Encryption cipher(key, sizeof key);
  std::vector<std::uint8_t> buffer = Data();
  for (auto _ : state) {
    // Encrypts in place, so each pass works on the output of the one before. Blowfish does the
    // same work for any block content, so the passes stay comparable.
    for (std::size_t at = 0; at < buffer.size(); at += 8) cipher.ProcessBlock(buffer.data() + at);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataSize));
}

// The same cipher chained as the layer chains it (each block needs the one before), without the
// layer: no chained writer can be faster than this, however thin its layer.
void BareBlowfishChained(benchmark::State& state) {
  const std::uint8_t key[32] = {1, 2, 3};
  CryptoPP::Blowfish::Encryption cipher(key, sizeof key);
  std::vector<std::uint8_t> buffer = Data();
  for (auto _ : state) {
    // The chain starts from zero in every pass, then gathers the XOR of all ciphertext blocks so
    // far: after blocks c1 and c2 it holds c1 ^ c2. This differs from plain CBC, where only c2
    // would be carried on.
    std::uint64_t feedback = 0;
    for (std::size_t at = 0; at < buffer.size(); at += 8) {
      std::uint64_t block;
      // memcpy moves the block between the bytes and the integer without breaking the aliasing
      // rules; compilers reduce it to a plain load or store.
      std::memcpy(&block, buffer.data() + at, 8);
      block ^= feedback;
      std::memcpy(buffer.data() + at, &block, 8);
      cipher.ProcessBlock(buffer.data() + at);
      std::memcpy(&block, buffer.data() + at, 8);
      feedback ^= block;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataSize));
}

// Times the encoding layer with the given cipher. The cipher is created inside the loop, so its
// key setup is part of each pass, though small beside 64 MB of data.
template <class TCipherClass>
void CipherLayerWrite(benchmark::State& state) {
  // The data plus four more bytes for the layer. The sink checks no bounds, so a layer that wrote
  // more would need a larger vector.
  std::vector<std::uint8_t> out(DataSize + 4);
  for (auto _ : state) {
    TEncodingStream layer(0x2D234B4D, std::make_unique<TSinkStream>(out),
                          std::make_unique<TCipherClass>("bench"));
    WriteInRequests(layer);
    layer.finish();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataSize));
}

template <class TCipherClass>
void CipherLayerRead(benchmark::State& state) {
  std::vector<std::uint8_t> file(DataSize + 4);
  {
    // Encodes the input once, outside the timing. The signature and the key text must be the same
    // as those given to the decoding layer below.
    TEncodingStream layer(0x2D234B4D, std::make_unique<TSinkStream>(file),
                          std::make_unique<TCipherClass>("bench"));
    WriteInRequests(layer);
    layer.finish();
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto memory = std::make_unique<TMemoryStream>(file);
    state.ResumeTiming();
    TDecodingStream layer(0x2D234B4D, std::move(memory), std::make_unique<TCipherClass>("bench"));
    ReadInRequests(layer);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DataSize));
}

BENCHMARK(RawZlibCompress)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ZlibLayerWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawZlibUncompress)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ZlibLayerRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BareBlowfish)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BareBlowfishChained)->Unit(benchmark::kMillisecond)->Iterations(5);
// Without a name of its own, each instance would be listed under its template expression; the name
// also gives filters something simple to match.
BENCHMARK(CipherLayerWrite<platform::TCipher_Blowfish>)
    ->Name("BlowfishLayerWrite")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(CipherLayerRead<platform::TCipher_Blowfish>)
    ->Name("BlowfishLayerRead")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(CipherLayerWrite<platform::TCipher_NewDES>)
    ->Name("NewDESLayerWrite")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(CipherLayerRead<platform::TCipher_NewDES>)
    ->Name("NewDESLayerRead")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace quorix
