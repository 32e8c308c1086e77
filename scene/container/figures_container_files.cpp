// The container's project files, element files, undo files and undo snapshots, and the roads
// through the clipboard's data files: copy, paste and clone.
#include <filesystem>
#include <memory>

#include "core/base/exception_log.h"
#include "core/stream/streamfactory.h"
#include "core/stream/streams.h"
#include "core/stream/versions.h"
#include "scene/container/figures_clipboard.h"
#include "scene/container/figures_container.h"
#include "scene/container/pimp_structure_selection.h"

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
