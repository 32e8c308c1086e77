/*
 * Checks how events travel from a source to its targets: by a connection between the two, or by a
 * listener that hears the event from whatever source. Fire walks EventTargets and pings each
 * target, and the targets write their names to a shared log that the tests compare. Several tests
 * change the tables from inside a ping, to show how a walk under way copes with targets that leave
 * or join. The last ones cover the identity by which objects are told apart, and a dispatcher that
 * takes over the calls. The tables outlive a test, so objects take their entries out when they
 * die.
 */
#include "core/base/events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/base/interfaced_objects.h"

namespace quorix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// The event fired in these tests.
struct IPing : virtual IInterface {
  static constexpr TGUID iid = "{9D8C7B6A-5F4E-4D3C-8B2A-190817263544}"_guid;
  virtual void ping() = 0;
};

struct IOtherFace : virtual IInterface {
  static constexpr TGUID iid = "{0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9}"_guid;
};

// Shared by all targets, in the order they are told. It keeps growing, so tests clear it before a
// firing that they check by itself.
std::vector<std::string> g_told;

// A target that logs its name when pinged and runs an optional handler; it disconnects itself
// before it dies, as every owner of a connection must.
class TTarget : public Implements<TSafeInterfacedObject, IPing, IOtherFace> {
 public:
  explicit TTarget(std::string name) : _name(std::move(name)) {}
  ~TTarget() override {
    // A target can be connected and listening at once, and each kind of entry has its own call to
    // remove it. The calls stand in the destructor body, while the object can still be asked for
    // its identity.
    DisconnectEventTarget(static_cast<IPing*>(this));
    RemoveEventListener(IPing::iid, static_cast<IPing*>(this));
  }
  void ping() override {
    g_told.push_back(_name);
    // Runs after the name is logged, so a target that disconnects itself here still shows up.
    if (onPing) onPing();
  }

  std::function<void()> onPing;

 private:
  std::string _name;
};

// A source, or a target that does not answer the event.
class TPlain : public Implements<TSafeInterfacedObject, IOtherFace> {
 public:
  // Takes the source's connections out of the shared tables, so the next test does not inherit
  // them.
  ~TPlain() override { DisconnectEventSource(static_cast<IOtherFace*>(this)); }
};

void Fire(IInterface* source) {
  // Connected targets that answer IPing come first, then the listeners for it. The IPtr holds a
  // target while its handler may be removing it from the tables.
  for (const IPtr<IPing>& target : EventTargets<IPing>(source)) target->ping();
}

class Events : public ::testing::Test {
 protected:
  void SetUp() override { g_told.clear(); }

  // make returns a plain pointer to an object with a count of 0; this IPtr takes the first
  // reference, and with it the ownership.
  IPtr<IInterface> source = static_cast<IOtherFace*>(make<TPlain>());
};

IPtr<TTarget> Target(std::string name) {
  return make<TTarget>(std::move(name));
}

TEST_F(Events, ConnectingTwiceLeavesOneConnection) {
  const IPtr<TTarget> t = Target("t");
  ConnectEvents(source.get(), static_cast<IPing*>(t.get()), "source -> t");
  ConnectEvents(source.get(), static_cast<IPing*>(t.get()), "source -> t");
  Fire(source.get());
  EXPECT_THAT(g_told, ElementsAre("t"));

  EXPECT_TRUE(DisconnectEvents(source.get(), static_cast<IPing*>(t.get())));
  // The second connect added nothing, so one disconnect is enough and the next one finds no
  // connection.
  EXPECT_FALSE(DisconnectEvents(source.get(), static_cast<IPing*>(t.get())));
  g_told.clear();
  Fire(source.get());
  EXPECT_THAT(g_told, IsEmpty());

  // Null on either side is accepted and does nothing: no connection is made or found, and firing
  // from null walks nobody.
  ConnectEvents(nullptr, static_cast<IPing*>(t.get()));
  ConnectEvents(source.get(), nullptr);
  EXPECT_FALSE(DisconnectEvents(nullptr, static_cast<IPing*>(t.get())));
  Fire(nullptr);
  EXPECT_THAT(g_told, IsEmpty());
}

TEST_F(Events, ConnectedTargetsComeFirstAndOneAlsoListeningIsToldTwice) {
  const IPtr<TTarget> both = Target("both");
  const IPtr<TTarget> listener = Target("listener");
  const IPtr<IInterface> mute = static_cast<IOtherFace*>(make<TPlain>());
  ConnectEvents(source.get(), static_cast<IPing*>(both.get()));
  ConnectEvents(source.get(), mute.get());  // answers no IPing: skipped
  EXPECT_TRUE(AddEventListener(IPing::iid, static_cast<IPing*>(both.get())));
  EXPECT_TRUE(AddEventListener(IPing::iid, static_cast<IPing*>(listener.get())));
  EXPECT_FALSE(AddEventListener(IPing::iid, static_cast<IPing*>(listener.get())));
  EXPECT_TRUE(AddEventListener(IOtherFace::iid, mute.get()));  // another event: not told

  Fire(source.get());
  // Three tellings: "both" as a connected target, then "both" and "listener" as listeners, in an
  // order the test leaves open. The size is asserted because the lines below index into the log.
  ASSERT_EQ(g_told.size(), 3u);
  EXPECT_EQ(g_told[0], "both");
  EXPECT_THAT(std::vector<std::string>(g_told.begin() + 1, g_told.end()),
              UnorderedElementsAre("both", "listener"));

  EXPECT_TRUE(RemoveEventListener(IOtherFace::iid, mute.get()));
  EXPECT_FALSE(RemoveEventListener(IOtherFace::iid, mute.get()));
}

TEST_F(Events, TargetsLeavingWhileToldMakeNoOtherTargetMissItsTurn) {
  // Whatever order the tables keep, each target leaves at its own turn: as a connected target the
  // first time it is told, as a listener the second time. A walk that slipped would skip the
  // target behind the one that left.
  std::vector<IPtr<TTarget>> targets;
  for (const char* name : {"a", "b", "c", "d"}) {
    const IPtr<TTarget> t = Target(name);
    IPing* const self = t.get();
    IInterface* const from = source.get();
    // The turn counter lives in the stored lambda and counts this target's own tellings. The
    // captured pointers hold no reference: an IPtr to the target inside its own handler would be a
    // cycle that keeps it alive.
    t->onPing = [from, self, turn = 0]() mutable {
      if (turn++ == 0) {
        EXPECT_TRUE(DisconnectEvents(from, self));
      } else {
        EXPECT_TRUE(RemoveEventListener(IPing::iid, self));
      }
    };
    ConnectEvents(from, self);
    AddEventListener(IPing::iid, self);
    targets.push_back(t);
  }
  // Four connections and four listener entries make eight tellings. Each entry is gone after its
  // turn, so the second firing reaches nobody.
  Fire(source.get());
  EXPECT_THAT(g_told, UnorderedElementsAre("a", "b", "c", "d", "a", "b", "c", "d"));
  g_told.clear();
  Fire(source.get());
  EXPECT_THAT(g_told, IsEmpty());
}

