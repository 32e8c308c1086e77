#include "render/gl/draw/renderer_draw_geometry.h"

#include <vector>

#include "scene/entities/figures.h"
#include "scene/entities/figures_entity_list.h"
#include "scene/entities/property_list.h"

namespace quorix {

namespace {

constexpr std::string_view NoHandlesKey = ".entity.nohandles";

// Runs the closing call when the scope ends, also by an exception. A template, not a function
// object: the drawing loop makes two for every entry.
template <typename Close>
class TClosing {
 public:
  explicit TClosing(Close close) : _close(std::move(close)) {}
  ~TClosing() { _close(); }
  TClosing(const TClosing&) = delete;
  TClosing& operator=(const TClosing&) = delete;

 private:
  Close _close;
};

bool HasNoHandles(TEntity* entity) {
  IPropertySet* properties = entity->getProperties();
  return properties && !properties->getValue(NoHandlesKey).empty();
}

// Box geometry is in model units; the GL views use a ten-thousandth of them.
IPtr<IGeometryBufferList> AddBoxEntry(IDisplayList* list) {
  float4x4 matrix;
  MakeIdentityFloat4x4(matrix);
  float4x4 texture = matrix;
  ScaleFloat4x4Uniform(matrix, 0.0001);
  return list->add(matrix, texture, TGeometryMaterial{}, {dlfVisible}, nullptr);
}

// Locks the buffer for the faces and lines of count boxes and unlocks it at the end of the scope.
class TBoxBufferLock {
 public:
  TBoxBufferLock(TGeometryBuffer& buffer, std::int32_t count) : _buffer(buffer) {
    _buffer._vertices->lock(6 * count);
    try {
      _buffer._wires->lock(12 * count);
    } catch (...) {
      _buffer._vertices->unlock();
      throw;
    }
  }
  ~TBoxBufferLock() {
    _buffer._wires->unlock();
    _buffer._vertices->unlock();
  }
  TBoxBufferLock(const TBoxBufferLock&) = delete;
  TBoxBufferLock& operator=(const TBoxBufferLock&) = delete;

 private:
  TGeometryBuffer& _buffer;
};

// The entities of the tree marked entitySnap, depth first, each before its children. A group's
// children are its enumeration; a leaf has none, and asking for its empty enumerator would make one.
void CollectSnapEntities(TEntity* entity, std::vector<TEntity*>& into) {
  if (entity->flags.contains(entitySnap)) into.push_back(entity);
  if (const auto* group = dynamic_cast<const TGroup*>(entity))
    for (std::int32_t i = 0; i < group->getChildCount(); ++i) CollectSnapEntities(group->getChild(i), into);
}

}  // namespace

void DrawDisplayListEntry(const TDisplayListRec& entry, IGeometryRenderer* renderer, std::uint8_t which) {
  TDisplayListRec copy = entry;
  renderer->beginEntry(copy);
  const TClosing endEntry([renderer] { renderer->endEntry(); });
  // The copy's material is already the entry's own copy, as beginEntry left it; no renderer keeps
  // the entry past beginEntry, so applyMaterial sees the same values through it.
  renderer->applyMaterial(copy.dlMaterial);
  const TClosing endMaterial([renderer] { renderer->endMaterial(); });
  if (!copy.dlBuffers) return;
  // By index, in the list's order: an enumerator would be one more object for every entry.
  IGeometryBufferList& buffers = *copy.dlBuffers;
  for (std::int32_t index = 0; index < buffers.getCount(); ++index) {
    const bool mirror = copy.isMirror(static_cast<std::size_t>(index));
    if (mirror ? (which & 2) != 0 : (which & 1) != 0) renderer->drawBuffer(*buffers.getItem(index));
  }
}

namespace {

// The records of a frame's lists lie apart on the heap, each over several cache lines, and the
// walk reads every one: asking for the record two ahead hides most of the wait for memory.
void PrefetchRecord(IDisplayList* list, std::int32_t index) {
  if (index >= list->getCount()) return;
  const auto* bytes = reinterpret_cast<const char*>(list->getItem(index));
  for (std::size_t line = 0; line < sizeof(TDisplayListRec); line += 64) __builtin_prefetch(bytes + line);
}

}  // namespace

void DrawDisplayList(IDisplayList* list, IGeometryRenderer* renderer, IYield* yield, bool onlyVisible,
                     std::uint8_t what) {
  renderer->beginDraw();
  const TClosing endDraw([renderer] { renderer->endDraw(); });
  const IPtr<IYield> wrapper = CreateYieldWrapper(yield, renderer);
  std::int32_t index = 0;
  for (TDisplayListRec* entry : *list) {
    PrefetchRecord(list, index++ + 2);
    const TGeometryMaterialFlags flags = entry->dlMaterial.gmFlags;
    const bool visible = !onlyVisible || entry->dlFlags.contains(dlfVisible);
    const bool shadowless = flags.contains(mfNoShadow) && (what & drawNoShadow) == 0 &&
                            !((what & drawNoShadowLights) != 0 && flags.contains(mfLight));
    if (visible && !shadowless) {
      const bool transparent = flags.contains(mfTransparent);
      std::uint8_t which = 0;
      if (transparent ? (what & drawTransparent) != 0 : (what & drawOpaque) != 0) which = 1;
      if ((what & drawMirrors) != 0) which |= 2;
      if (which != 0) DrawDisplayListEntry(*entry, renderer, which);
    }
    if (wrapper) wrapper->yield(nullptr);
  }
}

void BuildSelectionBoxes(IEntityList* selection, const TBox& checkedBox, TDisplayLists& lists) {
  if (!selection || selection->getCount() == 0 || IsBoxFlat(checkedBox)) return;
  const IPtr<IGeometryBufferList> buffers = AddBoxEntry(lists[dlSelectionBoxes].get());
  TGeometryBuffer* buffer = buffers->add(vbQuads, {});
  {
    const TBoxBufferLock lock(*buffer, selection->getCount());
    for (TEntity* entity : *selection)
      if (!HasNoHandles(entity)) add_box_faces(*buffer, entity->getBox());
  }
  add_box_geometry(AddBoxEntry(lists[dlSelectionBox].get()).get(), checkedBox);
}

void BuildSnapBoxes(TEntity* root, TDisplayLists& lists) {
  const IPtr<IGeometryBufferList> buffers = AddBoxEntry(lists[dlSnapBoxes].get());
  TGeometryBuffer* buffer = buffers->add(vbQuads, {});
  if (!root) return;
  std::vector<TEntity*> snapping;
  CollectSnapEntities(root, snapping);
  // Locked like every other buffer, so that the statistics count what unlocking uncounts.
  const TBoxBufferLock lock(*buffer, static_cast<std::int32_t>(snapping.size()));
  for (TEntity* entity : snapping) add_box_faces(*buffer, entity->getCorrectedDimensionBox());
}

}  // namespace quorix
