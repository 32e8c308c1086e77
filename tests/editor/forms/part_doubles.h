// A project of plug-in parts for the mapping frame: selected boards with their own texture
// placement and flags, optionally inside a group.
#pragma once

#include <vector>

#include "core/base/exceptions.h"
#include "core/base/interfaced_objects.h"
#include "scene/parts/parts.h"

namespace quorix::forms_test {

template <class... I>
class TEntityStub : public Implements<TSafeInterfacedObject, I...> {
 public:
  // Null means no children to walk. TGroupStub overrides this.
  IPtr<IIterator<INEntity>> getEnumerator() override { return nullptr; }
  std::string getName() override { return "stub"; }
  TNEntityFlags getFlags() override { return {}; }
  // Stays null even for an entity placed in a TGroupStub, so code can go from a group down to its
  // members but not back up.
  IPtr<INGroup> getParent() override { return nullptr; }
  std::int32_t getChildIndex() override { return -1; }
  IPtr<INProject> getProject() override { return nullptr; }
  // Fixed, and not tied to TSelectionStub: an entity reports itself selected even when no
  // selection list holds it.
  bool getSelected() override { return true; }
  bool getInsideSelection() override { return true; }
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
  // From here on the setters drop their argument, so the getters above keep their fixed answers
  // after a call.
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
  // Counted rather than ignored, so a test can see whether and how often a part was told to
  // refresh.
  void invalidate() override { ++invalidations; }

  int invalidations = 0;
};

// A part that remembers its texture, texture matrix, alignments and three flags, which are public
// so that a test can prepare them and read them afterwards. The rest keeps fixed answers.
class TBoardStub final : public TEntityStub<INPart> {
 public:
  // The angle is not stored itself. It is turned into a 4x4 matrix, the form in which callers read
  // and write the placement, and angle() converts back.
  explicit TBoardStub(double angle) {
    TTextureMatrix tm = MakeTextureMatrix(false, angle);
    matrix = TextureMatrixToMatrix(tm);
  }
  // Constant, and not derived from transparent, isMirror or isLight below.
  std::uint32_t getMaterialFlags() override { return 0; }
  IPtr<INMaterial> getNMaterial() override { return nullptr; }
  IPtr<INTexture> getNTexture() override { return texture; }
  float4x4 getTextureMatrix() override { return matrix; }
  // The part's own placement is not kept: setMatrix is ignored and this returns a default matrix.
  // The texture matrix does keep what is set.
  float4x4 getMatrix() override { return {}; }
  IPtr<INGeometry> getNGeometry() override { return nullptr; }
  IPtr<IInterface> getNLight() override { return nullptr; }
  void setTextureMatrix(const float4x4& value) override { matrix = value; }
  void setMatrix(const float4x4&) override {}
  TTextureAlignments getTextureAlignments() override { return alignments; }
  void setTextureAlignments(const TTextureAlignments& value) override { alignments = value; }
  bool getTransparent() override { return transparent; }
  bool getIsMirror() override { return isMirror; }
  bool getIsLight() override { return isLight; }
  void setTransparent(bool value) override { transparent = value; }
  void setIsMirror(bool value) override { isMirror = value; }
  void setIsLight(bool value) override { isLight = value; }

  // Taken from the current matrix, so after setTextureMatrix it gives the new rotation and not the
  // one passed to the constructor.
  double angle() { return MatrixToTextureMatrix(matrix)._rotation; }

