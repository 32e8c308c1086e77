/*
 * Lets plug-ins read and change model entities through TEntityView, which forwards to its entity
 * and converts lengths between metres and model units at that border. Setters taking vectors check
 * them before touching the entity, and angles pass unscaled. EntityOf leads back from a plug-in
 * interface to the model object. The rest reads a light's number from its name and, in CEnvelope,
 * swaps the selected entities for their outermost envelope groups while the selection's bracket
 * stays open.
 */
#include "scene/entities/pimp_structure_entity.h"

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "core/base/exceptions.h"
#include "scene/entities/figures.h"
#include "scene/entities/figures_entity_list.h"
#include "scene/entities/property_list.h"

namespace quorix {

namespace {

// One metre is 10000 model units, so 25000 units read as 2.5. The two factors are inverses and
// must change together, or a value read and written back would move.
constexpr double FromModel = 0.0001;
constexpr double ToModel = 10000;

// Plug-in numbers must be finite: refused before anything changes.
const float3& Finite(const float3& v) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) throw EInvalidOp();
  return v;
}

float3 Metres(double x, double y, double z) {
  return {x * FromModel, y * FromModel, z * FromModel};
}

}  // namespace

// ---- INEntity ----------------------------------------------------------------------------------

IPtr<IIterator<INEntity>> TEntityView::getEnumerator() {
  return make<CNListIterator>(_entity.getEnumerator());
}

std::string TEntityView::getName() {
  return _entity.getName();
}

TNEntityFlags TEntityView::getFlags() {
  return _entity.flags;
}

IPtr<INGroup> TEntityView::getParent() {
  TGroup* parent = _entity.getParent();
  return parent ? parent->getNGroup() : nullptr;
}

std::int32_t TEntityView::getChildIndex() {
  return _entity.getChildIndex();
}

IPtr<INProject> TEntityView::getProject() {
  TEntityOwner* owner = _entity.getOwner();
  // An entity without an owner belongs to no project and gives nullptr.
  return owner ? query<INProject>(static_cast<TEntity*>(owner)) : nullptr;
}

bool TEntityView::getSelected() {
  return _entity.getSelected();
}

bool TEntityView::getInsideSelection() {
  return _entity.getInsideSelection();
}

bool TEntityView::getInsideHidden() {
  return _entity.getInsideHidden();
}

bool TEntityView::getSnappable() {
  return _entity.getSnappable();
}

bool TEntityView::getLocked() {
  return _entity.getLocked();
}

bool TEntityView::getMirrored() {
  return _entity.getMirrored();
}

TBox TEntityView::getBox() {
  return BoxFromModelUnits(_entity.getBox());
}

TBox TEntityView::getDimensionBox() {
  return BoxFromModelUnits(_entity.getCorrectedDimensionBox());
}

IPtr<INEntityProperties> TEntityView::getProperties() {
  return query<INEntityProperties>(_entity.getProperties());
}

IPtr<IInterface> TEntityView::getLinks() {
  return query<INEntityLinks>(_entity.getLinks());
}

float3 TEntityView::getRotation() {
  const TVector_4& r = _entity.getRotation();
  return {r.x, r.y, r.z};
}

float3 TEntityView::getPosition() {
  const TVector_4 p = _entity.getPosition();
  return Metres(p.x, p.y, p.z);
}

float3 TEntityView::getDimensions() {
  // Measured on the unrotated box, whereas getBox converts the entity's current box; the two can
  // differ for a turned entity.
  const TBox box = _entity.get_unrotated_box();
  return Metres(BoxExtent(box, xAxis), BoxExtent(box, yAxis), BoxExtent(box, zAxis));
}

