// The part factories of the insert tool: the main window gives the scene editor the factory of the
// shape chosen in its shape combo, and the editor asks it for each new part it places.
#pragma once

#include "core/base/interfaced_objects.h"
#include "editor/entity_factory_intf.h"
#include "scene/shapes/shapes.h"

namespace quorix {

class IMainFormEditor;

// Flat boards cut from the kept outline; without one, the outline a new board has.
class TFlatShapeFactory final : public Implements<TSafeInterfacedObject, IEntityFactory> {
 public:
  explicit TFlatShapeFactory(IClosedShape* shape);
  TEntity* createEntity(TContainer* container, TFace face, double x, double y, double z) override;

 private:
  IPtr<IClosedShape> _shape;
};

// Meshed parts.
class TMeshedShapeFactory final : public Implements<TSafeInterfacedObject, IEntityFactory> {
 public:
  TEntity* createEntity(TContainer* container, TFace face, double x, double y, double z) override;
};

// The factory of a shape combo entry: the sphere a meshed part, else a flat board of the shape
// (none: the rectangle).
void SetEditorShapeFactory(IMainFormEditor* editor, IClosedShape* shape, bool sphere);

}  // namespace quorix
