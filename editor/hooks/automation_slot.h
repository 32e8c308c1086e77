// Where the editor's hooks get the automation objects they hand to plug-ins: the project object of
// an editor, the object of one entity and the selection object of the application's current
// project. The automation layer fills the slot at start-up; while it is empty every object is nil.
#pragma once

#include <functional>

#include "core/base/interfaces.h"

namespace quorix {

class TPartsEditor;
class TEntity;

struct TAutomationObjects {
  std::function<IPtr<IInterface>(TPartsEditor* editor)> project;
  std::function<IPtr<IInterface>(TEntity* entity)> entity;
  std::function<IPtr<IInterface>()> currentSelection;
};

// Replaces the slot; an empty record empties it.
void SetAutomationObjects(TAutomationObjects objects);

// The editor's project object.
IPtr<IInterface> ProjectObjectOf(TPartsEditor* editor);
// A new object for the entity; nil for nil.
IPtr<IInterface> EntityObjectOf(TEntity* entity);
// The selection object of the application's current project.
IPtr<IInterface> CurrentSelectionObject();

}  // namespace quorix
