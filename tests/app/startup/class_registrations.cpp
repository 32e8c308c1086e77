// The classes every stream of this area's tests names, registered once before the first test as
// start-up registers them in the program.
#include <gtest/gtest.h>

#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/shapes/shapes.h"

namespace {

class TClassRegistrations : public ::testing::Environment {
 public:
  void SetUp() override {
    quorix::RegisterVersionClasses();
    quorix::RegisterViewClasses();
    quorix::RegisterPropertySetFactory();
    quorix::RegisterGroupClass();
    quorix::RegisterShapeClasses();
  }
};

[[maybe_unused]] ::testing::Environment* const kRegistrations =
    ::testing::AddGlobalTestEnvironment(new TClassRegistrations);

}  // namespace
