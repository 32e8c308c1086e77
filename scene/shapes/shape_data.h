// The point list of a closed shape: the points in contour order, a count of the curved ones, the
// renderer's cached geometry of the outline, and the stored form of the points in three
// generations (current from Version387, middle at exactly Version386, oldest before that and in
// files without a header). A point list has the pooled-data shape of the mesh data but is never
// pooled or shared: each closed shape owns its own.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/stream/class_io.h"
#include "scene/shapes/borg.h"
#include "scene/shapes/shapes.h"

namespace quorix {

struct IShapeDataBorg : virtual IShapeData {
  static constexpr TGUID iid = "{95832BF1-74C4-4671-B80C-7DC1BCF7C744}"_guid;
  // For a point list all three answer the list itself.
  virtual IPtr<IShapeDataBorg> intern() = 0;
  virtual IPtr<IShapeDataBorg> newEmpty() = 0;
  virtual IPtr<IShapeDataBorg> makeUnique() = 0;
};

class CShapeDataBorg
    : public Implements<CList<TShapePoint>, IStreamable, IGeometryHolder, IBorg, IShapeDataBorg, IShapeData> {
 public:
  // Empty, or a copy of the source's points that also takes its cached geometry.
  explicit CShapeDataBorg(CShapeDataBorg* source = nullptr);

  // Every change of the points goes through these, which keep the count of curved points.
  std::int32_t getCount() override;
  std::int32_t add(const TShapePoint& point) override;
  std::int32_t insert(std::int32_t i, const TShapePoint& point) override;
  void setItem(std::int32_t index, const TShapePoint& point) override;
  void deleteAt(std::int32_t i) override;
  void clear() override;
  void truncate() override;
  void move(std::int32_t from, std::int32_t to) override;
  void sort(const TCompare<TShapePoint>& compare) override;

  TShapePoint getPoint(std::int32_t i) override;
  bool isPolygon() override;
  void setPoint(std::int32_t i, const TShapePoint& point) override;

  IPtr<IShapeDataBorg> intern() override;
  IPtr<IShapeDataBorg> newEmpty() override;
  IPtr<IShapeDataBorg> makeUnique() override;

  // Replaces the points only once the whole form has been read: a damaged stream leaves them as
  // they were.
  void read(IClassReader& reader) override;
  // The oldest form raises EShapesUnsupportedSegmentType at the first arc point.
  void write(IClassWriter& writer) override;

  IPtr<ICachedGeometry> getGeometry() override;
  void setGeometry(ICachedGeometry* geometry) override;

  // The same number of points, each identical (IdenticalShapePoints).
  bool equals(IBorg* other) override;

 private:
  // The index of (i + count) mod count.
  std::int32_t wrap(std::int32_t i);

  IPtr<ICachedGeometry> _geometry;
  std::int32_t _complex = 0;
};

// A point list of the square (0, 0), (0, size), (size, size), (size, 0) of line points.
IPtr<IShapeDataBorg> new_square_shape_data(double size);

}  // namespace quorix
