// The plug-in view of entities: INEntity's operations on the entity behind a face, in metres where
// the entity speaks model units, and the small services of the same view that the editor and the
// renderers use (light names, the selection envelope, the iterators).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/interfaced_objects.h"
#include "core/base/list.h"
#include "core/geometry/papi_structure.h"

namespace quorix {

class TEntity;
class TGroup;
struct ISelectedEntityList;
struct IEntityList;

// INEntity on an entity. The faces (TEntityFace, the parts' faces) derive from it beside their own
// interface, which shares INEntity as a virtual base, so these are the operations every face has.
class TEntityView : public virtual INEntity {
 public:
  explicit TEntityView(TEntity& entity) : _entity(entity) {}

  IPtr<IIterator<INEntity>> getEnumerator() override;
  std::string getName() override;
  TNEntityFlags getFlags() override;
  IPtr<INGroup> getParent() override;
  std::int32_t getChildIndex() override;
  IPtr<INProject> getProject() override;
  bool getSelected() override;
  bool getInsideSelection() override;
  bool getInsideHidden() override;
  bool getSnappable() override;
  bool getLocked() override;
  bool getMirrored() override;
  TBox getBox() override;
  TBox getDimensionBox() override;
  IPtr<INEntityProperties> getProperties() override;
  IPtr<IInterface> getLinks() override;
  float3 getRotation() override;
  float3 getPosition() override;
  float3 getDimensions() override;
  IPtr<IIterator<INDimensionEnd>> getDimensionEnds() override;
  void setSnapFlag(bool value) override;
  void setName(std::string_view name) override;
  void setParent(INGroup* parent) override;
  void setChildIndex(std::int32_t index) override;
  void setRotation(const float3& angles) override;
  void setPosition(const float3& position) override;
  void resize(const float3& size) override;
  void accept(INVisitor* visitor) override;
  void moveTo(const float3& point) override;
  void setDimensions(const float3& size) override;
  void rotate(const float3& angles) override;
  void unrotate(const float3& angles) override;
  void mirror() override;
  void resetRotation() override;
  void invalidate() override;

 protected:
  TEntity& _entity;
};

// The entity behind a plug-in's entity; nullptr for nullptr, EInvalidCast for anything that is no
// entity of the model.
TEntity* EntityOf(INEntity* entity);

// Snap marks set or cleared through setSnapFlag since the program started: the marks change no
// revision, and a frame that keeps its lists compares this count.
std::uint64_t SnapFlagChanges() noexcept;

// Walks entities as plug-ins see them: the current item is the inner current entity's INEntity.
class CNListIterator final : public Implements<TSafeInterfacedObject, IIterator<INEntity>> {
 public:
  explicit CNListIterator(IPtr<IIterator<TEntity*>> inner) : _inner(std::move(inner)) {}

  IPtr<IIterator<INEntity>> getEnumerator() override { return this; }
  IPtr<INEntity> getCurrent() override;
  bool moveNext() override { return _inner->moveNext(); }

 private:
  IPtr<IIterator<TEntity*>> _inner;
};

// The dimension ends tied to an entity, taken when asked.
using CNDimensionEndIterator = CArrayIterator<INDimensionEnd>;

// The identifiers of the automation object model's entity objects: an entity asked for one of them
// answers through a new automation object of its own.
bool IsAutomationEntityIID(const TGUID& iid);

// ---- Lights by name ----------------------------------------------------------------------------

inline constexpr std::string_view LightNamePrefix = "LIGHT";

// The number after the first "LIGHT" of the name: blanks skipped, a sign, decimal digits or
// hexadecimal ones after "$", "x" or "0x"; reading stops before a digit that would overflow. A
// number that is not above 0, or none, gives 1.
std::int32_t LightNumberFromName(const TEntity* entity);

// ---- The selection envelope --------------------------------------------------------------------

// Widens the selection to the envelope groups around it for the time of a command: an element whose
// inner parts may be picked, but which copies, cuts, moves, rotates and scales as a whole.
struct ISelectionEnvelope : virtual IInterface {
  static constexpr TGUID iid = "{1FA50015-96A8-4BDA-8270-5604EDD6FE33}"_guid;
  // Puts the remembered selection back, then releases.
  virtual void restore() = 0;
  // Ends the envelope, keeping the current selection; the selection change it made is not told.
  // Again does nothing.
  virtual void release() = 0;
};

inline constexpr std::string_view EnvelopeKey = ".entity.envelope";

// A group whose ".entity.envelope" text is not empty; false for nullptr.
bool IsEnvelopeGroup(const TEntity* entity);
// The outermost envelope group from the entity up to the top of its tree (its owner not counted),
// or the entity itself when there is none.
TEntity* OutermostEnvelope(TEntity* entity);
// Opens the selection's change bracket and replaces each selected entity by its outermost envelope,
// each envelope once, at the place of the last of its members. The bracket stays open until release.
IPtr<ISelectionEnvelope> CreateEnvelope(ISelectedEntityList* selection);

}  // namespace quorix