  // Null until a test assigns one, which stands for a board without texture.
  IPtr<INTexture> texture;
  float4x4 matrix;
  TTextureAlignments alignments;
  bool transparent = false;
  bool isMirror = false;
  bool isLight = false;
};

// An iterator over a fixed list.
class TEntityIterator final : public Implements<TSafeInterfacedObject, IIterator<INEntity>> {
 public:
  // Owns its copy of the list, so adding to or clearing the source during a walk does not disturb
  // it.
  explicit TEntityIterator(std::vector<IPtr<INEntity>> items) : _items(std::move(items)) {}
  // Returns itself with its position unchanged: asking an iterator for its enumerator does not
  // start over.
  IPtr<IIterator<INEntity>> getEnumerator() override { return this; }
  // Valid only after moveNext has returned true. _at counts the items reached, so the first item
  // has _at 1 and index 0.
  ListItem<INEntity> getCurrent() override { return _items[_at - 1]; }
  // Steps first, then tests. With two items _at becomes 1 and 2, giving true, then 3, giving
  // false; an empty list gives false at once.
  bool moveNext() override { return ++_at <= _items.size(); }

 private:
  std::vector<IPtr<INEntity>> _items;
  std::size_t _at = 0;
};

// A group whose children are whatever a test puts in members. Every call makes a new iterator, so
// walks are independent of each other. The members are not told about the group.
class TGroupStub final : public TEntityStub<INGroup> {
 public:
  IPtr<IIterator<INEntity>> getEnumerator() override { return make<TEntityIterator>(members); }
  std::vector<IPtr<INEntity>> members;
};

// A selection backed by a plain list. Adding, clearing, counting and walking work on items;
// removing, deleting, moving and saving are accepted without effect.
class TSelectionStub final : public Implements<TSafeInterfacedObject, INSelection> {
 public:
  IPtr<IIterator<INEntity>> getEnumerator() override { return make<TEntityIterator>(items); }
  // at() throws on an index outside the list. A negative index becomes a huge unsigned number in
  // the cast and throws as well.
  IPtr<INEntity> getItem(std::int32_t index) override { return items.at(std::size_t(index)); }
  std::int32_t getCount() override { return std::int32_t(items.size()); }
  TBox getBox() override { return {}; }
  TBox getDimensionBox() override { return {}; }
  void setBox(const TBox&) override {}
  void clear() override { items.clear(); }
  void delete_() override {}
  // No check for duplicates: an entity added twice is counted and walked twice.
  void add(INEntity* entity) override { items.emplace_back(entity); }
  void remove(INEntity*) override {}
  IPtr<INEntity> load(std::string_view) override { return nullptr; }
  void save(std::string_view) override {}
  void moveTo(const float3&) override {}
  void rotate(const float3&) override {}
  void unrotate(const float3&) override {}
  IPtr<ISavedSelection> remember() override { return nullptr; }

  std::vector<IPtr<INEntity>> items;
};

// A project that offers its selection and little else. Most of its other members throw, so code
// that strays beyond the selection is stopped by an exception instead of working on made-up data.
class TProjectStub final : public TEntityStub<INProject> {
 public:
  IPtr<INDimensions> getNdimensions() override { throw EAbstractError(); }
  IPtr<INSelection> getSelection() override { return selection; }
  IPtr<INCameras> getCameras() override { throw EAbstractError(); }
  IPtr<INCamera> getCamera() override { throw EAbstractError(); }
  IPtr<IIterator<INLight>> getLights() override { throw EAbstractError(); }
  // Null instead of a throw: callers may ask for the renderer and must cope with having none.
  IPtr<INRenderer> getRenderer() override { return nullptr; }
  IPtr<IIterator<INEffect>> getEffects() override { throw EAbstractError(); }
  IPtr<INMaterial> getWallMaterial(TNWall) override { throw EAbstractError(); }
  IPtr<INTexture> getWallTexture(TNWall) override { throw EAbstractError(); }
  IPtr<INGeometry> getWallGeometry(TNWall) override { throw EAbstractError(); }
  IPtr<INMesh> addMesh() override { throw EAbstractError(); }
  IPtr<INFlat> addFlat() override { throw EAbstractError(); }
  IPtr<INGroup> addGroup() override { throw EAbstractError(); }

  // Held by its concrete type, so a test can fill items directly, and created with the project, so
  // getSelection has something to return from the start.
  IPtr<TSelectionStub> selection = make<TSelectionStub>();
};

}  // namespace quorix::forms_test
