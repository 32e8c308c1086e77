// What every fuzz target of the container asks of a project after each input: nothing loading, the
// revision lock released, the room and information objects present, every selected entity in the
// tree, and the selection bracket closed.
#pragma once

#include <cstdint>

#include "scene/container/figures_container.h"

namespace quorix::fuzz {

inline void CheckSound(TContainer& c) {
  if (c.getRevisionLockCount() != 0 || c.getLoading()) __builtin_trap();
  if (!c.getRoom() || !c.getProjectInfo() || !c.getPriceInfo()) __builtin_trap();
  for (std::int32_t i = 0; i < c.getSelection()->getCount(); ++i) {
    TEntity* entity = c.getSelection()->getItem(i);
    if (entity->getOwner() != &c || !entity->getSelected()) __builtin_trap();
    TEntity* top = entity;
    while (top->getParent() && top->getParent() != &c) top = top->getParent();
    if (top->getParent() != &c) __builtin_trap();
  }
  // A closed bracket lets a change be heard at once.
  const TGUID revision = c.getSelectionRevision();
  if (c.getSelection()->getCount() > 0) {
    c.getSelection()->clear();
  } else if (c.getChildCount() > 0) {
    c.getSelection()->add(c.getChild(0));
  } else {
    return;
  }
  if (c.getSelectionRevision() == revision) __builtin_trap();
}

}  // namespace quorix::fuzz
