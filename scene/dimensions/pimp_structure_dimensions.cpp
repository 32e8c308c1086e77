/*
 * Implements a tree of dimension objects: a root owns one view per orientation and a layer list,
 * views own lines, lines own dimensions, and a dimension owns its two ends. A change climbs from
 * the object it happened in through each parent's changed() until an update bracket collects it or
 * the top is reached. Lines are linked a second time, to a layer, and both sides of that link are
 * kept in step. Ends follow scene entities through guards, so a vanishing entity takes its
 * dimension out. Streams hold the layers before the views, because lines refer to layers.
 */
#include "scene/dimensions/pimp_structure_dimensions.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "core/base/events.h"
#include "core/base/exceptions.h"
#include "core/base/rtl_math.h"
#include "core/stream/versions.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"

namespace quorix {

// ---- The selection -----------------------------------------------------------------------------

TDimensionSelection DimensionSelection;

// Puts the shared selection back to its defaults. No change is reported, so a caller that needs a
// redraw must ask for it.
void ClearDimensionSelection() {
  DimensionSelection = TDimensionSelection{};
}

// An index of -1 means none. With dsLine at -1 nothing is selected, whatever dsDimension holds.
bool IsDimensionSelectionEmpty() {
  return DimensionSelection.dsLine == -1;
}

bool IsDimensionLineSelected() {
  return DimensionSelection.dsLine != -1 && DimensionSelection.dsDimension == -1;
}

bool IsDimensionSelected() {
  return DimensionSelection.dsLine != -1 && DimensionSelection.dsDimension != -1;
}

// Compares indices only, so two selections made under different orientations can be equal and
// still mean different lines.
bool SameDimensionSelection(const TDimensionSelection& a, const TDimensionSelection& b) {
  return a.dsLine == b.dsLine && a.dsDimension == b.dsDimension;
}

TEntity* DimensionEntityOf(INEntity* entity) {
  return DimensionObjectOf<TEntity>(entity);
}

namespace {

// Going through CDimensionObject picks one IInterface base; a derived class that inherits several
// interfaces could not be converted directly without ambiguity.
IInterface* AsController(CDimensionObject* object) {
  return static_cast<IInterface*>(object);
}

// The version's float form; a stream without header has plain doubles.
double ReadVersionFloat(IClassReader& reader) {
  const Version100* version = AsVersion(reader.getVersionInfo());
  return version ? version->readFloat(reader) : reader.readDouble();
}

// Must choose the same form as ReadVersionFloat for the same version, or everything after the
// value is read from the wrong place.
void WriteVersionFloat(IClassWriter& writer, double value) {
  if (const Version100* version = AsVersion(writer.getVersionInfo())) {
    version->writeFloat(writer, value);
  } else {
    writer.writeDouble(value);
  }
}

}  // namespace

// ---- CDimensionObject --------------------------------------------------------------------------

CDimensionObject::CDimensionObject(IInterface* controller)
    : Implements(controller),
      _controller(controller),
      _parent(controller ? dynamic_cast<CDimensionObject*>(ImplementingObject(controller)) : nullptr) {}

// Every reference to an object also counts on its controller, so holding a dimension or an end
// from outside keeps its owner alive as well.
std::int32_t CDimensionObject::_AddRef() {
  const std::int32_t count = ownAddRef();
  if (_controller) _controller->_AddRef();
  return count;
}

std::int32_t CDimensionObject::_Release() {
  IInterface* controller = _controller;  // this may be gone after the own release
  const std::int32_t count = ownRelease();
  if (controller) controller->_Release();
  return count;
}

// Brackets may be nested; each beginUpdate needs its own endUpdate, or the changes stay collected
// and nobody hears of them.
void CDimensionObject::beginUpdate() {
  _update_lock.lock();
}

// An unmatched call is ignored. The flags are zeroed before they are sent, so a change raised by a
// listener starts from an empty set and is not mixed with the one being delivered.
void CDimensionObject::endUpdate() {
  if (!_update_lock.locked() || !_update_lock.unlock() || _flags == 0) return;
  notifyChange(std::exchange(_flags, 0));
}

void CDimensionObject::changed(TNUpdateFlags flags) {
  if (_update_lock.locked()) {
    // Accumulated: a later pulse must not hide an earlier change of the stored data.
    _flags |= flags;
  } else {
    // Without a bracket here the change goes straight to the parent, which may itself be bracketed
    // and collect it there.
    notifyChange(flags);
  }
}

void CDimensionObject::notifyChange(TNUpdateFlags flags) {
  if (_parent) _parent->changed(flags);
}

// The base keeps no list, so the argument is ignored and the object asks its own parent to remove
// it instead. Losing a part this way costs the whole.
void CDimensionObject::removeChild(CDimensionObject*) {
  if (_parent) _parent->removeChild(this);
}

// Takes the object out of its parent. Without a parent nothing happens.
void CDimensionObject::anihilate() {
  const IPtr<IInterface> keep = getIdentity();  // the parent may drop the last hold
  if (_parent) _parent->removeChild(this);
}

IPtr<IInterface> CDimensionObject::getIdentity() {
  return query<IInterface>(static_cast<IInterface*>(this));
}

// ---- CDimensionEnd -----------------------------------------------------------------------------

CDimensionEnd::CDimensionEnd(IInterface* controller) : Implements(controller) {}

// The entity goes through setEntity rather than the initializer list, because the copy needs a
// guard of its own on that entity.
CDimensionEnd::CDimensionEnd(IInterface* controller, const CDimensionEnd& tmpl)
    : Implements(controller), _tie(tmpl._tie), _freestyle(tmpl._freestyle), _value(tmpl._value) {
  setEntity(tmpl._entity);
}

// Drops the guard; otherwise the entity would later call entityDetached on a destroyed end.
CDimensionEnd::~CDimensionEnd() {
  setEntity(nullptr);
}

// The one place where the entity changes, so that the end is guarded on exactly the entity it
// points at. The new object is looked up before the old guard is dropped. Neither the tie nor the
// free value is touched and no change is reported; that is left to the callers.
void CDimensionEnd::setEntity(INEntity* entity) {
  if (entity == _entity) return;
  TEntity* next = DimensionEntityOf(entity);
  if (_entityObject) _entityObject->remove_guard(this);
  _entity = entity;
  _entityObject = next;
  if (next) next->add_guard(this);
}

// Called by the guarded entity. The end first lets go of it and then has itself removed from the
// dimension, which may release both; the local hold keeps this end alive until the method returns.
void CDimensionEnd::entityDetached(TEntity*) {
  const IPtr<IInterface> keep = getIdentity();
  // The entity is going: the end must not point at it, whoever still holds the end.
  setEntity(nullptr);
  if (CDimensionObject* dimension = getParent()) dimension->removeChild(this);
}

IPtr<INDimension> CDimensionEnd::getDimension() {
  return IPtr<INDimension>(dynamic_cast<CDimension*>(getParent()));
}

// A free end returns its stored value. A tied end has none stored: it climbs to its line and then
// to the view above it, and the view computes the coordinate for the line's direction. The result
// is 0 when no entity is tied or the end is not inside a view.
double CDimensionEnd::getValue() {
  if (_freestyle) return _value;
  if (!_entityObject) return 0;
  CDimensionLine* line = nullptr;
  CDimensionView* view = nullptr;
  for (CDimensionObject* o = getParent(); o && !view; o = o->getParent()) {
    if (!line) {
      line = o->asLine();
    } else {
      view = o->asView();
    }
  }
  if (!view) return 0;
  // The line cannot be null here, as a view is looked for only once a line was found.
  return view->tieEntityValue(_entityObject, _tie, line->horizontal());
}

// Ties the end to a point of an entity. A tie out of range throws before anything is altered, and
// repeating the present tie reports nothing. A null entity is accepted and leaves an end that is
// tied to nothing and has the value 0.
void CDimensionEnd::do_tie(INEntity* entity, TNDimensionTie tie) {
  if (tie > dtLast) throw ERangeError();
  if (!_freestyle && entity == _entity && tie == _tie) return;
  setEntity(entity);
  _tie = tie;
  _freestyle = false;
  _value = 0;
  changed(ufViewData);
}

// Makes the end free at a fixed value and lets go of any entity. Equality is exact here, so even a
// tiny difference counts as a change.
void CDimensionEnd::do_tie(double value) {
  if (_freestyle && _value == value) return;
  setEntity(nullptr);
  _tie = dtFirst;
  _freestyle = true;
  _value = value;
  changed(ufViewData);
}

// The end is first reset to a free value of 0, so a read that throws leaves it in a valid state. A
// nonzero first byte means a free value follows; zero means an entity reference and a tie.
void CDimensionEnd::read(IClassReader& reader) {
  setEntity(nullptr);
  _tie = dtFirst;
  _freestyle = true;
  _value = 0;
  if (reader.readByte() != 0) {
    _value = ReadVersionFloat(reader);
    return;
  }
  TStreamable* object = reader.readObjectRef();
  const std::int32_t tie = reader.readInteger();
  TEntity* entity = nullptr;
  if (object) {
    entity = dynamic_cast<TEntity*>(object);
    if (!entity) throw EInvalidCast();
  }
  // The range is tested on the integer, before the cast could turn a bad number into a tie. Only
  // after this check does the end stop being free.
  if (tie < dtFirst || tie > dtLast) throw EReadError();
  _freestyle = false;
  _tie = static_cast<TNDimensionTie>(tie);
  // A null reference is legal and gives a tied end without an entity.
  setEntity(entity ? entity->getNEntity() : nullptr);
}

// Writes the layout that read expects: byte 1 and a float in the version's form, or byte 0, the
// entity reference and the tie.
void CDimensionEnd::write(IClassWriter& writer) {
  writer.writeByte(_freestyle ? 1 : 0);
  if (_freestyle) {
    WriteVersionFloat(writer, _value);
    return;
  }
  writer.writeObjectRef(_entityObject);
  writer.writeInteger(_tie);
}

// ---- CDimension --------------------------------------------------------------------------------

CDimension::CDimension(IInterface* controller)
    : Implements(controller),
      _start(HoldDimensionChild(make<CDimensionEnd>(AsController(this)))),
      _stop(HoldDimensionChild(make<CDimensionEnd>(AsController(this)))) {}

// Each end is copied with this dimension as its controller, so the copy is guarded and reports
// changes independently of the template.
CDimension::CDimension(IInterface* controller, const CDimension& tmpl)
    : Implements(controller),
      _start(HoldDimensionChild(make<CDimensionEnd>(AsController(this), *tmpl.start()))),
      _stop(HoldDimensionChild(make<CDimensionEnd>(AsController(this), *tmpl.stop()))) {}

// Both ends were built with this dimension as controller and parent, so they are orphaned before
// it goes.
CDimension::~CDimension() {
  start()->orphan();
  stop()->orphan();
}

void CDimension::read(IClassReader& reader) {
  start()->read(reader);
  stop()->read(reader);
}

void CDimension::write(IClassWriter& writer) {
  start()->write(writer);
  stop()->write(writer);
}

IPtr<INDimensionLine> CDimension::getLine() {
  return IPtr<INDimensionLine>(dynamic_cast<CDimensionLine*>(getParent()));
}

// True when both ends mean the same point by definition: free at 5 and 5, or tied to the same
// entity with the same tie. Two different ties that happen to yield the same coordinate do not
// count, and neither does a free end paired with a tied one.
bool CDimension::degenerated() const {
  const CDimensionEnd& a = *start();
  const CDimensionEnd& b = *stop();
  if (a.getFreestyle() && b.getFreestyle()) return SameValue(a.freeValue(), b.freeValue());
  // An end tied to nothing counts as tied, so a fresh dimension is degenerated.
  if (!a.getFreestyle() && !b.getFreestyle()) return a.entity() == b.entity() && a.tie() == b.tie();
  return false;
}

// ---- CDimensionList ----------------------------------------------------------------------------

template <class I, class C>
std::int32_t CDimensionList<I, C>::indexOfChild(const CDimensionObject* child) const {
  for (std::size_t i = 0; i < _items.size(); ++i) {
    if (_items[i].object == child) return static_cast<std::int32_t>(i);
  }
  return -1;
}

template <class I, class C>
std::int32_t CDimensionList<I, C>::checked(std::int32_t index) const {
  if (index < 0 || index >= count()) throw ERangeError();
  return index;
}

// Adds without reporting a change, so a caller that needs listeners told must call changed()
// itself.
template <class I, class C>
C* CDimensionList<I, C>::append(C* child) {
  _items.push_back(HoldDimensionChild(child));
  return child;
}

// Throws on a bad index. An emptied list stays where it is, unlike in removeChild.
template <class I, class C>
void CDimensionList<I, C>::deleteAt(std::int32_t index) {
  const auto position = _items.begin() + checked(index);
  const TDimensionChild<C> keep = std::move(*position);  // goes after the list is consistent
  _items.erase(position);
  changed(ufViewData);
}

// The bracket is declared first and therefore ends last: the old children are already released and
// the list is empty when listeners are told.
template <class I, class C>
void CDimensionList<I, C>::clearItems() {
  const TDimensionUpdate bracket(*this);
  const std::vector<TDimensionChild<C>> old = std::exchange(_items, {});
  changed(ufViewData);
}

// Takes out a child that asked to go; a stranger is ignored. No change is reported from here. If
// it was the last child, the list has itself removed from its parent, so a line that loses its
// last dimension goes too.
template <class I, class C>
void CDimensionList<I, C>::removeChild(CDimensionObject* child) {
  const std::int32_t index = indexOfChild(child);
  if (index < 0) return;
  const IPtr<IInterface> keep = getIdentity();  // asking the parent may drop this list
  {
    // The inner block releases the child before the parent is asked to remove this list.
    const TDimensionChild<C> removed = std::move(_items[static_cast<std::size_t>(index)]);
    _items.erase(_items.begin() + index);
  }
  if (_items.empty()) CDimensionObject::removeChild(this);
}

// Each child is created by the factory named in the stream, with this list as controller. When a
// later child fails, those already read stay in the list.
template <class I, class C>
void CDimensionList<I, C>::read(IClassReader& reader) {
  _items.clear();
  // Every record begins with its factory name's length.
  const std::int32_t n = reader.readCount(4);
  for (std::int32_t i = 0; i < n; ++i) {
    IPtr<IInterface> intf = reader.readNewInterface(static_cast<IInterface*>(this));
    C* child = dynamic_cast<C*>(ImplementingObject(intf.get()));
    // A child with another parent would send its changes and removal requests elsewhere, so it is
    // refused along with one of the wrong type.
    if (!child || child->getParent() != this) throw EInvalidCast();
    _items.push_back(TDimensionChild<C>{std::move(intf), child});
  }
}

template <class I, class C>
void CDimensionList<I, C>::write(IClassWriter& writer) {
  writer.writeInteger(count());
  for (const TDimensionChild<C>& child : _items) writer.writeNewInterface(child.identity.get());
}

// The list's templates are defined in this source file, so the other units rely on these
// instantiations. A list of a further child type needs its own line here.
template class CDimensionList<INDimension, CDimension>;
template class CDimensionList<INDimensionLine, CDimensionLine>;
template class CDimensionList<INDimensionLayer, CDimensionLayer>;

// ---- CDimensionLine ----------------------------------------------------------------------------

CDimensionLine::CDimensionLine(IInterface* controller) : Implements(controller) {}

// A new line joins the current layer of the root it belongs to. Created outside such a tree, it
// starts without a layer.
CDimensionLine::CDimensionLine(IInterface* controller, double level, bool horizontal)
    : Implements(controller), _last_level(level), _horizontal(horizontal), _level(level) {
  if (CDimensions* root = findOwner<CDimensions>()) setLayerLink(root->layers()->current());
}

// Copies direction, level and layer but no dimensions; those can be brought over with merge.
CDimensionLine::CDimensionLine(IInterface* controller, const CDimensionLine& tmpl)
    : Implements(controller), _horizontal(tmpl._horizontal), _level(tmpl._level) {
  setLayerLink(tmpl._layer);
}

// The layer keeps plain pointers to its lines, so the line has to take itself off that list before
// it is gone.
CDimensionLine::~CDimensionLine() {
  setLayerLink(nullptr);
}

// Changes both sides of the link together: the line's pointer and hold, and the layer's list of
// lines. After the swap the local variable holds the old layer, which is therefore released only
// when the new link is complete. Null unlinks.
void CDimensionLine::setLayerLink(CDimensionLayer* layer) {
  if (layer == _layer) return;
  IPtr<IInterface> identity = layer ? layer->getIdentity() : nullptr;
  if (_layer) std::erase(_layer->_lines, this);
  _layer = layer;
  std::swap(_layerIdentity, identity);
  if (_layer) _layer->_lines.push_back(this);
}

CDimensionView* CDimensionLine::view() const {
  return dynamic_cast<CDimensionView*>(getParent());
}

IPtr<INDimensionView> CDimensionLine::getView() {
  return IPtr<INDimensionView>(view());
}

IPtr<INDimensionLayer> CDimensionLine::getLayer() {
  return IPtr<INDimensionLayer>(_layer);
}

// Null is accepted and leaves the line without a layer.
void CDimensionLine::setLayer(INDimensionLayer* layer) {
  CDimensionLayer* next = DimensionObjectOf<CDimensionLayer>(layer);
  // A layer of another project would outlive its own list here.
  if (next && next->findOwner<CDimensions>() != findOwner<CDimensions>()) throw EInvalidCast();
  if (next == _layer) return;
  setLayerLink(next);
  changed(ufViewData);
}

void CDimensionLine::setLevel(double level) {
  if (SameValue(level, _level)) return;
  _level = level;
  changed(ufViewData);
}

// The new dimension has both ends tied to nothing, so it is degenerated until the caller ties
// them. Adding it reports no change; tying does.
IPtr<INDimension> CDimensionLine::add() {
  return IPtr<INDimension>(addDimension());
}

// A dimension of another line is ignored. Removing the last one this way leaves an empty line in
// the view.
void CDimensionLine::remove(INDimension* dimension) {
  const std::int32_t index = indexOfChild(DimensionObjectOf<CDimension>(dimension));
  if (index >= 0) deleteAt(index);
}

CDimension* CDimensionLine::addDimension() {
  return append(make<CDimension>(static_cast<IInterface*>(this)));
}

CDimension* CDimensionLine::addCopy(const CDimension& dimension) {
  return append(make<CDimension>(static_cast<IInterface*>(this), dimension));
}

// The range starts from a real value, not from 0, which would stretch it. Dimensions 10 to 30 and
// 50 to 40 give 10 to 50. A line without dimensions returns the default range.
TFloatSpace CDimensionLine::extent() const {
  if (items().empty()) return {};
  const double first = items().front().object->start()->getValue();
  TFloatSpace range{first, first};
  for (const TDimensionChild<CDimension>& d : items()) {
    for (CDimensionEnd* end : {d.object->start(), d.object->stop()}) {
      const double value = end->getValue();
      range = UniteFloatSpaces(range, TFloatSpace{value, value});
    }
  }
  return range;
}

// Start and stop may lie in either order, so each pair is sorted before it is added: 50 to 40
// becomes the interval 40 to 50.
TFloatSpacer CDimensionLine::getSpaces() const {
  TFloatSpacer spacer;
  for (const TDimensionChild<CDimension>& d : items()) {
    const double a = d.object->start()->getValue();
    const double b = d.object->stop()->getValue();
    spacer.addInterval(std::min(a, b), std::max(a, b));
  }
  return spacer;
}

// Both lines need the same direction and layer, and each dimension of the other line must fall on
// free space here. With 0 to 10 taken, 20 to 30 fits but 5 to 15 does not. Levels are not
// compared.
bool CDimensionLine::canMerge(const CDimensionLine& other) const {
  if (other._horizontal != _horizontal || other._layer != _layer) return false;
  const TFloatSpacer spaces = getSpaces();
  return std::all_of(other.items().begin(), other.items().end(), [&](const TDimensionChild<CDimension>& d) {
    const double a = d.object->start()->getValue();
    const double b = d.object->stop()->getValue();
    return spaces.isFree(std::min(a, b), std::max(a, b));
  });
}

// Appends copies and leaves the other line as it was. It does not call canMerge, so overlaps are
// the caller's concern. The list is copied first because addCopy would grow the vector being
// walked, and one change is reported for all copies.
void CDimensionLine::merge(const CDimensionLine& other) {
  std::vector<TDimensionChild<CDimension>> copied = other.items();  // other may be this line
  for (const TDimensionChild<CDimension>& d : copied) addCopy(*d.object);
  if (!copied.empty()) changed(ufViewData);
}

// Saves the level with false and brings it back with true, so a save has to come before the
// restore. Neither reports a change.
void CDimensionLine::take_SPA(bool restore) {
  if (restore) {
    _level = _last_level;
  } else {
    _last_level = _level;
  }
}

// Expects the layers to be loaded already, since the line stores only a reference to one. The
// level is a plain double whatever the version, unlike the free value of an end.
void CDimensionLine::read(IClassReader& reader) {
  CDimensionList::read(reader);
  _horizontal = reader.readByte() != 0;
  _level = reader.readDouble();
  const IPtr<IInterface> layer = reader.readInterfaceRef();
  CDimensionLayer* found = layer ? dynamic_cast<CDimensionLayer*>(ImplementingObject(layer.get())) : nullptr;
  // No layer at all is allowed, but a reference to something else or to a layer under another root
  // is refused.
  if (layer && (!found || found->findOwner<CDimensions>() != findOwner<CDimensions>())) throw EInvalidCast();
  setLayerLink(found);
  _last_level = 0;
  _group = -1;
  _last_group = -1;
  _last_group_was_used = false;
}

void CDimensionLine::write(IClassWriter& writer) {
  CDimensionList::write(writer);
  writer.writeByte(_horizontal ? 1 : 0);
  writer.writeDouble(_level);
  writer.writeInterfaceRef(_layerIdentity.get());
}

// ---- CDimensionLayer ---------------------------------------------------------------------------

CDimensionLayer::CDimensionLayer(IInterface* controller) : Implements(controller) {}

CDimensionLayer::CDimensionLayer(IInterface* controller, std::string_view name)
    : Implements(controller), _name(name), _visible(true) {}

CDimensionLayers* CDimensionLayer::list() const {
  return dynamic_cast<CDimensionLayers*>(getParent());
}

// The iterator gets its own list of held lines, so lines may be removed or moved to another layer
// during the walk.
IPtr<IIterator<INDimensionLine>> CDimensionLayer::getEnumerator() {
  return make<CDimensionLineIterator>(_lines);
}

IPtr<INDimensionLine> CDimensionLayer::getItem(std::int32_t index) {
  if (index < 0 || index >= getCount()) throw ERangeError();
  return IPtr<INDimensionLine>(_lines[static_cast<std::size_t>(index)]);
}

IPtr<INDimensionLayers> CDimensionLayer::getLayers() {
  return IPtr<INDimensionLayers>(list());
}

// Gives -1 for a layer that is not in a list.
std::int32_t CDimensionLayer::getIndex() {
  const CDimensionLayers* layers = list();
  return layers ? layers->indexOfLayer(this) : -1;
}

// Shown means more than the visible flag: at least one line of the layer must lie in the current
// view. The setters use this to decide whether a change touches the picture.
bool CDimensionLayer::isShown() {
  if (!_visible) return false;
  const CDimensions* root = findOwner<CDimensions>();
  if (!root) return false;
  const CDimensionView* current = root->currentView();
  return std::any_of(_lines.begin(), _lines.end(),
                     [&](const CDimensionLine* l) { return l->view() == current; });
}

bool CDimensionLayer::isCurrent() {
  const CDimensionLayers* layers = list();
  return layers && layers->current() == this;
}

void CDimensionLayer::setName(std::string_view name) {
  if (name == _name) return;
  _name = name;
  changed(ufData);
}

// Delegates to the list, which throws on an index out of range; a layer without a list ignores the
// call.
void CDimensionLayer::setIndex(std::int32_t index) {
  if (CDimensionLayers* layers = list()) layers->moveLayer(this, index);
}

// Asked before and after, because hiding a layer makes isShown false and showing it makes it true;
// either case needs a redraw. With no line in the current view only the data changes.
void CDimensionLayer::setVisible(bool visible) {
  if (visible == _visible) return;
  const bool shownBefore = isShown();
  _visible = visible;
  changed(shownBefore || isShown() ? ufViewData : ufData);
}

// Removes the layer's lines from their views and keeps the layer. The flags are worked out first,
// since afterwards no line would be left to show. The lines are held and their list copied,
// because a line being destroyed takes itself out of _lines during the walk.
void CDimensionLayer::clear() {
  TNUpdateFlags flags = _lines.empty() ? ufPulse : ufPulse | ufData;
  if (isShown()) flags |= ufView;
  std::vector<IPtr<IInterface>> held;
  held.reserve(_lines.size());
  for (CDimensionLine* line : _lines) held.push_back(line->getIdentity());
  const std::vector<CDimensionLine*> lines = _lines;
  for (CDimensionLine* line : lines) line->anihilate();
  held.clear();  // the lines leave _lines as they go
  changed(flags);
}

void CDimensionLayer::setColor(TRGBA color) {
  if (color == _color) return;
  _color = color;
  changed(isShown() ? ufViewData : ufData);
}

// Streams older than Version612 have no colour, and the layer keeps the one it has.
void CDimensionLayer::read(IClassReader& reader) {
  _name = reader.readWideString();
  _visible = reader.readByte() != 0;
  if (IsAtLeast<Version612>(reader)) _color = ColorToRGBA(reader.readInteger());
}

void CDimensionLayer::write(IClassWriter& writer) {
  writer.writeWideString(_name);
  writer.writeByte(_visible ? 1 : 0);
  if (IsAtLeast<Version612>(writer)) {
    // Only the low 24 bits are stored: 0x80112233 is written as 0x00112233.
    writer.writeInteger(static_cast<std::int32_t>(_color.value() & 0x00FFFFFF));
  }
}

// ---- CDimensionLayers --------------------------------------------------------------------------

CDimensionLayers::CDimensionLayers(IInterface* controller) : Implements(controller) {
  // The list is never left without a layer; the other methods that can empty it put a new one in
  // as well.
  insertLayer(0, newLayerName());
}

// Counting starts after the number of layers and goes on while the name is taken. With "Слой 1"
// and "Слой 3" present, the count of 2 gives "Слой 3" first, which exists, and then "Слой 4".
std::string CDimensionLayers::newLayerName() const {
  std::int32_t n = count();
  std::string name;
  do {
    name = "Слой " + std::to_string(++n);
  } while (std::any_of(items().begin(), items().end(), [&](const TDimensionChild<CDimensionLayer>& l) {
    return l.object->getName() == name;
  }));
  return name;
}

// The index is clamped to the list, and the new layer becomes the current one. Callers report the
// change.
CDimensionLayer* CDimensionLayers::insertLayer(std::int32_t index, std::string_view name) {
  auto& layers = mutableItems();
  const std::int32_t at = std::clamp(index, 0, count());
  CDimensionLayer* layer = make<CDimensionLayer>(static_cast<IInterface*>(this), name);
  layers.insert(layers.begin() + at, HoldDimensionChild(layer));
  _currentIx = at;
  return layer;
}

CDimensionLayer* CDimensionLayers::current() const {
  return _currentIx >= 0 && _currentIx < count() ? object(_currentIx) : nullptr;
}

IPtr<INDimensionLayer> CDimensionLayers::getCurrent() {
  return IPtr<INDimensionLayer>(current());
}

// A null or foreign layer is not found and leaves the current one as it is.
void CDimensionLayers::setCurrent(INDimensionLayer* layer) {
  const std::int32_t index = indexOfLayer(DimensionObjectOf<CDimensionLayer>(layer));
  if (index >= 0) setCurrentIndex(index);
}

// An index out of range is ignored rather than thrown. Only a pulse is sent, as no layer's data
// changed.
void CDimensionLayers::setCurrentIndex(std::int32_t index) {
  if (index < 0 || index >= count() || index == _currentIx) return;
  _currentIx = index;
  changed(ufPulse);
}

// The new layer goes directly after the current one and becomes current itself.
IPtr<INDimensionLayer> CDimensionLayers::add() {
  CDimensionLayer* layer = insertLayer(_currentIx + 1, newLayerName());
  changed(ufData);
  return IPtr<INDimensionLayer>(layer);
}

// Removes the layer together with its lines. The flags are taken while the lines are still there,
// and the bracket joins the changes of the steps into one notification.
void CDimensionLayers::remove(INDimensionLayer* layer) {
  CDimensionLayer* removed = DimensionObjectOf<CDimensionLayer>(layer);
  const std::int32_t index = indexOfLayer(removed);
  if (index < 0) return;
  const TNUpdateFlags flags = removed->isShown() ? ufViewData : ufData;
  const TDimensionUpdate bracket(*this);
  // The current layer stays current unless it is the one removed.
  if (_currentIx > 0 && (index < _currentIx || (index == _currentIx && index == count() - 1))) --_currentIx;
  const IPtr<IInterface> keep = removed->getIdentity();
  removed->clear();
  auto& layers = mutableItems();
  layers.erase(layers.begin() + index);
  if (layers.empty()) insertLayer(0, newLayerName());
  changed(flags);
}

// Ends with one fresh layer, which is current. The list of layers is copied so that each stays
// alive while its lines are taken out.
void CDimensionLayers::clear() {
  const TDimensionUpdate bracket(*this);
  _currentIx = 0;
  // Dropped layers take their lines out of the views.
  const std::vector<TDimensionChild<CDimensionLayer>> old = items();
  for (const TDimensionChild<CDimensionLayer>& layer : old) layer.object->clear();
  clearItems();
  insertLayer(0, newLayerName());
}

// The index is the position after the move: with A, B, C, moving A to 2 gives B, C, A. A foreign
// layer is ignored, but a bad index throws.
void CDimensionLayers::moveLayer(CDimensionLayer* layer, std::int32_t index) {
  const std::int32_t from = indexOfLayer(layer);
  if (from < 0) return;
  checked(index);
  if (index == from) return;
  CDimensionLayer* currentLayer = current();
  auto& layers = mutableItems();
  TDimensionChild<CDimensionLayer> moved = std::move(layers[static_cast<std::size_t>(from)]);
  layers.erase(layers.begin() + from);
  layers.insert(layers.begin() + index, std::move(moved));
  // The same layer stays current wherever the move put it.
  _currentIx = indexOfLayer(currentLayer);
  changed(ufData);
}

// The list's own listeners are told first, then the change goes on to the root.
void CDimensionLayers::notifyChange(TNUpdateFlags flags) {
  for (const IPtr<IDimensionLayersEvents>& target : EventTargets<IDimensionLayersEvents>(this)) {
    target->layersChanged(this, flags);
  }
  CDimensionList::notifyChange(flags);
}

// The stored current index is not trusted to fit the layers read; one out of range becomes 0.
void CDimensionLayers::read(IClassReader& reader) {
  const TDimensionUpdate bracket(*this);
  try {
    CDimensionList::read(reader);
    _currentIx = reader.readInteger();
  } catch (...) {
    // What was read stays; the list keeps a layer and a current one.
    if (count() == 0) insertLayer(0, newLayerName());
    if (!current()) _currentIx = 0;
    throw;
  }
  if (count() == 0) insertLayer(0, newLayerName());
  if (!current()) _currentIx = 0;
  changed(ufData);
}

void CDimensionLayers::write(IClassWriter& writer) {
  CDimensionList::write(writer);
  writer.writeInteger(_currentIx);
}

// ---- CDimensionLineIterator --------------------------------------------------------------------

CDimensionLineIterator::CDimensionLineIterator(const std::vector<CDimensionLine*>& lines) {
  // Each line is held, so it stays valid for the iterator even after its layer has lost it.
  _lines.reserve(lines.size());
  for (CDimensionLine* line : lines) _lines.emplace_back(line);
}

IPtr<INDimensionLine> CDimensionLineIterator::getCurrent() {
  if (_current < 0 || _current >= static_cast<std::int32_t>(_lines.size())) throw ERangeError();
  return _lines[static_cast<std::size_t>(_current)];
}

bool CDimensionLineIterator::moveNext() {
  // The position stops one past the last line, so further calls keep returning false without
  // running on.
  if (_current < static_cast<std::int32_t>(_lines.size())) ++_current;
  return _current < static_cast<std::int32_t>(_lines.size());
}

// ---- CDimensions -------------------------------------------------------------------------------

CDimensions::CDimensions(IInterface* controller) : Implements(controller) {
  // Views are stored at the index of their orientation, which view() relies on when it looks one
  // up.
  for (std::uint8_t o = voCustom; o <= voE; ++o) {
    _items[o] =
        HoldDimensionChild(CreateDimensionView(AsController(this), static_cast<TNViewOrientation>(o)));
  }
  _layers = HoldDimensionChild(make<CDimensionLayers>(AsController(this)));
}

CDimensions::~CDimensions() {
  // The lines go first, so that no layer outlives the list that owns it.
  for (TDimensionChild<CDimensionView>& view : _items) {
    view.object->orphan();
    view = {};
  }
  _layers.object->orphan();
  _layers = {};
}

CDimensionView* CDimensions::view(TNViewOrientation orientation) const {
  if (orientation > voE) throw ERangeError();
  return _items[orientation].object;
}

// The selection consists of indices, which would point at other lines in the new view, so it is
// cleared. No change is reported.
void CDimensions::setOrientation(TNViewOrientation orientation) {
  if (orientation > voE) throw ERangeError();
  if (orientation == _orientation) return;
  _orientation = orientation;
  ClearDimensionSelection();
}

IPtr<IIterator<INDimensionView>> CDimensions::getEnumerator() {
  return make<CDimensionViewIterator>(this);
}

IPtr<INDimensionView> CDimensions::getView(TNViewOrientation orientation) {
  return IPtr<INDimensionView>(view(orientation));
}

IPtr<INDimensionView> CDimensions::getCurrent() {
  return IPtr<INDimensionView>(currentView());
}

IPtr<INDimensionLayers> CDimensions::getLayers() {
  return IPtr<INDimensionLayers>(layers());
}

// Clearing the layers already takes their lines out of the views; the views are cleared afterwards
// for lines that have no layer. Listeners hear of it once the bracket ends.
void CDimensions::clear() {
  const TDimensionUpdate bracket(*this);
  layers()->clear();
  for (const TDimensionChild<CDimensionView>& view : _items) view.object->clear();
}

void CDimensions::notifyChange(TNUpdateFlags flags) {
  for (const IPtr<IDimensionsEvents>& target : EventTargets<IDimensionsEvents>(this)) {
    target->dimensionsChanged(this, flags);
  }
  CDimensionObject::notifyChange(flags);
}

// The layers must come first, as the lines in the views look up theirs by reference. The number of
// views is fixed and not part of the stream, so write has to keep the same order.
void CDimensions::read(IClassReader& reader) {
  layers()->read(reader);
  for (const TDimensionChild<CDimensionView>& view : _items) view.object->read(reader);
}

void CDimensions::write(IClassWriter& writer) {
  layers()->write(writer);
  for (const TDimensionChild<CDimensionView>& view : _items) view.object->write(writer);
}

// ---- CDimensionViewIterator --------------------------------------------------------------------

CDimensionViewIterator::CDimensionViewIterator(CDimensions* root)
    : Implements(static_cast<IInterface*>(root)), _root(root) {}

IPtr<INDimensionView> CDimensionViewIterator::getCurrent() {
  if (_position >= 7) throw ERangeError();
  return _root->getView(static_cast<TNViewOrientation>(_position++));
}

// ---- The factories -----------------------------------------------------------------------------

namespace {

// The controller becomes the parent when it is a dimension object; CDimensionList::read depends on
// that.
IPtr<IInterface> NewDimension(IInterface* controller) {
  return make<CDimension>(controller)->getIdentity();
}

IPtr<IInterface> NewDimensionLine(IInterface* controller) {
  return make<CDimensionLine>(controller)->getIdentity();
}

IPtr<IInterface> NewDimensionLayer(IInterface* controller) {
  return make<CDimensionLayer>(controller)->getIdentity();
}

// A root has no owner in the tree, whoever asks for it.
IPtr<IInterface> NewDimensions(IInterface*) {
  return make<CDimensions>(nullptr)->getIdentity();
}

}  // namespace

// The names are part of the stored format: a stream names the factory of each child, so a renamed
// one can no longer be found for existing data.
void RegisterDimensionFactories() {
  IClassFactoryRegistry& registry = GetClassFactoryRegistry();
  registry.registerFactory(NewDimension, "dimensions.dimension");
  registry.registerFactory(NewDimensionLine, "dimensions.line");
  registry.registerFactory(NewDimensionLayer, "dimensions.layer");
  registry.registerFactory(NewDimensions, "dimensions.dimensions");
}

// Factories are taken out by function, in the reverse order of registration.
void UnregisterDimensionFactories() {
  IClassFactoryRegistry& registry = GetClassFactoryRegistry();
  registry.unregister(NewDimensions);
  registry.unregister(NewDimensionLayer);
  registry.unregister(NewDimensionLine);
  registry.unregister(NewDimension);
}

}  // namespace quorix
