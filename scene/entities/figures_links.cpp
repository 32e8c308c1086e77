/*
 * Keeps both directions of an entity's named links in step: the dictionary holds name to target,
 * and the target's own link set counts the linking entity. Changes go through setLink, which
 * updates the dictionary, the back-links of the old and the new target, and then tells the
 * controller. read, unlinkFrom and the plug-in face use the same path, and clear uses it for the
 * links in both directions before the entity goes.
 */
#include "scene/entities/figures_links.h"

#include <algorithm>
#include <functional>

#include "scene/entities/figures.h"

namespace quorix {

namespace {

IPtr<IBackLinks> BackLinksOf(TEntity* entity) {
  return query<IBackLinks>(entity->getLinks());
}

// Answers the place where the entity is or would be inserted, so callers must still compare the
// entity found. std::less orders unrelated pointers reliably, which a plain < does not promise.
auto FindBackLink(std::vector<TBackLink>& items, TEntity* entity) {
  return std::lower_bound(items.begin(), items.end(), entity, [](const TBackLink& item, TEntity* key) {
    return std::less<TEntity*>()(item._entity, key);
  });
}

}  // namespace

CEntityLinks::CEntityLinks(IInterface* controller, TEntity* entity)
    : Implements(controller), _entity(entity), _links(make<CDictionary<TEntity*>>(true)) {}

bool CEntityLinks::getInterface(const TGUID& iid, void** obj) {
  // The plug-in face is a separate member object, because its getLink differs from the model's
  // only in the return type and one class cannot override both.
  return AnswerFace<INEntityLinks>(&_plugin, iid, obj) || Implements::getInterface(iid, obj);
}

void CEntityLinks::beforeDestruction() {
  Implements::beforeDestruction();
  // Back-links are plain pointers, so other sets must forget this entity before it is gone.
  clear();
}

// The stored form.

void CEntityLinks::read(IClassReader& reader) {
  // A name takes at least its length, a target its reference.
  const std::int32_t count = reader.readCount(8);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string name = reader.readWideString();
    TStreamable* object = reader.readObjectRef();
    auto* target = dynamic_cast<TEntity*>(object);
    // A null reference is accepted and makes no link under a new name; an object that is no entity
    // is refused.
    if (object && !target) throw EInvalidCast();
    setLink(name, target);
  }
}

void CEntityLinks::write(IClassWriter& writer) {
  writer.writeInteger(_links->getCount());
  for (std::int32_t i = 0; i < _links->getCount(); ++i) {
    const std::string name = _links->getKey(i);
    writer.writeWideString(name);
    writer.writeObjectRef(_links->getValue(name));
  }
}

// Back-links.

void CEntityLinks::addBackLink(TEntity* entity) {
  // While clear tells the linking entities, the array is frozen.
  if (_backLinks._lock) return;
  auto found = FindBackLink(_backLinks._items, entity);
  if (found == _backLinks._items.end() || found->_entity != entity)
    found = _backLinks._items.insert(found, {entity, 0});
  // A new entry starts at 0 and becomes 1 here; an entity linking under two names stands at 2 and
  // keeps its entry until both links are gone.
  ++found->_references;
}

void CEntityLinks::removeBackLink(TEntity* entity) {
  if (_backLinks._lock) return;
  const auto found = FindBackLink(_backLinks._items, entity);
  if (found == _backLinks._items.end() || found->_entity != entity) return;
  if (--found->_references <= 0) _backLinks._items.erase(found);
}

void CEntityLinks::unlinkFrom(TEntity* entity) {
  std::vector<std::string> names;
  // The names are collected first, since setLink removes entries and would shift the indexes under
  // this loop.
  for (std::int32_t i = 0; i < _links->getCount(); ++i) {
    const std::string name = _links->getKey(i);
    if (_links->getValue(name) == entity) names.push_back(name);
  }
  for (const std::string& name : names) setLink(name, nullptr);
}

// Links.

