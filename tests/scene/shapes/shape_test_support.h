// Shapes and stored bytes for the shape tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/versions.h"
#include "scene/shapes/shapes.h"
#include "support/class_stream_helpers.h"

namespace quorix::shape_test {

using classio_test::Bytes;
using classio_test::TBytes;
using classio_test::TChunk;

// A Double whose low six bytes are zero, by its two high bytes (1.0 is F0 3F).
inline TChunk Dbl(int b6, int b7) {
  return TChunk({0, 0, 0, 0, 0, 0, b6, b7});
}

inline TShapePoint Line(double x, double y) {
  TShapePoint p;
  p.X = x;
  p.Y = y;
  return p;
}
inline TShapePoint Curve(double x, double y, float2 h0, float2 h1) {
  TShapePoint p = Line(x, y);
  p.spType = ptCurve;
  p.spHandles[0] = h0;
  p.spHandles[1] = h1;
  return p;
}
inline TShapePoint Arc(double x, double y, double angle, bool convex) {
  TShapePoint p = Line(x, y);
  p.spType = ptArc;
  p.spArcAngle() = angle;
  p.spArcConvex = convex;
  return p;
}

// A closed shape of exactly these points.
inline IPtr<IShapeFS> ShapeOf(std::initializer_list<TShapePoint> points) {
  const IPtr<IShapeFS> shape = CreateClosedShape(0);
  const IPtr<IShapeData> data = shape.query<IShapeData>();
  data->clear();
  for (const TShapePoint& p : points) data->add(p);
  return shape;
}

inline std::vector<TShapePoint> PointsOf(IInterface* shape) {
  const IPtr<IShapeData> data = query<IShapeData>(shape);
  std::vector<TShapePoint> points;
  for (std::int32_t i = 0; i < data->getCount(); ++i) points.push_back(data->getPoint(i));
  return points;
}

inline void ExpectIdentical(const std::vector<TShapePoint>& actual,
                            const std::vector<TShapePoint>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_TRUE(IdenticalShapePoints(actual[i], expected[i])) << "point " << i;
  }
}

// The header of a shape file of the version.
inline TBytes ShapeHeader(const char* version) {
  return Bytes({"PSTC", {10, 0, 0, 0}, version});
}

}  // namespace quorix::shape_test