TEST_F(Events, TargetConnectedWhileToldIsReachedOnlyBeyondTheNextPosition) {
  // The tables order targets by identity. While a target is told, the walk stands at the next
  // position: a target connected there or before is not reached and repeats nobody; one connected
  // further on is reached.
  std::vector<IPtr<TTarget>> t;
  for (const char* name : {"x", "y", "z"}) t.push_back(Target(name));
  const auto identity = [](const IPtr<TTarget>& target) {
    // The temporary IPtr ends here, but the caller's own reference keeps the object behind the
    // returned pointer alive.
    return GetInnerIdentity(static_cast<IPing*>(target.get())).get();
  };
  // std::less gives a total order for pointers, which a bare < does not promise for unrelated
  // objects. Addresses differ from run to run, so the names are read back after sorting, by
  // pinging each target once.
  std::sort(t.begin(), t.end(),
            [&](const auto& a, const auto& b) { return std::less<IInterface*>()(identity(a), identity(b)); });
  std::vector<std::string> names;
  for (const IPtr<TTarget>& target : t) {
    g_told.clear();
    target->ping();
    names.push_back(g_told.front());
  }
  IInterface* const from = source.get();

  struct Case {
    std::vector<int> connected;
    int teller, joiner;
    std::vector<int> told;
  };
  // Numbers are places in the sorted order. With 0 and 2 connected, the walk stands at 2 while 0
  // is told, so 1 joins behind it and is missed. With 0 and 1 connected it stands at 1, so 2 joins
  // ahead and is told. With 2 alone it stands at the end, and 0 is missed.
  for (const Case& c : {Case{{0, 2}, 0, 1, {0, 2}}, Case{{0, 1}, 0, 2, {0, 1, 2}}, Case{{2}, 2, 0, {2}}}) {
    // Also removes the joiner that the previous case connected.
    DisconnectEventSource(from);
    for (int i : c.connected) ConnectEvents(from, static_cast<IPing*>(t[i].get()));
    IPing* const joiner = t[c.joiner].get();
    t[c.teller]->onPing = [from, joiner] { ConnectEvents(from, joiner); };
    g_told.clear();
    Fire(from);
    t[c.teller]->onPing = nullptr;
    std::vector<std::string> expected;
    for (int i : c.told) expected.push_back(names[i]);
    EXPECT_EQ(g_told, expected) << names[c.teller] << " connects " << names[c.joiner];
  }
}

TEST_F(Events, ManyTargetsLeavingInBulkWhileToldAreNotToldAndTheRestKeepTheirTurn) {
  // 32 targets in walk order (by identity). While one is told, others leave by pair, by target and
  // all at once with the whole source, which may then be connected again.
  std::vector<IPtr<TTarget>> t;
  for (int i = 0; i < 32; ++i) t.push_back(Target(std::to_string(i)));
  std::sort(t.begin(), t.end(), [](const IPtr<TTarget>& a, const IPtr<TTarget>& b) {
    return std::less<IInterface*>()(GetInnerIdentity(static_cast<IPing*>(a.get())).get(),
                                    GetInnerIdentity(static_cast<IPing*>(b.get())).get());
  });
  // Pinging is the way to read a target's private name. A ping would run a handler too, so the
  // names are gathered before any handler is set.
  const auto name = [&](int i) {
    g_told.clear();
    t[i]->ping();
    return g_told.front();
  };
  std::vector<std::string> names;
  for (int i = 0; i < 32; ++i) names.push_back(name(i));
  IInterface* const from = source.get();
  const IPtr<IInterface> other = static_cast<IOtherFace*>(make<TPlain>());
  const auto connectAll = [&] {
    DisconnectEventSource(from);
    for (const IPtr<TTarget>& target : t) ConnectEvents(from, static_cast<IPing*>(target.get()));
  };

  connectAll();
  ConnectEvents(other.get(), static_cast<IPing*>(t[2].get()));
  ConnectEvents(other.get(), static_cast<IPing*>(t[3].get()));
  t[1]->onPing = [&] {
    // While 1 is told the walk stands at 2, which leaves here with the other even targets; 3
    // leaves every source just after. The walk has to go on at 5, so the log holds 0, 1 and the 14
    // odd targets from 5 to 31.
    for (int i = 0; i < 32; i += 2) EXPECT_TRUE(DisconnectEvents(from, static_cast<IPing*>(t[i].get())));
    DisconnectEventTarget(static_cast<IPing*>(t[3].get()));
  };
  g_told.clear();
  Fire(from);
  t[1]->onPing = nullptr;
  std::vector<std::string> expected{names[0], names[1]};
  for (int i = 5; i < 32; i += 2) expected.push_back(names[i]);
  EXPECT_EQ(g_told, expected);
  g_told.clear();
  // Disconnecting a pair left the connection of 2 to this other source in place, while
  // disconnecting 3 as a target removed it here as well.
  Fire(other.get());
  EXPECT_THAT(g_told, ElementsAre(names[2]));

  connectAll();
  // Target 20 lies ahead of the walk, yet it is not told in this firing: once the whole source is
  // disconnected the walk is over, and connections made afterwards wait for the next one. So 0 to
  // 10 are told, 11 names.
  t[10]->onPing = [&] {
    DisconnectEventSource(from);
    ConnectEvents(from, static_cast<IPing*>(t[20].get()));
    ConnectEvents(from, static_cast<IPing*>(t[10].get()));
  };
  g_told.clear();
  Fire(from);
  // Needed before the second firing: the handler would disconnect the source again at 10, and 20
  // would miss its turn once more.
  t[10]->onPing = nullptr;
  EXPECT_EQ(g_told, std::vector<std::string>(names.begin(), names.begin() + 11));
  g_told.clear();
  Fire(from);
  EXPECT_THAT(g_told, ElementsAre(names[10], names[20]));
  DisconnectEventSource(other.get());
}