IPtr<IIterator<INDimensionEnd>> TEntityView::getDimensionEnds() {
  auto ends = std::make_shared<CNDimensionEndIterator::Array>();
  // A dimension end is found among the entity's guards: those that also answer INDimensionEnd are
  // collected. The iterator walks this collected array, so guards added later do not appear in it.
  for (const IPtr<IEntityEvents>& guard : EventTargets<IEntityEvents>(&_entity)) {
    if (IPtr<INDimensionEnd> end = query<INDimensionEnd>(guard.get())) ends->push_back(std::move(end));
  }
  return make<CNDimensionEndIterator>(std::move(ends));
}

namespace {
// Counts changes of the snap flag over all entities. A caller compares two readings to learn
// whether any flag changed between them; relaxed order suffices for the count, which publishes no
// other data.
std::atomic<std::uint64_t> SnapFlagChangeCount{0};
}  // namespace

std::uint64_t SnapFlagChanges() noexcept {
  return SnapFlagChangeCount.load(std::memory_order_relaxed);
}

void TEntityView::setSnapFlag(bool value) {
  // Setting the value the flag already has must not count as a change.
  if (_entity.flags.contains(entitySnap) == value) return;
  value ? _entity.flags.include(entitySnap) : _entity.flags.exclude(entitySnap);
  SnapFlagChangeCount.fetch_add(1, std::memory_order_relaxed);
}

void TEntityView::setName(std::string_view name) {
  _entity.setName(name);
}

void TEntityView::setParent(INGroup* parent) {
  TEntity* object = EntityOf(parent);
  auto* group = dynamic_cast<TGroup*>(object);
  // nullptr passes on as no parent; an entity that is not a group is refused before anything
  // changes.
  if (object && !group) throw EInvalidCast();
  _entity.setParent(group);
}

void TEntityView::setChildIndex(std::int32_t index) {
  _entity.setChildIndex(index);
}

void TEntityView::setRotation(const float3& angles) {
  Finite(angles);
  _entity.setRotation(MakeVector(angles.x, angles.y, angles.z));
}

void TEntityView::setPosition(const float3& position) {
  Finite(position);
  _entity.setPosition(MakeVector(position.x * ToModel, position.y * ToModel, position.z * ToModel));
}

void TEntityView::resize(const float3& size) {
  Finite(size);
  // The centre and the angles are copied before the first rotate, because turning back needs the
  // values from before. The entity is turned upright about that centre, fitted to a box that keeps
  // its lower corner, and turned back. A size.x of 2 thus ends 20000 units above xMin.
  const TVector_4 c = BoxCenter(_entity.getBox());
  const TVector_4 r = _entity.getRotation();
  _entity.rotate(c.x, c.y, c.z, r.x, r.y, r.z, false);
  const TBox unrotated = _entity.getBox();
  _entity.fitToBox(TBox{unrotated.xMin, unrotated.yMin, unrotated.zMin, unrotated.xMin + size.x * ToModel,
                        unrotated.yMin + size.y * ToModel, unrotated.zMin + size.z * ToModel});
  // About the centre it had before, unlike setDimensions.
  _entity.rotate(c.x, c.y, c.z, r.x, r.y, r.z, true);
}

void TEntityView::accept(INVisitor* visitor) {
  _entity.accept(visitor);
}

void TEntityView::moveTo(const float3& point) {
  Finite(point);
  _entity.moveTo(point.x * ToModel, point.y * ToModel, point.z * ToModel);
}

void TEntityView::setDimensions(const float3& size) {
  Finite(size);
  _entity.setDimensions(MakeDirection(size.x * ToModel, size.y * ToModel, size.z * ToModel));
}

void TEntityView::rotate(const float3& angles) {
  Finite(angles);
  _entity.rotate(angles.x, angles.y, angles.z, true);
}

void TEntityView::unrotate(const float3& angles) {
  Finite(angles);
  _entity.rotate(angles.x, angles.y, angles.z, false);
}

void TEntityView::mirror() {
  _entity.mirror(_entity.getBox());
}

void TEntityView::resetRotation() {
  _entity.storeRotation(MakeDirection(0, 0, 0));
}

void TEntityView::invalidate() {
  _entity.invalidate();
}

// ---- Iterators and identities ------------------------------------------------------------------

