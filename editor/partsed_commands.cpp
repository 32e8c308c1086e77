// The editor's commands: each runs the project's operation, wrapped where needed in a long
// operation and in the plug-in hooks of its kind, then stores an undo step and refreshes.

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/base/exceptions.h"
#include "editor/animated_path.h"
#include "editor/dialogs.h"
#include "editor/hooks/automation_slot.h"
#include "editor/hooks/partsed_hooks.h"
#include "editor/partsed.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "scene/entities/entity_tags.h"
#include "scene/entities/pimp_structure_entity.h"
#include "scene/entities/property_list.h"
#include "scene/parts/parts.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"

namespace quorix {

namespace {

// Boxes are held in ten-thousandths of a metre while the part records hold metres. Multiplying by
// ToModel turns 0.6 into 6000, and ToMetres turns it back.
constexpr double ToModel = 10000;
constexpr double ToMetres = 0.0001;
// The smallest size a resize leaves, in model units.
constexpr double MinimumSize = 0.1;

// A function-local static is built on first use, so the slot exists even for a caller that runs
// during static initialisation. Until SetSelectionMoves fills it, its functions are empty and the
// free rotate and move commands return at once.
TSelectionMoves& MovesSlot() {
  static TSelectionMoves moves;
  return moves;
}

// Works like MovesSlot. An entry nobody has set is an empty function, which throws when called, so
// the commands test an entry before calling it.
TEditorDialogs& DialogsSlot() {
  static TEditorDialogs dialogs;
  return dialogs;
}

// Closes what it opened on every way out.
template <class Close>
class TFinally {
 public:
  explicit TFinally(Close close) : _close(std::move(close)) {}
  ~TFinally() noexcept(false) {
    // The count is compared with the one taken at construction. A higher count means that a new
    // exception is leaving the scope, and a second one thrown by the close would end the program,
    // so it is swallowed. Otherwise an error of the close goes on to the caller, which is why the
    // destructor is noexcept(false).
    if (std::uncaught_exceptions() > _uncaught) {
      try {
        _close();
      } catch (...) {
      }
    } else {
      _close();
    }
  }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

 private:
  Close _close;
  // A count, not a yes or no, because the object may itself be built while another exception is
  // unwinding. That older exception must not make a normal exit look like a failure.
  int _uncaught = std::uncaught_exceptions();
};

// Pairs beginLongOperation with endLongOperation by scope. Commands declare it first, so it is
// destroyed last and the operation still covers the hooks, the undo step and the refresh. Its
// destructor treats errors as TFinally does.
class TLongOperation {
 public:
  explicit TLongOperation(TPartsEditor& editor) : _editor(editor) { _editor.beginLongOperation(); }
  ~TLongOperation() noexcept(false) {
    if (std::uncaught_exceptions() > _uncaught) {
      try {
        _editor.endLongOperation();
      } catch (...) {
      }
    } else {
      _editor.endLongOperation();
    }
  }
  TLongOperation(const TLongOperation&) = delete;
  TLongOperation& operator=(const TLongOperation&) = delete;

