/*
 * Pins down the layout of the zlib layer, which is a signature, a four-byte word and one zlib
 * stream, and the way it fails. The compressing side writes this onto a stream it owns and the
 * decompressing side reads it back. Streams that record, count or fail are put beneath to see what
 * passes between layer and file, and zlib's own functions act as the partner in both directions.
 */
#include "core/stream/zlib_stream.h"

#include <zlib.h>

#include "core/stream/streamfactory_presentation.h"
#include "support/stream_test_support.h"

namespace quorix {
namespace {

using namespace quorix::testing;

TBytes Compressed(const TBytes& data) {
  auto memory = std::make_unique<TMemoryStream>();
  // The layer takes over the memory stream, so this pointer is the way back to it and holds only
  // while the layer lives. The bytes are complete only after finish, and they are copied out
  // before the layer is destroyed.
  auto* file = memory.get();
  TEncompressionStream layer(ZlibLayerSignature, std::move(memory));
  layer.writeBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  layer.finish();
  return file->getBytes();
}

TEST(ZlibLayer, FileIsSignatureZeroWordAndOneZlibStreamAtTheDefaultLevel) {
  const TBytes data = SampleData(300000);
  const TBytes file = Compressed(data);
  ASSERT_GT(file.size(), 10u);
  EXPECT_EQ(TBytes(file.begin(), file.begin() + 8), (TBytes{'P', 'S', 'T', 'Z', 0, 0, 0, 0}));
  EXPECT_EQ(file[8], 0x78);  // deflate with a 32K window
  EXPECT_EQ(file[9], 0x9C);  // the level flags of the default level
  TBytes inflated(data.size());
  uLongf size = static_cast<uLongf>(inflated.size());
  // The eight bytes before the zlib stream are skipped. On entry size is the room in the buffer,
  // on return the number of bytes written to it.
  ASSERT_EQ(uncompress(inflated.data(), &size, file.data() + 8, static_cast<uLong>(file.size() - 8)), Z_OK);
  EXPECT_EQ(size, data.size());
  EXPECT_EQ(inflated, data);
}

TEST(ZlibLayer, ReadsWhatTheSystemZlibWroteWhateverTheWordAtOffsetFour) {
  const TBytes data = SampleData(100000);
  TBytes file = {'P', 'S', 'T', 'Z', 0xDE, 0xAD, 0xBE, 0xEF};
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  // compressBound gives the worst case, so the buffer is made that large at first. compress2 then
  // sets size to the real length, and the second resize cuts the unused tail off.
  file.resize(8 + size);
  ASSERT_EQ(compress2(file.data() + 8, &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_SPEED),
            Z_OK);
  file.resize(8 + size);
  TDecompressionStream layer(ZlibLayerSignature, std::make_unique<TMemoryStream>(file));
  EXPECT_EQ(ReadAll(layer), data);
  EXPECT_EQ(layer.getPosition(), static_cast<std::int64_t>(data.size()));
}

TEST(ZlibLayer, RefusesForeignAndDamagedFiles) {
  try {
    // A project header without the zlib layer: 4 bytes of signature, 4 of length and 10 of name
    // make 18. The constructor itself refuses it and reports the signature it found.
    TDecompressionStream layer(
        ZlibLayerSignature,
        std::make_unique<TMemoryStream>(Bytes(std::string_view("PSTS\x0A\0\0\0Version615", 18))));
    FAIL();
  } catch (const EWrongSignature& e) {
    EXPECT_EQ(e.getMessage(), "PSTS");
  }
  const TBytes good = Compressed(SampleData(50000));
  // Two kinds of damage: without its tail the zlib stream never reaches its end, and the altered
  // byte at 200 lies in the compressed data, well behind the eight leading bytes.
  TBytes truncated(good.begin(), good.end() - 100);
  TBytes corrupt = good;
  corrupt[200] ^= 0x55;
  for (const TBytes& file : {truncated, corrupt}) {
    TDecompressionStream layer(ZlibLayerSignature, std::make_unique<TMemoryStream>(file));
    EXPECT_THROW(ReadAll(layer), EZlibError);
    EXPECT_THROW(ReadAll(layer), EStreamError);  // it stays failed
  }
}

// Counts the bytes a layer takes from beneath.
class TCountingStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  // Adds up what was really delivered, not what was asked for, so a short read at the end does not
  // inflate the count.
  std::int64_t read(void* buffer, std::int64_t count) override {
    const std::int64_t n = TMemoryStream::read(buffer, count);
    taken += n;
    return n;
  }
  std::int64_t taken = 0;
};

// A stored length far beyond what the file holds is refused from a bound on the compressed bytes
// left, without inflating them: a small file cannot make the reader take gigabytes.
TEST(ZlibLayer, ABombIsBoundedWithoutInflatingIt) {
  // Read with the lowest byte first, these bytes are the length 0x7FFFFFF0, or 2147483632, while
  // only 16 MiB of zeros follow.
  TBytes data = {0xF0, 0xFF, 0xFF, 0x7F};  // a string of two thousand million characters
  data.resize(data.size() + (16 << 20), 0);
  auto base = std::make_unique<TCountingStream>(Compressed(data));
  TCountingStream& counted = *base;
  TDecompressionStream layer(ZlibLayerSignature, std::move(base));
  const std::int64_t available = layer.available();
  // The answer is an upper bound, not the exact size. It may not fall below the real 16777220
  // bytes, or good data would be refused, and it stays under 64 MiB, far below the length claimed.
  EXPECT_GE(available, static_cast<std::int64_t>(data.size()));
  EXPECT_LT(available, 64 << 20);
  const IPtr<IClassReader> reader = CreateClassReader(layer, nullptr, ProjectSignature);
  EXPECT_THROW(reader->readString(), EReadError);
  EXPECT_LT(counted.taken, 256 << 10);
}

TEST(ZlibLayer, KnowsItsSizeSoReadersCanCheckCountsAgainstWhatIsLeft) {
  const TBytes data = SampleData(300000);
  TDecompressionStream layer(ZlibLayerSignature, std::make_unique<TMemoryStream>(Compressed(data)));
  TBytes head(1000);
  layer.readBuffer(head.data(), 1000);
  // The size is that of the uncompressed data. Asking for it must not move the reading position:
  // the rest read afterwards has to join the first 1000 bytes without a gap.
  EXPECT_EQ(layer.getSize(), static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(layer.remaining(), static_cast<std::int64_t>(data.size()) - 1000);
  TBytes all = head;
  const TBytes rest = ReadAll(layer);
  all.insert(all.end(), rest.begin(), rest.end());
  EXPECT_EQ(all, data);
  EXPECT_EQ(layer.remaining(), 0);

  const TBytes good = Compressed(SampleData(50000));
  TDecompressionStream truncated(ZlibLayerSignature,
                                 std::make_unique<TMemoryStream>(TBytes(good.begin(), good.end() - 100)));
  // A size that cannot be established raises the error instead of giving the length of the part
  // that could be read.
  EXPECT_THROW(truncated.getSize(), EZlibError);
}

TEST(ZlibLayer, AWriteThatFailsHalfWayIsReportedAndTheLayerStaysFailed) {
  const TBytes data = SampleData(2000000);
  TEncompressionStream layer(ZlibLayerSignature, std::make_unique<TFailingStream>(5000));
  EXPECT_TRUE(WriteFails(layer, data));
}

TEST(ZlibLayer, DestroyingAnUnfinishedLayerCompletesItUnlessAnExceptionUnwinds) {
  const TBytes data = SampleData(1000);
  // These vectors outlive the layers, so the bytes can still be examined after the destructors
  // have run.
  TBytes completed, abandoned;
  {
    TEncompressionStream layer(ZlibLayerSignature, std::make_unique<TRecordingStream>(completed));
    layer.writeBuffer(data.data(), static_cast<std::int64_t>(data.size()));
  }
  try {
    TEncompressionStream layer(ZlibLayerSignature, std::make_unique<TRecordingStream>(abandoned));
    layer.writeBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    throw EAbort();  // the save fails before its end
  } catch (const EAbort&) {
  }
  TDecompressionStream layer(ZlibLayerSignature, std::make_unique<TMemoryStream>(completed));
  EXPECT_EQ(ReadAll(layer), data);
  // Only the signature and the word after it had been passed down. The 1000 bytes were still held
  // by the compressor, and unwinding must not flush them, or an aborted save would look like a
  // complete one.
  EXPECT_EQ(abandoned.size(), 8u);  // the zlib stream was never ended
}

}  // namespace
}  // namespace quorix
