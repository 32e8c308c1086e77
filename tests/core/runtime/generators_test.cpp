/*
 * Checks generators by the trace their routine leaves: each moveNext runs the routine up to its
 * next yieldValue, and the trace shows how far it got and whether its locals were destroyed. The
 * last test registers small plug-ins with a host and checks which of them CPlugins finds, and in
 * what order.
 */
#include "core/runtime/generators.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/test_plugin_host.h"

namespace quorix {

// The log check in the raising test looks for this class name, so rename both together.
class EGeneratorProbe : public Exception {
 public:
  using Exception::Exception;
};

namespace {

// Hands over `count` values, records what its routine did, and raises after `failAfter` values.
class TCounting : public CGenerator<int> {
 public:
  // The trace is held by reference and is still written to while the generator is being released,
  // so it must outlive the generator. The default failAfter of -1 never matches, because i - 1
  // starts at 0.
  TCounting(std::vector<std::string>& trace, int count, int failAfter = -1)
      : _trace(trace), _count(count), _failAfter(failAfter) {}

 protected:
  void generate() override {
    // A local of the routine, so its destructor records the end of the routine's stack, whether by
    // return, exception or early release.
    struct TCleanup {
      std::vector<std::string>& trace;
      ~TCleanup() { trace.push_back("cleanup"); }
    } cleanup{_trace};
    _trace.push_back("start");
    for (int i = 1; i <= _count; ++i) {
      // With failAfter 1, the first pass compares 0 and yields 10; the second compares 1 and
      // raises before yielding 20.
      if (i - 1 == _failAfter) throw EGeneratorProbe("routine failed");
      // Returns when the consumer asks for the next value, so "after 1" is recorded during the
      // second moveNext.
      yieldValue(10 * i);
      _trace.push_back("after " + std::to_string(i));
    }
  }

 private:
  std::vector<std::string>& _trace;
  int _count;
  int _failAfter;
};

TEST(Generators, YieldsItsValuesThenReportsTheEndForEver) {
  std::vector<std::string> trace;
  IPtr<IIterator<int>> values = make<TCounting>(trace, 3);
  EXPECT_TRUE(trace.empty());
  std::vector<int> seen;
  for (int value : values) seen.push_back(value);
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
  for (int again = 0; again < 3; ++again) EXPECT_FALSE(values->moveNext());
  // Reaching the end leaves the last value in place.
  EXPECT_EQ(values->getCurrent(), 30);
  EXPECT_EQ(trace, (std::vector<std::string>{"start", "after 1", "after 2", "after 3", "cleanup"}));
  EXPECT_EQ(CurrentFiber(), MainFiber());
}

TEST(Generators, EarlyReleaseRunsTheCleanupButNothingAfterThePendingHandOver) {
  std::vector<std::string> trace;
  IPtr<IIterator<int>> values = make<TCounting>(trace, 3);
  ASSERT_TRUE(values->moveNext());
  EXPECT_EQ(values->getCurrent(), 10);
  // The routine is suspended inside yieldValue(10). Release unwinds it from there, so "cleanup" is
  // recorded but "after 1" is not.
  values = nullptr;
  EXPECT_EQ(trace, (std::vector<std::string>{"start", "cleanup"}));
  // Released before its first step, it runs nothing of its routine.
  trace.clear();
  values = make<TCounting>(trace, 3);
  values = nullptr;
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(CurrentFiber(), MainFiber());
}

TEST(Generators, ARoutineThatRaisesEndsTheGeneratorAndIsLogged) {
  testing::TLogCapture log;
  std::vector<std::string> trace;
  IPtr<IIterator<int>> values = make<TCounting>(trace, 3, 1);
  EXPECT_TRUE(values->moveNext());
  // The second step resumes the routine, which raises. The consumer sees just an ordinary end, and
  // the error goes to the log.
  EXPECT_NO_THROW(EXPECT_FALSE(values->moveNext()));
  EXPECT_FALSE(values->moveNext());
  EXPECT_EQ(trace, (std::vector<std::string>{"start", "after 1", "cleanup"}));
  EXPECT_NE(log.text().find("Exception EGeneratorProbe in module core_runtime_tests"), std::string::npos);
}

TEST(Generators, GeneratorsNestAcrossFibers) {
  // A generator consumed inside another generator's routine hands its values to that routine.
  class TOuter : public CGenerator<int> {
   protected:
    void generate() override {
      std::vector<std::string> trace;
      // The trace is declared before the loop so that it outlives the inner generator, which stays
      // suspended while the outer one hands over its value: 10 becomes 11, 20 becomes 21.
      for (int value : IPtr<IIterator<int>>(make<TCounting>(trace, 2))) yieldValue(value + 1);
    }
  };
  std::vector<int> seen;
  for (int value : IPtr<IIterator<int>>(make<TOuter>())) seen.push_back(value);
  EXPECT_EQ(seen, (std::vector<int>{11, 21}));
}

// ---------------------------------------------------------------------------------------------
// CPlugins over a stand-in host

struct IHookA : virtual IInterface {
  static constexpr TGUID iid = "{3A66DC45-5A59-46DF-AD58-0C9B6D572D58}"_guid;
  virtual std::string name() = 0;
};
struct IHookB : virtual IInterface {
  static constexpr TGUID iid = "{00578113-7061-415D-8112-B311457B5BEB}"_guid;
};

class TPluginA : public Implements<TSafeInterfacedObject, IHookA> {
 public:
  explicit TPluginA(std::string name) : _name(std::move(name)) {}
  std::string name() override { return _name; }

