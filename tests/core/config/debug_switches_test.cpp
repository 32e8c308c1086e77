/*
 * Checks how debug switches are looked up and how InitDebugSwitches applies them to exception
 * logging and the floating-point control word. TFakeStores stands in for the user and system
 * stores and is installed through SetDebugValueReader. Reader, logging and control word are
 * process-wide, so TearDown resets all three.
 */
#include "core/config/debug_switches.h"

#include <fpu_control.h>
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <limits>
#include <map>
#include <utility>

#include "core/base/exception_log.h"
#include "core/base/interfaced_objects.h"

namespace quorix {
namespace {

// The two stores, as (root, value name) -> value under the debug key.
class TFakeStores : public Implements<TSafeInterfacedObject, IDebugValueReader> {
 public:
  std::map<std::pair<TRootKey, std::string>, std::uint32_t> values;

  std::optional<std::uint32_t> readValue(TRootKey root, const std::string& key,
                                         const std::string& name) override {
    if (key != "Software\\Orvek\\Debug") return std::nullopt;
    const auto found = values.find({root, name});
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
};

class DebugSwitches : public ::testing::Test {
 protected:
  void SetUp() override {
    stores = make<TFakeStores>();
    SetDebugValueReader(stores.get());
  }
  void TearDown() override {
    SetDebugValueReader(nullptr);
    SetExceptionLogging(false);
    // One test leaves rounding towards zero behind, which would change the arithmetic of the tests
    // after it.
    SetFPUControlWord(DefaultFPUCW);
  }
  TFakeStores& fake() { return static_cast<TFakeStores&>(*stores); }

  IPtr<IDebugValueReader> stores;
};

constexpr auto User = TRootKey::rkCurrentUser;
constexpr auto System = TRootKey::rkLocalMachine;

TEST_F(DebugSwitches, UserStoreFirstThenSystemThenDefaultLowByteOnly) {
  struct Case {
    std::optional<std::uint32_t> user, system;
    std::uint8_t expected;
  };
  // Presence decides, not the value: a user 0 hides a system 1. Only the low byte is kept after
  // that, so a user 256 gives 0 and still wins.
  const Case cases[] = {
      {std::nullopt, std::nullopt, 7},
      {5, std::nullopt, 5},
      {std::nullopt, 3, 3},
      {1, 0, 1},
      {0, 1, 0},
      {256, 1, 0},
      {0x1FF, std::nullopt, 0xFF},
  };
  for (const Case& c : cases) {
    fake().values.clear();
    if (c.user) fake().values[{User, "PSM"}] = *c.user;
    if (c.system) fake().values[{System, "PSM"}] = *c.system;
    EXPECT_EQ(ReadDebugSwitch("PSM", 7), c.expected);
  }
}

TEST_F(DebugSwitches, WithoutValuesLoggingIsOffAndEveryFloatingPointExceptionMasked) {
  SetDebugValueReader(nullptr);
  SetExceptionLogging(true);
  InitDebugSwitches();
  EXPECT_FALSE(ExceptionLogging());
  EXPECT_EQ(FPUCW(), 0x133F);
  fpu_control_t x87 = 0;
  _FPU_GETCW(x87);
  // The mask leaves out reserved bits, one of which reads as 1 on the x87 whatever was loaded.
  EXPECT_EQ(x87 & 0x1F3F, 0x133F);
  EXPECT_EQ(_mm_getcsr() & 0x7F80u, 0x1F80u);  // masks set, rounding to nearest
  // volatile keeps the division at run time, where the masked exception gives infinity instead of
  // a trap.
  volatile double zero = 0.0;
  EXPECT_EQ(1.0 / zero, std::numeric_limits<double>::infinity());
}

TEST_F(DebugSwitches, StartUpTakesLoggingAndControlWordFromTheStores) {
  fake().values[{System, "exceptionLogging"}] = 1;
  // Round towards zero, its low 16 bits only.
  fake().values[{User, "FPUCW"}] = 0x10F3F;
  InitDebugSwitches();
  EXPECT_TRUE(ExceptionLogging());
  EXPECT_EQ(FPUCW(), 0x0F3F);
  // The rounding mode sits in bits 13 and 14 of the SSE register, apart from the x87 word, so both
  // units have to be set.
  EXPECT_EQ((_mm_getcsr() >> 13) & 3u, 3u);
  volatile double one = 1.0;
  volatile double bit = 0.75 * std::numeric_limits<double>::epsilon();
  EXPECT_EQ(one + bit, 1.0);  // rounded to the nearest it would be the next double
  fake().values[{User, "exceptionLogging"}] = 256;
  InitDebugSwitches();
  EXPECT_FALSE(ExceptionLogging());
}

}  // namespace
}  // namespace quorix
