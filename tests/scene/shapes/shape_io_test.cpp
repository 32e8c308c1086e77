/*
 * Saves shapes to files and streams and loads them back, with attention to what happens on disk
 * when something fails. The write version is a global that TWriteVersion switches for one test;
 * old versions write no header, and loading from a file retries such files as a bare point list. A
 * refused save must leave the existing file alone, and a failed load must leave the shape as it
 * was.
 */
#include "scene/shapes/shape_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>

#include "core/base/events.h"
#include "core/stream/class_io.h"
#include "shape_test_support.h"
#include "support/stream_test_support.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

using namespace shape_test;
using testing::ReadFileBytes;
using testing::WriteFileBytes;

// Sets the program's write version for one test.
class TWriteVersion {
 public:
  // Only the address is kept, so the version object must outlive this guard.
  explicit TWriteVersion(const TVersionClass& version) : _saved(FileWriteVersion) {
    FileWriteVersion = &version;
  }
  // Restoring in the destructor also covers a test that a failed ASSERT leaves early.
  ~TWriteVersion() { FileWriteVersion = _saved; }

 private:
  const TVersionClass* _saved;
};

class TListener : public Implements<TSafeInterfacedObject, IShapeListener> {
 public:
  void shapeChanged(IClosedShape*) override { ++told; }
  int told = 0;
};

IPtr<IShapeFS> Sample() {
  // One point of each kind. The arc also makes this shape impossible to save in the oldest form.
  return ShapeOf({Line(0.125, -3.5), Curve(10.25, 4, {1.5, 2.75}, {-6, 8}), Arc(7, 1, 2.5, true)});
}

