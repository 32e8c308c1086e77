// The classes this area's streams name.
#include "support/class_registrations.h"

#include "core/stream/versions.h"
#include "core/view/view3d.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kRegistrations =
    quorix::testing::RegisterBeforeTests<quorix::RegisterVersionClasses, quorix::RegisterViewClasses>();

}  // namespace
