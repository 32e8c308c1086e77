/*
 * Keeps a project as the root of its entity tree, together with its dimensions, cameras,
 * selection, flat entity list, information objects and undo buffer. The constructor makes these
 * parts and lets __newFile fill them through reset. Events from the dimensions and cameras mark
 * the undo buffer, unless _loading shows that the project itself is being rebuilt or torn down.
 * The undo buffer reaches the project through TUndoFace, whose snapshots use the same read and
 * write as files; UndoSnapshotFlag makes these carry the selection in place of the cameras.
 */
#include "scene/container/figures_container.h"

#include <cmath>
#include <utility>

#include "core/base/byte_stream.h"
#include "core/base/events.h"
#include "core/config/config_intf.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "scene/container/pimp_structure_selection.h"
#include "scene/entities/papi_properties.h"
#include "scene/parts/room_info_impl.h"

namespace quorix {

std::int32_t UndoCapacity = 20;
// When false, __newFile leaves the working box as it stands, so a new project keeps the size of
// the one before.
bool DefaultRoom = true;
double DefaultRoomLength = 6.0;
double DefaultRoomHeight = 3.0;
double DefaultRoomWidth = 4.0;

// Each pointer serves both to create the object and to check what a stream delivers, so replacing
// one changes both. A room class not derived from TRoom makes getRoom return nullptr.
const TStreamableClass* RoomInfoClass = &TRoom::classInfo;
const TStreamableClass* ProjectInfoClass = &TProjectInfo::classInfo;
const TStreamableClass* PriceInfoClass = &TPriceInfo::classInfo;

void RegisterContainerSettings(IConfiguration* configuration) {
  Bind(configuration, UndoCapacity, "edit", "undo.capacity");
  Bind(configuration, DefaultRoom, "general", "default.room");
  Bind(configuration, DefaultRoomLength, "general", "default.room.size.length");
  Bind(configuration, DefaultRoomHeight, "general", "default.room.size.height");
  Bind(configuration, DefaultRoomWidth, "general", "default.room.size.width");
}

TBox DefaultWorkingBox() {
  return TBox{0, 0, 0, DefaultRoomLength * 10000, DefaultRoomHeight * 10000, DefaultRoomWidth * 10000};
}

namespace {

bool IsRoomInfo(TStreamable& obj) {
  return obj.getClass().inheritsFrom(*RoomInfoClass);
}
bool IsProjectInfo(TStreamable& obj) {
  return obj.getClass().inheritsFrom(*ProjectInfoClass);
}
bool IsPriceInfo(TStreamable& obj) {
  return obj.getClass().inheritsFrom(*PriceInfoClass);
}

// Key "=" value lines joined by CR LF: the property set's text form, as old files store it.
void ReadPropertiesText(IClassReader& reader, IPropertySet& properties) {
  properties.setText(ReadUtf8Field(StreamVersion(reader).readRawString(reader)));
}
void WritePropertiesText(IClassWriter& writer, IPropertySet& properties) {
  StreamVersion(writer).writeRawString(writer, TRawString::utf8(properties.getText()));
}

}  // namespace

// The undo buffer holds its source counted; this face lets it do so without keeping the container.
class TContainer::TUndoFace final : public Implements<TSafeInterfacedObject, IUndoDataSource> {
 public:
  explicit TUndoFace(TContainer* container) : _container(container) {}

  void loadState(TStream& stream) override {
    if (!_container) throw EClassIO("The project of this undo step is gone");
    // Taken before the load, because restoreState puts it back after its own load. restoreState
    // therefore relies on an earlier loadState or loadStep; before either, the string is empty.
    _shownVersionStr = _container->_versionStr;
    _container->loadUndoState(stream);
  }
  // A snapshot does not hold the version the project was read in.
  void restoreState(TStream& stream) override {
    if (!_container) throw EClassIO("The project of this undo step is gone");
    _container->loadUndoState(stream);
    _container->_versionStr = _shownVersionStr;
  }
  void saveState(TStream& stream) override {
    if (!_container) throw EClassIO("The project of this undo step is gone");
    // Snapshots are written in this fixed version, whatever version the project was read in.
    _container->saveToStream(stream, &Version615::classInfo, UndoSnapshotFlag);
  }
  std::shared_ptr<const TUndoStateNotes> saveNotedState(TStream& stream) override {
    if (!_container) throw EClassIO("The project of this undo step is gone");
    return _container->saveUndoState(stream);
  }
  void loadStep(TStream& stream, const TUndoStepStates& states) override {
    if (!_container) throw EClassIO("The project of this undo step is gone");
    _shownVersionStr = _container->_versionStr;
    _container->loadUndoStep(stream, states);
  }
  // Called by the container's destructor. A buffer that still holds this face then gets EClassIO
  // instead of following a dead pointer.
  void detach() noexcept { _container = nullptr; }

