// What the insert tool makes: the main window sets the element's factory on the scene editor, and
// the insert state asks it for each new element.
#pragma once

#include "core/base/interfaces.h"
#include "core/geometry/dumb3d.h"

namespace quorix {

class TContainer;
class TEntity;

struct IEntityFactory : virtual IInterface {
  static constexpr TGUID iid = "{BF57A24B-08F8-4BA9-AA74-4D20BB9CCBF3}"_guid;
  // A new entity for the project, against the face at the point (model units); the caller owns it
  // until it adds it to the project.
  virtual TEntity* createEntity(TContainer* container, TFace face, double x, double y, double z) = 0;
};

}  // namespace quorix
