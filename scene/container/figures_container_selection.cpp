// The project's selection: how clicks and frames pick entities, grouping, deleting, the collision
// flags and the commands valid in the present state. Every operation that changes the selection
// more than once does it inside one bracket, so that the listeners hear of it once.
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/base/events.h"
#include "core/base/exception_log.h"
#include "scene/container/figures_clipboard.h"
#include "scene/container/figures_container.h"
#include "scene/entities/collision_index.h"
#include "scene/entities/pimp_structure_entity.h"

namespace quorix {

namespace {

// Runs the step inside a bracket of the selection; the bracket closes, with notification, also
// when the step fails.
template <class F>
void InSelectionBracket(ISelectedEntityList& selection, F&& step) {
  selection.beginUpdate();
  try {
    step();
  } catch (...) {
    selection.endUpdate(true);
    throw;
  }
  selection.endUpdate(true);
}

std::vector<TEntity*> Items(IEntityList& list) {
  std::vector<TEntity*> items;
  items.reserve(static_cast<std::size_t>(list.getCount()));
  for (std::int32_t i = 0; i < list.getCount(); ++i) items.push_back(list.getItem(i));
  return items;
}

std::vector<TEntity*> Members(TGroup& group) {
  std::vector<TEntity*> members;
  members.reserve(static_cast<std::size_t>(group.getChildCount()));
  for (std::int32_t i = 0; i < group.getChildCount(); ++i) members.push_back(group.getChild(i));
  return members;
}

TBox PointAt(const TVector_4& centre) {
  return TBox{centre.x, centre.y, centre.z, centre.x, centre.y, centre.z};
}

// A non-group entity lies inside the frame when it is listed or shows nothing; a group when all of
// its members do.
bool CoveredByFrame(TEntity* entity, const std::unordered_set<TEntity*>& inside) {
  auto* group = dynamic_cast<TGroup*>(entity);
  if (!group) return entity->getNonvisual() || inside.contains(entity);
  for (std::int32_t i = 0; i < group->getChildCount(); ++i)
    if (!CoveredByFrame(group->getChild(i), inside)) return false;
  return true;
}

void CollectFramed(TEntity* entity, bool SelectInside, const std::unordered_set<TEntity*>& inside,
                   std::vector<TEntity*>& candidates) {
  if (entity->getUnselectable()) return;
  auto* group = dynamic_cast<TGroup*>(entity);
  if (group && ((SelectInside && !group->getLocked()) || IsEnvelopeGroup(group))) {
    for (TEntity* member : Members(*group)) CollectFramed(member, SelectInside, inside, candidates);
    return;
  }
  if (CoveredByFrame(entity, inside)) candidates.push_back(entity);
}

}  // namespace

void TContainer::add(TEntity* entity) {
  entity->setOwner(this);
  entity->setParent(this);
  changed(true, true);
}

bool TContainer::addToSelection(TEntity* entity) {
  // The list keeps the selected flags, so membership needs no search of it.
  if (entity->getSelected() && _selection->indexOf(entity) >= 0) return false;
  InSelectionBracket(*_selection, [&] {
    if (auto* group = dynamic_cast<TGroup*>(entity)) unselectDescendants(*group);
    for (TGroup* parent = entity->getParent(); parent && parent != this; parent = parent->getParent())
      if (parent->getSelected()) removeFromSelection(parent);
    _selection->add(entity);
    _lastFound = entity;
  });
  return true;
}

void TContainer::unselectDescendants(TGroup& group) {
  for (std::int32_t i = 0; i < group.getChildCount(); ++i) {
    TEntity* child = group.getChild(i);
    if (child->getSelected()) removeFromSelection(child);
    if (auto* inner = dynamic_cast<TGroup*>(child)) unselectDescendants(*inner);
  }
}

void TContainer::unselectAt(std::int32_t index) {
  if (_selection->getItem(index) == _lastFound) _lastFound = nullptr;
  _selection->deleteAt(index);
}

bool TContainer::removeFromSelection(TEntity* entity) {
  const std::int32_t index = _selection->indexOf(entity);
  if (index < 0) return false;
  unselectAt(index);
  return true;
}

void TContainer::select(TEntity* entity, bool expandSelect) {
  InSelectionBracket(*_selection, [&] {
    if (!expandSelect) clearSelects();
    if (entity && !removeFromSelection(entity)) addToSelection(entity);
  });
}

void TContainer::clearSelects() {
  _lastFound = nullptr;
  _selection->clear();
}

void TContainer::selectAll() {
  InSelectionBracket(*_selection, [&] {
    clearSelects();
    // Envelope groups are not selected themselves: their members are, at any depth.
    auto selectOpened = [this](auto& self, TEntity* entity) -> void {
      if (IsEnvelopeGroup(entity)) {
        for (TEntity* member : Members(*static_cast<TGroup*>(entity))) self(self, member);
      } else {
        addToSelection(entity);
      }
    };
    for (TEntity* child : Members(*this))
      if (!child->getUnselectable()) selectOpened(selectOpened, child);
  });
}

void TContainer::frameSelect(IEntityList* corelateList, bool expandSelect, bool SelectInside) {
  InSelectionBracket(*_selection, [&] {
    std::unordered_set<TEntity*> inside;
    for (TEntity* entity : Items(*corelateList)) inside.insert(entity);
    std::vector<TEntity*> candidates;
    for (TEntity* child : Members(*this)) CollectFramed(child, SelectInside, inside, candidates);
    if (!expandSelect) clearSelects();
    for (TEntity* candidate : candidates)
      if (!candidate->getNonvisual() && !candidate->getInsideSelection()) addToSelection(candidate);
  });
}

TEntity* TContainer::findEntity(IEntityList* corelateList, bool findUnder, bool findInside,
                                bool expandSelect) {
  std::vector<TEntity*> found;
  for (TEntity* entity : Items(*corelateList)) {
    // Walk up from the entity to the project: the level that a click on it picks.
    TEntity* result = entity;
    TEntity* candidate = nullptr;
    for (TEntity* level = entity;; level = level->getParent()) {
      if (!level || level == this) {
        candidate = result;
        break;
      }
      if (level->getUnselectable()) break;
      if (expandSelect && level->getSelected()) {
        candidate = level;
        break;
      }
      if (level->getLocked() || (!findInside && !IsEnvelopeGroup(level))) result = level;
      if (findInside && !findUnder && level->getParent() && level->getParent()->getSelected()) {
        candidate = result;
        break;
      }
    }
    if (!candidate) continue;
    std::erase(found, candidate);
    found.push_back(candidate);
  }
  if (findUnder) {
    for (std::size_t i = found.size(); i-- > 0;) {
      if (found[i] != _lastFound) continue;
      if (!found[i]->getInsideSelection()) return found[i];
      if (i > 0) return found[i - 1];
      break;
    }
  }
  return found.empty() ? nullptr : found.back();
}

void TContainer::deleteSelects() {
  _lastFound = nullptr;
  if (_selection->getCount() == 0) return;
  InSelectionBracket(*_selection, [&] {
    const std::vector<TEntity*> doomed = Items(*_selection);
    _selection->clear();
    // The top-level ones leave the children in one pass, and all leave _entities in one pass at
    // the end, not one search each; they are only compared, never touched, after they went.
    std::unordered_set<TEntity*> topLevel;
    for (TEntity* entity : doomed)
      if (entity->getParent() == this) topLevel.insert(entity);
    releaseChildren(topLevel);
    std::unordered_set<TEntity*> leaving;
    _leaving = &leaving;
    try {
      // No selected entity lies inside another, so none of these goes with an earlier one.
      for (TEntity* entity : doomed) entity->free();
    } catch (...) {
      _leaving = nullptr;
      dropEntities(leaving);
      throw;
    }
    _leaving = nullptr;
    dropEntities(leaving);
  });
  changed(true, true);
}

void TContainer::dropEntities(const std::unordered_set<TEntity*>& leaving) {
  if (leaving.empty()) return;
  std::vector<TEntity*> kept;
  kept.reserve(static_cast<std::size_t>(_entities->getCount()));
  for (TEntity* entity : Items(*_entities))
    if (!leaving.contains(entity)) kept.push_back(entity);
  _entities->clear();
  for (TEntity* entity : kept) _entities->add(entity);
}

void TContainer::group() {
  if (_selection->getCount() == 0) return;
  const std::vector<TEntity*> members = Items(*_selection);
  // The new group is a top-level one; a member too deep for it refuses before anything moves.
  for (const TEntity* member : members) CheckGroupNesting(1, member);
  TGroup* newGroup = make<TGroup>();
  newGroup->setParent(this);
  newGroup->setOwner(this);
  for (TEntity* member : members) member->setParent(newGroup);
  InSelectionBracket(*_selection, [&] {
    clearSelects();
    addToSelection(newGroup);
  });
}

void TContainer::ungroup() {
  _lastFound = nullptr;
  InSelectionBracket(*_selection, [&] {
    std::vector<TGroup*> groups;
    for (TEntity* entity : Items(*_selection)) {
      auto* group = dynamic_cast<TGroup*>(entity);
      if (group && !group->getLocked()) groups.push_back(group);
    }
    for (TGroup* group : groups) removeFromSelection(group);
    // A group left empty frees itself, so its members are taken before the first one leaves.
    for (TGroup* group : groups) {
      for (TEntity* member : Members(*group)) {
        member->setParent(this);
        addToSelection(member);
      }
    }
  });
}

void TContainer::clearCollisionFlags() {
  for (std::int32_t i = 0; i < getChildCount(); ++i) getChild(i)->flags.exclude(entityCollides);
}

void TContainer::updateCollisionFlags() {
  clearCollisionFlags();
  if (_selection->getCount() == 0) return;
  const TCollisionScope scope(*this);
  for (std::int32_t i = 0; i < _selection->getCount(); ++i) {
    TEntity* selected = _selection->getItem(i);
    forEachChildNear(selected->getBox(), [selected](TEntity* child) {
      // An entity inside the selection overlaps nothing (overlapsBoxOf), so its properties need no
      // reading.
      if (child->flags.contains(entityCollides) || child->getInsideSelection() || child->getUnselectable() ||
          child->getUncollidable())
        return;
      if (selected->collidesWith(child)) child->flags.include(entityCollides);
    });
  }
}

void TContainer::onSelectionChanged() {
  _selection_revision = CreateGUID();
  updateCollisionFlags();
  // One listener that fails must not keep the others, or the change itself, from going through.
  for (const IPtr<ISelectionEvents>& target : EventTargets<ISelectionEvents>(this)) {
    try {
      target->selectionChanged(this);
    } catch (...) {
      HandleApplicationException(std::current_exception());
    }
  }
}

const TContainer::THiddenState& TContainer::hiddenState() {
  // The revision is read first: a change made while the walk runs leaves the answer unkept.
  const std::uint64_t revision = HiddenStateRevision();
  if (_hiddenState && _hiddenState->revision == revision) return *_hiddenState;
  THiddenState state{revision};
  for (std::int32_t i = 0; i < getChildCount() && !(state.anyShown && state.somethingHidden); ++i) {
    TEntity* child = getChild(i);
    if (!state.anyShown && !child->getHidden()) state.anyShown = true;
    if (!state.somethingHidden && child->getSomethingHidden()) state.somethingHidden = true;
  }
  return _hiddenState.emplace(state);
}

TValidCommands TContainer::getValidCommands() {
  // Nothing here changes the tree, so a question whose command is already in is not asked again.
  TValidCommands commands;
  const THiddenState& hidden = hiddenState();
  if (hidden.anyShown) commands.include(vcSelectAll);
  if (hidden.somethingHidden) commands.include(vcUnhideAll);
  // Without vcUnhideAll no top-level entity has anything hidden: one of them is inside hidden
  // exactly when the project is, and has nothing hidden.
  const bool topLevelShown = !commands.contains(vcUnhideAll);
  std::optional<bool> projectHidden;
  const std::int32_t count = _selection->getCount();
  for (std::int32_t i = 0; i < count; ++i) {
    TEntity* entity = _selection->getItem(i);
    if (!commands.contains(vcUngroup)) {
      auto* group = dynamic_cast<TGroup*>(entity);
      if (group && !group->getLocked()) commands.include(vcUngroup);
    }
    if (commands.contains(vcHide) && commands.contains(vcUnhide)) continue;
    if (topLevelShown && entity->getParent() == this) {
      if (!projectHidden) projectHidden = getInsideHidden();
      commands.include(*projectHidden ? vcUnhide : vcHide);
      continue;
    }
    commands.include(entity->getInsideHidden() ? vcUnhide : vcHide);
    if (!commands.contains(vcUnhide) && entity->getSomethingHidden()) commands.include(vcUnhide);
  }
  if (count > 0 || IsDimensionLineSelected()) commands.include(vcDelete);
  if (count > 0) commands.include(vcCopy);
  if (EntityClipboard && EntityClipboard->hasData()) commands.include(vcPaste);
  if (count > 1) commands.include(vcGroup);
  if (count > 2) commands.include(vcComplex);
  if (_undoBuffer->canUndo()) commands.include(vcUndo);
  if (_undoBuffer->canRedo()) commands.include(vcRedo);
  return commands;
}

TBox TContainer::getSelectionBox() {
  TBox box{};
  for (std::int32_t i = 0; i < _selection->getCount(); ++i) UnionBox(box, _selection->getItem(i)->getBox());
  return IsBoxFlat(box) ? PointAt(BoxCenter(box)) : box;
}

TBox TContainer::getCheckedSelectionBox() {
  TBox all{};
  TBox checked{};
  for (std::int32_t i = 0; i < _selection->getCount(); ++i) {
    TEntity* entity = _selection->getItem(i);
    const TBox box = entity->getBox();
    UnionBox(all, box);
    if (entity->getProperties()->getValue(".entity.nohandles").empty()) UnionBox(checked, box);
  }
  return IsBoxFlat(checked) ? PointAt(BoxCenter(all)) : checked;
}

TBox TContainer::getSelectionDimensionBox() {
  TBox box{};
  for (std::int32_t i = 0; i < _selection->getCount(); ++i)
    UnionBox(box, _selection->getItem(i)->getDimensionBox());
  return IsBoxFlat(box) ? getSelectionBox() : box;
}

}  // namespace quorix
