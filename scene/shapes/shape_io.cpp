/*
 * Moves a shape's points between the shape and a class stream through their own read and write
 * methods, adding the header, the check for arcs and the retry for files without a header. Saving
 * checks first and writes last; loading fills a separate point list first and touches the shape
 * last.
 */
#include "scene/shapes/shape_io.h"

#include <cstdint>
#include <memory>

#include "core/stream/class_io.h"
#include "core/stream/streamfactory.h"
#include "core/stream/streams.h"
#include "core/stream/versions.h"
#include "scene/shapes/shape_data.h"

namespace quorix {

namespace {

bool WritesHeader(const TVersionClass& version) {
  return version.inheritsFrom(Version386::classInfo);
}

}  // namespace

void CShapeFiler::checkWritable() {
  if (WritesHeader(*FileWriteVersion)) return;
  const IPtr<IShapeFS> shape = _shape.query<IShapeFS>();
  if (shape && shape->hasArcs()) throw EShapesUnsupportedSegmentType();
}

void CShapeFiler::saveToFile(const std::string& fileName) {
  checkWritable();
  const std::unique_ptr<TStream> stream =
      CStreamFactory::create_stream(fileName, TStreamKind::skShapes, true);
  // This repeats the arc check, which also has to guard direct calls; the one above runs before
  // the target is created.
  saveToStream(*stream);
  FinishStream(*stream);
}

void CShapeFiler::saveToStream(TStream& stream) {
  checkWritable();
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, FileWriteVersion, ShapeSignature);
  if (WritesHeader(*FileWriteVersion)) writer->writeHeader();
  _shape.query<IStreamable>()->write(*writer);
}

void CShapeFiler::load(TStream& stream, bool header) {
  // Without a header the points are read as Version100, which selects their oldest form.
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ShapeSignature);
  if (header) reader->readHeader();
  const IPtr<CShapeDataBorg> points(make<CShapeDataBorg>());
  points->read(*reader);
  // Without a header nothing tells a shape from any other file but that its points fill it.
  if (std::uint8_t more; !header && stream.read(&more, 1) != 0) {
    throw EWrongFile("No shape file: it has no header and holds more than a shape's points");
  }
  // Reached only after the read and the length check have succeeded, so a failure above leaves the
  // shape's points alone.
  const IPtr<IShapeData> data = _shape.query<IShapeData>();
  data->clear();
  for (std::int32_t i = 0, n = points->getCount(); i < n; ++i) data->add(points->at(i));
}

void CShapeFiler::loadFromStream(TStream& stream) {
  load(stream, true);
}

void CShapeFiler::loadFromFile(const std::string& fileName) {
  try {
    // The retry runs inside a catch handler, whose exceptions a sibling handler would not see; the
    // outer try covers both attempts, so either failure passes through RaiseInFile. The retry
    // opens the file anew because the first attempt has already consumed part of the stream.
    try {
      const std::unique_ptr<TStream> stream = CStreamFactory::open_stream(fileName, TStreamKind::skShapes);
      load(*stream, true);
    } catch (const EWrongSignature&) {
      // The oldest shape files have no header.
      const std::unique_ptr<TStream> stream = CStreamFactory::open_stream(fileName, TStreamKind::skShapes);
      load(*stream, false);
    }
  } catch (...) {
    RaiseInFile(fileName);
  }
}

IPtr<IShapeLoader> CreateShapeLoader(IClosedShape* shape) {
  return make<CShapeFiler>(shape);
}

IPtr<IShapeSaver> CreateShapeSaver(IClosedShape* shape) {
  return make<CShapeFiler>(shape);
}

}  // namespace quorix