 private:
  TContainer* _container;
  std::string _shownVersionStr;  // before the step being read
};

// ---- Construction and destruction --------------------------------------------------------------

TContainer::TContainer(bool needs_undo) : _needs_undo(needs_undo) {
  setNDimensions(query<INDimensions>(make<CDimensions>(nullptr)->getIdentity().get()).get());
  setCameras(CreateCameras().get());
  _entities = CreateEntityList();
  _selection = CreateSelectedEntityList([this] { onSelectionChanged(); });
  _nselection = create_selection_service(this);
  _nselectionFace = query<INSelection>(_nselection.get()).get();
  _undoFace = make<TUndoFace>(this);
  _undoBuffer = newUndoBuffer();
  // Set before __newFile, whose camera reset fits the view to this box, and which does not set it
  // when DefaultRoom is false.
  _workingBox = DefaultWorkingBox();
  renewInfos();
  // Must stay last: it uses the cameras, dimensions, lists, information objects and undo buffer
  // made above.
  __newFile();
}

TContainer::~TContainer() {
  // The dimension and view handlers test this before they touch _undoBuffer, which is null from
  // the middle of this teardown on.
  _loading = true;
  _nselectionFace = nullptr;
  _nselection = nullptr;
  _priceInfo.reset();
  _projectInfo.reset();
  _roomInfo.reset();
  // Must precede letting go of the buffer, since the face may outlive the container if somebody
  // else still counts it.
  _undoFace->detach();
  _undoBuffer = nullptr;
  _selection = nullptr;
  _entities = nullptr;
  setCameras(nullptr);
  setNDimensions(nullptr);
}

void TContainer::detach() {
  // Nothing the teardown sets off may count as a change of the project.
  _loading = true;
  // The same order as in reset: the lists are empty before the children leave. _loading is left
  // set on return, so later events stay ignored.
  _selection->clear();
  _entities->clear();
  TGroup::clear();
  TEntity::detach();
}

IPtr<IUndoBuffer> TContainer::newUndoBuffer() {
  // The mock stands in when no undo is wanted, so the other methods can call _undoBuffer without
  // asking which kind it is.
  return _needs_undo ? CreateUndoBuffer(_undoFace.get(), UndoCapacity, false) : CreateMockUndoBuffer();
}

bool TContainer::getInterface(const TGUID& iid, void** obj) {
  // INProject is answered by the member _nproject, every other interface by the base.
  return AnswerFace<INProject>(&_nproject, iid, obj) || Implements::getInterface(iid, obj);
}

TStreamablePtr<TStreamable> TContainer::newInfo(const TStreamableClass* infoClass) {
  return TStreamablePtr<TStreamable>(infoClass->create());
}

void TContainer::renewInfos() {
  _roomInfo.reset();
  _roomInfo = newInfo(RoomInfoClass);
  _projectInfo.reset();
  _projectInfo = newInfo(ProjectInfoClass);
  _priceInfo.reset();
  _priceInfo = newInfo(PriceInfoClass);
}

TRoom* TContainer::getRoom() {
  return dynamic_cast<TRoom*>(_roomInfo.get());
}

// ---- The objects it is connected to ------------------------------------------------------------

void TContainer::setNDimensions(INDimensions* dimensions) {
  if (dimensions == _ndimensions.get()) return;
  // Disconnected while the old object is still held, since the assignment may release its last
  // reference. Passing nullptr only disconnects, which is how the destructor uses it.
  if (_ndimensions) DisconnectEvents(_ndimensions.get(), this);
  _ndimensions = dimensions;
  if (_ndimensions) ConnectEvents(_ndimensions.get(), this, "dimensions -> project");
}

void TContainer::setCameras(INCameras* cameras) {
  if (cameras == _cameras.get()) return;
  if (_cameras) DisconnectEvents(_cameras.get(), this);
  _cameras = cameras;
  if (_cameras) ConnectEvents(_cameras.get(), this, "cameras -> project");
}

// ---- Reset and new project ---------------------------------------------------------------------

void TContainer::reset(bool resetCameras_) {
  // Empties the project but leaves its UID, working box and undo steps alone; __newFile takes care
  // of those. The bracket is closed on failure too, or the selection would stay silent for good.
  _selection->beginUpdate();
  try {
    // Emptied before the children go, so that each leaving entity finds nothing to take out.
    _selection->clear();
    _entities->clear();
    TGroup::clear();
    _ndimensions->clear();
    getProperties()->clear();
    renewInfos();
    // A plain pointer to an entity that has just gone.
    _lastFound = nullptr;
    _updateFlag = true;
    if (resetCameras_) resetCameras();
  } catch (...) {
    _selection->endUpdate(true);
    throw;
  }
  _selection->endUpdate(true);
}

void TContainer::resetCameras() {
  // The bracket joins the changes from clearing and from fitting the view, so the targets hear of
  // the camera's new view state once.
  BeginStructureUpdate(_cameras.get());
  try {
    _cameras->clear();
    // After clear one new camera is current. It is fitted to _workingBox, so a caller that changes
    // the box must do so first.
    if (IPtr<INViewEx> view = QueryViewEx(_cameras->getCurrent().get()))
      view->getViewInfo()->reset(_workingBox);
  } catch (...) {
    EndStructureUpdate(_cameras.get());
    throw;
  }
  EndStructureUpdate(_cameras.get());
}

void TContainer::__newFile() {
  // Encloses the bracket of resetCameras and the box change of setWorkingBox, so the current
  // camera's view change goes out once for the whole setup.
  BeginStructureUpdate(_cameras.get());
  try {
    // Keeps the camera and dimension events of the reset from marking the project as modified. It
    // is switched off on failure as well, or later edits would go unnoticed.
    _loading = true;
    try {
      reset(true);
    } catch (...) {
      _loading = false;
      throw;
    }
    _loading = false;
    setUID(CreateGUID());
    if (DefaultRoom) setWorkingBox(DefaultWorkingBox());
    for (const TPropertyDefinition& property : DefaultProjectProperties)
      getProperties()->setValue(property.name, property.value);
    _undoBuffer->clear();
    _undoBuffer->changed(1);
    // Comes last because the setup above, changed(1) included, reports changes, while a new
    // project has to start unmodified.
    _undoBuffer->setModified(false);
  } catch (...) {
    EndStructureUpdate(_cameras.get());
    throw;
  }
  EndStructureUpdate(_cameras.get());
}

void TContainer::setWorkingBox(const TBox& box) {
  _workingBox = box;
  // Only the current camera is given the new box; the others keep the view state they had.
  if (IPtr<INViewEx> view = QueryViewEx(_cameras->getCurrent().get())) view->getViewInfo()->setBox(box);
  changed(true, true);
}

// ---- The tree ----------------------------------------------------------------------------------

void TContainer::newRevision(TGUID& revision) {
  // While the lock is held the revision keeps its old GUID, so changes made under it do not show
  // as a new revision.
  if (!_revision_lock.locked()) revision = CreateGUID();
}

// The project is the root of the tree and takes no owner.
void TContainer::setOwner(TEntityOwner*) {}

TBox TContainer::getDimensionBox() {
  return _workingBox;
}

void TContainer::clear() {
  reset(true);
}

void TContainer::changed(bool newRevision, bool update) {
  TEntityOwner::changed(newRevision, update);
  // Assigned, not combined: changed(true, false) after changed(true, true) leaves the flag false.
  _updateFlag = update;
}

void TContainer::renewRevision(TGUID& revision) {
  newRevision(revision);
}

void TContainer::doAccept(INVisitor* visitor) {
  // A visitor that answers false sees neither the children nor leaveProject. Once it has answered
  // true, leaveProject follows even when a child's visit throws, so the two calls stay paired.
  if (!visitor->visitProject(getNProject())) return;
  try {
    for (std::int32_t i = 0; i < getChildCount(); ++i) getChild(i)->accept(visitor);
  } catch (...) {
    visitor->leaveProject(getNProject());
    throw;
  }
  visitor->leaveProject(getNProject());
}

void TContainer::noteModified() {
  _undoBuffer->changed(1);
}

void TContainer::registerEntity(TEntity* entity) {
  // The flat list holds single entities only; a group is reached through the tree.
  if (!entity->asGroup()) _entities->add(entity);
}

void TContainer::unregisterEntity(TEntity* entity) {
  // The destructor sets both lists to null, hence the tests. The selection goes first, so that it
  // never holds an entity already gone from the list.
  if (_selection) removeFromSelection(entity);
  if (_entities && !entity->asGroup()) {
    // While _leaving is set, departing entities are gathered there and this method leaves
    // _entities as it is.
    if (_leaving)
      _leaving->insert(entity);
    else
      _entities->remove(entity);
  }
  if (_lastFound == entity) _lastFound = nullptr;
}

// ---- Events ------------------------------------------------------------------------------------

void TContainer::dimensionsChanged(INDimensions* sender, TNUpdateFlags flags) {
  if (_loading) return;
  // Only a change of data gives a new revision and an undo mark; other flags are just passed on to
  // the project's own targets.
  if (flags & ufData) {
    changed(true, true);
    _undoBuffer->changed(1);
  }
  for (const IPtr<IDimensionsEvents>& target : EventTargets<IDimensionsEvents>(this))
    target->dimensionsChanged(sender, flags);
}

void TContainer::viewAdded(INViews*, std::int32_t) {
  // Adding, removing, renaming or resetting cameras marks the project as modified without
  // reporting a change for undo, in line with snapshots that leave the cameras out.
  if (!_loading) _undoBuffer->setModified(true);
}

void TContainer::viewRemoved(INViews*, std::int32_t) {
  if (!_loading) _undoBuffer->setModified(true);
}

void TContainer::viewRenamed(INViews*, std::int32_t) {
  if (!_loading) _undoBuffer->setModified(true);
}

void TContainer::viewsReset(INViews*) {
  if (!_loading) _undoBuffer->setModified(true);
}

void TContainer::viewChanged(INView*) {
  // Milder than the list events: moving the current camera allows saving but does not mark the
  // project as modified.
  if (!_loading) _undoBuffer->setCanSave(true);
}

void TContainer::beginUpdate() {
  _undoBuffer->beginUpdate();
  _selection->beginUpdate();
}

void TContainer::endUpdate() {
  // Closed in the reverse order of beginUpdate, so whatever the selection sends on closing still
  // falls inside the undo bracket.
  _selection->endUpdate(true);
  _undoBuffer->endUpdate();
}

void TContainer::changed(TNUpdateFlags) {
  _undoBuffer->changed(1);
}

// ---- Stored form -------------------------------------------------------------------------------

void TContainer::readInfo(IClassReader& reader, TStreamablePtr<TStreamable>& field, TObjectCheck check,
                          const TStreamableClass* infoClass) {
  field.reset();
  try {
    field = reader.createObject(check);
  } catch (...) {
    // The room and the information are read everywhere without a test for their absence.
    field = newInfo(infoClass);
    throw;
  }
}

TEntity* TContainer::ownEntity(TStreamable* obj) {
  // Null passes through and the caller decides: the selection refuses it, _lastFound accepts it.
  // Otherwise only a direct child of this project is accepted, so a damaged stream cannot select
  // the project itself or a nested entity.
  if (!obj) return nullptr;
  auto* entity = dynamic_cast<TEntity*>(obj);
  if (!entity || entity == this || entity->getOwner() != this)
    throw EClassIO("Invalid selection in the stream");
  return entity;
}

void TContainer::read(IClassReader& reader) {
  // The children must be read first, because the selection stored further on refers to them.
  TGroup::read(reader);
  readOwnFields(reader);
}

void TContainer::readOwnFields(IClassReader& reader) {
  const Version100& version = StreamVersion(reader);
  double box[6];
  version.readFixeds(reader, box);
  // A room whose size (its diagonal) is not finite cannot be shown or reset from: the stream is
  // damaged.
  double diagonal = 0;
  for (int axis = 0; axis < 3; ++axis) diagonal += (box[axis + 3] - box[axis]) * (box[axis + 3] - box[axis]);
  // Tested before _workingBox is assigned, so a refused stream leaves the old box. A NaN spreads
  // into the sum, and a side of 1e200 squares to infinity; both are caught here.
  if (!std::isfinite(diagonal)) throw EReadError("The project's room has no finite size");
  _workingBox = TBox{box[0], box[1], box[2], box[3], box[4], box[5]};
  // These version tests and their order must match write, since the fields are told apart by
  // position alone. An object the stream is too old to hold stays as it was before the read.
  if (IsAtLeast<Version101>(reader)) readInfo(reader, _roomInfo, IsRoomInfo, RoomInfoClass);
  if (IsAtLeast<Version109>(reader)) readInfo(reader, _projectInfo, IsProjectInfo, ProjectInfoClass);
  if (IsAtLeast<Version362>(reader)) readInfo(reader, _priceInfo, IsPriceInfo, PriceInfoClass);
  if (IsAtLeast<Version419_b>(reader) && !IsAtLeast<Version449>(reader))
    ReadPropertiesText(reader, *getProperties());
  const bool undo = reader.getFlags() & UndoSnapshotFlag;
  if (IsAtLeast<Version530>(reader)) {
    // Snapshots hold no cameras, so an undo step leaves the user's view where it is.
    if (!undo) query<IStreamable>(_cameras.get())->read(reader);
    // Stands at the same point as addObject in write, so both sides register the project in the
    // same order among the stream's objects.
    reader.addObject(this);
  } else {
    // Older streams hold no cameras, so one is made to fit the box just read.
    resetCameras();
  }
  if (undo) {
    const std::int32_t count = reader.readCount(4);
    for (std::int32_t i = 0; i < count; ++i) {
      TEntity* entity = ownEntity(reader.readObjectRef());
      if (!entity) throw EClassIO("Invalid selection in the stream");
      // A repeated reference is skipped: A, B, A selects A and B.
      if (_selection->indexOf(entity) < 0) _selection->add(entity);
    }
    _lastFound = ownEntity(reader.readObjectRef());
  }
  _updateFlag = true;
}

void TContainer::write(IClassWriter& writer) {
  TGroup::write(writer);
  const Version100& version = StreamVersion(writer);
  const TBox& b = _workingBox;
  // Minimum corner first, then maximum, so that in reading box[axis + 3] - box[axis] is the side
  // along that axis.
  const double box[6] = {b.xMin, b.yMin, b.zMin, b.xMax, b.yMax, b.zMax};
  version.writeFixeds(writer, box);
  if (IsAtLeast<Version101>(writer)) writer.writeVersionInfo(_roomInfo.get());
  if (IsAtLeast<Version109>(writer)) writer.writeVersionInfo(_projectInfo.get());
  if (IsAtLeast<Version362>(writer)) writer.writeVersionInfo(_priceInfo.get());
  if (IsAtLeast<Version419_b>(writer) && !IsAtLeast<Version449>(writer))
    WritePropertiesText(writer, *getProperties());
  const bool undo = writer.getFlags() & UndoSnapshotFlag;
  if (IsAtLeast<Version530>(writer)) {
    if (!undo) query<IStreamable>(_cameras.get())->write(writer);
    writer.addObject(this);
  }
  if (undo) {
    // With two entities selected this writes 2, two references and then the one of _lastFound,
    // which may be null.
    writer.writeInteger(_selection->getCount());
    for (std::int32_t i = 0; i < _selection->getCount(); ++i) writer.writeObjectRef(_selection->getItem(i));
    writer.writeObjectRef(_lastFound);
  }
}

void TContainer::readTrailer(IClassReader& reader) {
  TEntityOwner::readTrailer(reader);
  // Unlike the cameras, the dimensions are not tested against the undo flag, so a snapshot's
  // trailer brings them back too.
  if (IsAtLeast<Version530>(reader)) query<IStreamable>(_ndimensions.get())->read(reader);
}

void TContainer::writeTrailer(IClassWriter& writer) {
  TEntityOwner::writeTrailer(writer);
  if (IsAtLeast<Version530>(writer)) query<IStreamable>(_ndimensions.get())->write(writer);
}

}  // namespace quorix
