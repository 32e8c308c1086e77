// The render geometry as plug-ins read it: a level of a part's cached geometry, or one room-wall
// buffer, as INGeometry. Buffers are handed out in order, each vertex placed by the geometry's
// matrix and its texture coordinates by the buffer's texture matrix. The views hold the buffers
// they were made from, so they stay valid when the part drops its cached geometry.
#pragma once

#include "core/base/interfaced_objects.h"
#include "core/geometry/papi_structure.h"
#include "render/data/renderer_geometry.h"

namespace quorix {

// A vertex as plug-ins get it: the position times the matrix (divided by w when w is not 0), the
// normal times the matrix and normalised when it is not null, the texture coordinates times the
// texture matrix.
TNGeometryVertex ConvertGeometryVertex(const TvbVertex& vertex, const float4x4& matrix,
                                       const float4x4& texMatrix);

// A level of a part under the part's matrix. The back-side copies of a two-sided mesh are left
// out, so every face is handed out once.
class CNGeometry : public Implements<TSafeInterfacedObject, INGeometry> {
 public:
  CNGeometry(IPtr<ILOD> lod, const float4x4& matrix, TNGeometryOrientation orientation);

  IPtr<IIterator<INGeometryBuffer>> getEnumerator() override;
  TNGeometryOrientation getOrientation() override { return _orientation; }

 private:
  IPtr<ILOD> _lod;
  float4x4 _matrix;
  TNGeometryOrientation _orientation;
};

// One buffer under the identity matrix, wound clockwise: a room wall.
class CNSimpleGeometry : public Implements<TSafeInterfacedObject, INGeometry> {
 public:
  explicit CNSimpleGeometry(const TGeometryBuffer& buffer) : _current(buffer) {}

  IPtr<IIterator<INGeometryBuffer>> getEnumerator() override;
  TNGeometryOrientation getOrientation() override { return orientation_cw; }

 private:
  TGeometryBuffer _current;
};

class CNGeometryBuffer : public Implements<TSafeInterfacedObject, INGeometryBuffer> {
 public:
  CNGeometryBuffer(const TGeometryBuffer& buffer, const float4x4& matrix)
      : _buffer(buffer), _matrix(matrix) {}

  IPtr<IIterator<TNGeometryVertex>> getEnumerator() override;
  std::int32_t getCount() override;
  std::int32_t getVerticesPerFace() override;

 private:
  TGeometryBuffer _buffer;
  float4x4 _matrix;
};

// The buffers of a level, skipping back-side copies.
class CNGeometryIterator : public Implements<TSafeInterfacedObject, IIterator<INGeometryBuffer>> {
 public:
  CNGeometryIterator(IPtr<ILOD> lod, const float4x4& matrix) : _lod(std::move(lod)), _matrix(matrix) {}

  IPtr<IIterator<INGeometryBuffer>> getEnumerator() override { return this; }
  IPtr<INGeometryBuffer> getCurrent() override;
  bool moveNext() override;

 private:
  IPtr<ILOD> _lod;
  float4x4 _matrix;
  std::int32_t _index = -1;
};

class CNSimpleGeometryIterator : public Implements<TSafeInterfacedObject, IIterator<INGeometryBuffer>> {
 public:
  explicit CNSimpleGeometryIterator(const TGeometryBuffer& buffer) : _buffer(buffer) {}

  IPtr<IIterator<INGeometryBuffer>> getEnumerator() override { return this; }
  IPtr<INGeometryBuffer> getCurrent() override;
  bool moveNext() override;

 private:
  TGeometryBuffer _buffer;
  bool _done = false;
  bool _started = false;
};

class CNGeometryBufferIterator : public Implements<TSafeInterfacedObject, IIterator<TNGeometryVertex>> {
 public:
  CNGeometryBufferIterator(IPtr<IVertexBuffer> vertices, const float4x4& matrix, const float4x4& texMatrix)
      : _vertices(std::move(vertices)), _matrix(matrix), _texMatrix(texMatrix) {}

  IPtr<IIterator<TNGeometryVertex>> getEnumerator() override { return this; }
  TNGeometryVertex getCurrent() override;
  bool moveNext() override;

 private:
  IPtr<IVertexBuffer> _vertices;
  float4x4 _matrix;
  float4x4 _texMatrix;
  std::int32_t _index = -1;
};

}  // namespace quorix
