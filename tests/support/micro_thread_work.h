// Micro-threads whose work is a function, for the tests and benchmarks that drive the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/base/interfaced_objects.h"
#include "core/runtime/micro_threads.h"

namespace quorix::testing {

class FunctionWork : public Implements<TSafeInterfacedObject, IExecutable> {
 public:
  explicit FunctionWork(std::function<void(IYield*)> work) : _work(std::move(work)) {}
  void execute(IYield* yield) override { _work(yield); }

 private:
  std::function<void(IYield*)> _work;
};

inline IPtr<IMicroThread> StartFunctionWork(std::function<void(IYield*)> work, std::uint32_t budget,
                                            bool runNow, const std::string& name = "test") {
  const IPtr<IExecutable> executable = make<FunctionWork>(std::move(work));
  return CreateMicroThread(executable.get(), name, budget, runNow);
}

}  // namespace quorix::testing