TEST(ShapeFiles, NewestVersionRoundTripsExactly) {
  const testing::TTempFolder folder;
  const std::string name = folder.file("outline.shp");
  const IPtr<IShapeFS> shape = Sample();
  CreateShapeSaver(shape.get())->saveToFile(name);
  const TBytes bytes = ReadFileBytes(name);
  // The header is a 4-byte tag, a 4-byte length and the ten characters of the version name, 18
  // bytes in all. The check has to stop the test, because the next line reads that far.
  ASSERT_GE(bytes.size(), 18u);
  EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + 18), ShapeHeader("Version615"));

  const IPtr<IShapeFS> loaded = CreateClosedShape(9);
  const IPtr<TListener> listener(make<TListener>());
  ConnectEvents(loaded.get(), static_cast<IShapeListener*>(listener.get()));
  CreateShapeLoader(loaded.get())->loadFromFile(name);
  ExpectIdentical(PointsOf(loaded.get()), PointsOf(shape.get()));
  // The loader replaces the points without notifying, so a caller that needs listeners told must
  // do it itself.
  EXPECT_EQ(listener->told, 0);
  DisconnectEventSource(loaded.get());

  // Saving again without stream factories (none are registered here) replaces the file, keeping
  // no backup and leaving no temporary behind.
  CreateShapeSaver(CreateClosedShape(1).get())->saveToFile(name);
  EXPECT_FALSE(std::filesystem::exists(folder.file("outline.~shp")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  EXPECT_NE(ReadFileBytes(name), bytes);
}

TEST(ShapeFiles, OldVersionsWriteHeaderlessFilesThatLoadThroughTheRetry) {
  const TWriteVersion version(Version370::classInfo);
  const testing::TTempFolder folder;
  const std::string name = folder.file("old.shp");
  CreateShapeSaver(ShapeOf({Line(1.5, 2), Line(2.5, -7.25), Line(4, 4)}).get())->saveToFile(name);
  const TBytes bytes = ReadFileBytes(name);
  // A 4-byte count and three records of 12 bytes, with nothing before them.
  ASSERT_EQ(bytes.size(), 4u + 3 * 12);
  EXPECT_EQ(bytes[0], 3);

  const IPtr<IShapeFS> loaded = CreateClosedShape(9);
  CreateShapeLoader(loaded.get())->loadFromFile(name);
  // The old form rounds halves to even: 1.5 and 2.5 both become 2, and -7.25 becomes -7.
  TShapePoint expected[] = {Line(2, 2), Line(2, -7), Line(4, 4)};
  for (TShapePoint& p : expected) p.spArcConvex = true;
  ExpectIdentical(PointsOf(loaded.get()), {expected[0], expected[1], expected[2]});

  // The headerless retry belongs to loadFromFile alone; from a stream the same bytes raise
  // EWrongSignature.
  TMemoryStream headerless(bytes);
  EXPECT_THROW(CreateShapeLoader(loaded.get())->loadFromStream(headerless), EWrongSignature);
}

TEST(ShapeFiles, ArcsBelowTheMiddleVersionRaiseBeforeAnyFileIsTouched) {
  const TWriteVersion version(Version370::classInfo);
  const testing::TTempFolder folder;
  // The file exists beforehand with other content, so the test can see whether a refused save
  // overwrote it. The single folder entry checked below rules out a leftover temporary file.
  const std::string name = folder.write("arcs.shp", "keep");
  const IPtr<IShapeSaver> saver = CreateShapeSaver(Sample().get());
  EXPECT_THROW(saver->saveToFile(name), EShapesUnsupportedSegmentType);
  EXPECT_EQ(ReadFileBytes(name), testing::Bytes("keep"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  TMemoryStream stream;
  EXPECT_THROW(saver->saveToStream(stream), EShapesUnsupportedSegmentType);
  EXPECT_EQ(stream.getSize(), 0);
}

TEST(ShapeFiles, DamagedFilesLeaveTheShapeAsItWas) {
  const testing::TTempFolder folder;
  const std::string name = folder.file("cut.shp");
  CreateShapeSaver(Sample().get())->saveToFile(name);
  TBytes bytes = ReadFileBytes(name);
  // The last point is an arc that ends in an 8-byte angle and a direction byte, so cutting 3 bytes
  // leaves 6 bytes of the angle.
  bytes.resize(bytes.size() - 3);
  WriteFileBytes(name, bytes);
  const IPtr<IShapeFS> shape = CreateClosedShape(5);
  EXPECT_THROW(CreateShapeLoader(shape.get())->loadFromFile(name), EReadError);
  ExpectIdentical(PointsOf(shape.get()), PointsOf(CreateClosedShape(5).get()));
  // A foreign file fails on the headerless retry, with the stream's errors.
  WriteFileBytes(name, testing::Bytes("not a shape at all"));
  // Read as a count, the first four characters "not " give more than 544 million points, far
  // beyond what the file holds.
  EXPECT_THROW(CreateShapeLoader(shape.get())->loadFromFile(name), EReadError);
  ExpectIdentical(PointsOf(shape.get()), PointsOf(CreateClosedShape(5).get()));
}

TEST(ShapeFiles, AFileWithoutHeaderMustBeAShapesPointsAloneAndErrorsNameTheFile) {
  const testing::TTempFolder folder;
  const std::string name = folder.file("odd.shp");
  const IPtr<IShapeFS> shape = CreateClosedShape(5);
  // Writes the bytes, brings the file to the given size and returns the message of the failed
  // load, after checking that the shape kept its points.
  const auto failure = [&](const TBytes& bytes, std::uintmax_t size) {
    WriteFileBytes(name, bytes);
    // Growing a file this way fills it with zeros, so an empty byte list and 1 << 20 make a
    // megabyte of them.
    std::filesystem::resize_file(name, size);
    try {
      CreateShapeLoader(shape.get())->loadFromFile(name);
    } catch (const Exception& e) {
      ExpectIdentical(PointsOf(shape.get()), PointsOf(CreateClosedShape(5).get()));
      return e.getMessage();
    }
    return std::string("nothing raised");
  };
  // A file of zeros reads as no points, and then goes on.
  EXPECT_EQ(failure({}, 1 << 20),
            "No shape file: it has no header and holds more than a shape's points in file \"" + name + "\"");
  // Here the header itself is readable and only its version name is unknown, so the message is
  // about the version, not a missing header.
  EXPECT_EQ(failure(testing::Bytes(std::string_view("PSTC\x04\0\0\0Nope", 12)), 12),
            "Unknown stream version \"Nope\" in file \"" + name + "\"");
  // A headerless file of exactly no points is an empty shape of the oldest form.
  WriteFileBytes(name, TBytes(4, 0));
  // Four zero bytes are a count of 0 with nothing after it, which is what separates this file from
  // the long run of zeros refused above.
  CreateShapeLoader(shape.get())->loadFromFile(name);
  EXPECT_EQ(PointsOf(shape.get()).size(), 0u);
}

}  // namespace
}  // namespace quorix
