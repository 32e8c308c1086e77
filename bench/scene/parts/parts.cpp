// Opening the boards of a project: 10,000 flat parts (12-point outlines with 4 arcs, 50
// materials) read from memory, normalised and resolved with the texture cache warm. The reference
// in the same run reads the same bytes through the class stream as plain doubles, without making
// objects. Then a move step of 200 selected boards (moveBy, then the box at the finest level),
// against moving 200 bare boxes. The figures are both times and their ratio.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "bench/support/references.h"
#include "core/base/byte_stream.h"
#include "core/config/paths.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "scene/entities/property_list.h"
#include "scene/materials/renderer_textures.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shapes.h"

namespace quorix {
namespace {

constexpr int kParts = 10000;
constexpr int kMaterials = 50;
// Boards moved per step, taken from the front of the ones read, so this must not exceed kParts.
constexpr int kMoved = 200;

// An arc point describes the edge from itself to the next point, here a convex quarter turn.
TShapePoint Point(double x, double y, bool arc) {
  TShapePoint p;
  p.X = x;
  p.Y = y;
  if (arc) {
    p.spType = ptArc;
    p.spArcAngle() = std::numbers::pi / 2;
    p.spArcConvex = true;
  }
  return p;
}

// A rounded 800 x 600 rectangle: per side two line points, per corner an arc.
void RoundedOutline(IShapeFS* shape) {
  IPtr<IShapeData> data = query<IShapeData>(shape);
  data->clear();
  constexpr double r = 50;
  // With r = 50 the arc at (750, 0) ends at the next point, (800, 50). The arc at the last point,
  // (0, 50), closes the outline back to (50, 0).
  const TShapePoint points[] = {Point(r, 0, false),         Point(400, 0, false),   Point(800 - r, 0, true),
                                Point(800, r, false),       Point(800, 300, false), Point(800, 600 - r, true),
                                Point(800 - r, 600, false), Point(400, 600, false), Point(r, 600, true),
                                Point(0, 600 - r, false),   Point(0, 300, false),   Point(0, r, true)};
  for (const TShapePoint& p : points) data->add(p);
}

struct TProjectBytes {
  std::filesystem::path root = std::filesystem::temp_directory_path() / "quorix-bench-parts" / "Materials";
  std::vector<std::uint8_t> bytes;
  // Holds a reference to each material's texture for as long as the project lives, so no texture
  // depends on the boards that name it.
  std::vector<IPtr<ITexture>> warm;

  TProjectBytes() {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // Set before the first name is resolved, and ending in a slash because names are relative to
    // this folder.
    MaterialsFolder = root.string() + "/";
    RegisterVersionClasses();
    RegisterShapeClasses();
    RegisterPropertySetFactory();
    RegisterFlatShapeClass();
    LoadBuiltinTexturesFromResources();
    for (int m = 0; m < kMaterials; ++m) {
      // The temporary stream closes at the end of the statement, so the file is on disk before its
      // name is resolved.
      std::ofstream(root / ("Board" + std::to_string(m) + ".jpg"), std::ios::binary) << "image";
      std::string name = "Board" + std::to_string(m) + ".jpg";
      warm.push_back(ResolveTextureName(name, nullptr));
    }
    TMemoryStream stream;
    const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, ProjectSignature);
    writer->writeHeader();
    writer->writeInteger(kParts);
    // The writer's trailers need every board until it completes.
    std::vector<TStreamablePtr<TFlatShape>> boards;
    for (int i = 0; i < kParts; ++i) {
      // Boards stand 10 apart along x and cycle through six faces: board 7 is at x = 70 with
      // TFace(1).
      TStreamablePtr<TFlatShape> board(
          static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(i * 10.0, 0, 0, TFace(i % 6))));
      RoundedOutline(board->getInternalShape());
      // Each material serves 200 boards; board 123, for example, names Board23.jpg.
      board->setMaterialName("Board" + std::to_string(i % kMaterials) + ".jpg");
      // Both results are dropped. The calls follow the outline and the material, so whatever they
      // work out belongs to the board as it is written.
      board->getShape();
      board->getBox();
      writer->writeVersionInfo(board.get());
      boards.push_back(std::move(board));
    }
    writer->complete();
    // Taken only after complete(), since the trailers it writes are part of what a reader needs.
    bytes = stream.getBytes();
  }
  ~TProjectBytes() {
    // The textures are let go before their files are deleted. The parent is removed because root
    // is the Materials folder inside the benchmark's own directory.
    warm.clear();
    std::filesystem::remove_all(root.parent_path());
  }
};

// Mirrors the order of writing: header, count, that many objects, then complete() before the
// boards are handed out.
std::vector<TStreamablePtr<TStreamable>> ReadBoards(const std::vector<std::uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
  reader->readHeader();
  const std::int32_t count = reader->readCount(1);
  std::vector<TStreamablePtr<TStreamable>> boards;
  boards.reserve(count);
  for (std::int32_t i = 0; i < count; ++i) boards.push_back(reader->createObject());
  reader->complete();
  return boards;
}

void BM_ReadBoards(benchmark::State& state) {
  const TProjectBytes project;
  bench::TRatioTimer timer;
  for (auto _ : state) {
    timer.startFigure();
    // Declared inside the loop but destroyed after timer.stop, so freeing 10,000 boards counts in
    // neither time.
    std::vector<TStreamablePtr<TStreamable>> boards = ReadBoards(project.bytes);
    timer.startReference();
    benchmark::DoNotOptimize(bench::ReadBare(project.bytes));
    timer.stop(state);
    if (boards.size() != kParts) state.SkipWithError("boards missing");
  }
  timer.report(state, "read_ms", "bare_ms");
}
BENCHMARK(BM_ReadBoards)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MoveBoards(benchmark::State& state) {
  const TProjectBytes project;
  // Owns the boards for the whole run; the pointers below only borrow from it.
  std::vector<TStreamablePtr<TStreamable>> all = ReadBoards(project.bytes);
  std::vector<TFlatShape*> boards;
  // The cast holds because the project writes nothing but TFlatShape objects.
  for (int i = 0; i < kMoved; ++i) boards.push_back(static_cast<TFlatShape*>(all[i].get()));
  std::vector<TBox> boxes(kMoved);
  // Boxes start equal to the boards' own, and both sides shift by 10 per iteration, so they stay
  // comparable however many iterations run.
  for (int i = 0; i < kMoved; ++i) boxes[i] = boards[i]->getBox();
  bench::TRatioTimer timer;
  double sum = 0;
  for (auto _ : state) {
    timer.startFigure();
    for (TFlatShape* board : boards) {
      board->moveBy(10, 0, 0);
      // Asking for the box after each move puts the cost of bringing it up to date inside the
      // figure.
      sum += board->getBox().xMin;
    }
    timer.startReference();
    for (TBox& box : boxes) {
      OffsetBox(box, 10, 0, 0);
      sum += box.xMin;
    }
    timer.stop(state);
  }
  // Using the sum keeps the compiler from discarding the box reads of either loop.
  benchmark::DoNotOptimize(sum);
  timer.report(state, "move_ms", "bare_ms");
}
BENCHMARK(BM_MoveBoards)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix
