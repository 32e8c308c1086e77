/*
 * Checks in which order a plug-in host calls the older and the newer plug-in protocol, which
 * plug-ins it lists, and how lookups walk that list. TFakePlugin answers the interfaces selected
 * by its TFace bits and appends its protocol calls to gLog; a test adds fakes, compares the log,
 * shuts the host down and compares again. The log, the installed host and the built-in factory
 * slots are global, so the fixtures clear or reset them around each test.
 */
#include "plugins/host/plugin_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/exception_log.h"
#include "core/runtime/generators.h"

namespace quorix {
namespace {

// Shared by the fakes, in call order, as "name.call". Tests also clear it between adding and
// shutting down, to see the two phases apart.
std::vector<std::string> gLog;

// One bit per interface, combined with |. A fake made with 0 answers none of these eight.
enum TFace : unsigned {
  fPlugin = 1,
  fInit = 2,
  fFinal = 4,
  fCollection = 8,
  fNPlugin = 16,
  fNInit = 32,
  fNFinal = 64,
  fNCollection = 128
};

// The two protocols name their calls alike; these bases keep them apart in one object.
struct TOlderFaces : virtual IInitializePlugin, virtual IFinalizePlugin, virtual IPluginCollection {
  HRESULT initialize(IApplication*) final { return older("init"); }
  HRESULT finalize(IApplication*) final { return older("final"); }
  virtual HRESULT older(const std::string& call) = 0;
};
// The two protocols' initialize and finalize take the same parameters but differ in return type,
// so one class could not override both. These return nothing, which leaves an exception as the way
// to report failure.
struct TNewerFaces : virtual INPlugin,
                     virtual INPlugin_initialize,
                     virtual INPlugin_finalize,
                     virtual INPlugin_collection {
  void initialize(IApplication*) final { newer("ninit"); }
  void finalize(IApplication*) final { newer("nfinal"); }
  virtual void newer(const std::string& call) = 0;
};

class TNestedEnumerator final : public Implements<TSafeInterfacedObject, IPluginEnumerator> {
 public:
  explicit TNestedEnumerator(std::vector<IPtr<IInterface>> items) : _items(std::move(items)) {}
  HRESULT next(IPtr<IInterface>& plugin, bool& delivered) override {
    // Past the end the call still returns S_OK; delivered is false and the caller's pointer is
    // left as it was.
    delivered = _next < _items.size();
    if (delivered) plugin = _items[_next++];
    return S_OK;
  }
  HRESULT reset() override {
    _next = 0;
    return S_OK;
  }

 private:
  std::vector<IPtr<IInterface>> _items;
  std::size_t _next = 0;
};

// A plug-in answering the faces asked for and logging every protocol call; the calls named in
// raises fail (the older ones by status, the newer ones by exception).
class TFakePlugin final : public TSafeInterfacedObject, public TOlderFaces, public TNewerFaces {
 public:
  // raises holds call names without the plug-in's name, such as "init" or "nfinal".
  TFakePlugin(std::string name, unsigned faces, std::set<std::string> raises = {})
      : _name(std::move(name)), _faces(faces), _raises(std::move(raises)) {}

  // Filled by the tests after construction. Both enumeration calls hand out a copy, so a change
  // made later does not reach a walk that is already running.
  std::vector<IPtr<IInterface>> nested;

  HRESULT getName(std::string& name) override {
    name = _name;
    return S_OK;
  }
  HRESULT enumPlugins(IPtr<IPluginEnumerator>& enumerator) override {
    enumerator = make<TNestedEnumerator>(nested);
    return S_OK;
  }
  IPtr<IIterator<IInterface>> getPlugins() override {
    return make<CArrayIterator<IInterface>>(std::make_shared<std::vector<IPtr<IInterface>>>(nested));
  }
  HRESULT older(const std::string& call) override {
    gLog.push_back(_name + "." + call);
    // The call is logged before it fails, so a failing call still shows in the log. The top bit of
    // the status makes it negative as an HRESULT, which means failure.
    return _raises.count(call) ? static_cast<HRESULT>(0x80004005u) : S_OK;
  }
  void newer(const std::string& call) override {
    gLog.push_back(_name + "." + call);
    if (_raises.count(call)) throw std::runtime_error(call);
  }

