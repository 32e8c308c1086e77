// The classes this area's streams name.
#include "support/class_registrations.h"

#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shapes.h"

namespace {

// This constant exists for its initialiser, which hands the version, view, property set, group,
// shape and flat shape registrations to RegisterBeforeTests; nothing here reads the pointer, hence
// the mark that it may be unused.
[[maybe_unused]] ::testing::Environment* const kRegistrations =
    quorix::testing::RegisterBeforeTests<quorix::RegisterVersionClasses, quorix::RegisterViewClasses,
                                         quorix::RegisterPropertySetFactory, quorix::RegisterGroupClass,
                                         quorix::RegisterShapeClasses, quorix::RegisterFlatShapeClass>();

}  // namespace