TEntity* EntityOf(INEntity* entity) {
  if (!entity) return nullptr;
  // The cast looks at the object behind the interface, so an INEntity that a plug-in implemented
  // itself raises EInvalidCast instead of being taken for a model entity.
  auto* object = dynamic_cast<TEntity*>(ImplementingObject(entity));
  if (!object) throw EInvalidCast();
  return object;
}

IPtr<INEntity> CNListIterator::getCurrent() {
  TEntity* entity = _inner->getCurrent();
  return entity ? entity->getNEntity() : nullptr;
}

bool IsAutomationEntityIID(const TGUID& iid) {
  // The stated size must grow with the table, since one entry too many does not compile.
  static constexpr std::array<TGUID, 19> ids = {
      "{DC7000AF-B69B-4F49-97F5-82A2070249DE}"_guid, "{E21D2B4A-8C15-42D6-99C3-5671483EA721}"_guid,
      "{CE82329C-68ED-44CA-A23D-7EECB2E66CB8}"_guid, "{0EBC2576-F503-4899-B7A4-0F359B5B4269}"_guid,
      "{7CDB6D75-3846-4F76-ACF9-549356B5FAC0}"_guid, "{247FE6F2-593A-4922-87EF-7C7F22687550}"_guid,
      "{DFD4BDFC-34EA-4D6D-9FE8-3EB72DAE9219}"_guid, "{C5E88FF3-41C1-40B1-AD92-96C1CD6802C7}"_guid,
      "{62FE8D28-68B4-4E1A-A75D-EC1FE48CB852}"_guid, "{1B191CE8-5835-4ED0-8048-FD8A3F814149}"_guid,
      "{EFB7C78B-CD38-474E-9373-88D515AD2B83}"_guid, "{383F78E9-0B98-4477-8DDC-40DA259C05F3}"_guid,
      "{7F46A849-9E43-464A-87BF-C9AAFD2E233D}"_guid, "{FE00352E-A0CF-44D9-8E6D-5ACFCF23860F}"_guid,
      "{157F3212-1DE2-4958-957C-F9D358A88AF0}"_guid, "{4E44DAEB-BECC-4EBB-BD76-E14F2FC22533}"_guid,
      "{6F94F4B4-0BB1-4553-8E00-FBBA881C61D9}"_guid, "{4E80E1B2-9339-450E-8D7E-250CA404FB79}"_guid,
      "{6C2D713D-F2A6-45BD-83CB-9A87A6EFE1D1}"_guid,
  };
  for (const TGUID& id : ids) {
    if (id == iid) return true;
  }
  return false;
}

// ---- Lights by name ----------------------------------------------------------------------------

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Larger than either base, so any other character ends the number.
  return 99;
}

}  // namespace

