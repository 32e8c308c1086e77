// Shape files (".shp"): one closed shape as a class stream signed "PSTC", with a header from
// Version386 on and, from the oldest releases, without one (the points alone in the oldest form).
// Loading accepts both; neither loading nor saving notifies the shape's listeners.
#pragma once

#include <string>

#include "core/base/byte_stream.h"
#include "core/base/interfaced_objects.h"
#include "scene/shapes/shapes.h"

namespace quorix {

struct IShapeSaver : virtual IInterface {
  static constexpr TGUID iid = "{278137B8-175C-4CF3-BCB1-628E2A2C701D}"_guid;
  virtual void saveToFile(const std::string& fileName) = 0;
  virtual void saveToStream(TStream& stream) = 0;
};

struct IShapeLoader : virtual IInterface {
  static constexpr TGUID iid = "{4CD0F842-4E1C-4BA6-A30A-D7E1021B22AC}"_guid;
  // With or without a header.
  virtual void loadFromFile(const std::string& fileName) = 0;
  // With a header; a headerless stream raises EWrongSignature.
  virtual void loadFromStream(TStream& stream) = 0;
};

// Loads into and saves from one shape. A load replaces the shape's points only once the whole file
// has been read, so a damaged file leaves them as they were.
class CShapeFiler : public Implements<TSafeInterfacedObject, IShapeSaver, IShapeLoader> {
 public:
  explicit CShapeFiler(IClosedShape* shape) : _shape(shape) {}

  // In the program's write version, through a temporary file beside the target and with a backup
  // of the file it replaces. A shape with arcs and a write version before Version386 raise
  // EShapesUnsupportedSegmentType before any file is touched.
  void saveToFile(const std::string& fileName) override;
  void saveToStream(TStream& stream) override;
  void loadFromFile(const std::string& fileName) override;
  void loadFromStream(TStream& stream) override;

 private:
  void load(TStream& stream, bool header);
  // Raises when the write version's form cannot hold the shape.
  void checkWritable();

  IPtr<IClosedShape> _shape;
};

IPtr<IShapeLoader> CreateShapeLoader(IClosedShape* shape);
IPtr<IShapeSaver> CreateShapeSaver(IClosedShape* shape);

}  // namespace quorix