TEntity* CEntityLinks::getLink(std::string_view name) {
  TEntity* target = nullptr;
  _links->tryGetValue(std::string(name), target);
  return target;
}

void CEntityLinks::setLink(std::string_view name, TEntity* target) {
  // A change of a name that is already under way (from a hook it caused) is ignored.
  std::vector<std::string>& names = _nameLock._names;
  // Without this check, a hook that sets the same name again from linkChanged could recurse
  // without end. Other names may still change meanwhile.
  if (std::find(names.begin(), names.end(), name) != names.end()) return;
  const std::string key(name);
  names.push_back(key);
  struct TUnlock {
    std::vector<std::string>& names;
    const std::string& key;
    // Runs on exceptions too; otherwise the name would stay blocked for good. It searches by value
    // because nested changes may have reallocated the vector.
    ~TUnlock() { names.erase(std::find(names.begin(), names.end(), key)); }
  } unlock{names, key};

  TEntity* old = nullptr;
  if (_links->tryGetValue(key, old)) {
    if (old == target) return;
    BackLinksOf(old)->removeBackLink(_entity);
    _links->remove(key);
    // Re-pointing sends only linkChanged; linkDeleted is sent only when no new target follows.
    if (!target) tellDeleted(key);
  }
  if (target) {
    _links->add(key, target);
    BackLinksOf(target)->addBackLink(_entity);
    tellChanged(key);
  }
}

std::string CEntityLinks::getName(std::int32_t index) {
  if (index < 0 || index >= _links->getCount())
    throw ELinkIndex("Link index out of bounds (" + std::to_string(index) + ")");
  return _links->getKey(index);
}

std::int32_t CEntityLinks::getCount() {
  return _links->getCount();
}

void CEntityLinks::clear() {
  // Asked of every entity that goes, most of which link nowhere and are linked by nobody.
  if (_links->getCount() == 0 && _backLinks._items.empty()) return;
  // The own links, each through setLink, so that the targets and the hooks hear of it.
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < _links->getCount(); ++i) names.push_back(_links->getKey(i));
  for (const std::string& name : names) setLink(name, nullptr);
  _links->clear();
  // The links of others to this entity; what they send back meanwhile is not wanted.
  if (!_backLinks._lock) {
    _backLinks._lock = true;
    struct TUnlock {
      bool& lock;
      ~TUnlock() { lock = false; }
    } unlock{_backLinks._lock};
    // A copy, because a nested clear of this set would skip this block but still empty the array
    // during the loop.
    const std::vector<TBackLink> items = _backLinks._items;
    for (const TBackLink& item : items) BackLinksOf(item._entity)->unlinkFrom(_entity);
  }
  _backLinks._items.clear();
}

void CEntityLinks::tellDeleted(std::string_view name) {
  // The controller is asked at each event; one without ILinkEvents simply hears nothing.
  if (const IPtr<ILinkEvents> events = query<ILinkEvents>(getController().get()))
    events->linkDeleted(this, name);
}

void CEntityLinks::tellChanged(std::string_view name) {
  if (const IPtr<ILinkEvents> events = query<ILinkEvents>(getController().get()))
    events->linkChanged(this, name);
}

// The plug-in face.

IPtr<INEntity> CEntityLinks::TPluginLinks::getLink(std::string_view name) {
  TEntity* target = _links.getLink(name);
  return target ? IPtr<INEntity>(target->getNEntity()) : nullptr;
}

void CEntityLinks::TPluginLinks::setLink(std::string_view name, INEntity* target) {
  // EntityOf throws for a foreign object before any link changes; nullptr passes through and
  // removes the link.
  _links.setLink(name, EntityOf(target));
}

IPtr<IInterface> newEntityLinks(IInterface* controller, TEntity* entity) {
  IEntityLinks* links = make<CEntityLinks>(controller, entity);
  return IPtr<IInterface>(query<IInnerIdentity>(links));
}

}  // namespace quorix