 private:
  TPartsEditor& _editor;
  int _uncaught = std::uncaught_exceptions();
};

// Runs an operation inside an envelope of the selection; restored after it, or released.
template <class Operation>
void InEnvelope(TContainer* container, bool restore, Operation operation) {
  // The envelope has to be made before the operation runs, because it is created from the
  // selection as it stands then.
  const IPtr<ISelectionEnvelope> envelope = CreateEnvelope(container->getSelection());
  try {
    operation();
  } catch (...) {
    // A failed operation closes the envelope in the same way as a successful one, then the
    // original error goes on, so callers skip their undo step.
    if (restore) {
      envelope->restore();
    } else {
      envelope->release();
    }
    throw;
  }
  if (restore) {
    envelope->restore();
  } else {
    envelope->release();
  }
}

// Returns a copy of the list in selection order. Callers loop over the copy, so an operation that
// changes the selection cannot shift the items under the loop. The entities themselves are not
// owned and must live as long as the loop.
std::vector<TEntity*> Selected(TContainer* container) {
  ISelectedEntityList* selection = container->getSelection();
  std::vector<TEntity*> entities;
  entities.reserve(selection->getCount());
  for (std::int32_t i = 0; i < selection->getCount(); ++i) entities.push_back(selection->getItem(i));
  return entities;
}

// Every entity below the group, at any depth.
template <class Visit>
void ForEachBelow(TGroup& group, Visit& visit) {
  for (std::int32_t i = 0; i < group.getChildCount(); ++i) {
    TEntity* child = group.getChild(i);
    // A child is visited before its own children, and the starting group is not visited at all.
    // The visitor is one object passed by reference through all levels, so state it gathers is
    // kept, but callers must give it a name because a temporary does not bind.
    visit(child);
    if (auto* inner = dynamic_cast<TGroup*>(child)) ForEachBelow(*inner, visit);
  }
}

// The hooks receive a raw pointer taken from this result. The temporary lives to the end of the
// calling expression, so the pointer stays valid during the hook call, and each hook gets an
// object of its own.
IPtr<IInterface> LazySelection(TPartsEditor* editor) {
  return IPtr<IInterface>(static_cast<ILazySelection*>(make<CLazySelection>(editor)));
}

// Indices 0 to 2 of a box are the minimums and 3 to 5 the maximums. For axis 1 with box[1] = 200
// and box[4] = 1000 the result is 800.
double Extent(const TBox& box, int axis) {
  return box[axis + 3] - box[axis];
}

}  // namespace

void SetSelectionMoves(TSelectionMoves moves) {
  // Replaces both functions together, so passing an empty set turns free rotation and moves off
  // again.
  MovesSlot() = std::move(moves);
}

void SetEditorDialogs(TEditorDialogs dialogs) {
  DialogsSlot() = std::move(dialogs);
}

const TEditorDialogs& EditorDialogs() {
  return DialogsSlot();
}

// ---- simple commands -----------------------------------------------------------------------------

void TPartsEditor::group() {
  _container->group();
  saveUndo(false, true);
}

void TPartsEditor::ungroup() {
  _container->ungroup();
  saveUndo(false, true);
}

void TPartsEditor::alignRoom(const T3DAlignment& alignment) {
  _container->alignRoom(alignment);
  saveUndo(false, true);
}

void TPartsEditor::alignSelection(const T3DAlignment& alignment) {
  _container->alignSelection(alignment);
  saveUndo(false, true);
}

void TPartsEditor::distanceSelection(const T3DAlignment& alignment) {
  _container->distanceSelection(alignment);
  saveUndo(false, true);
}

void TPartsEditor::distributeSelection(TAxis axis) {
  _container->distributeSelection(axis);
  saveUndo(false, true);
}

void TPartsEditor::mirror() {
  _container->mirrorSelects();
  saveUndo(false, true);
}

void TPartsEditor::duplicate() {
  const TViewInfo* view = getViewInfo();
  // Without view information the copy is made as if for the Back face.
  const TFace face = view ? view->getFace() : TFace::Back;
  // The envelope is released, not restored, so the selection from before the cloning is not put
  // back over what clone leaves.
  InEnvelope(_container, false, [&] { _container->clone(face); });
  setFlags({});
  saveUndo(false, true);
}

void TPartsEditor::cutSelects() {
  // The copy must come first, since the deletion takes away what it reads. If copying throws,
  // nothing is deleted. Both share one envelope and one undo step, so a single undo takes back the
  // cut.
  InEnvelope(_container, false, [&] {
    _container->copySelects();
    _container->deleteSelects();
  });
  setFlags({});
  saveUndo(false, true);
}

void TPartsEditor::copySelects() {
  // Copying changes no element, so the selection is restored and only a refresh follows, with no
  // undo step.
  InEnvelope(_container, true, [&] { _container->copySelects(); });
  setFlags({});
  update(false, false);
}

void TPartsEditor::selectAll() {
  // Here and in select only the selection changes, so the display is refreshed and no undo step is
  // stored.
  _container->selectAll();
  setFlags({});
  update(false, true);
}

void TPartsEditor::select(TEntity* entity) {
  _container->select(entity, false);
  setFlags({});
  update(false, true);
}

void TPartsEditor::hide_selected() {
  for (TEntity* entity : Selected(_container)) entity->hide();
  saveUndo(true, true);
}

void TPartsEditor::unhide_selected() {
  for (TEntity* entity : Selected(_container)) entity->unhide();
  saveUndo(true, true);
}

void TPartsEditor::hide_other() {
  auto hide = [](TEntity* entity) { entity->hide(); };
  // Hides the selected entities too, and then unhide_selected shows them again. With A, B and C in
  // the container and B selected, all three are hidden and B comes back. The selection is read
  // only after the hiding, so this relies on hide() leaving it as it is. The single undo step is
  // the one unhide_selected stores.
  ForEachBelow(*_container, hide);
  unhide_selected();
}

void TPartsEditor::unhide_all() {
  auto show = [](TEntity* entity) { entity->unhide(); };
  ForEachBelow(*_container, show);
  saveUndo(true, true);
}

void TPartsEditor::rotate_selects(TAxis axis, bool left) {
  InEnvelope(_container, true, [&] { _container->rotateSelects(axis, left); });
  saveUndo(false, true);
}

void TPartsEditor::rotate_selects(const float3& delta) {
  const TSelectionMoves& moves = MovesSlot();
  // With no rotation set there is neither an undo step nor a refresh, so the history gains no
  // empty entry.
  if (!moves.rotate) return;
  InEnvelope(_container, true, [&] { moves.rotate(*this, delta); });
  saveUndo(false, true);
}

void TPartsEditor::move_selects(float3& delta, bool checkCollisions, bool checkRoom, bool checkSnaps) {
  const TSelectionMoves& moves = MovesSlot();
  if (!moves.move) return;
  // The caller's own delta is handed on by reference, so a change the move makes to it can be read
  // back by the caller.
  moves.move(*this, delta, checkCollisions, checkRoom, checkSnaps);
  saveUndo(false, true);
}

void TPartsEditor::autoWorktops() {
  makeWorktopFromSelection(_container, wsMinXMinZ | wsMinXMaxZ);
  setFlags({});
  saveUndo(false, true);
}

void TPartsEditor::selectMaterial(const std::string& aFileName) {
  // Leaves before the undo step, so choosing a material with nothing selected adds nothing to the
  // history.
  if (_container->getSelection()->getCount() == 0) return;
  TPartData data;
  data.pdMaterial = aFileName;
  // Only the material is marked valid. setEntityData tests the valid fields before it writes, so
  // names, sizes, positions and locks of the selected entities keep their values although the
  // record holds defaults for them.
  data.pdValidFields = PartDataField(pdfMaterial);
  data.pdUsedFields = PartDataField(pdfMaterial);
  setSelectionData(data);
  saveUndo(true, true);
}

// ---- commands with hooks -------------------------------------------------------------------------

void TPartsEditor::pasteSelects() {
  const TLongOperation operation(*this);
  setFlags({});
  CallHooks<IBeforePasteHook>(
      [this](IBeforePasteHook* hook) { hook->beforePaste(LazySelection(this).get()); });
  const TViewInfo* view = getViewInfo();
  // The view's origin is in metres and the paste wants model units, so 1.5 becomes 15000. Only the
  // three coordinates are scaled, not the fourth component. Without a view the offset is zero.
  TVector_4 offset = view ? view->getOrigin() : TVector_4{};
  for (int i = 0; i < 3; ++i) offset[i] *= ToModel;
  _container->pasteSelects(offset);
  CallHooks<IAfterPasteHook>([this](IAfterPasteHook* hook) { hook->afterPaste(LazySelection(this).get()); });
  saveUndo(false, true);
}

void TPartsEditor::deleteSelects() {
  const TLongOperation operation(*this);
  // The state is changed before cview() is read, so the view asked below is the one current after
  // the switch.
  if (EditorStates().select) _stateManager->setState(EditorStates().select);
  CDimensionView* view = _stateManager->cview();
  // The dimension view is asked first. If it reports that it deleted something, the selected
  // elements stay and the delete hooks are not called. If there is no view or it declines, the
  // elements go, between the before and after hooks. The undo step is stored either way.
  if (!view || !view->delete_selected()) {
    setFlags({});
    CallHooks<IBeforeDeleteHook>(
        [this](IBeforeDeleteHook* hook) { hook->beforeDelete(LazySelection(this).get()); });
    _container->deleteSelects();
    CallHooks<IAfterDeleteHook>(
        [this](IAfterDeleteHook* hook) { hook->afterDelete(LazySelection(this).get()); });
  }
  saveUndo(false, true);
}

namespace {

bool SameBox(const TBox& a, const TBox& b) {
  // The comparison is exact, without a tolerance. It answers whether a box was changed at all, and
  // even the smallest change counts.
  for (int i = 0; i < 6; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

void TPartsEditor::undo() {
  const TLongOperation operation(*this);
  // The working box is taken before the step because undoing can bring back another room size. If
  // it differs afterwards, or automatic centring is on, the view is set up again by setOrigin,
  // otherwise a refresh is enough. With nothing to undo the refresh still runs. No step is stored
  // here, since that would add to the very history being walked.
  const TBox before = _container->getWorkingBox();
  IUndoBuffer* buffer = _container->getUndoBuffer();
  if (buffer->canUndo()) buffer->undo();
  if (!SameBox(before, _container->getWorkingBox()) || _autoCenter) {
    setOrigin(false);
  } else {
    update(false, true);
  }
}

void TPartsEditor::redo() {
  const TLongOperation operation(*this);
  // The counterpart of undo, with the same order: the box is remembered first, then the step is
  // replayed, then the boxes decide between setOrigin and a plain refresh.
  const TBox before = _container->getWorkingBox();
  IUndoBuffer* buffer = _container->getUndoBuffer();
  if (buffer->canRedo()) buffer->redo();
  if (!SameBox(before, _container->getWorkingBox()) || _autoCenter) {
    setOrigin(false);
  } else {
    update(false, true);
  }
}

void TPartsEditor::editShape() {
  if (!canEditShape()) return;
  // The result of the cast is used untested, so canEditShape has to guarantee that the first
  // selected item is a TFlatShape.
  auto* shape = dynamic_cast<TFlatShape*>(_container->getSelection()->getItem(0));
  INProject* project = _container->getNProject();
  CallHooks<INHook_before_selection_resize>(
      [project](INHook_before_selection_resize* hook) { hook->execute(project->getSelection().get()); });
  // The before hooks have already run, so the after hooks must follow even when the editing fails,
  // or a plug-in would be left waiting for its second call. The undo step is stored on that path
  // too, so that a half-made change can be undone, and then the error goes on.
  try {
    editClosedShape(shape->getShape(), _container->getProjectInfo());
  } catch (...) {
    CallHooks<INHook_after_selection_resize>(
        [project](INHook_after_selection_resize* hook) { hook->execute(project->getSelection().get()); });
    saveUndo(true, true);
    throw;
  }
  CallHooks<INHook_after_selection_resize>(
      [project](INHook_after_selection_resize* hook) { hook->execute(project->getSelection().get()); });
  saveUndo(true, true);
}

// ---- property mappings ---------------------------------------------------------------------------

void CPropertyMapping::edit() {
  const TEditorDialogs& dialogs = EditorDialogs();
  if (!dialogs.elementProperties) return;
  IUndoBuffer* buffer = _editor->getContainer()->getUndoBuffer();
  buffer->beginUpdate();
  // Closes the buffer's update when the dialog returns or throws. An update left open would
  // outlast this command.
  const TFinally close([buffer] { buffer->endUpdate(); });
  TPartData data;
  getData(data);
  // The dialog calls this function to apply changes. It writes the record, reads it back and
  // returns what the entities hold now, because a value can differ from the one typed. A width of
  // 0, for example, is raised to 0.1 model units, which reads back as 0.00001 m unless a hook
  // alters it. Each call stores an undo step.
  dialogs.elementProperties(_editor->getContainer(), data, [this](const TPartData& changed) {
    setData(changed);
    TPartData shown;
    getData(shown);
    _editor->saveUndo(true, true);
    return shown;
  });
}

void CSelectionProperties::getData(TPartData& data) {
  _editor->getSelectionData(data);
}

void CSelectionProperties::setData(const TPartData& data) {
  _editor->setSelectionData(data);
}

void CEntityProperties::getData(TPartData& data) {
  _editor->getEntityData(_entity, data);
}

void CEntityProperties::setData(const TPartData& data) {
  _editor->setEntityData(_entity, data, false);
}

void TPartsEditor::properties() {
  // The hooks are asked first, and one that reports the request as handled replaces the built-in
  // dialog.
  const bool handled = CallHooksOr<IPropertiesHook>(
      [this](IPropertiesHook* hook) { return hook->showProperties(LazySelection(this).get()); });
  if (handled) return;
  // The callback given to the dialog captures the mapping, so this pointer has to keep it alive
  // until edit() returns.
  const IPtr<IPropertyMapping> mapping(make<CSelectionProperties>(this));
  mapping->edit();
}

void TPartsEditor::entityProperties(TEntity* entity) {
  // Goes straight to the built-in dialog for the given entity. Neither the selection nor the
  // properties hooks are consulted.
  const IPtr<IPropertyMapping> mapping(make<CEntityProperties>(this, entity));
  mapping->edit();
}

void TPartsEditor::general() {
  // The page is chosen before the dialog is opened, here and in material and size. A properties
  // hook can still take the request over afterwards.
  if (EditorDialogs().selectElementPage) EditorDialogs().selectElementPage(TPropertiesPage::general);
  properties();
}

void TPartsEditor::material() {
  if (EditorDialogs().selectElementPage) EditorDialogs().selectElementPage(TPropertiesPage::material);
  properties();
}

void TPartsEditor::size() {
  if (EditorDialogs().selectElementPage) EditorDialogs().selectElementPage(TPropertiesPage::size);
  properties();
}

// ---- element data --------------------------------------------------------------------------------

void TPartsEditor::getEntityData(TEntity* element, TPartData& data) {
  InitPartData(data);
  const TBox box = element->getBox();
  const TBox work = _container->getWorkingBox();
  data.pdName = element->getName();
  data.pdExtras = element->getExtras();
  data.pdLocked = element->getLocked();
  // Positions are given from the corner of the working box, not from the model's origin. With
  // box.xMin at 7000 and work.xMin at 1000 the left distance is 0.6. setEntityData reverses this,
  // so both must keep the same corner.
  data.pdLeft = (box.xMin - work.xMin) * ToMetres;
  data.pdBottom = (box.yMin - work.yMin) * ToMetres;
  data.pdBack = (box.zMin - work.zMin) * ToMetres;
  data.pdWidth = Extent(box, 0) * ToMetres;
  data.pdHeight = Extent(box, 1) * ToMetres;
  data.pdDepth = Extent(box, 2) * ToMetres;
  const TLocks locks = element->getLocks();
  data.pdWidthLock = locks.contains(xAxis);
  data.pdHeightLock = locks.contains(yAxis);
  data.pdDepthLock = locks.contains(zAxis);
  data.pdPriceID = element->getPriceID();
  data.pdUseDimension = element->getUseDimension();
  data.pdLockPosition = element->getLockPosition();
  data.pdPartList = element->getPartList();
  TPartDataFields used = 0;
  // The loops run over ranges of the enumeration, so they depend on its order. An enumerator
  // inserted between the two ends is marked as used here even if nothing above fills it.
  for (int f = pdfName; f <= pdfDepthLock; ++f) used |= PartDataField(TPartDataField(f));
  for (int f = pdfPartList; f <= pdfLockPosition; ++f) used |= PartDataField(TPartDataField(f));
  IncludeUsedPartDataFields(data, used);
  // Only parts have material and cut data. For a group these fields are not marked as used.
  if (auto* part = dynamic_cast<TPart*>(element)) {
    data.pdMaterial = part->getMaterialName();
    data.pdCutList = part->getCutList();
    data.pdCutLength = part->getLength();
    data.pdCutWidth = part->getWidth();
    data.pdCutLengthO = part->getCutLengthO();
    data.pdCutWidthO = part->getCutWidthO();
    data.pdUseList = part->getUseList();
    data.pdUseMeasure = part->getUseMeasure();
    data.pd_n_mat_rot = part->getNMatRot();
    TPartDataFields partUsed = PartDataField(pdf_n_mat_rot);
    for (int f = pdfMaterial; f <= pdfUseMeasure; ++f) partUsed |= PartDataField(TPartDataField(f));
    IncludeUsedPartDataFields(data, partUsed);
  }
}

void TPartsEditor::getSelectionData(TPartData& data) {
  // The merging starts from a freshly initialised record, and with an empty selection that record
  // is the result.
  InitPartData(data);
  for (TEntity* entity : Selected(_container)) {
    TPartData one;
    getEntityData(entity, one);
    MergePartData(data, one);
  }
}

void TPartsEditor::setSelectionData(const TPartData& data) {
  // The collision flags are renewed once for the whole selection, not per part.
  const bool outer = !_collisionsDeferred;
  // Only the call that found the flag clear counts as the outer one and renews the collisions at
  // the end. While the flag is set, setPartData just notes that a renewal is due, so five changed
  // parts cause one updateCollisionFlags.
  _collisionsDeferred = true;
  const TFinally renew([this, outer] {
    if (!outer) return;
    _collisionsDeferred = false;
    // Runs after an error as well, so parts changed before it get their flags. The pending mark is
    // cleared before the call, so a failing renewal does not leave it set, and with no part
    // touched nothing is renewed.
    if (std::exchange(_collisionsPending, false)) _container->updateCollisionFlags();
  });
  for (TEntity* entity : Selected(_container)) setEntityData(entity, data, false);
}

// The record comes by value because fields are struck from it on the way down. The caller's record
// must stay whole, since it is used again for the next selected entity or child.
void TPartsEditor::setEntityData(TEntity* entity, TPartData data, bool nested) {
  if (HasPartDataField(data, pdfName)) entity->setName(data.pdName);
  if (HasPartDataField(data, pdfExtras)) entity->setExtras(data.pdExtras);
  if (HasPartDataField(data, pdfLocked)) entity->setLocked(data.pdLocked);
  {
    // Starts from the entity's present locks and changes only the axes whose field is valid. A
    // record that carries just the width lock leaves the other two axes as they were.
    TLocks locks = entity->getLocks();
    const std::pair<TPartDataField, TAxis> sizeLocks[] = {
        {pdfWidthLock, xAxis}, {pdfHeightLock, yAxis}, {pdfDepthLock, zAxis}};
    const bool values[] = {data.pdWidthLock, data.pdHeightLock, data.pdDepthLock};
    for (int i = 0; i < 3; ++i) {
      if (!HasPartDataField(data, sizeLocks[i].first)) continue;
      if (values[i]) {
        locks.include(sizeLocks[i].second);
      } else {
        locks.exclude(sizeLocks[i].second);
      }
    }
    entity->setLocks(locks);
  }
  if (HasPartDataField(data, pdfPriceID)) entity->setPriceID(data.pdPriceID);
  if (HasPartDataField(data, pdfUseDimension)) entity->setUseDimension(data.pdUseDimension);
  if (HasPartDataField(data, pdfLockPosition)) entity->setLockPosition(data.pdLockPosition);
  if (HasPartDataField(data, pdfPartList)) entity->setPartList(data.pdPartList);

  const TBox box = entity->getBox();
  const TBox work = _container->getWorkingBox();
  const TPartDataField positions[] = {pdfLeft, pdfBottom, pdfBack};
  const double values[] = {data.pdLeft, data.pdBottom, data.pdBack};
  double delta[3] = {0, 0, 0};
  for (int axis = 0; axis < 3; ++axis) {
    if (HasPartDataField(data, positions[axis])) {
      // The wanted distance minus the present one, both from the working box's corner. For pdLeft
      // 0.6, box 2500 and corner 1000 this is 6000 - 1500 = 4500. An axis without a valid field
      // keeps 0, and when all three are 0 the entity is not moved.
      delta[axis] = values[axis] * ToModel - (box[axis] - work[axis]);
    }
  }
  if (delta[0] != 0 || delta[1] != 0 || delta[2] != 0) entity->moveBy(delta[0], delta[1], delta[2]);

  TPartDataFields applied =
      PartDataField(pdfName) | PartDataField(pdfExtras) | PartDataField(pdfLocked) |
      PartDataField(pdfWidthLock) | PartDataField(pdfHeightLock) | PartDataField(pdfDepthLock) |
      PartDataField(pdfPriceID) | PartDataField(pdfUseDimension) | PartDataField(pdfLockPosition) |
      PartDataField(pdfPartList) | PartDataField(pdfLeft) | PartDataField(pdfBottom) | PartDataField(pdfBack);
  // These fields are done and must not travel further. resizeGroup passes the same record to the
  // children, which would otherwise all take the group's name, locks and position.
  ExcludeValidPartDataFields(data, applied);

  // The size locks would keep the sizes asked for; they come back however the rest ends.
  const TLocks kept = entity->getLocks();
  // The kept locks were read after the record's own were stored, so what returns at the end is the
  // new choice and not the state before the call.
  entity->setLocks({});
  const TFinally restore([entity, kept] { entity->setLocks(kept); });
  // Parts take material, cut data and size. Groups are scaled and hand the rest down. An entity
  // that is neither takes only the fields written above.
  if (auto* part = dynamic_cast<TPart*>(entity)) {
    setPartData(part, data, nested);
  } else if (auto* group = dynamic_cast<TGroup*>(entity)) {
    resizeGroup(group, data);
  }
}

namespace {

// The differences a size record asks of a box: the requested extents (at least the minimum size)
// against the current ones, per axis; 0 where no size is given.
void SizeDifferences(const TPartData& data, const TBox& box, double d[3]) {
  const TPartDataField fields[] = {pdfWidth, pdfHeight, pdfDepth};
  const double values[] = {data.pdWidth, data.pdHeight, data.pdDepth};
  for (int axis = 0; axis < 3; ++axis) {
    d[axis] = 0;
    if (HasPartDataField(data, fields[axis])) {
      // With a requested width of 0.6 and a present extent of 4000 the difference is 6000 - 4000 =
      // 2000. A request of 0 gives 0.1 - 4000 = -3999.9, so the box keeps a small positive extent.
      d[axis] = std::max(values[axis] * ToModel, MinimumSize) - Extent(box, axis);
    }
  }
}

bool AnySize(const TPartData& data) {
  return HasPartDataField(data, pdfWidth) || HasPartDataField(data, pdfHeight) ||
         HasPartDataField(data, pdfDepth);
}

}  // namespace

// The differences go in by reference, and callers apply whatever the hooks leave in them. The
// entity and selection objects are passed as functions, which leaves building them to
// CallSizeHooks.
void TPartsEditor::callSizeHooks(TEntity* entity, double& dx, double& dy, double& dz) {
  CallSizeHooks([entity] { return EntityObjectOf(entity); }, [] { return CurrentSelectionObject(); }, dx, dy,
                dz, 1.0, 1.0, 1.0);
}

void TPartsEditor::resizeGroup(TGroup* group, TPartData& data) {
  if (AnySize(data)) {
    double d[3];
    SizeDifferences(data, group->getBox(), d);
    callSizeHooks(group, d[0], d[1], d[2]);
    // The group is scaled as a whole by the differences the hooks left, so the children's sizes
    // follow from this step and not from the record.
    RunSelectionResizeStep(_container->getNProject(),
                           [&] { _container->scaleGroupBy(group, d[0], d[1], d[2]); });
  }
  // Without this each child would be given the size meant for the whole group. What remains, such
  // as a material, is passed on below, and inner groups come back through here, so it reaches
  // parts at any depth.
  ExcludeValidPartDataFields(data,
                             PartDataField(pdfWidth) | PartDataField(pdfHeight) | PartDataField(pdfDepth));
  for (std::int32_t i = 0; i < group->getChildCount(); ++i) setEntityData(group->getChild(i), data, true);
}

void TPartsEditor::setPartData(TPart* part, TPartData& data, bool nested) {
  // Any value that is not empty fixes the material, whatever the text says. The tag on the next
  // line counts only when the part is reached with nested set, so a part addressed directly can
  // still be painted. Neither of them holds back cut data or size.
  const bool fixed = !part->getProperties()->getValue(".entity.fixedmaterial").empty();
  const bool ignored = nested && EntityHasTag("@IgnoreMaterial@", *part);
  if (!fixed && !ignored) {
    if (HasPartDataField(data, pdfMaterial)) part->setMaterialName(data.pdMaterial);
    if (HasPartDataField(data, pdf_n_mat_rot)) part->setNMatRot(data.pd_n_mat_rot);
  }
  if (HasPartDataField(data, pdfCutList)) part->setCutList(data.pdCutList);
  if (HasPartDataField(data, pdfCutLengthO)) part->setCutLengthO(data.pdCutLengthO);
  if (HasPartDataField(data, pdfCutWidthO)) part->setCutWidthO(data.pdCutWidthO);
  if (HasPartDataField(data, pdfUseList)) part->setUseList(data.pdUseList);
  if (HasPartDataField(data, pdfUseMeasure)) part->setUseMeasure(data.pdUseMeasure);
  if (AnySize(data)) {
    const TBox box = part->getBox();
    double d[3];
    SizeDifferences(data, box, d);
    callSizeHooks(part, d[0], d[1], d[2]);
    TBox target = box;
    // Only the maximums move, so the part grows or shrinks from its minimum corner. An x range of
    // 1000 to 5000 with a difference of 2000 becomes 1000 to 7000. As setEntityData moves the part
    // first, a new position and a new size can be given together.
    for (int axis = 0; axis < 3; ++axis) target[axis + 3] += d[axis];
    RunSelectionResizeStep(_container->getNProject(), [&] { part->setBox(target); });
  }
  // Outside setSelectionData nothing collects the renewals, so the flags are brought up to date
  // after this one part.
  if (_collisionsDeferred) {
    _collisionsPending = true;
  } else {
    _container->updateCollisionFlags();
  }
}

// ---- room and project ----------------------------------------------------------------------------

namespace {

TNWall WallOfFace(TFace face) {
  switch (face) {
    case TFace::Left:
      return wallW;
    case TFace::Right:
      return wallE;
    case TFace::Back:
      return wallN;
    case TFace::Front:
      return wallS;
    case TFace::Bottom:
      return wallFloor;
    case TFace::Top:
      return wallCeil;
  }
  return wallN;
}

}  // namespace

bool TPartsEditor::roomProperties(bool aCanApply, bool useFace, TFace face) {
  const TEditorDialogs& dialogs = EditorDialogs();
  if (!dialogs.roomProperties) return false;
  TRoomData data;
  data.rdSize = _container->getWorkingBox();
  data.rdMinSize = _container->getBox();
  data.rdUseFace = useFace;
  data.rdFace = face;
  TRoom* room = _container->getRoom();
  // The wall fields are filled under the same condition under which roomChanged writes them.
  // Without a face or a room they keep their defaults and never reach a wall.
  if (useFace && room) {
    const TNWall wall = WallOfFace(face);
    data.rdMaterial = room->getMaterialName(wall);
    data.rdRotation = room->getRotation(wall);
    data.rdFlip = room->getFlip(wall);
    data.rdTransparent = room->getTransparent(wall);
    data.rdMirror = room->getMirror(wall);
  }
  // The flag and the face are captured by value, so an applied change goes to the wall the dialog
  // was opened for.
  return dialogs.roomProperties(_container, data, aCanApply, [this, useFace, face](const TRoomData& changed) {
    roomChanged(changed, useFace, face);
  });
}

void TPartsEditor::roomChanged(const TRoomData& data, bool useFace, TFace face) {
  INCameras* cameras = getCameras();
  BeginStructureUpdate(cameras);
  // The structure update is closed when the function ends, after setOrigin and the undo step, and
  // also when one of the steps throws.
  const TFinally close([cameras] { EndStructureUpdate(cameras); });
  // Must be compared before setWorkingBox, after which both boxes would be equal. The answer is
  // kept because the view is set up again only once the walls are done.
  const bool boxChanged = !SameBox(data.rdSize, _container->getWorkingBox());
  if (boxChanged) _container->setWorkingBox(data.rdSize);
  TRoom* room = _container->getRoom();
  if (useFace && room) {
    const TNWall wall = WallOfFace(face);
    room->setMaterialName(wall, data.rdMaterial);
    room->setRotation(wall, data.rdRotation);
    room->setFlip(wall, data.rdFlip);
    room->setTransparent(wall, data.rdTransparent);
    room->setMirror(wall, data.rdMirror);
  }
  if (boxChanged) setOrigin(false);
  saveUndo(true, true);
}

void TPartsEditor::projectProperties(bool canApply) {
  // A plug-in edits through the automation objects, which store no step of their own: a change it
  // made (the revision moved) gets one here, so that it can be undone and counts as a modification.
  const TGUID revision = _container->getRevision();
  if (CallFirstPlugin<IProjectPropertiesPlugin>([this](IProjectPropertiesPlugin* hook) {
        return hook->editProject(ProjectObjectOf(this).get());
      })) {
    if (_container->getRevision() != revision) saveUndo(true, true);
    return;
  }
  // Reached only if no plug-in took the request. A step is stored only when the built-in dialog
  // returns true.
  if (editProjectInfo(_container->getProjectInfo(), canApply)) saveUndo(true, true);
}

// ---- prices --------------------------------------------------------------------------------------

TPriceData TPartsEditor::getEntityPrice(TEntity* entity) {
  TPriceData row;
  InitPriceData(row);
  FillPartPriceData(row, entity->getPriceID());
  // The price entry decides how the entity is measured: by piece, length, area or volume. A piece
  // counts as 1 whatever its size.
  switch (row.pdMeasure) {
    case maCount:
      row.pdQuantity = 1;
      break;
    case maLength:
      row.pdQuantity = entity->getLength();
      break;
    case maArea:
      row.pdQuantity = entity->getArea();
      break;
    case maVolume:
      row.pdQuantity = entity->getVolume();
      break;
  }
  if (auto* part = dynamic_cast<TPart*>(entity); part && part->getTexture()) {
    // The material's price entry is filled into the same row, so the quantity measured above is
    // set aside and put back. An area of 1.2 is still 1.2 when the price is calculated.
    const double quantity = row.pdQuantity;
    FillMaterialPriceData(row, part->getTexture()->getPriceID());
    row.pdQuantity = quantity;
  }
  // Calculated before the children are added, so that it works on this entity's own quantity
  // alone.
  CalcPriceData(row);
  if (auto* group = dynamic_cast<TGroup*>(entity)) {
    TPriceData subTotal;
    InitPriceData(subTotal);
    // Adds only direct children, because each returned row already contains everything below that
    // child.
    for (std::int32_t i = 0; i < group->getChildCount(); ++i)
      AddPriceData(subTotal, getEntityPrice(group->getChild(i)));
    AddPriceData(row, subTotal);
  }
  return row;
}

TPriceData TPartsEditor::getSelectsPrice() {
  TPriceData row;
  InitPriceData(row);
  // With nothing selected the freshly initialised row is returned.
  for (TEntity* entity : Selected(_container)) AddPriceData(row, getEntityPrice(entity));
  return row;
}

}  // namespace quorix
