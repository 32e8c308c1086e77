// Stored bytes and meshes for the mesh tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/geometry/papi_mesh.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "scene/meshes/pimp_structure_mesh.h"
#include "scene/meshes/pimp_structure_mesh_borg.h"
#include "support/class_stream_helpers.h"

namespace quorix::mesh_test {

using classio_test::Bytes;
using classio_test::TBytes;
using classio_test::TChunk;

// The little-endian bytes of a value.
template <class T>
TChunk LE(T value) {
  TBytes bytes(sizeof(T));
  std::memcpy(bytes.data(), &value, sizeof(T));
  return TChunk(bytes);
}
inline TChunk I32(std::int32_t value) {
  return LE(value);
}
inline TChunk F32(float value) {
  return LE(value);
}
inline TChunk F64(double value) {
  return LE(value);
}

// The header of an element file of the version.
inline TBytes Header(const char* version) {
  return Bytes({"PSTO", {10, 0, 0, 0}, version});
}

inline TMeshVertex Vertex(float x, float y, float z) {
  return MakeMeshVertex({x, y, z}, {0, 0, 1}, {x / 8, y / 8});
}

// A vertex's stored bytes: position, normal, texture coordinate.
inline TBytes VertexBytes(const TMeshVertex& v) {
  return Bytes({F32(v._position.x), F32(v._position.y), F32(v._position.z), F32(v._normal.x),
                F32(v._normal.y), F32(v._normal.z), F32(v._texcoord.x), F32(v._texcoord.y)});
}

// Writes with a header of the version, through the action.
template <class Action>
TBytes Store(const TVersionInfoClass& version, Action&& action) {
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &version, SelectionSignature);
  writer->writeHeader();
  action(*writer);
  return stream.getBytes();
}

// Reads the header, then through the action.
template <class Action>
void Load(const TBytes& bytes, Action&& action) {
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, SelectionSignature);
  reader->readHeader();
  action(*reader);
}

// A handle on data holding exactly these elements.
inline IPtr<IProgressiveMesh> MeshOf(const std::vector<TMeshVertex>& vertices,
                                     const std::vector<TMeshTriangle>& triangles,
                                     const std::vector<TMeshWindow>& windows) {
  const IPtr<IProgressiveMesh> mesh = CreateMeshProxy();
  mesh->clear();
  for (const TMeshVertex& v : vertices) mesh->addVertex(v);
  for (const TMeshTriangle& t : triangles) mesh->addTriangle(t);
  for (const TMeshWindow& w : windows) mesh->addWindow(w);
  return mesh;
}

// The data a handle is on.
inline IMeshBorg* BorgOf(IProgressiveMesh* mesh) {
  return dynamic_cast<CMeshProxy&>(*ImplementingObject(mesh)).getBorg().get();
}

}  // namespace quorix::mesh_test
