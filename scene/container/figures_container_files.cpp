// The container's project files, element files, undo files and undo snapshots, and the roads
// through the clipboard's data files: copy, paste and clone.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "core/base/exception_log.h"
#include "core/stream/streamfactory.h"
#include "core/stream/streams.h"
#include "core/stream/versions.h"
#include "scene/container/figures_clipboard.h"
#include "scene/container/figures_container.h"
#include "scene/container/pimp_structure_selection.h"
#include "scene/entities/property_list.h"
#include "scene/parts/parts_flat.h"
#include "scene/shapes/shapes.h"

namespace quorix {

// What a failed project load puts back: the project in the undo form (with the selection and the
// hidden keys) and the cameras, which that form leaves out.
struct TContainer::TProjectSnapshot {
  TMemoryStream project;
  TMemoryStream cameras;
  std::string versionStr;
};

void TContainer::loadFromStream(TStream& stream, const TVersionInfoClass* version, std::uint32_t flags,
                                IYield* yield) {
  _loading = true;
  _selection->beginUpdate();
  _revision_lock.lock();
  const auto finish = [this] {
    _revision_lock.unlock();
    _selection->endUpdate(true);
    _loading = false;
  };
  try {
    IPtr<IClassReader> reader = CreateClassReader(stream, version, ProjectSignature, yield);
    reader->setFlags(flags);
    reader->setRoot(this);
    reader->readHeader();
    _versionStr = StreamVersion(*reader).getVersionStr();
    reset(false);
    read(*reader);
    reader->complete();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

void TContainer::saveToStream(TStream& stream, const TVersionInfoClass* version, std::uint32_t flags) {
  IPtr<IClassWriter> writer = CreateClassWriter(stream, version, ProjectSignature);
  writer->setFlags(flags);
  writer->writeHeader();
  write(*writer);
  writer->complete();
}

TContainer::TSelectionState TContainer::keepSelection() const {
  TSelectionState state{{}, _lastFound, _versionStr, getChildCount()};
  state.selected.reserve(std::size_t(_selection->getCount()));
  for (std::int32_t i = 0; i < _selection->getCount(); ++i) state.selected.push_back(_selection->getItem(i));
  return state;
}

void TContainer::restoreSelection(const TSelectionState& state) {
  // The project returns to what it was, its revisions too.
  _revision_lock.lock();
  _selection->clear();
  // Read entities only ever join at the end.
  while (getChildCount() > state.childCount) getChild(getChildCount() - 1)->free();
  for (TEntity* entity : state.selected) _selection->add(entity);
  _lastFound = state.lastFound;
  _versionStr = state.versionStr;
  _revision_lock.unlock();
}

void TContainer::loadSelectsFromStream(TStream& stream, const TVersionInfoClass* version, std::uint32_t flags,
                                       IYield* yield) {
  _selection->beginUpdate();
  _revision_lock.lock();
  const TSelectionState before = keepSelection();
  try {
    IPtr<IClassReader> reader = CreateClassReader(stream, version, SelectionSignature, yield);
    reader->setFlags(flags);
    reader->setRoot(this);
    reader->readHeader();
    _versionStr = StreamVersion(*reader).getVersionStr();
    clearSelects();
    const std::int32_t count = reader->readCount(4);
    for (std::int32_t i = 0; i < count; ++i) selectEntity(ReadEntityInto(*reader, this));
    reader->complete();
  } catch (...) {
    restoreSelection(before);
    _revision_lock.unlock();
    _selection->endUpdate(false);
    throw;
  }
  _revision_lock.unlock();
  _selection->endUpdate(true);
  changed(true, true);
}

void TContainer::saveSelectsToStream(TStream& stream, const TVersionInfoClass* version, std::uint32_t flags) {
  IPtr<IClassWriter> writer = CreateClassWriter(stream, version, SelectionSignature);
  writer->setFlags(flags);
  writer->writeHeader();
  const std::int32_t count = _selection->getCount();
  writer->writeInteger(count);
  for (std::int32_t i = 0; i < count; ++i) writer->writeVersionInfo(_selection->getItem(i));
  writer->complete();
}

void TContainer::loadSelectsFromFile(const std::string& fileName, IBatchProcessor* batch, IYield* yield) {
  _selection->beginUpdate();
  FireSelectionHooks<INHook_before_selection_load>(_nselectionFace);
  _revision_lock.lock();
  // Taken after the hook: a failure puts back what the load found.
  const TSelectionState before = keepSelection();
  std::exception_ptr failure;
  try {
    try {
      const std::unique_ptr<TStream> stream = CStreamFactory::open_stream(fileName, TStreamKind::skGeometry);
      loadSelectsFromStream(*stream, &Version100::classInfo, 0, yield);
    } catch (...) {
      RaiseInFile(fileName);
    }
    if (batch) batch->process(this);
    if (_selection->getCount() == 1) _selection->getItem(0)->setOriginName(fileName);
  } catch (...) {
    failure = std::current_exception();
    restoreSelection(before);
  }
  _revision_lock.unlock();
  FireSelectionHooks<INHook_after_selection_load>(_nselectionFace);
  _selection->endUpdate(!failure);
  if (failure) std::rethrow_exception(failure);
  changed(true, true);
}

void TContainer::saveSelectsToFile(const std::string& fileName, bool Backup) {
  {
    const std::unique_ptr<TStream> stream =
        CStreamFactory::create_stream(fileName, TStreamKind::skGeometry, Backup);
    saveSelectsToStream(*stream, FileWriteVersion, 0);
    FinishStream(*stream);
  }
  if (_selection->getCount() == 1) _selection->getItem(0)->setOriginName(fileName);
}

void TContainer::copySelects() {
  if (_selection->getCount() == 0 || !EntityClipboard) return;
  const std::string name = EntityClipboard->getDataFileName();
  // An empty data file holds no copy: it was made just now, and goes again if the copy fails.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(name, ec);
  const bool previous = !ec && size > 0;
  const std::string backup = TBackupFileStream::BackupName(name);
  if (previous) {
    // The previous copy stays under the backup name until the clipboard took the new one; the
    // data files have no factories, so their streams keep no backup of their own.
    std::filesystem::remove(backup, ec);
    std::filesystem::create_hard_link(name, backup, ec);
    if (ec) std::filesystem::copy_file(name, backup, std::filesystem::copy_options::overwrite_existing);
  }
  try {
    {
      const std::unique_ptr<TStream> stream =
          CStreamFactory::create_stream(name, TStreamKind::skClipboard, false);
      saveSelectsToStream(*stream, &Version615::classInfo, 0);
      FinishStream(*stream);
    }
    // The clipboard names the file only once it is whole; a clipboard refusing the path gets the
    // previous copy back in the file it may still name.
    try {
      EntityClipboard->setDataFilePath(name);
    } catch (...) {
      if (previous) std::filesystem::rename(backup, name, ec);
      throw;
    }
  } catch (...) {
    if (previous) {
      std::filesystem::remove(backup, ec);
    } else {
      std::filesystem::remove(name, ec);
    }
    throw;
  }
  if (previous) std::filesystem::remove(backup, ec);
}

void TContainer::pasteSelects(const TVector_4& offset) {
  if (!getValidCommands().contains(vcPaste)) return;
  std::unique_ptr<TStream> stream;
  if (const std::string path = EntityClipboard->getDataFilePath(); !path.empty()) {
    stream = CStreamFactory::open_stream(path, TStreamKind::skClipboard);
  } else {
    stream = EntityClipboard->readEntityData();
  }
  if (!stream) return;
  const TSelectionState before = keepSelection();
  _selection->beginUpdate();
  try {
    loadSelectsFromStream(*stream, &Version100::classInfo, 0, nullptr);
    moveSelectsTo(offset.x, offset.y, offset.z);
  } catch (...) {
    restoreSelection(before);
    _selection->endUpdate(false);
    throw;
  }
  _selection->endUpdate(true);
}

namespace {

// Deletes the file on every way out of the scope.
class TRemoveOnExit {
 public:
  explicit TRemoveOnExit(std::string path) : _path(std::move(path)) {}
  TRemoveOnExit(const TRemoveOnExit&) = delete;
  TRemoveOnExit& operator=(const TRemoveOnExit&) = delete;
  ~TRemoveOnExit() {
    std::error_code ignored;
    std::filesystem::remove(_path, ignored);
  }

 private:
  std::string _path;
};

}  // namespace

void TContainer::clone(const float3& distance) {
  if (_selection->getCount() == 0 || !EntityClipboard) return;
  const std::string path = EntityClipboard->getTempFileName();
  const TRemoveOnExit file(path);
  const TSelectionState before = keepSelection();
  _selection->beginUpdate();
  try {
    {
      const std::unique_ptr<TStream> stream =
          CStreamFactory::create_stream(path, TStreamKind::skClipboard, false);
      saveSelectsToStream(*stream, &Version615::classInfo, 0);
      FinishStream(*stream);
    }
    // The copies are read before anything moves, so that a failed read leaves the originals.
    {
      const std::unique_ptr<TStream> stream = CStreamFactory::open_stream(path, TStreamKind::skClipboard);
      loadSelectsFromStream(*stream, &Version615::classInfo, 0, nullptr);
    }
    const TSelectionState copies = keepSelection();
    // The originals move selected, so that the move's hooks see them.
    clearSelects();
    for (TEntity* original : before.selected) selectEntity(original);
    float3 moved = distance;
    moveSelectsBy(moved, false, false, false, float3{1, 1, 1}, 0);
    clearSelects();
    for (TEntity* copy : copies.selected) selectEntity(copy);
  } catch (...) {
    restoreSelection(before);
    _selection->endUpdate(false);
    throw;
  }
  _selection->endUpdate(true);
}

void TContainer::clone(TFace face) {
  float3 offset{2000.0, 2000.0, 2000.0};
  switch (face) {
    case TFace::Back:
    case TFace::Front:
      offset.z = 0;
      break;
    case TFace::Bottom:
    case TFace::Top:
      offset.y = 0;
      break;
    case TFace::Left:
    case TFace::Right:
      offset.x = 0;
      break;
  }
  const TSelectionState before = keepSelection();
  _selection->beginUpdate();
  try {
    clone();
    moveSelectsBy(offset, false, false, false, float3{1, 1, 1}, 0);
  } catch (...) {
    restoreSelection(before);
    _selection->endUpdate(false);
    throw;
  }
  _selection->endUpdate(true);
}

void TContainer::takeSnapshot(TProjectSnapshot& snapshot) {
  saveToStream(snapshot.project, &Version615::classInfo, UndoSnapshotFlag);
  IPtr<IClassWriter> writer = CreateClassWriter(snapshot.cameras, &Version615::classInfo, ProjectSignature);
  writer->writeHeader();
  query<IStreamable>(_cameras.get())->write(*writer);
  writer->complete();
  snapshot.versionStr = _versionStr;
}

void TContainer::restoreSnapshot(TProjectSnapshot& snapshot) {
  snapshot.project.seek(0, TSeekOrigin::soBeginning);
  loadFromStream(snapshot.project, &Version615::classInfo, UndoSnapshotFlag, nullptr);
  // The cameras' fix-up announces a new list, which must not count as a change.
  _loading = true;
  try {
    snapshot.cameras.seek(0, TSeekOrigin::soBeginning);
    IPtr<IClassReader> reader = CreateClassReader(snapshot.cameras, &Version615::classInfo, ProjectSignature);
    reader->setRoot(this);
    reader->readHeader();
    query<IStreamable>(_cameras.get())->read(*reader);
    reader->complete();
  } catch (...) {
    _loading = false;
    throw;
  }
  _loading = false;
  _versionStr = snapshot.versionStr;
}

void TContainer::loadProject(IBatchProcessor* batch, const std::function<void()>& read) {
  _selection->beginUpdate();
  _revision_lock.lock();
  TProjectSnapshot snapshot;
  IPtr<IUndoBuffer> previous = _undoBuffer;
  try {
    takeSnapshot(snapshot);
    _undoBuffer = newUndoBuffer();
    read();
    if (batch) batch->process(this);
    // The loaded state is the first snapshot; a change recorded while loading keeps it modified.
    const bool modified = _undoBuffer->getModified();
    _undoBuffer->changed(1);
    _undoBuffer->setModified(modified);
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (_undoBuffer != previous) {
      _undoBuffer = previous;
      try {
        restoreSnapshot(snapshot);
      } catch (...) {
        HandleApplicationException(std::current_exception());
      }
    }
    _revision_lock.unlock();
    _selection->endUpdate(false);
    std::rethrow_exception(failure);
  }
  _revision_lock.unlock();
  _selection->endUpdate(true);
}

void TContainer::loadUndoState(TStream& stream) {
  try {
    loadFromStream(stream, &Version615::classInfo, UndoSnapshotFlag, nullptr);
  } catch (...) {
    // The reason goes to the log; the buffer hands back the state shown before and answers the
    // step with false.
    HandleApplicationException(std::current_exception());
    throw;
  }
}

// Where the top-level elements of an undo snapshot lie in its bytes. An element whose span is
// standalone can be kept by a later step that finds the same bytes in the state it reads: its
// record's table entries are then the entity's objects, its children's first.
struct TContainer::TSnapshotNotes final : TUndoStateNotes {
  std::vector<TRecordSpan> elements;
  // The objects' trailers, as TRecordLayout has them.
  std::vector<std::int64_t> trailers;
  std::vector<bool> trailerStandalone;
  // False when the snapshot must be read whole: its records are not where the notes expect them,
  // or something after them refers to an interface inside one.
  bool readable = false;
};

namespace {

// The classes whose every change of what they store reaches noteStoredChange (a subclass may store
// more, so the class must match exactly); records holding any other are always written.
bool NotesEveryStoredChange(TStreamable* obj) {
  const TMetaClass* cls = &obj->getClass();
  return cls == &TGroup::classInfo || cls == &TFlatShape::classInfo;
}

}  // namespace

// The records of the top-level elements of the last undo snapshot. The next one copies the record
// of an element whose entity kept its stamp (and so everything its record holds) while no property
// set or outline changed anywhere; every other element is written.
struct TContainer::TKeptElements {
  struct TElement {
    TStreamable* object;  // the entity, for the lookup only
    const TMetaClass* cls;
    std::uint32_t identity;
    std::uint64_t stamp;
    bool usable;  // the record is standalone and its objects' classes note every change
    TKeptRecord record;
  };
  std::vector<std::uint8_t> bytes;
  std::vector<TStreamable*> objects;
  std::vector<IInterface*> interfaces;
  std::vector<const void*> identities;
  std::vector<TElement> elements;  // in the order written
  std::uint64_t propertySetChanges = 0;
  std::uint64_t shapePointChanges = 0;
  // Where the next element is looked for first (elements mostly come in the same order), and the
  // places of all, made on the first miss.
  std::size_t next = 0;
  std::unordered_map<TStreamable*, std::size_t> places;

  bool current() const {
    return propertySetChanges == PropertySetChanges() && shapePointChanges == ShapePointChanges();
  }

  const TKeptRecord* find(TStreamable* obj) {
    // The header's version object and the information objects are no elements.
    if (!NotesEveryStoredChange(obj)) return nullptr;
    std::size_t at = next;
    if (at >= elements.size() || elements[at].object != obj) {
      if (places.empty()) {
        places.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) places.emplace(elements[i].object, i);
      }
      const auto found = places.find(obj);
      if (found == places.end()) return nullptr;
      at = found->second;
    }
    next = at + 1;
    const TElement& element = elements[at];
    if (!element.usable) return nullptr;
    // Another object may live where a kept entity was: the class and the identity tell.
    if (&obj->getClass() != element.cls) return nullptr;
    const auto* entity = static_cast<const TEntity*>(obj);
    if (entity->getIdentity() != element.identity || entity->getStoredStamp() != element.stamp)
      return nullptr;
    return &element.record;
  }
};

namespace {

// The objects a record of the entity puts into the object table, in order: every child's before
// the group's own (a record that leaves a child out does not make the entity anew).
void EntityObjects(TEntity* entity, std::vector<TEntity*>& objects) {
  if (auto* group = entity->asGroup()) {
    for (std::int32_t i = 0; i < group->getChildCount(); ++i) EntityObjects(group->getChild(i), objects);
  }
  objects.push_back(entity);
}

void ListLeaves(TEntity* entity, IEntityList& list) {
  auto* group = entity->asGroup();
  if (!group) {
    list.add(entity);
    return;
  }
  for (std::int32_t i = 0; i < group->getChildCount(); ++i) ListLeaves(group->getChild(i), list);
}

bool SpanWithin(const TRecordSpan& span, std::span<const std::uint8_t> bytes) {
  return span.start >= 0 && span.size >= 0 && span.start <= std::int64_t(bytes.size()) &&
         span.size <= std::int64_t(bytes.size()) - span.start;
}

}  // namespace

std::vector<TEntity*> TContainer::storedChildren() const {
  std::vector<TEntity*> stored;
  stored.reserve(std::size_t(getChildCount()));
  for (std::int32_t i = 0; i < getChildCount(); ++i) {
    if (!getChild(i)->getVolatile()) stored.push_back(getChild(i));
  }
  return stored;
}

void TContainer::listEntitiesAnew() {
  _entities->clear();
  for (std::int32_t i = 0; i < getChildCount(); ++i) ListLeaves(getChild(i), *_entities);
}

std::shared_ptr<const TUndoStateNotes> TContainer::saveUndoState(TStream& stream) {
  TRecordLayout layout;
  std::shared_ptr<TKeptElements> kept = std::move(_keptElements);
  if (kept && kept->current()) {
    kept->next = 0;
    layout.keptRecord = [&kept](TStreamable* obj) { return kept->find(obj); };
  }
  const std::int64_t origin = stream.getPosition();
  const std::uint64_t propertySetChanges = PropertySetChanges();
  const std::uint64_t shapePointChanges = ShapePointChanges();
  const std::uint64_t stamps = StoredStampCount();
  {
    IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, ProjectSignature);
    writer->setFlags(UndoSnapshotFlag);
    writer->recordLayout(&layout);
    writer->writeHeader();
    write(*writer);
    writer->complete();
  }
  _snapshotObjectsWritten = std::int64_t(layout.objects.size()) - layout.keptObjects;
  auto notes = std::make_shared<TSnapshotNotes>();
  const std::vector<TEntity*> stored = storedChildren();
  // The header's version object, the elements, then the room, project and price information.
  if (layout.refersIntoSpans || layout.spans.size() != stored.size() + 4 ||
      layout.trailers.size() != layout.objects.size() + 1 ||
      layout.trailerStandalone.size() != layout.objects.size() ||
      layout.interfaces.size() < std::size_t(layout.spans.back().interfacesBegin))
    return notes;
  notes->trailers = std::move(layout.trailers);
  notes->trailerStandalone = std::move(layout.trailerStandalone);
  notes->elements.assign(layout.spans.begin() + 1, layout.spans.begin() + 1 + std::ptrdiff_t(stored.size()));
  std::vector<TEntity*> objects;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    TRecordSpan& span = notes->elements[i];
    if (!span.standalone) continue;
    objects.clear();
    EntityObjects(stored[i], objects);
    span.standalone = std::int64_t(objects.size()) == span.objects &&
                      std::int64_t(span.objectsBegin) + span.objects <= std::int64_t(layout.objects.size()) &&
                      std::equal(objects.begin(), objects.end(), layout.objects.begin() + span.objectsBegin,
                                 [](TEntity* entity, TStreamable* obj) {
                                   return static_cast<TStreamable*>(entity) == obj;
                                 });
  }
  notes->readable = true;
  // Nothing the records hold may have changed while they were written.
  if (propertySetChanges == PropertySetChanges() && shapePointChanges == ShapePointChanges())
    _keptElements = keepElements(stream, origin, layout, *notes, stored, stamps, std::move(kept));
  stream.seek(0, TSeekOrigin::soEnd);
  return notes;
}

