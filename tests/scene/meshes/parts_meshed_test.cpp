/*
 * Checks the list of mesh handles: that it keeps at least one handle, and what it stores at
 * different versions. The stored-form tests write three handles, compare the bytes with a sequence
 * built by hand, then load that same sequence into another list. On loading, the version in the
 * header decides what is expected.
 */
#include "scene/meshes/parts_meshed.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "mesh_test_support.h"

namespace quorix {
namespace {

using namespace mesh_test;

IPtr<CProgressiveMeshList> NewList() {
  return IPtr<CProgressiveMeshList>(make<CProgressiveMeshList>());
}

// Compares the data behind the handles, because different handles can share one sphere.
bool OnDefaultSphere(IProgressiveMesh* mesh) {
  return BorgOf(mesh) == GetDefaultMeshBorg().get();
}

// One vertex and one window over it.
IPtr<IProgressiveMesh> PointMesh(float x) {
  return MeshOf({Vertex(x, 2, 3)}, {}, {MakeMeshWindow({0, 0}, {0, -1}, {0, -1}, 1)});
}

// A handle's record holding PointMesh's data at 551 and later, the data first met at index.
TBytes PointHandle(float x, std::int32_t index) {
  // 5 and 9 are the lengths of the class names that follow them. After four counts come the vertex
  // and the window: three index pairs, with 0 and -1 for an empty range, and the level as a
  // double.
  return Bytes({I32(5), "TMesh", I32(index), I32(9), "TMeshData", I32(1), I32(0), I32(0), I32(1),
                VertexBytes(Vertex(x, 2, 3)), I32(0), I32(0), I32(0), I32(-1), I32(0), I32(-1), F64(1)});
}

TEST(ProgressiveMeshList, NeverEmpty) {
  const IPtr<CProgressiveMeshList> list = NewList();
  ASSERT_EQ(list->getCount(), 1);
  EXPECT_TRUE(OnDefaultSphere(list->getItem(0).get()));

  IPtr<IProgressiveMesh> added;
  EXPECT_EQ(list->add(added), 1);
  EXPECT_EQ(list->getItem(1), added);
  IPtr<IProgressiveMesh> inserted;
  EXPECT_EQ(list->insert(0, inserted), 0);
  // Inserting at 0 moved the sphere to 1 and the added handle to 2.
  EXPECT_EQ(list->indexOf(added), 2);

  list->remove(added);
  list->deleteAt(0);
  ASSERT_EQ(list->getCount(), 1);
  // Holding the old handle keeps it alive, so its address can't be reused and the comparison below
  // is reliable.
  const IPtr<IProgressiveMesh> last = list->getItem(0);
  list->deleteAt(0);
  ASSERT_EQ(list->getCount(), 1);
  EXPECT_NE(list->getItem(0), last);
  EXPECT_TRUE(OnDefaultSphere(list->getItem(0).get()));
  // Removing by handle keeps the same rule as deleting by index: the last one is replaced by a new
  // sphere.
  list->remove(list->getItem(0));
  EXPECT_EQ(list->getCount(), 1);
  list->clear();
  EXPECT_EQ(list->getCount(), 1);
  EXPECT_TRUE(OnDefaultSphere(list->getItem(0).get()));
}

// A list of three handles: two on one data, one on other data.
IPtr<CProgressiveMeshList> ThreeHandles() {
  const IPtr<CProgressiveMeshList> list = NewList();
  // The IList interface takes existing handles, whereas the list's own add fills in the pointer it
  // is given.
  IList<IProgressiveMesh>& items = *list;
  items.setItem(0, PointMesh(1));
  items.add(PointMesh(1));
  items.add(PointMesh(4));
  return list;
}

// The first handle stores its data as number 0. The second is on equal data and stores only its
// class name and that number; the third brings new data as number 1. Loading restores the sharing.
TEST(ProgressiveMeshListStoredForm, CountAndEveryHandleFrom604) {
  const TBytes expected =
      Bytes({Header("Version604"), I32(3), PointHandle(1, 0), I32(5), "TMesh", I32(0), PointHandle(4, 1)});
  EXPECT_EQ(Store(Version604::classInfo, [&](IClassWriter& w) { ThreeHandles()->write(w); }), expected);

  const IPtr<CProgressiveMeshList> read = NewList();
  Load(expected, [&](IClassReader& r) { read->read(r); });
  ASSERT_EQ(read->getCount(), 3);
  EXPECT_EQ(BorgOf(read->getItem(0).get()), BorgOf(read->getItem(1).get()));
  EXPECT_EQ(read->getItem(0)->getVertex(0), Vertex(1, 2, 3));
  EXPECT_EQ(read->getItem(2)->getVertex(0), Vertex(4, 2, 3));
}

// No count is written here: the record follows the header directly. Loading into a list of three
// must replace them all, leaving one.
TEST(ProgressiveMeshListStoredForm, FirstHandleOnlyFrom419) {
  const TBytes expected = Bytes({Header("Version551"), PointHandle(1, 0)});
  EXPECT_EQ(Store(Version551::classInfo, [&](IClassWriter& w) { ThreeHandles()->write(w); }), expected);

  const IPtr<CProgressiveMeshList> read = ThreeHandles();
  Load(expected, [&](IClassReader& r) { read->read(r); });
  ASSERT_EQ(read->getCount(), 1);
  EXPECT_EQ(read->getItem(0)->getVertex(0), Vertex(1, 2, 3));
}

// Such a file has only its header, and reading it must not try to take a count or a handle from
// it.
TEST(ProgressiveMeshListStoredForm, NothingBefore419) {
  EXPECT_EQ(Store(Version400::classInfo, [&](IClassWriter& w) { ThreeHandles()->write(w); }),
            Header("Version400"));
  const IPtr<CProgressiveMeshList> read = NewList();
  Load(Header("Version400"), [&](IClassReader& r) { read->read(r); });
  ASSERT_EQ(read->getCount(), 1);
  EXPECT_TRUE(OnDefaultSphere(read->getItem(0).get()));
}

// A count of 0 is valid input: the three old handles go, and one on the sphere takes their place.
TEST(ProgressiveMeshListStoredForm, StoredCountOfNoneLeavesOneNewHandle) {
  const IPtr<CProgressiveMeshList> read = ThreeHandles();
  Load(Bytes({Header("Version604"), I32(0)}), [&](IClassReader& r) { read->read(r); });
  ASSERT_EQ(read->getCount(), 1);
  EXPECT_TRUE(OnDefaultSphere(read->getItem(0).get()));
}

TEST(ProgressiveMeshListStoredForm, DamagedListLeavesTheHandlesAsTheyWere) {
  // In turn: a count far beyond the data, a negative count, a second record that is missing, and a
  // class name other than the "TMesh" a handle starts with.
  const TBytes cases[] = {
      Bytes({Header("Version604"), I32(1000)}),
      Bytes({Header("Version604"), I32(-1)}),
      Bytes({Header("Version604"), I32(2), PointHandle(1, 0)}),
      Bytes({Header("Version604"), I32(1), I32(9), "TMeshData"}),
  };
  for (const TBytes& bytes : cases) {
    const IPtr<CProgressiveMeshList> read = ThreeHandles();
    EXPECT_THROW(Load(bytes, [&](IClassReader& r) { read->read(r); }), Exception);
    // The third case fails after one good record, so new handles must be read aside and put in
    // place only once all have arrived.
    EXPECT_EQ(read->getCount(), 3);
  }
}

}  // namespace
}  // namespace quorix
