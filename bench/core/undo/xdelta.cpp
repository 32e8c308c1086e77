// Snapshot deltas on a 10 MB buffer with 1 % of it changed in scattered places (overwrites,
// insertions and deletions of up to 512 bytes), our delta coder against the xdelta3 command on the
// same pair of files. Wall-clock time throughout, so that the xdelta3 runs (child processes, about
// a millisecond of start-up included) compare with ours.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/undo/xdelta_buffer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// 10,485,760 bytes, so the edits in Pair() go on until at least 104,857 bytes are counted as
// changed.
constexpr std::size_t BufferSize = 10 * 1024 * 1024;

struct SnapshotPair {
  Bytes base;
  Bytes target;
};

// Builds the two snapshots once and hands the same pair to every benchmark. The generator has a
// fixed seed, so the edits, and with them the delta sizes, repeat from run to run.
const SnapshotPair& Pair() {
  static const SnapshotPair pair = [] {
    std::mt19937_64 random(20240601);
    SnapshotPair p;
    p.base.resize(BufferSize);
    for (auto& b : p.base) b = static_cast<std::uint8_t>(random());
    p.target = p.base;
    std::size_t changed = 0;
    // Edits average about 256 bytes, which makes roughly 400 of them. The last one can pass the
    // limit by at most 511 bytes.
    while (changed < BufferSize / 100) {
      const std::size_t at = random() % p.target.size();
      const std::size_t n = 1 + random() % 512;
      // One edit in four inserts, one in four deletes and the other two overwrite. Insertions and
      // deletions shift all that follows, so the coder has to find matches at moved offsets.
      switch (random() % 4) {
        case 0: {
          Bytes inserted(n);
          for (auto& b : inserted) b = static_cast<std::uint8_t>(random());
          p.target.insert(p.target.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(),
                          inserted.end());
          break;
        }
        case 1:
          // The end is clamped to the buffer: with 1000 bytes left in all, at = 900 and n = 300,
          // only 100 bytes go, though 300 are counted as changed.
          p.target.erase(p.target.begin() + static_cast<std::ptrdiff_t>(at),
                         p.target.begin() + static_cast<std::ptrdiff_t>(std::min(p.target.size(), at + n)));
          break;
        default:
          // XOR with a nonzero value is sure to alter each byte it touches, whereas a random byte
          // would equal the old one once in 256 times.
          for (std::size_t i = at; i < std::min(p.target.size(), at + n); ++i) p.target[i] ^= 0x5A;
      }
      changed += n;
    }
    return p;
  }();
  return pair;
}

// The pair is fetched before the loop, so building it is not timed. Throughput counts target bytes
// here and in the other benchmarks, which makes their rates comparable.
void BM_MakeDelta(benchmark::State& state) {
  const SnapshotPair& pair = Pair();
  std::size_t size = 0;
  for (auto _ : state) {
    Bytes delta = quorix::MakeDelta(pair.base, pair.target);
    size = delta.size();
    benchmark::DoNotOptimize(delta.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pair.target.size()));
  state.counters["delta_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_MakeDelta)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyDelta(benchmark::State& state) {
  const SnapshotPair& pair = Pair();
  // Made once ahead of the loop: only the rebuilding is timed.
  const Bytes delta = quorix::MakeDelta(pair.base, pair.target);
  for (auto _ : state) {
    Bytes target = quorix::ApplyDelta(pair.base, delta);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pair.target.size()));
}
BENCHMARK(BM_ApplyDelta)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison, the least a rebuild costs: a new buffer of the target's size written once.
void BM_CopyTarget(benchmark::State& state) {
  const SnapshotPair& pair = Pair();
  for (auto _ : state) {
    Bytes target(pair.target.begin(), pair.target.end());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pair.target.size()));
}
BENCHMARK(BM_CopyTarget)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pair and the deltas as files in a private temporary folder, for the xdelta3 command.
class Xdelta3Files {
 public:
  // mkdtemp replaces the X characters inside the string itself and creates the folder, so the path
  // is taken from the string only after the call. Without a folder nothing can be compared, hence
  // the abort.
  Xdelta3Files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "xdelta-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    _folder = pattern;
    write(base(), Pair().base);
    write(target(), Pair().target);
  }
  ~Xdelta3Files() { std::filesystem::remove_all(_folder); }

  std::string base() const { return (_folder / "base").string(); }
  std::string target() const { return (_folder / "target").string(); }
  std::string delta() const { return (_folder / "delta").string(); }
  std::string rebuilt() const { return (_folder / "rebuilt").string(); }

 private:
  static void write(const std::string& path, const Bytes& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // command opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path _folder;
};

// Waits for the command to end; true only if the shell reports exit status 0. The shell's own
// start is part of the measured time.
bool Run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// Times one xdelta3 command over the pair: encoding, or decoding the delta encoded first.
void TimeXdelta3(benchmark::State& state, bool decode) {
  if (!Run("command -v xdelta3 >/dev/null")) {
    state.SkipWithError("the xdelta3 command is not installed");
    return;
  }
  // Created after the check for the command, so about 20 MB of files are not written for nothing.
  // The folder is removed on every return from here on.
  const Xdelta3Files files;
  // -e encodes, -s names the source and -f allows overwriting, which is needed because each
  // iteration writes the same output file. The quotes keep a temporary path with spaces in one
  // piece.
  const std::string encode =
      "xdelta3 -e -f -s '" + files.base() + "' '" + files.target() + "' '" + files.delta() + "'";
  const std::string command =
      decode ? "xdelta3 -d -f -s '" + files.base() + "' '" + files.delta() + "' '" + files.rebuilt() + "'"
             : encode;
  // Decoding needs a delta on disk, so one is encoded first, outside the timing.
  if (decode && !Run(encode)) {
    state.SkipWithError("xdelta3 failed");
    return;
  }
  for (auto _ : state) {
    if (!Run(command)) {
      state.SkipWithError("xdelta3 failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Pair().target.size()));
  // Read from the file, so when decoding it is the size of the delta encoded beforehand.
  state.counters["delta_bytes"] = static_cast<double>(std::filesystem::file_size(files.delta()));
}

void BM_Xdelta3Encode(benchmark::State& state) {
  TimeXdelta3(state, false);
}
BENCHMARK(BM_Xdelta3Encode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Xdelta3Decode(benchmark::State& state) {
  TimeXdelta3(state, true);
}
BENCHMARK(BM_Xdelta3Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
