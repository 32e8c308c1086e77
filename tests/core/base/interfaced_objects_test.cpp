/*
 * Checks reference counting, interface queries and identity for the base classes of interfaced
 * objects, and the text form of interface identifiers. Objects log their names when destroyed, so
 * a test can drop references one by one and see which release ended which object. make hands out a
 * plain pointer with a count of 0: an IPtr then takes ownership, or the test calls free. The later
 * tests pair objects with controllers and show on whose count a reference lands, since that
 * decides who keeps whom alive.
 */
#include "core/base/interfaced_objects.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quorix {
namespace {

struct IProbe : virtual IInterface {
  static constexpr TGUID iid = "{3C2B7B1E-5F4A-4C7E-9D21-0A1B2C3D4E5F}"_guid;
  virtual int probe() = 0;
};

struct IOther : virtual IInterface {
  static constexpr TGUID iid = "{7E6D5C4B-3A29-4817-B6F5-E4D3C2B1A090}"_guid;
};

// Records destructions so that tests can see exactly when an object dies.
std::vector<std::string> g_log;

class TProbe : public Implements<TSafeInterfacedObject, IProbe> {
 public:
  explicit TProbe(std::string name) : _name(std::move(name)) {}
  ~TProbe() override { g_log.push_back("~" + _name); }
  int probe() override { return 1; }

