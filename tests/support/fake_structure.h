// Stand-ins for the plug-in structure view of a project, for the layers that see a project only
// through its interfaces: entities with a dimension box, a selection over them, and a project
// that hands it out. The other entity and selection operations do nothing.
#pragma once

#include <memory>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/interfaced_objects.h"
#include "core/base/list.h"
#include "core/geometry/papi_structure.h"

namespace quorix::test {

// Lets code that works on a project's selection run without a real model. A test puts entities
// with chosen boxes into the project's selection; the code under test asks the project for that
// selection, walks it by enumerator or index and reads each box. The project is an entity too, so
// both share one template of neutral answers, whose only state is the box. Changes made through
// the entity interface are dropped, so a test sets the fields directly.
template <class I>
class TFakeEntityBase : public Implements<TSafeInterfacedObject, I> {
 public:
  TBox dimensionBox;

  // Makes an iterator with no list behind it, where getDimensionEnds answers null: a caller gets
  // an object here even though there are no children.
  IPtr<IIterator<INEntity>> getEnumerator() override { return make<CArrayIterator<INEntity>>(nullptr); }
  std::string getName() override { return "fake"; }
  TNEntityFlags getFlags() override { return {}; }
  IPtr<INGroup> getParent() override { return nullptr; }
  // Goes with the null parent: an entity in no group has no place among children.
  std::int32_t getChildIndex() override { return -1; }
  IPtr<INProject> getProject() override { return nullptr; }
  bool getSelected() override { return false; }
  bool getInsideSelection() override { return false; }
  bool getInsideHidden() override { return false; }
  bool getSnappable() override { return false; }
  bool getLocked() override { return false; }
  bool getMirrored() override { return false; }
  // Both box calls give the same field, so a test cannot tell from the result which of them its
  // subject used.
  TBox getBox() override { return dimensionBox; }
  TBox getDimensionBox() override { return dimensionBox; }
  IPtr<INEntityProperties> getProperties() override { throw EAbstractError(); }
  IPtr<IInterface> getLinks() override { return nullptr; }
  float3 getRotation() override { return {}; }
  float3 getPosition() override { return {}; }
  float3 getDimensions() override { return {}; }
  IPtr<IIterator<INDimensionEnd>> getDimensionEnds() override { return nullptr; }
  // From here on calls are accepted without effect: after moveTo or resize, getBox and getPosition
  // answer as before.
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

class TFakeEntity final : public TFakeEntityBase<INEntity> {
 public:
  // The box is a member of the base, so it is assigned in the body; an initialiser list could not
  // name it.
  explicit TFakeEntity(const TBox& box) { dimensionBox = box; }
};

// A selection of the entities in its list, in list order.
class TFakeSelection final : public Implements<TSafeInterfacedObject, INSelection> {
 public:
  std::vector<IPtr<INEntity>> entities;

  IPtr<IIterator<INEntity>> getEnumerator() override {
    // Each walk gets its own copy of the list, so clear or add during a walk changes entities but
    // not the list being walked.
    return make<CArrayIterator<INEntity>>(std::make_shared<const std::vector<IPtr<INEntity>>>(entities));
  }
  IPtr<INEntity> getItem(std::int32_t index) override {
    // Tested while still signed, since -1 cast to size_t would become a huge index. With two
    // entities 0 and 1 pass, while -1 and 2 raise ERangeError.
    if (index < 0 || index >= getCount()) throw ERangeError();
    return entities[static_cast<std::size_t>(index)];
  }
  std::int32_t getCount() override { return static_cast<std::int32_t>(entities.size()); }
  // Not computed from the entities: the selection's boxes stay at their default value whatever it
  // holds.
  TBox getBox() override { return {}; }
  TBox getDimensionBox() override { return {}; }
  void setBox(const TBox&) override {}
  void clear() override { entities.clear(); }
  // Same as clear: only the list's references go, and an entity the test still holds lives on.
  void delete_() override { entities.clear(); }
  // Nothing is filtered, so an entity added twice is listed and counted twice.
  void add(INEntity* entity) override { entities.emplace_back(entity); }
  void remove(INEntity*) override {}
  IPtr<INEntity> load(std::string_view) override { return nullptr; }
  void save(std::string_view) override {}
  void moveTo(const float3&) override {}
  void rotate(const float3&) override {}
  void unrotate(const float3&) override {}
  IPtr<ISavedSelection> remember() override { return nullptr; }
};

// A project with a selection, counting how often it was asked for it. What else belongs to a project
// is for a test's own derived project to give; here it raises EAbstractError.
class TFakeProject : public TFakeEntityBase<INProject> {
 public:
  // Created with the project and kept under its concrete type, so that a test can fill entities
  // directly.
  IPtr<TFakeSelection> selection = make<TFakeSelection>();
  int selectionRequests = 0;

  IPtr<INDimensions> getNdimensions() override { throw EAbstractError(); }
  // Hands out the same object at each call, so what was added stays. Reading the selection field
  // itself does not raise the count.
  IPtr<INSelection> getSelection() override {
    ++selectionRequests;
    return selection;
  }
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

}  // namespace quorix::test
