// Named links between the entities of a project: a name such as "glue" maps to one target entity.
// Each entity's link set is a part of the entity's aggregate and also keeps the other direction,
// which entities link to its entity and under how many names, so that an entity that goes away can
// make the others drop their links to it. Targets are not counted: a link never keeps its target
// alive. Link sets are stored behind the entities of a stream, from Version502 on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/list.h"
#include "core/geometry/papi_structure.h"
#include "core/stream/class_io.h"

namespace quorix {

class TEntity;

// The model's face of a link set.
struct IEntityLinks : virtual IInterface {
  static constexpr TGUID iid = "{EF307119-1C8E-49EE-9558-B0E012103A57}"_guid;
  // The target under the name, nullptr when there is none. Names are case-sensitive.
  virtual TEntity* getLink(std::string_view name) = 0;
  // Makes, re-points or, with nullptr, removes the link.
  virtual void setLink(std::string_view name, TEntity* target) = 0;
  // The names in descending ordinal order; an index outside 0 .. getCount() - 1 raises ELinkIndex.
  virtual std::string getName(std::int32_t index) = 0;
  virtual std::int32_t getCount() = 0;
  // Removes every link of the entity and every link of other entities to it.
  virtual void clear() = 0;
};

// The plug-ins' face of a link set: the same operations over the plug-in view of entities.
struct INEntityLinks : virtual IInterface {
  static constexpr TGUID iid = "{7B738540-3BC3-4E94-BF45-FD98039C0B00}"_guid;
  virtual IPtr<INEntity> getLink(std::string_view name) = 0;
  // target must be an entity of the system (EInvalidCast otherwise) or nullptr.
  virtual void setLink(std::string_view name, INEntity* target) = 0;
  virtual std::string getName(std::int32_t index) = 0;
  virtual std::int32_t getCount() = 0;
  virtual void clear() = 0;
};

// Called by the link sets of other entities.
struct IBackLinks : virtual IInterface {
  static constexpr TGUID iid = "{40A6A08E-EC79-471E-B054-91B3FE4F3F5E}"_guid;
  // The entity links to the owner under one name more.
  virtual void addBackLink(TEntity* entity) = 0;
  // The entity links to the owner under one name less.
  virtual void removeBackLink(TEntity* entity) = 0;
  // Removes every link of the owner whose target is the entity.
  virtual void unlinkFrom(TEntity* entity) = 0;
};

// The owning entity hears of every link that went away or was made or re-pointed.
struct ILinkEvents : virtual IInterface {
  static constexpr TGUID iid = "{6194383C-96BF-4451-8342-CCD35C56799C}"_guid;
  virtual void linkDeleted(IEntityLinks* links, std::string_view name) = 0;
  virtual void linkChanged(IEntityLinks* links, std::string_view name) = 0;
};

// A link position that is not one of the set's.
class ELinkIndex : public Exception {
 public:
  using Exception::Exception;
};

struct TBackLink {
  TEntity* _entity;          // links to the owner; not counted
  std::int32_t _references;  // under how many of its names
};

struct TBackLinkArray {
  bool _lock = false;             // set while the linking entities are told that the owner goes away
  std::vector<TBackLink> _items;  // ordered by the linking entity's address, each entity once
};

struct TNameLock {
  std::vector<std::string> _names;  // the names whose change is in progress
};

// Stored form (IStreamable): the count, then each name (wide string) and its target (object
// reference; -1, and so dropped on reading, for a target that is not in the stream), in the order
// of the names.
class CEntityLinks final : public Implements<TSafeAggregatedObject, IStreamable, IBackLinks, IEntityLinks> {
 public:
  CEntityLinks(IInterface* controller, TEntity* entity);

  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  void addBackLink(TEntity* entity) override;
  void removeBackLink(TEntity* entity) override;
  void unlinkFrom(TEntity* entity) override;

  TEntity* getLink(std::string_view name) override;
  void setLink(std::string_view name, TEntity* target) override;
  std::string getName(std::int32_t index) override;
  std::int32_t getCount() override;
  void clear() override;

  // Who links to the owner, and under how many names.
  const TBackLinkArray& getBackLinks() const noexcept { return _backLinks; }

 protected:
  bool getInterface(const TGUID& iid, void** obj) override;
  void beforeDestruction() override;

 private:
  // The plug-in face: its counting and queries are those of the set's outward faces.
  class TPluginLinks final : public INEntityLinks {
   public:
    explicit TPluginLinks(CEntityLinks& links) : _links(links) {}
    HRESULT QueryInterface(const TGUID& iid, void** obj) override { return _links.QueryInterface(iid, obj); }
    std::int32_t _AddRef() override { return _links._AddRef(); }
    std::int32_t _Release() override { return _links._Release(); }

    IPtr<INEntity> getLink(std::string_view name) override;
    void setLink(std::string_view name, INEntity* target) override;
    std::string getName(std::int32_t index) override { return _links.getName(index); }
    std::int32_t getCount() override { return _links.getCount(); }
    void clear() override { _links.clear(); }

   private:
    CEntityLinks& _links;
  };

  void tellDeleted(std::string_view name);
  void tellChanged(std::string_view name);

  TEntity* _entity;
  IPtr<IDictionary<TEntity*>> _links;
  TBackLinkArray _backLinks;
  TNameLock _nameLock;
  TPluginLinks _plugin{*this};
};

// A new link set of the entity, aggregated into controller (the entity's IInterface). The result is
// the set's own IInterface, which the entity keeps for as long as it lives.
IPtr<IInterface> newEntityLinks(IInterface* controller, TEntity* entity);

}  // namespace quorix