 protected:
  // The object derives from every interface here, so unselected ones have to be refused before the
  // chain below can answer them. With faces = fPlugin, a query for INPlugin meets bit 16, 1 & 16
  // is 0, and the query fails. An interface added to the chain but not to the table would be
  // answered whatever the bits say.
  bool getInterface(const TGUID& iid, void** obj) override {
    const std::pair<TGUID, unsigned> faces[] = {
        {IPlugin::iid, fPlugin},           {IInitializePlugin::iid, fInit},
        {IFinalizePlugin::iid, fFinal},    {IPluginCollection::iid, fCollection},
        {INPlugin::iid, fNPlugin},         {INPlugin_initialize::iid, fNInit},
        {INPlugin_finalize::iid, fNFinal}, {INPlugin_collection::iid, fNCollection}};
    for (const auto& [face, bit] : faces) {
      if (iid == face && !(_faces & bit)) return false;
    }
    return AnswerFace<IPlugin>(this, iid, obj) || AnswerFace<IInitializePlugin>(this, iid, obj) ||
           AnswerFace<IFinalizePlugin>(this, iid, obj) || AnswerFace<IPluginCollection>(this, iid, obj) ||
           AnswerFace<INPlugin>(this, iid, obj) || AnswerFace<INPlugin_initialize>(this, iid, obj) ||
           AnswerFace<INPlugin_finalize>(this, iid, obj) || AnswerFace<INPlugin_collection>(this, iid, obj) ||
           TSafeInterfacedObject::getInterface(iid, obj);
  }