std::shared_ptr<TContainer::TKeptElements> TContainer::keepElements(
    TStream& stream, std::int64_t origin, const TRecordLayout& layout, const TSnapshotNotes& notes,
    const std::vector<TEntity*>& stored, std::uint64_t stamps, std::shared_ptr<TKeptElements> last) {
  // The last records' storage takes the new ones: no fresh pages for every snapshot.
  auto kept = last ? std::move(last) : std::make_shared<TKeptElements>();
  kept->elements.clear();
  kept->places.clear();
  kept->propertySetChanges = PropertySetChanges();
  kept->shapePointChanges = ShapePointChanges();
  if (stored.empty()) return kept;
  // The elements lie one after the other.
  const std::int64_t first = notes.elements.front().start;
  const std::int64_t end = notes.elements.back().start + notes.elements.back().size;
  kept->bytes.resize(std::size_t(end - first));
  stream.seek(origin + first, TSeekOrigin::soBeginning);
  stream.readBuffer(kept->bytes.data(), std::int64_t(kept->bytes.size()));
  kept->objects = layout.objects;
  kept->interfaces = layout.interfaces;
  kept->identities = layout.interfaceIdentities;
  kept->elements.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const TRecordSpan& span = notes.elements[i];
    TEntity* entity = stored[i];
    const auto objects = std::span<TStreamable* const>(kept->objects)
                             .subspan(std::size_t(span.objectsBegin), std::size_t(span.objects));
    // An entity that took a stamp while the snapshot was written may have changed after its record.
    const bool usable = span.standalone && entity->getStoredStamp() <= stamps &&
                        std::all_of(objects.begin(), objects.end(), NotesEveryStoredChange);
    kept->elements.push_back(
        {entity, &entity->getClass(), entity->getIdentity(), entity->getStoredStamp(), usable,
         TKeptRecord{std::span<const std::uint8_t>(kept->bytes)
                         .subspan(std::size_t(span.start - first), std::size_t(span.size)),
                     objects,
                     std::span<IInterface* const>(kept->interfaces)
                         .subspan(std::size_t(span.interfacesBegin), std::size_t(span.interfaces)),
                     std::span<const void* const>(kept->identities)
                         .subspan(std::size_t(span.interfacesBegin), std::size_t(span.interfaces))}});
  }
  return kept;
}

