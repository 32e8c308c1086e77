// The interning pool of shared data objects, and the slot where the renderer keeps what it built
// from a data object. Pooled data (mesh data) registers in a pool for its whole life; before taking
// on new data it asks the pool for a member already holding equal data, so equal data is held once.
#pragma once

#include <cstddef>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"

namespace quorix {

// The renderer's tessellated geometry of a mesh, a shape or a part. The model only stores it, hands
// it out and drops it when the appearance may have changed; only the renderer looks inside.
struct ICachedGeometry : virtual IInterface {
  static constexpr TGUID iid = "{550DAC11-D0D4-499B-B555-78DD063AC47E}"_guid;
};

// Holds the renderer's cached geometry (nullptr when none was built or it was dropped).
struct IGeometryHolder : virtual IInterface {
  static constexpr TGUID iid = "{541F70C5-3E22-435D-B226-A9E5FBA87B50}"_guid;
  virtual IPtr<ICachedGeometry> getGeometry() = 0;
  virtual void setGeometry(ICachedGeometry* geometry) = 0;
};

// A data object that can stand in a pool.
struct IBorg : virtual IInterface {
  static constexpr TGUID iid = "{0FFDF3C1-F573-4444-AFB8-A9DDC85BA267}"_guid;
  // Whether the other object holds the same data as this one.
  virtual bool equals(IBorg* other) = 0;
};

struct IBorgList : virtual IInterface {
  static constexpr TGUID iid = "{AD85841A-1A76-4426-B3E7-60EDD26635B6}"_guid;
  // Puts the member at its place; a member added twice stands twice.
  virtual void add(IBorg* member) = 0;
  // Takes the member out; nothing when it is not there.
  virtual void remove(IBorg* member) = 0;
  // The first member in pool order, other than the candidate, that equals the candidate; the
  // candidate itself when there is none.
  virtual IPtr<IBorg> find_in_borg(IBorg* candidate) = 0;
};

// The pool keeps the members' identities (their IBorg addresses) uncounted, so it never keeps a
// member alive: members leave it before they die. The identities stand in descending order, which
// lets add and remove find a place by halving.
class CBorgList : public Implements<TSafeInterfacedObject, IBorgList> {
 public:
  void add(IBorg* member) override;
  void remove(IBorg* member) override;
  IPtr<IBorg> find_in_borg(IBorg* candidate) override;

  // The identities in pool order.
  const std::vector<IBorg*>& getMembers() const noexcept { return _members; }

 private:
  // Where the identity stands, or belongs (the first of several equal ones); found tells which.
  std::size_t findPosition(IBorg* member, bool& found) const;

  std::vector<IBorg*> _members;
};

IPtr<IBorgList> CreateBorgList();

}  // namespace quorix
