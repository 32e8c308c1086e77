/*
 * Checks the enciphered stream layers from two sides: through the factories, which open files and
 * take their keys from an installed key reader, and directly, as encoding and decoding streams
 * given their own cipher. Expected bytes are either spelled out or computed with a second cipher.
 * What they pin down is a plain four-byte signature followed by data enciphered in 4096-byte
 * chunks that form one continuous chain, so the sizes of individual writes and reads must not show
 * in the result.
 */
#include "core/stream/cipher_stream.h"

#include "core/stream/streamfactory_blowfish_a.h"
#include "core/stream/streamfactory_des_a.h"
#include "core/stream/streamfactory_des_b.h"
#include "support/stream_test_support.h"

namespace quorix {
namespace {

using namespace quorix::testing;

// Each call builds a new cipher, so the one used to compute expected bytes starts its chain from
// the same state as the one inside the layer.
std::unique_ptr<platform::TCipher> TestCipher() {
  return std::make_unique<platform::TCipher_NewDES>("test phrase");
}

// Stored low byte first, it gives 51 25 26 46, the same four bytes the DES_A factory puts at the
// start of its files.
constexpr TSignature Signature = 0x46262551;

TEST(CipherLayer, EmptyDataIsExactlyTheVariantsSignature) {
  UseTestCipherKeys();
  TScratchFolder folder;
  struct {
    CStreamFactoryClass factory;
    TBytes signature;
  } cases[] = {
      {StreamFactoryClass<CStreamFactory_DES_A>(), {0x51, 0x25, 0x26, 0x46}},
      {StreamFactoryClass<CStreamFactory_DES_B>(), {0x2A, 0x44, 0x3F, 0x03}},
      {StreamFactoryClass<CStreamFactory_BlowFish_A>(), {0x4D, 0x4B, 0x23, 0x2D}},
  };
  for (const auto& c : cases) {
    const std::string file = folder / "empty";
    auto stream = c.factory->newStream(file, true, false);
    ASSERT_NE(stream, nullptr);
    // Finishing and then releasing the stream comes before the file is read back, so the
    // comparison sees the closed file.
    FinishStream(*stream);
    stream.reset();
    EXPECT_EQ(ReadFileBytes(file), c.signature);
  }
}

TEST(CipherLayer, ChunksAreWholeBlocksOf4096ChainedAsOneCall) {
  // One exact chunk, one byte more than a chunk, and two chunks with 1808 bytes left over.
  for (const std::size_t size : {std::size_t{4096}, std::size_t{4097}, std::size_t{10000}}) {
    const TBytes data = SampleData(size);
    TBytes file;
    std::vector<std::int64_t> writes;
    {
      TEncodingStream layer(Signature, std::make_unique<TRecordingStream>(file, &writes), TestCipher());
      for (std::size_t at = 0; at < size; at += 1000) {  // pieces that do not line up with the chunks
        layer.writeBuffer(data.data() + at,
                          static_cast<std::int64_t>(std::min<std::size_t>(1000, size - at)));
      }
      // The first write is the signature, and a full chunk is held until more data arrives: 4096
      // bytes show 1 write so far, 4097 show 2 and 10000 show 3.
      EXPECT_EQ(writes.size(), 1 + (size - 1) / 4096) << "the last chunk waits for the end";
      layer.finish();
    }
    std::vector<std::int64_t> chunks = {4};
    // For 10000 bytes this lists 4, 4096, 4096, 1808.
    for (std::size_t left = size; left > 0; left -= std::min<std::size_t>(left, 4096)) {
      chunks.push_back(static_cast<std::int64_t>(std::min<std::size_t>(left, 4096)));
    }
    EXPECT_EQ(writes, chunks) << size;
    TBytes expected = data;  // the chaining runs on: the same as one call over all the data
    TestCipher()->encodeBuffer(expected.data(), expected.size());
    // Added after the enciphering, because the signature is stored in the clear and takes no part
    // in the chain.
    expected.insert(expected.begin(), {0x51, 0x25, 0x26, 0x46});
    EXPECT_EQ(file, expected) << size;
  }
}

TEST(CipherLayer, ReadsAcrossChunkBoundariesGiveTheSameBytesAsOneLargeRead) {
  const TBytes data = SampleData(3 * 4096 + 123);
  TBytes file;
  {
    TEncodingStream layer(Signature, std::make_unique<TRecordingStream>(file), TestCipher());
    layer.writeBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    layer.finish();
  }
  TDecodingStream whole(Signature, std::make_unique<TMemoryStream>(file), TestCipher());
  EXPECT_EQ(whole.getSize(), static_cast<std::int64_t>(data.size()));
  // Ten bytes too large, so the read has to stop at the end of the data and return the shorter
  // count.
  TBytes once(data.size() + 10);
  EXPECT_EQ(whole.read(once.data(), static_cast<std::int64_t>(once.size())),
            static_cast<std::int64_t>(data.size()));
  once.resize(data.size());
  EXPECT_EQ(once, data);

  TDecodingStream pieces(Signature, std::make_unique<TMemoryStream>(file), TestCipher());
  TBytes read;
  // The steps end at 1, 4095, 4097, 8194, 8201 and 12297, crossing the boundaries at 4096, 8192
  // and 12288; the request for 3000 then finds only 114 bytes left.
  const std::int64_t steps[] = {1, 4094, 2, 4097, 7, 4096, 3000};
  for (std::size_t i = 0; read.size() < data.size(); ++i) {
    TBytes piece(static_cast<std::size_t>(steps[i % std::size(steps)]));
    const std::int64_t n = pieces.read(piece.data(), static_cast<std::int64_t>(piece.size()));
    ASSERT_GT(n, 0);
    read.insert(read.end(), piece.begin(), piece.begin() + n);
    EXPECT_EQ(pieces.remaining(), static_cast<std::int64_t>(data.size() - read.size()));
  }
  EXPECT_EQ(read, once);
}

TEST(CipherLayer, ANewDESAFileIsRefusedByTheNewDESBFactoryByItsSignature) {
  UseTestCipherKeys();
  TScratchFolder folder;
  const std::string file = folder / "a.sto";
  {
    auto stream = StreamFactoryClass<CStreamFactory_DES_A>()->newStream(file, true, false);
    stream->writeBuffer("PSTS", 4);
    FinishStream(*stream);
  }
  // The factory answers a foreign signature with null, while the layer used directly below raises
  // an exception carrying the four bytes it found.
  EXPECT_EQ(StreamFactoryClass<CStreamFactory_DES_B>()->newStream(file, false, false), nullptr);
  try {
    TDecodingStream layer(0x033F442A, std::make_unique<TFileStream>(file, TFileMode::fmOpenRead),
                          TestCipher());
    FAIL();
  } catch (const EWrongSignature& e) {
    EXPECT_EQ(e.getMessage(), "Q%&F");  // 51 25 26 46
  }
  auto own = StreamFactoryClass<CStreamFactory_DES_A>()->newStream(file, false, false);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(ReadAll(*own), Bytes("PSTS"));
}

TEST(CipherLayer, AWriteThatFailsHalfWayIsReportedAndTheLayerStaysFailed) {
  const TBytes data = SampleData(20000);
  TEncodingStream layer(Signature, std::make_unique<TFailingStream>(9000), TestCipher());
  EXPECT_TRUE(WriteFails(layer, data));
}

TEST(CipherLayer, BlowfishPassPhraseIsTheIdentifiersHexDigits) {
  EXPECT_EQ(CStreamFactory_BlowFish::PassPhrase("{0B3D4C5E-6F70-4182-93A4-B5C6D7E8F901}"_guid),
            "0B3D4C5E6F70418293A4B5C6D7E8F901");
}

TEST(CipherLayer, WithoutKeyMaterialNoEncipheredLayerOpens) {
  SetCipherKeyReader(nullptr);
  TScratchFolder folder;
  EXPECT_EQ(StreamFactoryClass<CStreamFactory_BlowFish_A>()->newStream(folder / "x", true, false), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder / "x"));  // refused before the file was touched
  // This reader stays installed when the test ends, so a test that opens streams through a factory
  // has to set up its own keys first.
  SetCipherKeyReader([](const std::string&) { return std::string("not hex"); });
  EXPECT_EQ(StreamFactoryClass<CStreamFactory_DES_A>()->newStream(folder / "x", true, false), nullptr);
}

}  // namespace
}  // namespace quorix