 private:
  std::string _name;
};
// Answers both interfaces, IHookA through its base, which makes it the one plug-in that a lookup
// by IHookB::iid can return as IHookA.
class TPluginAB : public Implements<TPluginA, IHookB> {
 public:
  using Implements::Implements;
};
class TPluginB : public Implements<TSafeInterfacedObject, IHookB> {};

std::vector<std::string> Names(const IPtr<IIterator<IHookA>>& hooks) {
  std::vector<std::string> names;
  for (const IPtr<IHookA>& hook : hooks) names.push_back(hook->name());
  return names;
}

TEST(Plugins, EnumeratesTheHostsPluginsThatAnswerInRegistrationOrder) {
  // With no host installed, the enumeration is empty and the single lookup gives null.
  EXPECT_TRUE(Names(CPlugins<IHookA>::plugins()).empty());
  EXPECT_FALSE(CPlugins<IHookA>::getPlugin());

  test::THostInstalled installed;
  IPtr<IPluginHost> host = installed.host;
  // Registered first but without IHookA, so the enumerations below must pass over it. The
  // temporary IPtr is gone after each of these statements, leaving the host to keep the plug-in
  // alive.
  host->add(IPtr<IHookB>(make<TPluginB>()).get());
  host->add(IPtr<IHookA>(make<TPluginA>("first")).get());
  host->add(IPtr<IHookA>(make<TPluginAB>("second")).get());
  host->add(IPtr<IHookA>(make<TPluginA>("third")).get());

  EXPECT_EQ(Names(CPlugins<IHookA>::plugins()), (std::vector<std::string>{"first", "second", "third"}));
  // Asked for another identifier, only the plug-ins that also answer it come, still as IHookA.
  EXPECT_EQ(Names(CPlugins<IHookA>::plugins(IHookB::iid)), std::vector<std::string>{"second"});
  // The single lookup gives the first match in registration order.
  EXPECT_EQ(CPlugins<IHookA>::getPlugin()->name(), "first");
  EXPECT_EQ(CPlugins<IHookA>::getPlugin(IHookB::iid)->name(), "second");
  EXPECT_FALSE(CPlugins<IHookA>::getPlugin("{D6498BE7-81D6-446B-AEE1-ECAD8DCCF143}"_guid));

  // Removing the host brings back the empty result, although the plug-ins were registered before.
  SetPluginHost(nullptr);
  EXPECT_TRUE(Names(CPlugins<IHookA>::plugins()).empty());
}

}  // namespace
}  // namespace quorix