 private:
  std::string _name;
  unsigned _faces;
  std::set<std::string> _raises;
};

IPtr<TFakePlugin> Fake(std::string name, unsigned faces, std::set<std::string> raises = {}) {
  return make<TFakePlugin>(std::move(name), faces, std::move(raises));
}

// The pointers are borrowed: they keep nothing alive, so they should not be used once the host has
// dropped its plug-ins.
std::vector<IInterface*> Listed(IPluginHost* host) {
  std::vector<IInterface*> items;
  for (const IPtr<IInterface>& plugin : host->getPlugins()) items.push_back(plugin.get());
  return items;
}

class PluginHostTest : public ::testing::Test {
 protected:
  // Some plug-ins here fail on purpose, so exception logging stays off for the length of a test.
  PluginHostTest() {
    gLog.clear();
    SetExceptionLogging(false);
  }
  ~PluginHostTest() override {
    SetExceptionLogging(true);
    // Uninstalls the host first; the member that holds it is released after this body has run.
    SetPluginHost(nullptr);
  }
  IPtr<IQuor_PluginHost> host = create_plugin_host(nullptr);
};

// One row: what the log holds after add and again after shutdown, and whether the plug-in was
// listed in between.
struct TProtocolCase {
  const char* label;
  unsigned faces;
  std::set<std::string> raises;
  std::vector<std::string> onAdd;
  std::vector<std::string> onRemove;
  bool listed;
};

TEST_F(PluginHostTest, ProtocolCallsInOrder) {
  // IPlugin or INPlugin is what gets a plug-in accepted. The first row offers the initialise and
  // finalise interfaces of both protocols without either of the two, and so is neither called nor
  // listed.
  const TProtocolCase cases[] = {
      {"no protocol", fInit | fNInit | fFinal | fNFinal, {}, {}, {}, false},
      {"older name only", fPlugin, {}, {}, {}, true},
      {"newer marker only", fNPlugin, {}, {}, {}, true},
      {"older first", fPlugin | fInit | fNPlugin | fNInit, {}, {"p.init", "p.ninit"}, {}, true},
      {"older raising skips newer", fPlugin | fInit | fNPlugin | fNInit, {"init"}, {"p.init"}, {}, true},
      {"newer finalises first", fPlugin | fFinal | fNPlugin | fNFinal, {}, {}, {"p.nfinal", "p.final"}, true},
      {"newer raising skips older",
       fPlugin | fFinal | fNPlugin | fNFinal,
       {"nfinal"},
       {},
       {"p.nfinal"},
       true},
      {"newer initialise raising keeps it listed", fNPlugin | fNInit, {"ninit"}, {"p.ninit"}, {}, true},
  };
  // One host serves every row, so shutdown has to leave it empty and ready for the next add.
  for (const TProtocolCase& c : cases) {
    SCOPED_TRACE(c.label);
    gLog.clear();
    const IPtr<TFakePlugin> plugin = Fake("p", c.faces, c.raises);
    host->add(static_cast<IPlugin*>(plugin.get()));
    EXPECT_EQ(gLog, c.onAdd);
    EXPECT_EQ(Listed(host.get()).size(), c.listed ? 1u : 0u);
    gLog.clear();
    host->shutdown();
    EXPECT_EQ(gLog, c.onRemove);
    EXPECT_TRUE(Listed(host.get()).empty());
  }
  // Adding null is ignored.
  host->add(nullptr);
  EXPECT_TRUE(Listed(host.get()).empty());
}

TEST_F(PluginHostTest, NestedPluginsFollowTheirContainer) {
  const IPtr<TFakePlugin> newer = Fake("c", fNPlugin | fNInit | fNFinal | fNCollection);
  const IPtr<TFakePlugin> older = Fake("o", fPlugin | fInit | fFinal | fCollection);
  // Neither this fake nor its own nested one has IPlugin or INPlugin. A nested plug-in is
  // initialised and finalised without them, unlike one passed to add.
  const IPtr<TFakePlugin> inner = Fake("n", fNInit | fNFinal | fNCollection);
  inner->nested = {static_cast<IPlugin*>(Fake("nn", fNInit | fNFinal).get())};
  newer->nested = {static_cast<IPlugin*>(inner.get()), static_cast<IPlugin*>(Fake("bare", 0).get())};
  older->nested = {static_cast<IPlugin*>(Fake("on", fInit | fFinal).get())};
  host->add(static_cast<IPlugin*>(newer.get()));
  host->add(static_cast<IPlugin*>(older.get()));
  // A container is initialised before its contents, depth first, and the first tree is complete
  // before the second begins. The fake named "bare" has no interface to call and leaves no entry.
  EXPECT_EQ(gLog, (std::vector<std::string>{"c.ninit", "n.ninit", "nn.ninit", "o.init", "on.init"}));
  // Nested plug-ins are never listed.
  EXPECT_EQ(Listed(host.get()).size(), 2u);
  gLog.clear();
  host->shutdown();
  // Within a tree the order turns round, contents before container, but the trees themselves go in
  // the order they were added.
  EXPECT_EQ(gLog, (std::vector<std::string>{"nn.nfinal", "n.nfinal", "c.nfinal", "on.final", "o.final"}));
}

TEST_F(PluginHostTest, RaisingContainerInitialisesNoNestedPlugin) {
  const IPtr<TFakePlugin> container = Fake("c", fNPlugin | fNInit | fNCollection, {"ninit"});
  container->nested = {static_cast<IPlugin*>(Fake("n", fNInit).get())};
  host->add(static_cast<IPlugin*>(container.get()));
  EXPECT_EQ(gLog, (std::vector<std::string>{"c.ninit"}));
  // The failure keeps the contents from being initialised, not the container from being listed.
  EXPECT_EQ(Listed(host.get()).size(), 1u);
}

// The host does not look for duplicates: each add makes its own entry, with its own initialise and
// finalise call.
TEST_F(PluginHostTest, OneObjectTwiceIsListedAndCalledTwice) {
  const IPtr<TFakePlugin> plugin = Fake("p", fNPlugin | fNInit | fNFinal);
  host->add(static_cast<IPlugin*>(plugin.get()));
  host->add(static_cast<IPlugin*>(plugin.get()));
  EXPECT_EQ(Listed(host.get()).size(), 2u);
  host->shutdown();
  EXPECT_EQ(gLog, (std::vector<std::string>{"p.ninit", "p.ninit", "p.nfinal", "p.nfinal"}));
}

// Fills the built-in slots with fakes named after their slot number, so the log shows the order of
// registration, and empties them afterwards because they outlive the fixture.
class BuiltinPluginsTest : public PluginHostTest {
 protected:
  BuiltinPluginsTest() {
    for (std::size_t i = 0; i < BuiltinPluginCount; ++i) {
      // The index is captured by value because the factory runs long after the loop has ended.
      BuiltinPluginFactory(static_cast<TBuiltinPlugin>(i)) = [i] {
        return IPtr<IInterface>(static_cast<IPlugin*>(Fake(std::to_string(i), fNPlugin | fNInit).get()));
      };
    }
  }
  ~BuiltinPluginsTest() override {
    for (std::size_t i = 0; i < BuiltinPluginCount; ++i)
      BuiltinPluginFactory(static_cast<TBuiltinPlugin>(i)) = {};
  }
};

TEST_F(BuiltinPluginsTest, DevelopersModeAddsTheLastOne) {
  for (const bool developersMode : {false, true}) {
    gLog.clear();
    host = create_plugin_host([developersMode] { return developersMode; });
    host->registerBuiltins();
    std::vector<std::string> expected;
    // Slots 0 to 18 are registered in either mode; slot 19 joins when the callback returns true.
    for (std::size_t i = 0; i < (developersMode ? 20u : 19u); ++i)
      expected.push_back(std::to_string(i) + ".ninit");
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(Listed(host.get()).size(), expected.size());
    host->shutdown();
    EXPECT_TRUE(Listed(host.get()).empty());
  }
}

TEST_F(BuiltinPluginsTest, EmptySlotIsSkippedAndRaisingFactoryStops) {
  BuiltinPluginFactory(TBuiltinPlugin::lights) = nullptr;
  BuiltinPluginFactory(TBuiltinPlugin::imageExport) = []() -> IPtr<IInterface> {
    throw std::runtime_error("no");
  };
  EXPECT_THROW(host->registerBuiltins(), std::runtime_error);
  // Slot 1 is empty and is passed over, and the factory of slot 3 raises. Its exception leaves
  // registerBuiltins, so later slots are not reached, whereas an exception from a plug-in's
  // initialize does not stop the host.
  EXPECT_EQ(gLog, (std::vector<std::string>{"0.ninit", "2.ninit"}));
}

TEST_F(PluginHostTest, LookupsWalkTheLiveList) {
  // With no host installed the walk is empty and the lookup gives null.
  EXPECT_FALSE(CPlugins<IPlugin>::plugins()->moveNext());
  EXPECT_FALSE(CPlugins<IPlugin>::getPlugin());
  SetPluginHost(host.get());
  const IPtr<TFakePlugin> first = Fake("a", fPlugin);
  // The walk is created before the host has a plug-in and still finds those added later, as it
  // reads the list at each step.
  const IPtr<IIterator<IPlugin>> walk = CPlugins<IPlugin>::plugins();
  // This one answers INPlugin alone, so the walk over IPlugin passes it by although it comes first
  // in the list.
  host->add(static_cast<IPlugin*>(Fake("b", fNPlugin).get()));
  host->add(static_cast<IPlugin*>(first.get()));
  ASSERT_TRUE(walk->moveNext());
  EXPECT_EQ(walk->getCurrent().get(), static_cast<IPlugin*>(first.get()));
  // Plug-ins added while the walk stands on one (the list's storage moving meanwhile) come next.
  std::vector<IPtr<TFakePlugin>> later;
  for (int i = 0; i < 40; ++i) {
    later.push_back(Fake("c" + std::to_string(i), i % 2 ? fNPlugin : fPlugin));
    host->add(static_cast<IPlugin*>(later.back().get()));
  }
  // Even-numbered fakes answer IPlugin and odd-numbered ones do not, so 20 of the 40 turn up, in
  // the order they were added.
  for (int i = 0; i < 40; i += 2) {
    ASSERT_TRUE(walk->moveNext());
    EXPECT_EQ(walk->getCurrent().get(), static_cast<IPlugin*>(later[static_cast<std::size_t>(i)].get()));
  }
  EXPECT_FALSE(walk->moveNext());
  // A walk that has reached its end stays there when asked again.
  EXPECT_FALSE(walk->moveNext());
  EXPECT_EQ(CPlugins<IPlugin>::getPlugin().get(), static_cast<IPlugin*>(first.get()));
  // A walk whose host is no longer installed ends.
  const IPtr<IIterator<IPlugin>> orphan = CPlugins<IPlugin>::plugins();
  SetPluginHost(nullptr);
  EXPECT_FALSE(orphan->moveNext());
  // Installed again so that the last lookup asks a host that exists but has been emptied by
  // shutdown.
  SetPluginHost(host.get());
  host->shutdown();
  EXPECT_FALSE(CPlugins<IPlugin>::getPlugin());
}

}  // namespace
}  // namespace quorix