TEST_F(Events, DisconnectingASourceOrATargetRemovesAllItsConnections) {
  const IPtr<TTarget> a = Target("a");
  const IPtr<TTarget> b = Target("b");
  const IPtr<IInterface> other = static_cast<IOtherFace*>(make<TPlain>());
  for (IInterface* s : {source.get(), other.get()}) {
    ConnectEvents(s, static_cast<IPing*>(a.get()));
    ConnectEvents(s, static_cast<IPing*>(b.get()));
  }
  // Removes a from both sources, so each firing reaches b alone. Disconnecting one source
  // afterwards leaves b connected to the other.
  DisconnectEventTarget(static_cast<IPing*>(a.get()));
  Fire(source.get());
  Fire(other.get());
  EXPECT_THAT(g_told, ElementsAre("b", "b"));

  g_told.clear();
  DisconnectEventSource(source.get());
  Fire(source.get());
  EXPECT_THAT(g_told, IsEmpty());
  Fire(other.get());
  EXPECT_THAT(g_told, ElementsAre("b"));
}

// A part of an aggregate, answering IPing itself, and the whole it belongs to.
class TPart : public Implements<TSafeAggregatedObject, IPing> {
 public:
  using Implements::Implements;
  void ping() override { g_told.push_back("part"); }
};

class TWhole : public Implements<TSafeInterfacedObject, IOtherFace> {
 public:
  // The part is kept by its inner identity, which counts on the part itself. A reference to its
  // outward face would count on this whole, so the whole would hold itself and never be destroyed.
  TWhole() : _part(GetInnerIdentity(static_cast<IPing*>(make<TPart>(static_cast<IOtherFace*>(this))))) {}

  IInterface* part() const { return _part.get(); }

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    // The part is asked through its inner identity, because its outward face would pass the
    // question back to this method without end.
    if (iid == IPing::iid) return _part->QueryInterface(iid, obj) == S_OK;
    return Implements::getInterface(iid, obj);
  }

 private:
  IPtr<IInterface> _part;
};

TEST_F(Events, IdentitiesAreThePlainObjectOrThePartOfAnAggregate) {
  // Through different interfaces of one plain object: one identity.
  const IPtr<TTarget> t = Target("t");
  ConnectEvents(source.get(), static_cast<IOtherFace*>(t.get()));
  // Connected through IOtherFace and disconnected through IPing, with the source asked for anew:
  // the pair is found again only if the tables compare identities and not the pointers given.
  EXPECT_TRUE(DisconnectEvents(query<IOtherFace>(source.get()).get(), static_cast<IPing*>(t.get())));

  // Through the outward face of an aggregated part: the part, not the whole.
  const IPtr<TWhole> whole = make<TWhole>();
  const IPtr<IPing> face = query<IPing>(static_cast<IOtherFace*>(whole.get()));
  ASSERT_TRUE(face);
  ConnectEvents(face.get(), static_cast<IPing*>(t.get()));
  // The connection belongs to the part, so firing from the whole finds nothing, although the whole
  // handed out that face.
  Fire(static_cast<IOtherFace*>(whole.get()));
  EXPECT_THAT(g_told, IsEmpty());
  Fire(face.get());
  EXPECT_THAT(g_told, ElementsAre("t"));
  EXPECT_TRUE(DisconnectEvents(whole->part(), static_cast<IPing*>(t.get())));

  // A part connected as a target is asked through its own face, so it answers for itself.
  g_told.clear();
  ConnectEvents(source.get(), face.get());
  Fire(source.get());
  EXPECT_THAT(g_told, ElementsAre("part"));
  // Connected by its outward face and removed by its inner identity: both lead to the same entry.
  EXPECT_TRUE(DisconnectEvents(source.get(), whole->part()));
}

