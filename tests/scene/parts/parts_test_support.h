// Shared pieces of the part tests: a free part that is a plain box, byte builders for hand-written stored
// forms, and a fixture with the built-in textures and the stream registrations loaded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "scene/entities/property_list.h"
#include "scene/materials/texture_fixture.h"
#include "scene/parts/parts.h"
#include "scene/shapes/shapes.h"
#include "support/class_stream_helpers.h"
#include "support/scene_doubles.h"

namespace quorix::parts_test {

using classio_test::Bytes;
using classio_test::TBytes;
using classio_test::TChunk;
using scene_test::Box;
using scene_test::TProject;

inline TChunk Int(std::int32_t value) {
  TBytes bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return TChunk(bytes);
}
inline TChunk Dbl(double value) {
  TBytes bytes(8);
  std::memcpy(bytes.data(), &value, 8);
  return TChunk(bytes);
}
inline TChunk Sgl(float value) {
  TBytes bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return TChunk(bytes);
}
inline TChunk Doubles(std::initializer_list<double> values) {
  TBytes bytes;
  for (double v : values) {
    const TChunk c = Dbl(v);
    bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
  }
  return TChunk(bytes);
}
inline TChunk Identity16() {
  return Doubles({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}
// An 8-bit text of Version500 and later: count, bytes, 1 for UTF-8 (0 for an empty text).
inline TChunk Utf8Text(const std::string& text) {
  TBytes bytes = Int(static_cast<std::int32_t>(text.size())).bytes;
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(text.empty() ? 0 : 1);
  return TChunk(bytes);
}
// An 8-bit text before Version500: count and bytes.
inline TChunk AnsiText(const std::string& text) {
  TBytes bytes = Int(static_cast<std::int32_t>(text.size())).bytes;
  bytes.insert(bytes.end(), text.begin(), text.end());
  return TChunk(bytes);
}

// A free part whose geometry is the box from the origin to size in its own space.
class TBoxPart : public Streamable<TBoxPart, TDiagonalBase, "TTestBoxPart"> {
 public:
  std::int32_t getGeometry(double, double Scale, TPartGeometry& g, const TMatrix_4x4& M, bool) override {
    if (empty) return 0;
    TMatrix_4x4 p = M;
    ScaleMatrix(p, Scale, Scale, Scale);
    g.TopVertices.clear();
    g.BottomVertices.clear();
    for (auto [x, y] : {std::pair{0.0, 0.0}, {size.x, 0.0}, {size.x, size.y}, {0.0, size.y}}) {
      g.TopVertices.push_back(TransformVector(p, MakeVector(x, y, size.z)));
      g.BottomVertices.push_back(TransformVector(p, MakeVector(x, y, 0)));
    }
    g.PrevUnConforms.assign(4, false);
    g.NextUnConforms.assign(4, false);
    return 4;
  }
  TMatrix_4x4 getLightMtx(double) override {
    TMatrix_4x4 m;
    MakeIdentityMatrix(m);
    return m;
  }
  // The entity's own stored data only.
  void writeEntity(IClassWriter& writer) { TEntity::write(writer); }

  TVector_4 size = MakeVector(10, 20, 30);
  bool empty = false;
};

// The object's stored data in a stream of the version, after the header.
template <class Write>
TBytes Written(const TVersionInfoClass& version, Write&& write) {
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &version, ProjectSignature);
  writer->writeHeader();
  write(*writer);
  return stream.getBytes();
}
inline TBytes Store(TStreamable& obj, const TVersionInfoClass& version) {
  return Written(version, [&](IClassWriter& w) { obj.write(w); });
}
// Reads the stored data (with its header) into the object; root: the stream's root object.
inline void Load(TStreamable& obj, const TBytes& bytes, TStreamable* root = nullptr) {
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, ProjectSignature);
  reader->setRoot(root);
  reader->readHeader();
  obj.read(*reader);
}
// The header and the entity's data of a plain box part named name.
inline TBytes EntityBytes(const TVersionInfoClass& version, const std::string& name) {
  TStreamablePtr<TBoxPart> part = MakeOwned<TBoxPart>();
  part->setName(name);
  return Written(version, [&](IClassWriter& w) { part->writeEntity(w); });
}
inline TBytes Concat(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A materials folder of its own, the built-in textures and the stream registrations.
class PartsTest : public testing::TextureTest {
 protected:
  PartsTest() {
    RegisterVersionClasses();
    RegisterShapeClasses();
    RegisterPropertySetFactory();
    GetStreamableRegistry().registerClass(&TBoxPart::classInfo);
    LoadBuiltinTexturesFromResources();
  }
};

}  // namespace quorix::parts_test
