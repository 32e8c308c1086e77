// Meshed parts: the furniture parts whose geometry is a free-form mesh (imported models, meshes
// from modelling tools and plug-ins), and the list of mesh handles each of them keeps.
#pragma once

#include <cstdint>

#include "core/base/interfaces.h"
#include "core/base/list.h"
#include "core/geometry/papi_mesh.h"
#include "core/stream/class_io.h"

namespace quorix {

// The mesh handles of one meshed part as plug-ins see them. The list is never empty: a change
// that would empty it leaves one new handle on the default mesh.
struct INProgressiveMeshList : virtual IIterable<IProgressiveMesh> {
  static constexpr TGUID iid = "{04B9F61A-C026-4765-AE82-440125260356}"_guid;
  // A new handle on the default mesh, appended or inserted; returns its index.
  virtual std::int32_t add(IPtr<IProgressiveMesh>& mesh) = 0;
  virtual std::int32_t insert(std::int32_t index, IPtr<IProgressiveMesh>& mesh) = 0;
  virtual void deleteAt(std::int32_t index) = 0;
  virtual void move(std::int32_t from, std::int32_t to) = 0;
  virtual std::int32_t indexOf(const IPtr<IProgressiveMesh>& mesh) = 0;
  virtual bool find(const IPtr<IProgressiveMesh>& mesh, std::int32_t& index) = 0;
  virtual void remove(const IPtr<IProgressiveMesh>& mesh) = 0;
  virtual void clear() = 0;
};

// Stored inline by its owner: from Version604 a count and every handle, from Version419 the first
// handle only, before that nothing (the list keeps its default handle).
class CProgressiveMeshList
    : public Implements<CInterfaceList<IProgressiveMesh>, IStreamable, INProgressiveMeshList> {
 public:
  // With one handle on the default mesh.
  CProgressiveMeshList();

  std::int32_t add(IPtr<IProgressiveMesh>& mesh) override;
  std::int32_t insert(std::int32_t index, IPtr<IProgressiveMesh>& mesh) override;
  void deleteAt(std::int32_t index) override;
  void move(std::int32_t from, std::int32_t to) override;
  std::int32_t indexOf(const IPtr<IProgressiveMesh>& mesh) override;
  bool find(const IPtr<IProgressiveMesh>& mesh, std::int32_t& index) override;
  void remove(const IPtr<IProgressiveMesh>& mesh) override;
  void clear() override;

  // The handles read replace the list only once all have been read.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

 private:
  using Base = CInterfaceList<IProgressiveMesh>;

  void keepOne();
};

}  // namespace quorix