// Records what reaches it and hands out iterators that walk nothing.
class TDispatcher : public Implements<TSafeInterfacedObject, IEventDispatcher> {
 public:
  class TNoTargets : public Implements<TSafeInterfacedObject, IEventTargetIterator> {
   public:
    bool next(void** target) override {
      *target = nullptr;
      // Null and false end the walk at once, so Fire tells nobody.
      return false;
    }
  };

  void connect(IInterface* s, IInterface* t) override { log("connect", s, t); }
  bool disconnect(IInterface* s, IInterface* t) override { return log("disconnect", s, t); }
  void disconnectSource(IInterface* s) override { log("disconnectSource", s, nullptr); }
  void disconnectTarget(IInterface* t) override { log("disconnectTarget", nullptr, t); }
  bool addListener(const TGUID&, IInterface* t) override { return log("addListener", nullptr, t); }
  bool removeListener(const TGUID&, IInterface* t) override { return log("removeListener", nullptr, t); }
  IPtr<IEventTargetIterator> getTargets(const TGUID&, IInterface* s) override {
    log("getTargets", s, nullptr);
    return make<TNoTargets>();
  }

  std::vector<std::string> calls;
  IInterface* source = nullptr;
  IInterface* target = nullptr;

 private:
  // A null stands for a side the call does not have and is passed over. The result is true, which
  // the empty local tables would not give for a disconnect or a removal, so it shows who answered.
  bool log(const char* call, IInterface* s, IInterface* t) {
    calls.push_back(call);
    EXPECT_TRUE(!s || s == source) << call;
    EXPECT_TRUE(!t || t == target) << call;
    return true;
  }
};

TEST_F(Events, AnInstalledDispatcherGetsEveryCallAndTheLocalTablesStayEmpty) {
  const IPtr<TTarget> t = Target("t");
  IPing* const target = t.get();
  const IPtr<TDispatcher> dispatcher = make<TDispatcher>();
  dispatcher->source = source.get();
  dispatcher->target = target;

  SetEventDispatcher(dispatcher.get());
  ConnectEvents(source.get(), target, "not passed on");
  EXPECT_TRUE(AddEventListener(IPing::iid, target));
  Fire(source.get());
  EXPECT_TRUE(DisconnectEvents(source.get(), target));
  DisconnectEventSource(source.get());
  DisconnectEventTarget(target);
  EXPECT_TRUE(RemoveEventListener(IPing::iid, target));
  // Connects and listens once more with nothing to undo it. Had either call reached the local
  // tables too, its entry would still be there for the checks after the dispatcher is gone.
  ConnectEvents(source.get(), target);
  AddEventListener(IPing::iid, target);
  // Brings the local tables back into use. This has to happen before the test ends, because the
  // destructors of the targets and the following tests make their calls through the same
  // functions.
  SetEventDispatcher(nullptr);

  EXPECT_THAT(dispatcher->calls,
              ElementsAre("connect", "addListener", "getTargets", "disconnect", "disconnectSource",
                          "disconnectTarget", "removeListener", "connect", "addListener"));
  Fire(source.get());
  EXPECT_THAT(g_told, IsEmpty());
  EXPECT_FALSE(DisconnectEvents(source.get(), target));
  EXPECT_FALSE(RemoveEventListener(IPing::iid, target));
}

}  // namespace
}  // namespace quorix
