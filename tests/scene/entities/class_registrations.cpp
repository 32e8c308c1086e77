// The classes every stream of this area's tests names, registered once before the first test as
// start-up registers them in the program.
#include <gtest/gtest.h>

#include "core/stream/versions.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"

namespace {

class TClassRegistrations : public ::testing::Environment {
 public:
  void SetUp() override {
    quorix::RegisterVersionClasses();
    quorix::RegisterPropertySetFactory();
    quorix::RegisterGroupClass();
  }
};

[[maybe_unused]] ::testing::Environment* const kRegistrations =
    ::testing::AddGlobalTestEnvironment(new TClassRegistrations);

}  // namespace
