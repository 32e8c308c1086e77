// Stand-ins for what the entity tree meets but does not hold: a part with a plain box, the project
// it belongs to, an undo buffer that counts its steps, and a plug-in host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"
#include "core/undo/undo_buffer.h"
#include "scene/entities/figures.h"

namespace quorix::scene_test {

// The box of a box turned by the rotation matrix of the angles about a centre (undone when back).
inline TBox TurnedBox(const TBox& box, const TVector_4& c, const TVector_4& angles, bool back) {
  TMatrix_4x4 m;
  MakeIdentityMatrix(m);
  TranslateMatrix(m, -c.x, -c.y, -c.z);
  if (back) {
    RotateMatrixZ(m, -angles.z);
    RotateMatrixX(m, -angles.x);
    RotateMatrixY(m, -angles.y);
  } else {
    RotateMatrixY(m, angles.y);
    RotateMatrixX(m, angles.x);
    RotateMatrixZ(m, angles.z);
  }
  TranslateMatrix(m, c.x, c.y, c.z);
  std::array<TVector_4, 8> corners = GetBoxCorners(box, 1);
  TransformVectors(m, corners);
  TBox result{corners[0].x, corners[0].y, corners[0].z, corners[0].x, corners[0].y, corners[0].z};
  ExtendBoxByPoints(result, corners);
  return result;
}

// A part that is nothing but its box (model units). Stored after the entity part as six doubles.
class TBlock : public Streamable<TBlock, TEntity, "TTestBlock"> {
 public:
  TBlock() = default;
  explicit TBlock(const TBox& box) : _box(box) {}

  void read(IClassReader& reader) override {
    TEntity::read(reader);
    for (int i = 0; i < 6; ++i) _box[i] = reader.readDouble();
  }
  void write(IClassWriter& writer) override {
    TEntity::write(writer);
    for (int i = 0; i < 6; ++i) writer.writeDouble(_box[i]);
  }

  TBox getTransformedBox(const TMatrix_4x4& matrix) override {
    std::array<TVector_4, 8> corners = GetBoxCorners(_box, 1);
    TransformVectors(matrix, corners);
    TBox result{corners[0].x, corners[0].y, corners[0].z, corners[0].x, corners[0].y, corners[0].z};
    ExtendBoxByPoints(result, corners);
    return result;
  }
  TBox getBox() override { return _box; }
  void fitToBox(const TBox& box) override {
    _box = box;
    TEntity::fitToBox(box);
  }
  void moveBy(double dx, double dy, double dz) override {
    OffsetBox(_box, dx, dy, dz);
    TEntity::moveBy(dx, dy, dz);
  }
  void rotateAround(double cX, double cY, double cZ, double aX, double aY, double aZ) override {
    _box = TurnedBox(_box, MakeVector(cX, cY, cZ), MakeDirection(aX, aY, aZ), false);
    TEntity::rotateAround(cX, cY, cZ, aX, aY, aZ);
  }
  TBox getUnrotatedBox(double cX, double cY, double cZ, double aX, double aY, double aZ) override {
    return TurnedBox(_box, MakeVector(cX, cY, cZ), MakeDirection(aX, aY, aZ), true);
  }

 private:
  TBox _box;
};

// Counts the steps it is asked for and the times it is told the project is modified.
class TCountingUndo final : public Implements<TSafeInterfacedObject, IUndoBuffer> {
 public:
  bool getModified() override { return modified; }
  bool canUndo() override { return false; }
  bool canRedo() override { return false; }
  bool getCanSave() override { return false; }
  void setModified(bool value) override {
    modified = value;
    ++modifiedSets;
  }
  void setCanSave(bool) override {}
  void clear() override {}
  bool undo() override { return false; }
  bool redo() override { return false; }
  std::int32_t beginUpdate() override { return 0; }
  void endUpdate() override {}
  void changed(std::int32_t reason) override { steps.push_back(reason); }

  std::vector<std::int32_t> steps;
  bool modified = false;
  int modifiedSets = 0;
};

// The plug-in face of the project double: the entity operations are the model's; the project's own
// have nothing behind them here and raise EAbstractError.
class TProjectFace final : public virtual INProject, public TEntityView {
 public:
  explicit TProjectFace(TEntity& project) : TEntityView(project) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override { return _entity.QueryInterface(iid, obj); }
  std::int32_t _AddRef() override { return _entity._AddRef(); }
  std::int32_t _Release() override { return _entity._Release(); }