void TContainer::loadUndoStep(TStream& stream, const TUndoStepStates& states) {
  const auto* wanted = dynamic_cast<const TSnapshotNotes*>(states.wantedNotes);
  const auto* shown = dynamic_cast<const TSnapshotNotes*>(states.shownNotes);
  if (wanted && shown) {
    try {
      if (readChangedElements(stream, states, *wanted, *shown)) return;
    } catch (...) {
      // Read whole below, which gives the state wanted or the reason it cannot be read.
    }
    stream.seek(0, TSeekOrigin::soBeginning);
  }
  loadUndoState(stream);
}

bool TContainer::readChangedElements(TStream& stream, const TUndoStepStates& states,
                                     const TSnapshotNotes& wanted, const TSnapshotNotes& shown) {
  if (!wanted.readable || !shown.readable) return false;
  // The top-level entities the state shown stored, and those a snapshot leaves out.
  std::vector<TEntity*> live;
  std::vector<TEntity*> leaving;
  live.reserve(std::size_t(getChildCount()));
  for (std::int32_t i = 0; i < getChildCount(); ++i)
    (getChild(i)->getVolatile() ? leaving : live).push_back(getChild(i));
  const std::size_t nw = wanted.elements.size();
  const std::size_t ns = shown.elements.size();
  if (live.size() != ns) return false;
  for (const TRecordSpan& span : wanted.elements)
    if (!SpanWithin(span, states.wanted)) return false;
  for (const TRecordSpan& span : shown.elements)
    if (!SpanWithin(span, states.shown)) return false;
  if (wanted.trailers.back() > std::int64_t(states.wanted.size()) ||
      shown.trailers.back() > std::int64_t(states.shown.size()))
    return false;
  // An element stays when the state shown wrote it standalone and the state wanted holds the same
  // bytes at the same place among the elements.
  const auto same = [&](std::size_t w, std::size_t s) {
    const TRecordSpan& a = wanted.elements[w];
    const TRecordSpan& b = shown.elements[s];
    return b.standalone && a.size == b.size && a.interfaces == b.interfaces &&
           std::memcmp(states.wanted.data() + a.start, states.shown.data() + b.start, std::size_t(a.size)) ==
               0;
  };
  std::size_t head = 0;
  while (head < nw && head < ns && same(head, head)) ++head;
  std::size_t tail = 0;
  while (tail < nw - head && tail < ns - head && same(nw - 1 - tail, ns - 1 - tail)) ++tail;
  // Between them, when both states hold as many elements, an element that can read its record
  // again (a command changed it, the state wanted has it back) does so instead of going and
  // coming anew.
  std::vector<bool> again(ns, false);
  bool anyAgain = false;
  if (nw == ns) {
    for (std::size_t s = head; s < ns - tail; ++s) {
      again[s] = live[s]->canReadAgain();
      anyAgain = anyAgain || again[s];
    }
  }
  if (head + tail == 0 && !anyAgain) return false;

  _loading = true;
  _selection->beginUpdate();
  _revision_lock.lock();
  std::unordered_set<TEntity*> gone;
  const auto finish = [this] {
    _leaving = nullptr;
    listEntitiesAnew();
    _revision_lock.unlock();
    _selection->endUpdate(true);
    _loading = false;
  };
  try {
    IPtr<IClassReader> reader = CreateClassReader(stream, &Version615::classInfo, ProjectSignature);
    reader->setFlags(UndoSnapshotFlag);
    reader->setRoot(this);
    reader->readHeader();
    _versionStr = StreamVersion(*reader).getVersionStr();
    // What reset does, but for the elements that stay: those in between and those a snapshot
    // leaves out go.
    _selection->clear();
    for (std::size_t s = head; s < ns - tail; ++s) {
      if (!again[s]) leaving.push_back(live[s]);
    }
    releaseChildren(std::unordered_set<TEntity*>(leaving.begin(), leaving.end()));
    _leaving = &gone;
    for (TEntity* entity : leaving) entity->free();
    _leaving = nullptr;
    _ndimensions->clear();
    TEntity::clear();
    renewInfos();
    _lastFound = nullptr;
    _updateFlag = true;

    TEntity::read(*reader);
    if (reader->readCount(4) != std::int32_t(nw))
      throw EClassIO("The undo step's elements are not where noted");
    std::vector<TEntity*> order;
    order.reserve(nw);
    std::vector<TEntity*> objects;
    const auto at = [&](std::size_t w) {
      if (stream.getPosition() != wanted.elements[w].start)
        throw EClassIO("The undo step's elements are not where noted");
    };
    // The trailers of kept objects that hold the same bytes, standalone, in both states are
    // passed over: what they would read the objects have.
    std::vector<std::int64_t> passOver(wanted.trailerStandalone.size(), -1);
    const auto sameTrailer = [&](std::size_t w, std::size_t s) {
      if (w >= wanted.trailerStandalone.size() || s >= shown.trailerStandalone.size()) return false;
      if (!wanted.trailerStandalone[w] || !shown.trailerStandalone[s]) return false;
      const std::int64_t start = wanted.trailers[w];
      const std::int64_t size = wanted.trailers[w + 1] - start;
      return size >= 0 && size == shown.trailers[s + 1] - shown.trailers[s] &&
             std::memcmp(states.wanted.data() + start, states.shown.data() + shown.trailers[s],
                         std::size_t(size)) == 0;
    };
    const auto keep = [&](std::size_t w, std::size_t s) {
      at(w);
      TEntity* entity = live[s];
      const TRecordSpan& span = wanted.elements[w];
      objects.clear();
      // A record of one object holds the entity alone, whatever its class.
      if (span.objects == 1) {
        objects.push_back(entity);
      } else {
        EntityObjects(entity, objects);
      }
      if (std::int64_t(objects.size()) != span.objects || shown.elements[s].objects != span.objects)
        throw EClassIO("The undo step's elements are not where noted");
      for (std::size_t k = 0; k < objects.size(); ++k) {
        const auto index = std::size_t(reader->addObject(objects[k]));
        if (index != std::size_t(span.objectsBegin) + k)
          throw EClassIO("The undo step's elements are not where noted");
        if (sameTrailer(index, std::size_t(shown.elements[s].objectsBegin) + k)) {
          passOver[index] = wanted.trailers[index + 1] - wanted.trailers[index];
        } else {
          objects[k]->dropOwnLinks();
        }
      }
      reader->passRecord(span.size, span.interfaces);
      order.push_back(entity);
    };
    for (std::size_t w = 0; w < head; ++w) keep(w, w);
    for (std::size_t w = head; w < nw - tail; ++w) {
      at(w);
      if (nw == ns && again[w]) {
        live[w]->prepareReadAgain();
        reader->readObjectAgain(*live[w]);
        order.push_back(live[w]);
      } else {
        order.push_back(ReadEntityInto(*reader, this));
      }
    }
    for (std::size_t w = nw - tail; w < nw; ++w) keep(w, ns - nw + w);
    if (std::size_t(getChildCount()) != order.size())
      throw EClassIO("The undo step's elements are not where noted");
    IEntityList* children = getChildren();
    children->clear();
    for (TEntity* entity : order) children->add(entity);
    readOwnFields(*reader);
    reader->completePassing([&](std::int32_t index) -> std::int64_t {
      const auto i = std::size_t(index);
      if (i >= passOver.size() || passOver[i] < 0) return -1;
      // The first of a run passed over must begin where noted.
      if ((i == 0 || passOver[i - 1] < 0) && stream.getPosition() != wanted.trailers[i])
        throw EClassIO("The undo step's trailers are not where noted");
      return passOver[i];
    });
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return true;
}

void TContainer::loadFromFile(const std::string& fileName, IBatchProcessor* batch, IYield* yield) {
  loadProject(batch, [&] {
    try {
      const std::unique_ptr<TStream> stream = CStreamFactory::open_stream(fileName, TStreamKind::skGeometry);
      loadFromStream(*stream, &Version100::classInfo, 0, yield);
    } catch (...) {
      RaiseInFile(fileName);
    }
  });
}

void TContainer::saveToFile(const std::string& fileName, bool Backup, bool AsCopy) {
  const std::unique_ptr<TStream> stream =
      CStreamFactory::create_stream(fileName, TStreamKind::skGeometry, Backup);
  saveToStream(*stream, FileWriteVersion, 0);
  FinishStream(*stream);
  if (!AsCopy) {
    _undoBuffer->setModified(false);
    _undoBuffer->setCanSave(false);
  }
}

void TContainer::loadFromUndo(const std::string& fileName, IBatchProcessor* batch, IYield*) {
  loadProject(batch, [&] { loadUndoFile(fileName); });
}

void TContainer::loadUndoFile(const std::string& fileName) {
  try {
    const std::unique_ptr<TStream> stream = CStreamFactory::open_stream(fileName, TStreamKind::skUndo);
    loadFromStream(*stream, &Version615::classInfo, UndoSnapshotFlag, nullptr);
  } catch (...) {
    RaiseInFile(fileName);
  }
}

void TContainer::saveUndoFile(const std::string& fileName) {
  const std::unique_ptr<TStream> stream = CStreamFactory::create_stream(fileName, TStreamKind::skUndo, false);
  saveToStream(*stream, &Version615::classInfo, UndoSnapshotFlag);
  FinishStream(*stream);
}

}  // namespace quorix