 private:
  std::string _name;
};

template <class I>
IPtr<I> must_query(IInterface* intf) {
  // EXPECT_TRUE records a missing interface and goes on, as ASSERT_TRUE cannot be used in a
  // function that returns a value. The caller then gets a null pointer.
  IPtr<I> r = query<I>(intf);
  EXPECT_TRUE(r) << "missing interface";
  return r;
}

class InterfacedObjects : public ::testing::Test {
 protected:
  // Objects still held at the end of a test log their destruction after its last check, so the log
  // is emptied here and not there.
  void SetUp() override { g_log.clear(); }
};

TEST(GuidTest, RegistryTextFormRoundTrips) {
  constexpr TGUID g = "{86BEDCE1-70C5-4D46-99B6-A5B65BC507D5}"_guid;
  // The literal is parsed at compile time. D4 takes the last two groups byte by byte: 99, B6, then
  // A5 to D5.
  static_assert(g.D1 == 0x86BEDCE1 && g.D2 == 0x70C5 && g.D3 == 0x4D46);
  static_assert(g.D4[0] == 0x99 && g.D4[1] == 0xB6 && g.D4[7] == 0xD5);
  EXPECT_EQ(GUIDToString(g), "{86BEDCE1-70C5-4D46-99B6-A5B65BC507D5}");
  EXPECT_EQ(StringToGUID("{86bedce1-70c5-4d46-99b6-a5b65bc507d5}"), g);
  // In turn: empty, without braces, one digit short, a plus for a dash, and G as a digit. Lower
  // case is accepted, as the line above shows, and text is written in upper case.
  for (const char* bad :
       {"", "86BEDCE1-70C5-4D46-99B6-A5B65BC507D5", "{86BEDCE1-70C5-4D46-99B6-A5B65BC507D}",
        "{86BEDCE1+70C5-4D46-99B6-A5B65BC507D5}", "{86BEDCE1-70C5-4D46-99B6-A5B65BC507DG}"}) {
    EXPECT_THROW(StringToGUID(bad), EConvertError) << bad;
  }
}

TEST(GuidTest, NewIdentifiersAreRandomVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const TGUID g = CreateGUID();
    // The version is the top four bits of D3, as in 0x4D46 >> 12 = 4. The variant is the top two
    // bits of D4[0], which must be 10: 0x99 & 0xC0 = 0x80.
    EXPECT_EQ(g.D3 >> 12, 4);
    EXPECT_EQ(g.D4[0] & 0xC0, 0x80);
    seen.insert(GUIDToString(g));
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST_F(InterfacedObjects, ConstructorHandingOutSelfDoesNotDestroyAndEndsAtZero) {
  class TSelfHanding : public Implements<TSafeInterfacedObject, IProbe> {
   public:
    TSelfHanding() {
      IPtr<IProbe> self(this);  // taken and dropped again inside the constructor
      seen_inside = getRefCount();
    }
    ~TSelfHanding() override { g_log.push_back("~self"); }
    int probe() override { return 2; }
    std::int32_t seen_inside = 0;
  };
  TSelfHanding* obj = make<TSelfHanding>();
  EXPECT_TRUE(g_log.empty());
  // One reference is self, the other is held during construction. Without that one, dropping self
  // would bring the count to 0 and destroy the object inside its own constructor.
  EXPECT_EQ(obj->seen_inside, 2);
  EXPECT_EQ(obj->getRefCount(), 0);
  // No reference owns the object at this point, so it has to be freed by hand.
  obj->free();
  EXPECT_EQ(g_log, std::vector<std::string>{"~self"});
}

TEST_F(InterfacedObjects, LastReleaseDestroysAndCountsInterlocked) {
  IPtr<IProbe> a = make<TProbe>("a");
  IPtr<IProbe> b = a;
  EXPECT_EQ(static_cast<TProbe*>(a.get())->getRefCount(), 2);
  a.reset();
  EXPECT_TRUE(g_log.empty());
  b.reset();
  EXPECT_EQ(g_log, std::vector<std::string>{"~a"});
}

TEST_F(InterfacedObjects, BeforeLastReleaseCanResurrectAndRunsAgainNextTime) {
  class TCached : public TSafeInterfacedObject {
   public:
    ~TCached() override { g_log.push_back("~cached"); }
    // Called while the last reference still counts, hence the 1 that is recorded. If the hook
    // stores a new reference the count goes to 2, the release under way takes it back to 1, and
    // the object lives on.
    void beforeLastRelease() override {
      counts.push_back(getRefCount());
      if (keep_once) {
        keep_once = false;
        cache = IPtr<IInterface>(static_cast<IInterface*>(this));
      }
    }
    std::vector<std::int32_t> counts;
    bool keep_once = true;
    IPtr<IInterface> cache;
  };
  auto* obj = make<TCached>();
  IPtr<IInterface> ref(static_cast<IInterface*>(obj));
  ref.reset();
  ASSERT_TRUE(g_log.empty());
  EXPECT_EQ(obj->counts, std::vector<std::int32_t>{1});
  EXPECT_EQ(obj->getRefCount(), 1);
  // Moving keeps the count at 1 and takes the reference out of the object, so the object is not
  // destroyed in the middle of resetting its own member. The hook runs again on the reset, but
  // keeps nothing this time.
  IPtr<IInterface> last = std::move(obj->cache);  // the object's last reference, now outside
  last.reset();
  EXPECT_EQ(g_log, std::vector<std::string>{"~cached"});
}

TEST_F(InterfacedObjects, RaisingHookPropagatesAndLeavesObjectAlive) {
  class TRaising : public TSafeInterfacedObject {
   public:
    void beforeLastRelease() override {
      if (raise) throw Exception("hook failed");
    }
    bool raise = true;
  };
  auto* obj = make<TRaising>();
  obj->_AddRef();
  EXPECT_THROW(obj->_Release(), Exception);
  // The reference is given up although the hook raised, so no further release will come and the
  // object has to be freed by hand.
  EXPECT_EQ(obj->getRefCount(), 0);
  obj->raise = false;
  obj->free();
}

TEST_F(InterfacedObjects, FreeingReferencedObjectRaisesInvalidPointer) {
  IPtr<IProbe> ref = make<TProbe>("held");
  auto* obj = static_cast<TProbe*>(ref.get());
  try {
    obj->free();
    FAIL() << "free of a referenced object must raise";
  } catch (const EInvalidPointer& e) {
    EXPECT_EQ(e.getMessage(), "Invalid pointer operation");
  }
  // The refused free changed nothing: the object still answers, and ref destroys it when the test
  // ends.
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(ref->probe(), 1);
}

// Virtual inheritance gives a class that lists both this and IProbe a single IProbe part, so one
// probe() serves both and the two pointers compared below are equal.
struct IChildProbe : virtual IProbe {
  static constexpr TGUID iid = "{5A0C2E64-1B7D-4F38-9E21-6C4D8B0A7F13}"_guid;
};

TEST_F(InterfacedObjects, ParentInterfaceListedBesideItsChildIsOneFace) {
  class TBoth : public Implements<TSafeInterfacedObject, IChildProbe, IProbe> {
   public:
    int probe() override { return 6; }
  };
  IPtr<IChildProbe> child = make<TBoth>();
  IPtr<IProbe> parent = must_query<IProbe>(child.get());
  EXPECT_EQ(parent.get(), static_cast<IProbe*>(child.get()));
  EXPECT_EQ(parent->probe(), 6);
}

TEST_F(InterfacedObjects, UncountedObjectIsNeverFreedByCounting) {
  class TUncounted : public Implements<TSafeUncountedObject, IProbe> {
   public:
    ~TUncounted() override { g_log.push_back("~uncounted"); }
    int probe() override { return 3; }
  };
  auto* obj = make<TUncounted>();
  // The answer is -1 instead of a count. The IPtr that comes and goes below likewise leaves the
  // object alone, so free is what ends it.
  EXPECT_EQ(obj->_AddRef(), -1);
  EXPECT_EQ(obj->_Release(), -1);
  { IPtr<IProbe> ref(obj); }
  EXPECT_TRUE(g_log.empty());
  obj->free();
  EXPECT_EQ(g_log, std::vector<std::string>{"~uncounted"});
}

TEST_F(InterfacedObjects, ControlledObjectKeepsItsControllerAlive) {
  IPtr<IProbe> controller = make<TProbe>("controller");
  // The controlled object holds a reference to its controller, so resetting the test's own pointer
  // leaves one, which goes when the controlled object dies.
  IPtr<IInterface> controlled = make<TSafeControlledObject>(controller.get());
  controller.reset();
  EXPECT_TRUE(g_log.empty());
  controlled.reset();
  EXPECT_EQ(g_log, std::vector<std::string>{"~controller"});
}

class TContained : public Implements<TSafeContainedObject, IProbe> {
 public:
  using Implements::Implements;
  ~TContained() override { g_log.push_back("~contained"); }
  int probe() override { return 4; }
};

TEST_F(InterfacedObjects, ContainedObjectCountsOtherFacesOnItsController) {
  auto* controller = make<TProbe>("controller");
  IPtr<IProbe> hold_controller(controller);
  auto* part = make<TContained>(static_cast<IProbe*>(controller));
  // The part's own IInterface counts on the part, its other interfaces on the controller. So this
  // reference brings the part to 1, while the IProbe taken below brings the controller from 1 to 2
  // and leaves the part as it is.
  IPtr<IInterface> own = must_query<IInterface>(static_cast<IProbe*>(part));  // the owner's hold
  EXPECT_EQ(part->getRefCount(), 1);

  IPtr<IProbe> face = must_query<IProbe>(own.get());
  EXPECT_EQ(part->getRefCount(), 1);
  EXPECT_EQ(controller->getRefCount(), 2);
  face.reset();
  EXPECT_EQ(controller->getRefCount(), 1);

  // Ends the part alone: the controller is still held by the test and logs nothing yet.
  own.reset();
  EXPECT_EQ(g_log, std::vector<std::string>{"~contained"});
}

TEST_F(InterfacedObjects, ContainedObjectWithoutControllerCountsItselfOnEveryFace) {
  IPtr<IProbe> face = make<TContained>(nullptr);
  auto* part = static_cast<TContained*>(face.get());
  IPtr<IInterface> own = must_query<IInterface>(face.get());
  // With no controller to count on, both the IProbe and the IInterface reference count on the
  // part, and it lives until the second one goes.
  EXPECT_EQ(part->getRefCount(), 2);
  face.reset();
  EXPECT_TRUE(g_log.empty());
  own.reset();
  EXPECT_EQ(g_log, std::vector<std::string>{"~contained"});
}

TEST_F(InterfacedObjects, GetOwnerWalksTheChainOfControllers) {
  IPtr<IProbe> root = make<TProbe>("root");
  auto* middle = make<TContained>(root.get());
  IPtr<IInterface> hold_middle = must_query<IInterface>(static_cast<IProbe*>(middle));
  class TLeaf : public TSafeContainedObject {
   public:
    using TSafeContainedObject::TSafeContainedObject;
  };
  auto* leaf = make<TLeaf>(static_cast<IProbe*>(middle));
  IPtr<IInterface> hold_leaf = must_query<IInterface>(static_cast<TSafeContainedObject*>(leaf));

  // The search starts at the object itself and goes from controller to controller: leaf, middle,
  // root. It gives null when no object on the way has the class asked for.
  EXPECT_EQ(leaf->getOwner<TLeaf>(), leaf);
  EXPECT_EQ(leaf->getOwner<TContained>(), middle);
  EXPECT_EQ(leaf->getOwner<TProbe>(), static_cast<TProbe*>(root.get()));
  EXPECT_EQ(leaf->getOwner<TSafeUncountedObject>(), nullptr);

  IPtr<IProbe> probe = leaf->getOwnerInterface<IProbe>();
  ASSERT_TRUE(probe);
  // The root would answer 1.
  EXPECT_EQ(probe->probe(), 4);  // the middle object answers first
  EXPECT_FALSE(leaf->getOwnerInterface<IOther>());
}

class TPart : public Implements<TSafeAggregatedObject, IOther> {
 public:
  using Implements::Implements;
  ~TPart() override { g_log.push_back("~part"); }
};

// A whole that serves IOther through its aggregated part and holds the part for its whole life.
class TWhole : public Implements<TSafeInterfacedObject, IProbe> {
 public:
  TWhole() {
    part = make<TPart>(static_cast<IProbe*>(this));
    // Asked for IInnerIdentity, since a query for IInterface through an outward face would give
    // this whole. Holding that would make the whole keep itself alive.
    part_own = query<IInnerIdentity>(static_cast<IOther*>(part));
  }
  ~TWhole() override { g_log.push_back("~whole"); }
  int probe() override { return 5; }

  TPart* part;
  // Released after the destructor body has run, so the whole logs its end before the part does.
  IPtr<IInterface> part_own;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    // Asked through the part's own IInterface: its outward faces would ask the whole again.
    if (iid == IOther::iid) return part_own->QueryInterface(iid, obj) == S_OK;
    return Implements::getInterface(iid, obj);
  }
};

TEST_F(InterfacedObjects, AggregatedFacesAnswerWithTheControllersIdentity) {
  IPtr<IProbe> whole_probe = make<TWhole>();
  auto* whole = static_cast<TWhole*>(whole_probe.get());
  IPtr<IInterface> whole_identity = must_query<IInterface>(whole_probe.get());
  IInterface* outward = static_cast<IOther*>(whole->part);

  // An outward face asked for IInterface answers with the whole, and offers the whole's interfaces.
  EXPECT_EQ(must_query<IInterface>(outward), whole_identity);
  EXPECT_EQ(must_query<IProbe>(outward)->probe(), 5);
  EXPECT_EQ(GetOuterIdentity(outward), whole_identity);
  // Its own IInterface and its inner identity answer for the part alone.
  EXPECT_EQ(must_query<IInterface>(whole->part_own.get()), whole->part_own);
  EXPECT_EQ(IPtr<IInterface>(must_query<IInnerIdentity>(outward)), whole->part_own);
  EXPECT_EQ(GetInnerIdentity(outward), whole->part_own);
  EXPECT_EQ(GetInnerIdentity(whole_probe.get()), whole_identity);

  // Neither the whole nor the part has this one.
  constexpr TGUID missing = "{00112233-4455-6677-8899-AABBCCDDEEFF}"_guid;
  // Starts as something other than null, so the check below shows that a failed query clears it.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(outward->QueryInterface(missing, &obj), E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);
  EXPECT_FALSE(Supports(outward, missing));
  EXPECT_TRUE(Supports(whole_probe.get(), IOther::iid));

  // A reference to an outward face keeps the whole, and with it the part, alive.
  IPtr<IOther> face = must_query<IOther>(whole_probe.get());
  // The new face counts on the whole, so the part still has the single reference that the whole
  // holds.
  EXPECT_EQ(whole->part->getRefCount(), 1);
  // After these two resets the face is the last reference to the whole. Dropping it ends the
  // whole, which then lets go of the part.
  whole_probe.reset();
  whole_identity.reset();
  EXPECT_TRUE(g_log.empty());
  face.reset();
  EXPECT_EQ(g_log, (std::vector<std::string>{"~whole", "~part"}));
}

TEST_F(InterfacedObjects, AggregatedObjectWithoutControllerCountsItself) {
  IPtr<IOther> face = make<TPart>(nullptr);
  IPtr<IInterface> own = must_query<IInterface>(face.get());
  EXPECT_EQ(IPtr<IInterface>(must_query<IInnerIdentity>(face.get())), own);
  // The two references are face and own; the one taken for the comparison above is gone again.
  EXPECT_EQ(static_cast<TPart*>(face.get())->getRefCount(), 2);
  face.reset();
  own.reset();
  EXPECT_EQ(g_log, std::vector<std::string>{"~part"});
}

}  // namespace
}  // namespace quorix
