#include "core/undo/undo_buffer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "core/undo/xdelta_buffer.h"

namespace quorix {

namespace {

// The growth step of the lists, applied to an item's storage.
std::int64_t GrownLength(std::int64_t length) {
  return length + (length > 64 ? length / 4 : length > 8 ? 16 : 4);
}

}  // namespace

TMemoryUndoStream::TMemoryUndoStream(TMemoryUndoItem& item)
    : _item(*item.content), _size(static_cast<std::int64_t>(_item.size())) {
  pointWindow();
}

TMemoryUndoStream::~TMemoryUndoStream() {
  _item.resize(static_cast<std::size_t>(_size));
}

void TMemoryUndoStream::takeWindow() noexcept {
  if (_readNext) _position = _readNext - _item.data();
}

void TMemoryUndoStream::pointWindow() noexcept {
  if (_position >= 0 && _position < _size) {
    _readNext = _item.data() + _position;
    _readEnd = _item.data() + _size;
  } else {
    _readNext = _readEnd = nullptr;
  }
}

std::int64_t TMemoryUndoStream::read(void* buffer, std::int64_t count) {
  takeWindow();
  if (_position < 0 || count <= 0 || _position >= _size) return 0;
  const std::int64_t n = std::min(count, _size - _position);
  std::memcpy(buffer, _item.data() + _position, static_cast<std::size_t>(n));
  _position += n;
  pointWindow();
  return n;
}

std::int64_t TMemoryUndoStream::write(const void* buffer, std::int64_t count) {
  takeWindow();
  if (_position < 0 || count <= 0 || count > std::numeric_limits<std::int64_t>::max() - _position) return 0;
  const std::int64_t end = _position + count;
  if (end > static_cast<std::int64_t>(_item.size())) growTo(end);
  _size = std::max(_size, end);
  std::memcpy(_item.data() + _position, buffer, static_cast<std::size_t>(count));
  _position = end;
  pointWindow();
  return count;
}

std::int64_t TMemoryUndoStream::seek(std::int64_t offset, TSeekOrigin origin) {
  takeWindow();
  switch (origin) {
    case TSeekOrigin::soBeginning:
      _position = offset;
      break;
    case TSeekOrigin::soCurrent:
      _position += offset;
      break;
    case TSeekOrigin::soEnd:
      _position = _size + offset;
      break;
  }
  pointWindow();
  return _position;
}

void TMemoryUndoStream::setSize(std::int64_t size) {
  takeWindow();
  size = std::max<std::int64_t>(0, size);
  if (size > static_cast<std::int64_t>(_item.size())) growTo(size);
  _size = size;
  _position = std::min(_position, _size);
  pointWindow();
}

void TMemoryUndoStream::growTo(std::int64_t length) {
  _item.resize(
      static_cast<std::size_t>(std::max(length, GrownLength(static_cast<std::int64_t>(_item.size())))));
}

CMemoryUndoBuffer::CMemoryUndoBuffer(IUndoDataSource* source, std::int32_t capacity, bool delta)
    : _items(make<CList<TMemoryUndoItem>>()),
      _source(source),
      _capacity(std::max(0, capacity)),
      _delta(delta) {}

void CMemoryUndoBuffer::clear() {
  _items->clear();
  _current = -1;
  _persistent = -1;
  _can_save = false;
  _shown_kept = true;
}

void CMemoryUndoBuffer::endUpdate() {
  if (--_update_count == 0 && _is_dirty) {
    _is_dirty = false;
    snapshot();
  }
}

void CMemoryUndoBuffer::changed(std::int32_t) {
  if (_update_count > 0) {
    _is_dirty = true;
  } else {
    snapshot();
  }
}

void CMemoryUndoBuffer::snapshot() {
  if (_capacity == 0) {
    // Nothing is kept, but the data no longer is what was saved.
    _persistent = ModifiedMark;
    return;
  }
  // Everything that may fail comes first, so that a failure leaves the kept states as they were.
  TMemoryUndoItem item;
  TMemoryUndoItem shown_delta;  // rebuilds the state shown until now from the new one
  try {
    // A snapshot is about as large as the last one: room for it at once spares growing by steps.
    if (_current >= 0) item.content->reserve(_items->getItem(_current).content->size());
    {
      TMemoryUndoStream stream(item);
      item.notes = _source->saveNotedState(stream);
    }
    if (_delta && _current >= 0) {
      *shown_delta.content = MakeDelta(*item.content, *_items->getItem(_current).content);
      shown_delta.notes = _items->getItem(_current).notes;
    }
    _items->reserve(_items->getCount() + 1);
  } catch (const std::bad_alloc&) {
    // The data changed and no kept state shows it.
    _persistent = ModifiedMark;
    _shown_kept = false;
    throw EUndoOutOfMemory();
  } catch (...) {
    _persistent = ModifiedMark;
    _shown_kept = false;
    throw;
  }
  std::int32_t current = _current + 1;
  // The states that could have been redone.
  for (std::int32_t i = _items->getCount() - 1; i >= current; --i) _items->deleteAt(i);
  if (_persistent >= _items->getCount()) _persistent = -1;
  if (_items->getCount() >= _capacity) {
    _items->deleteAt(0);
    --current;
    if (_persistent >= 0) --_persistent;
  }
  _items->add(item);
  _current = current;
  _shown_kept = true;
  if (_delta && current > 0) _items->setItem(current - 1, shown_delta);
}

bool CMemoryUndoBuffer::step(std::int32_t target) {
  if (_current < 0 || target < 0 || target >= _items->getCount()) return false;
  try {
    const TMemoryUndoItem current = _items->getItem(_current);
    // What a failed step gives back. After a failed snapshot no kept state holds what the source
    // shows, so it is taken now; a source that cannot write it is not asked to read anything.
    TMemoryUndoItem shown = current;
    if (!_shown_kept) {
      shown = TMemoryUndoItem();
      TMemoryUndoStream stream(shown);
      shown.notes = _source->saveNotedState(stream);
    }
    TMemoryUndoItem wanted = _items->getItem(target);
    TMemoryUndoItem current_delta;
    if (_delta) {
      wanted.content =
          std::make_shared<std::vector<std::uint8_t>>(ApplyDelta(*current.content, *wanted.content));
      current_delta.content =
          std::make_shared<std::vector<std::uint8_t>>(MakeDelta(*wanted.content, *current.content));
      current_delta.notes = current.notes;
    }
    try {
      load(wanted, shown);
    } catch (...) {
      // The source may have read part of the state: give it back the state it showed, so that it
      // and the buffer stay in step. Should that fail too, the saved flag is left as it was.
      try {
        restore(shown);
      } catch (...) {
      }
      return false;
    }
    if (_delta) {
      _items->setItem(target, wanted);
      _items->setItem(_current, current_delta);
    }
    _current = target;
    _shown_kept = true;
    return true;
  } catch (...) {
    return false;
  }
}

void CMemoryUndoBuffer::load(const TMemoryUndoItem& item, const TMemoryUndoItem& shown) {
  TMemoryUndoItem copy = item;
  const TUndoStepStates states{*item.content, item.notes.get(), *shown.content, shown.notes.get()};
  TMemoryUndoStream stream(copy);
  _source->loadStep(stream, states);
}

void CMemoryUndoBuffer::restore(const TMemoryUndoItem& item) {
  TMemoryUndoItem copy = item;
  TMemoryUndoStream stream(copy);
  _source->restoreState(stream);
}

IPtr<IUndoBuffer> CreateUndoBuffer(IUndoDataSource* source, std::int32_t capacity, bool delta) {
  return make<CMemoryUndoBuffer>(source, capacity, delta);
}

IPtr<IUndoBuffer> CreateMockUndoBuffer() {
  return make<CMockUndoBuffer>();
}

}  // namespace quorix