// The prefix is cut out at its first occurrence, wherever it stands in the name, and the rest is
// read as a decimal or hexadecimal number. A rest of " 7" gives 7, "$1F" and "0x1F" give 31, and
// "12b" gives 12. Nothing readable, zero or a negative result gives 1.
std::int32_t LightNumberFromName(const TEntity* entity) {
  std::string name = const_cast<TEntity*>(entity)->getName();
  if (const std::size_t at = name.find(LightNamePrefix); at != std::string::npos) {
    name.erase(at, LightNamePrefix.size());
  }
  std::size_t i = 0;
  while (i < name.size() && name[i] == ' ') ++i;
  bool negative = false;
  if (i < name.size() && (name[i] == '-' || name[i] == '+')) negative = name[i++] == '-';
  int base = 10;
  if (i < name.size() && (name[i] == '$' || name[i] == 'x' || name[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < name.size() && name[i] == '0' && (name[i + 1] == 'x' || name[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  std::int64_t value = 0;
  bool stoppedEarly = false;
  for (; i < name.size(); ++i) {
    const int digit = DigitValue(name[i]);
    if (digit >= base) {
      stoppedEarly = true;
      break;
    }
    const std::int64_t next = value * base + digit;
    // The wide type holds the next step without overflow. For "3000000000" the last digit would
    // pass the limit, so reading stops at 300000000.
    if (next > std::numeric_limits<std::int32_t>::max()) {
      stoppedEarly = true;
      break;
    }
    value = next;
  }
  // What was read before an early stop counts without its sign.
  if (negative && !stoppedEarly) value = -value;
  // "-5" becomes 1 here, while "-5b" stopped early, kept no sign and gives 5.
  return value > 0 ? static_cast<std::int32_t>(value) : 1;
}

// ---- The selection envelope --------------------------------------------------------------------

bool IsEnvelopeGroup(const TEntity* entity) {
  // The cast of nullptr is nullptr, so no entity answers false.
  return dynamic_cast<const TGroup*>(entity) && !entity->getProperties()->getValue(EnvelopeKey).empty();
}

// Climbs from the entity itself up to, but not including, the owner, and keeps the last envelope
// group met. For an entity in envelope C inside plain group B inside envelope A, the answer is A;
// without any envelope it is the entity itself. The entity must not be nullptr.
TEntity* OutermostEnvelope(TEntity* entity) {
  TEntity* outermost = entity;
  const TGroup* top = entity->getOwner();
  for (TEntity* e = entity; e && e != top; e = e->getParent()) {
    if (IsEnvelopeGroup(e)) outermost = e;
  }
  return outermost;
}

namespace {

// Holds the selection's bracket open and remembers the selection as it was. The entities are
// guarded: one that leaves its project while the envelope lives is forgotten, so restore never puts
// a freed entity back.
class CEnvelope final : public Implements<TSafeInterfacedObject, ISelectionEnvelope, IEntityEvents> {
 public:
  explicit CEnvelope(ISelectedEntityList* selection) : _selection(selection) {
    // Opened before the first change, so that the whole swap falls inside the bracket and release
    // can drop it unreported.
    _selection->beginUpdate();
    const std::int32_t count = _selection->getCount();
    _copy.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) _copy.push_back(_selection->getItem(i));
    for (TEntity* entity : _copy) entity->add_guard(this);
    _selection->clear();
    for (TEntity* entity : _copy) {
      TEntity* envelope = OutermostEnvelope(entity);
      // Entities that share an envelope must leave it in the selection once. With p and q in
      // envelope E and r outside, selecting p, r, q gives E, then E and r, then r and E.
      for (std::int32_t at; (at = _selection->indexOf(envelope)) >= 0;) _selection->deleteAt(at);
      _selection->add(envelope);
    }
  }

  // The old selection goes back before release, which empties the copy and closes the bracket.
  // Calling it after a release does nothing.
  void restore() override {
    if (!_selection) return;
    _selection->clear();
    for (TEntity* entity : _copy) _selection->add(entity);
    release();
  }

  // Ends the envelope without restoring: whatever is selected now stays selected.
  void release() override {
    if (!_selection) return;
    for (TEntity* entity : _copy) entity->remove_guard(this);
    _copy.clear();
    // Moved out before the bracket closes, so a repeated or nested call finds no selection and
    // cannot close the bracket twice.
    const IPtr<ISelectedEntityList> selection = std::move(_selection);
    selection->endUpdate(false);
  }

  void entityDetached(TEntity* entity) override { std::erase(_copy, entity); }

 protected:
  // An envelope dropped without restore or release still closes its bracket here. A failure goes
  // to the application's handler, so that the base class step below runs in either case.
  void beforeLastRelease() override {
    try {
      release();
    } catch (...) {
      HandleApplicationException(std::current_exception());
    }
    Implements::beforeLastRelease();
  }

 private:
  IPtr<ISelectedEntityList> _selection;
  std::vector<TEntity*> _copy;
};

}  // namespace

IPtr<ISelectionEnvelope> CreateEnvelope(ISelectedEntityList* selection) {
  return make<CEnvelope>(selection);
}

}  // namespace quorix
