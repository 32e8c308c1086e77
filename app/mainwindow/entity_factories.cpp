/*
 * Wraps the chosen shape in a factory and gives it to the editor, whose later createEntity calls
 * each make a new part at the given point and face.
 */
#include "app/mainwindow/entity_factories.h"

#include "app/mainwindow/main_form_editor.h"
#include "scene/meshes/parts_meshed.h"
#include "scene/parts/parts_flat.h"

namespace quorix {

TFlatShapeFactory::TFlatShapeFactory(IClosedShape* shape) : _shape(shape) {}

TEntity* TFlatShapeFactory::createEntity(TContainer*, TFace face, double x, double y, double z) {
  auto* part = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(x, y, z, face));
  const IPtr<IShapeFS> outline = query<IShapeFS>(_shape.get());
  part->setShape(outline.get());
  return part;
}

TEntity* TMeshedShapeFactory::createEntity(TContainer*, TFace face, double x, double y, double z) {
  return TMeshedShape::classInfo.createAt(x, y, z, face);
}

// Does nothing without an editor, and a sphere ignores the shape. The local pointer lets go on
// return, so the editor must hold its own reference to the factory.
void SetEditorShapeFactory(IMainFormEditor* editor, IClosedShape* shape, bool sphere) {
  if (!editor) return;
  const IPtr<IEntityFactory> factory = sphere ? IPtr<IEntityFactory>(make<TMeshedShapeFactory>())
                                              : IPtr<IEntityFactory>(make<TFlatShapeFactory>(shape));
  editor->setFactory(factory.get());
}

}  // namespace quorix