  IPtr<INDimensions> getNdimensions() override { throw EAbstractError(); }
  IPtr<INSelection> getSelection() override { throw EAbstractError(); }
  IPtr<INCameras> getCameras() override { throw EAbstractError(); }
  IPtr<INCamera> getCamera() override { throw EAbstractError(); }
  IPtr<IIterator<INLight>> getLights() override { throw EAbstractError(); }
  IPtr<INRenderer> getRenderer() override { throw EAbstractError(); }
  IPtr<IIterator<INEffect>> getEffects() override { throw EAbstractError(); }
  IPtr<INMaterial> getWallMaterial(TNWall) override { throw EAbstractError(); }
  IPtr<INTexture> getWallTexture(TNWall) override { throw EAbstractError(); }
  IPtr<INGeometry> getWallGeometry(TNWall) override { throw EAbstractError(); }
  IPtr<INMesh> addMesh() override { throw EAbstractError(); }
  IPtr<INFlat> addFlat() override { throw EAbstractError(); }
  IPtr<INGroup> addGroup() override { throw EAbstractError(); }
};

// The project: it records who joins and leaves and what it is asked for.
class TProject final : public TEntityOwner {
 public:
  TProject() { _undo = make<TCountingUndo>(); }

  void registerEntity(TEntity* entity) override { registered.push_back(entity); }
  void unregisterEntity(TEntity* entity) override {
    std::erase(registered, entity);
    ++unregistered;
  }
  void newRevision(TGUID& revision) override {
    if (revisionLock == 0) revision = CreateGUID();
  }
  void scaleGroupBy(TGroup* group, double dx, double dy, double dz) override {
    scaled.push_back({group, {dx, dy, dz}});
  }
  bool getCollideHidden() override { return collideHidden; }
  IUndoBuffer* getUndoBuffer() override { return _undo.get(); }
  TBox getWorkingBox() override { return workingBox; }
  TRoom* getRoom() override { return room; }

  // A project has no owner.
  void setOwner(TEntityOwner*) override {}
  void changed(bool newRevision, bool update) override {
    TEntityOwner::changed(newRevision, update);
    needsUpdate = update;
    ++changes;
  }

  // Adds the entity at the top level, as the project's add does.
  template <class T>
  T* add(T* entity) {
    entity->setOwner(this);
    entity->setParent(this);
    return entity;
  }

  TCountingUndo& undo() { return static_cast<TCountingUndo&>(*_undo); }

  struct TScale {
    TGroup* group;
    float3 change;
  };
  std::vector<TEntity*> registered;
  int unregistered = 0;
  int revisionLock = 0;
  std::vector<TScale> scaled;
  bool collideHidden = false;
  TBox workingBox;
  TRoom* room = nullptr;
  bool needsUpdate = false;
  int changes = 0;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<INProject>(&_nproject, iid, obj) || TEntityOwner::getInterface(iid, obj);
  }

 private:
  IPtr<IUndoBuffer> _undo;
  TProjectFace _nproject{*this};
};

// An INEntity (or INGroup) that is no entity of the model, as a foreign plug-in may hand one over.
template <class I = INEntity>
class TForeignEntity final : public Implements<TSafeInterfacedObject, I> {
 public:
  IPtr<IIterator<INEntity>> getEnumerator() override { return nullptr; }
  std::string getName() override { return "foreign"; }
  TNEntityFlags getFlags() override { return {}; }
  IPtr<INGroup> getParent() override { return nullptr; }
  std::int32_t getChildIndex() override { return -1; }
  IPtr<INProject> getProject() override { return nullptr; }
  bool getSelected() override { return false; }
  bool getInsideSelection() override { return false; }
  bool getInsideHidden() override { return false; }
  bool getSnappable() override { return false; }
  bool getLocked() override { return false; }
  bool getMirrored() override { return false; }
  TBox getBox() override { return {}; }
  TBox getDimensionBox() override { return {}; }
  IPtr<INEntityProperties> getProperties() override { return nullptr; }
  IPtr<IInterface> getLinks() override { return nullptr; }
  float3 getRotation() override { return {}; }
  float3 getPosition() override { return {}; }
  float3 getDimensions() override { return {}; }
  IPtr<IIterator<INDimensionEnd>> getDimensionEnds() override { return nullptr; }
  void setSnapFlag(bool) override {}
  void setName(std::string_view) override {}
  void setParent(INGroup*) override {}
  void setChildIndex(std::int32_t) override {}
  void setRotation(const float3&) override {}
  void setPosition(const float3&) override {}
  void resize(const float3&) override {}
  void accept(INVisitor*) override {}
  void moveTo(const float3&) override {}
  void setDimensions(const float3&) override {}
  void rotate(const float3&) override {}
  void unrotate(const float3&) override {}
  void mirror() override {}
  void resetRotation() override {}
  void invalidate() override {}
};

// A project that goes at the end of the test.
struct TProjectHolder {
  TProject* project = make<TProject>();
  ~TProjectHolder() { project->free(); }
  TProject* operator->() const { return project; }
};

inline TBox Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  return TBox{x0, y0, z0, x1, y1, z1};
}

}  // namespace quorix::scene_test
