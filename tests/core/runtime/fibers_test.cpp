#include "core/runtime/fibers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"

namespace quorix {

class EFiberProbe : public Exception {
 public:
  using Exception::Exception;
};

namespace {

TEST(Fibers, SwitchBackAndForthThenReturnToTheResumer) {
  std::vector<std::string> trace;
  TFiber* main = CurrentFiber();
  EXPECT_EQ(main, MainFiber());
  TFiberPtr inner;
  TFiberPtr outer = CreateFiber([&] {
    trace.push_back("outer starts");
    SwitchFiber(nullptr);
    trace.push_back("outer resumed");
    // A fiber whose body returns goes back to the fiber that switched to it, not to the main one.
    inner = CreateFiber([&] { trace.push_back("inner runs"); });
    SwitchFiber(inner.get());
    trace.push_back("outer after inner");
  });
  EXPECT_TRUE(trace.empty());  // nothing runs before the first switch
  SwitchFiber(outer.get());
  trace.push_back("main");
  SwitchFiber(outer.get());
  EXPECT_EQ(CurrentFiber(), main);
  EXPECT_TRUE(FiberFinished(outer.get()));
  SwitchFiber(outer.get());  // an ended fiber is not entered again
  SwitchFiber(CurrentFiber());
  EXPECT_EQ(trace, (std::vector<std::string>{"outer starts", "main", "outer resumed", "inner runs",
                                             "outer after inner"}));
}

TEST(Fibers, NoExceptionLeavesAFiberBody) {
  testing::TLogCapture log;
  int cleanups = 0;
  struct TCleanup {
    int& count;
    ~TCleanup() { ++count; }
  };
  for (const bool quiet : {true, false}) {
    TFiberPtr fiber = CreateFiber([&] {
      TCleanup cleanup{cleanups};
      if (quiet) throw EStopFiber();
      throw EFiberProbe("failed in a fiber");
    });
    EXPECT_NO_THROW(SwitchFiber(fiber.get()));
    EXPECT_TRUE(FiberFinished(fiber.get()));
    EXPECT_EQ(CurrentFiber(), MainFiber());
  }
  EXPECT_EQ(cleanups, 2);
  // The stop ends its fiber quietly; the other error goes to the application's handler.
  const std::string text = log.text();
  EXPECT_EQ(text.find("EStopFiber"), std::string::npos);
  EXPECT_NE(text.find("Exception EFiberProbe in module core_runtime_tests at "), std::string::npos) << text;
  EXPECT_NE(text.find("failed in a fiber."), std::string::npos);
}

TEST(Fibers, DeletingASuspendedFiberUnwindsItsStack) {
  bool cleaned = false;
  bool finished = false;
  struct TCleanup {
    bool& done;
    ~TCleanup() { done = true; }
  };
  TFiberPtr fiber = CreateFiber([&] {
    TCleanup cleanup{cleaned};
    SwitchFiber(nullptr);
    finished = true;
  });
  SwitchFiber(fiber.get());
  fiber.reset();
  EXPECT_TRUE(cleaned);
  EXPECT_FALSE(finished);
  EXPECT_EQ(CurrentFiber(), MainFiber());
}

}  // namespace
}  // namespace quorix
