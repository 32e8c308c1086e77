// The classes every stream of this area's tests names, registered once before the first test as
// start-up registers them in the program.
#include <gtest/gtest.h>

#include "core/stream/versions.h"

namespace {

class TClassRegistrations : public ::testing::Environment {
 public:
  void SetUp() override { quorix::RegisterVersionClasses(); }
};

[[maybe_unused]] ::testing::Environment* const kRegistrations =
    ::testing::AddGlobalTestEnvironment(new TClassRegistrations);

}  // namespace
