// The dimensions of a project: chains of measurements along one axis of a view, each end tied to
// an edge of an entity (so it follows the entity) or fixed at a coordinate. The tree:
//
//   CDimensions (the root, one per project)
//     seven CDimensionView, one per view orientation (created with the root, never removed)
//       CDimensionLine: a level across the measuring axis, horizontal or vertical, on a layer
//         CDimension: two CDimensionEnd
//     CDimensionLayers: the named layers (at least one), one of them current
//
// Ownership: a parent holds each child through the child's own IInterface. Every other interface of
// a child counts on the child and on the whole branch above it, so a plug-in holding an
// INDimension keeps that dimension, its line, its view and the root alive, even after the dimension
// has left its line.
//
// Changes travel up the tree through changed (flags) and are held by every level that has an open
// update bracket; the root tells its IDimensionsEvents targets. All values are plug-in units
// (metres): entity boxes times 0.0001.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/list.h"
#include "core/base/types.h"
#include "core/base/update.h"
#include "core/geometry/math_aabb.h"
#include "core/geometry/math_vector.h"
#include "core/geometry/papi_structure.h"
#include "core/raster/graphics_colors.h"
#include "core/stream/class_io.h"
#include "scene/dimensions/pimp_structure_dimensions_spacer.h"
#include "scene/entities/figures.h"

namespace quorix {

// ---- The selection of the dimension tools ------------------------------------------------------

// A line of the current view (-1: nothing) and a dimension on it (-1: the whole line).
struct TDimensionSelection {
  std::int32_t dsLine = -1;
  std::int32_t dsDimension = -1;
};

// Shared by the dimension tools of every view of every project.
extern TDimensionSelection DimensionSelection;

void ClearDimensionSelection();
bool IsDimensionSelectionEmpty();
bool IsDimensionLineSelected();
bool IsDimensionSelected();
bool SameDimensionSelection(const TDimensionSelection& a, const TDimensionSelection& b);

// What a point of the screen hits.
enum TCorrelation : std::uint8_t {
  correlationNone,
  correlationLine,
  correlationDimension,
  correlationStart,
  correlationStop
};

// ---- The plug-in interfaces --------------------------------------------------------------------

struct INDimension;
struct INDimensionLine;
struct INDimensionView;
struct INDimensions;
struct INDimensionLayer;
struct INDimensionLayers;

// A list of children: getEnumerator, getCount, getItem. An index outside the list raises
// ERangeError.
template <class T>
struct INDimensionList : virtual IIterable<T> {};

struct INDimension : virtual IInterface {
  static constexpr TGUID iid = "{0E8F5A27-61C4-4B3D-9A02-7C5B3E18D6F2}"_guid;
  virtual IPtr<INDimensionLine> getLine() = 0;
  virtual IPtr<INDimensionEnd> getStart() = 0;
  virtual IPtr<INDimensionEnd> getStop() = 0;
};

struct INDimensionLine : virtual INDimensionList<INDimension> {
  static constexpr TGUID iid = "{C4A2E9B0-3D57-4F18-B6E1-58F0A2C7D934}"_guid;
  virtual IPtr<INDimensionView> getView() = 0;
  virtual IPtr<INDimensionLayer> getLayer() = 0;
  virtual double getLevel() = 0;
  virtual bool getHorizontal() = 0;
  virtual void setLayer(INDimensionLayer* layer) = 0;
  virtual void setLevel(double level) = 0;
  // A new dimension at the end of the line, both ends tied to nothing; nothing is reported.
  virtual IPtr<INDimension> add() = 0;
  // Takes the dimension off the line; the line stays, also when emptied.
  virtual void remove(INDimension* dimension) = 0;
};

struct INDimensionView : virtual INDimensionList<INDimensionLine> {
  static constexpr TGUID iid = "{93D7B1F4-2A6C-4E0B-8F35-D1C6A4E72B58}"_guid;
  virtual IPtr<INDimensions> getDimensions() = 0;
  virtual std::string getName() = 0;
  virtual std::string getCaption() = 0;
  virtual TNViewOrientation getOrientation() = 0;
  // The distance kept between neighbouring lines.
  virtual double getSpacing() = 0;
  // A new line at level 0 on the current layer; nothing is reported.
  virtual IPtr<INDimensionLine> addLine(bool horizontal) = 0;
  // Keeps its place among the operations; it does nothing.
  virtual void reserved() = 0;
  virtual void clear() = 0;
  virtual float2 toPlane(double x, double y, double z) = 0;
  virtual double tieValue(INEntity* entity, TNDimensionTie tie, bool horizontal) = 0;
};

struct INDimensions : virtual IInterface {
  static constexpr TGUID iid = "{5F61C8A3-B0E4-4D27-9C1A-E37B28D05F46}"_guid;
  // The seven views in orientation order.
  virtual IPtr<IIterator<INDimensionView>> getEnumerator() = 0;
  virtual IPtr<INDimensionView> getView(TNViewOrientation orientation) = 0;
  virtual IPtr<INDimensionView> getCurrent() = 0;
  virtual IPtr<INDimensionLayers> getLayers() = 0;
  virtual void clear() = 0;
};

struct INDimensionLayer : virtual INDimensionList<INDimensionLine> {
  static constexpr TGUID iid = "{2C94E7D1-8B3F-4A60-A5D2-6E0F19B3C8A7}"_guid;
  virtual IPtr<INDimensionLayers> getLayers() = 0;
  virtual std::string getName() = 0;
  virtual std::int32_t getIndex() = 0;
  virtual bool getVisible() = 0;
  // Visible, with a line in the root's current view.
  virtual bool isShown() = 0;
  virtual bool isCurrent() = 0;
  virtual void setName(std::string_view name) = 0;
  virtual void setIndex(std::int32_t index) = 0;
  virtual void setVisible(bool visible) = 0;
  // Removes every line of the layer from its view.
  virtual void clear() = 0;
  virtual TRGBA getColor() = 0;
  virtual void setColor(TRGBA color) = 0;
};

struct INDimensionLayers : virtual INDimensionList<INDimensionLayer> {
  static constexpr TGUID iid = "{800EB8D2-62B3-43F1-B8E2-43AFB62AE200}"_guid;
  virtual IPtr<INDimensionLayer> getCurrent() = 0;
  virtual std::int32_t getCurrentIndex() = 0;
  virtual void setCurrent(INDimensionLayer* layer) = 0;
  virtual void setCurrentIndex(std::int32_t index) = 0;
  // A new layer after the current one, made current.
  virtual IPtr<INDimensionLayer> add() = 0;
  virtual void remove(INDimensionLayer* layer) = 0;
  virtual void clear() = 0;
};

// Fired by the root; the project container answers it.
struct IDimensionsEvents : virtual IInterface {
  static constexpr TGUID iid = "{258F3A99-787B-4187-B7EF-66B6C8AD4EC0}"_guid;
  virtual void dimensionsChanged(INDimensions* sender, TNUpdateFlags flags) = 0;
};

// Fired by the layer list before the change goes on to the root.
struct IDimensionLayersEvents : virtual IInterface {
  static constexpr TGUID iid = "{CDD54E6C-4294-4DF0-A978-6B9AFACF7674}"_guid;
  virtual void layersChanged(INDimensionLayers* sender, TNUpdateFlags flags) = 0;
};

// ---- The objects -------------------------------------------------------------------------------

class CDimension;
class CDimensionLine;
class CDimensionLayer;
class CDimensionLayers;
class CDimensionView;
class CDimensions;

// Changes reported by most operations: what is drawn and what is stored.
inline constexpr TNUpdateFlags ufViewData = ufView | ufData;

class CDimensionObject : public Implements<TSafeContainedObject, IStructureUpdate> {
 public:
  // controller: the parent in the tree, nil for the root.
  explicit CDimensionObject(IInterface* controller);

  // Every face but the own IInterface counts on the object and on its parent.
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;

  void beginUpdate() override;
  void endUpdate() override;
  // Outside a bracket the change goes out at once; inside, its flags join the pending ones.
  void changed(TNUpdateFlags flags) override;

  // Passes the change on to the parent.
  virtual void notifyChange(TNUpdateFlags flags);
  // Asks the parent to remove this object; lists override it to remove the child.
  virtual void removeChild(CDimensionObject* child);
  // Takes the object out of its parent.
  void anihilate();

  CDimensionObject* getParent() const noexcept { return _parent; }
  // What this object is, without a cast: ends ask on every value.
  virtual CDimensionLine* asLine() noexcept { return nullptr; }
  virtual CDimensionView* asView() noexcept { return nullptr; }
  // The own IInterface, through which parents hold the object.
  IPtr<IInterface> getIdentity();
  // A parent that goes first (a stream reader may still hold the child) forgets itself here.
  void orphan() noexcept {
    _controller = nullptr;
    _parent = nullptr;
  }

  // The nearest object of class T up the tree, this one included.
  template <class T>
  T* findOwner() {
    for (CDimensionObject* o = this; o; o = o->_parent) {
      if (auto* found = dynamic_cast<T*>(o)) return found;
    }
    return nullptr;
  }

 private:
  IInterface* _controller;
  CDimensionObject* _parent;
  TSimpleLock _update_lock;
  TNUpdateFlags _flags = 0;
};

// Opens an update bracket on the object for its own lifetime.
class TDimensionUpdate {
 public:
  explicit TDimensionUpdate(CDimensionObject& object) : _object(object) { _object.beginUpdate(); }
  ~TDimensionUpdate() { _object.endUpdate(); }
  TDimensionUpdate(const TDimensionUpdate&) = delete;
  TDimensionUpdate& operator=(const TDimensionUpdate&) = delete;

 private:
  CDimensionObject& _object;
};

// The object a list holds, with the reference that keeps it.
template <class C>
struct TDimensionChild {
  IPtr<IInterface> identity;
  C* object = nullptr;
};

template <class C>
TDimensionChild<C> HoldDimensionChild(C* object) {
  return TDimensionChild<C>{object->getIdentity(), object};
}

class CDimensionEnd final : public Implements<CDimensionObject, IEntityEvents, IStreamable, INDimensionEnd> {
 public:
  explicit CDimensionEnd(IInterface* controller);
  // A copy of the template, tie and guard included.
  CDimensionEnd(IInterface* controller, const CDimensionEnd& tmpl);
  ~CDimensionEnd() override;

  void entityDetached(TEntity* entity) override;

  // An end is stored inside its dimension.
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  IPtr<INDimension> getDimension() override;
  IPtr<INEntity> getEntity() override { return _entity; }
  TNDimensionTie getTie() override { return _tie; }
  double getValue() override;
  void do_tie(INEntity* entity, TNDimensionTie tie) override;
  void do_tie(double value) override;

  INEntity* entity() const noexcept { return _entity; }
  TEntity* entityObject() const noexcept { return _entityObject; }
  bool getFreestyle() const noexcept { return _freestyle; }
  TNDimensionTie tie() const noexcept { return _tie; }
  // The fixed coordinate of a freestyle end.
  double freeValue() const noexcept { return _value; }
  // Moves the guard from the old entity to the new one.
  void setEntity(INEntity* entity);

 private:
  INEntity* _entity = nullptr;  // uncounted: the guard tells when it goes
  TEntity* _entityObject = nullptr;
  TNDimensionTie _tie = dtFirst;
  bool _freestyle = false;
  double _value = 0;
};

class CDimension final : public Implements<CDimensionObject, IStreamableEx, IStreamable, INDimension> {
 public:
  explicit CDimension(IInterface* controller);
  CDimension(IInterface* controller, const CDimension& tmpl);
  ~CDimension() override;

  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;
  std::string getFactoryName() override { return "dimensions.dimension"; }

  IPtr<INDimensionLine> getLine() override;
  IPtr<INDimensionEnd> getStart() override { return _start.object; }
  IPtr<INDimensionEnd> getStop() override { return _stop.object; }

  CDimensionEnd* start() const noexcept { return _start.object; }
  CDimensionEnd* stop() const noexcept { return _stop.object; }
  // Both ends at one place: freestyle at the same value, or tied to the same edge.
  bool degenerated() const;

  // Written by the last drawing.
  TRect _rect_full{};
  TRect _rect_start{};
  TRect _rect_stop{};
  TAABB _aabb{};
  // The value text of the last drawing, kept while neither the length nor the display format
  // changes: formatting every label anew would cost more than the rest of a frame.
  std::string _label_text;
  double _label_length = -1;
  std::uint64_t _label_format = 0;

 private:
  TDimensionChild<CDimensionEnd> _start;
  TDimensionChild<CDimensionEnd> _stop;
};

// The children of one kind, in order, stored as a count and their interface records.
template <class I, class C>
class CDimensionList : public CDimensionObject,
                       public virtual INDimensionList<I>,
                       public virtual IStreamable {
 public:
  using CDimensionObject::CDimensionObject;
  ~CDimensionList() override {
    for (const TDimensionChild<C>& child : _items) child.object->orphan();
  }

  IPtr<IIterator<I>> getEnumerator() override {
    return make<CListIterator<I>>(IPtr<IIterable<I>>(static_cast<IIterable<I>*>(this)));
  }
  std::int32_t getCount() override { return count(); }
  IPtr<I> getItem(std::int32_t index) override { return IPtr<I>(object(checked(index))); }

  std::int32_t count() const noexcept { return static_cast<std::int32_t>(_items.size()); }
  C* object(std::int32_t index) const { return _items[static_cast<std::size_t>(index)].object; }
  const std::vector<TDimensionChild<C>>& items() const noexcept { return _items; }
  // The position of the child, -1 when it is not listed.
  std::int32_t indexOfChild(const CDimensionObject* child) const;

  // Appends the child (made with this list as controller); nothing is reported.
  C* append(C* child);
  // Deletes the child at index (ERangeError outside the list) and reports it.
  void deleteAt(std::int32_t index);
  // Removes every child, reporting once.
  void clearItems();

  // Takes the child out without a report; an emptied list asks its own parent to remove it.
  void removeChild(CDimensionObject* child) override;

  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

 protected:
  // IStreamable is a virtual base here, shared with the IStreamableEx of the stored lists.
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<IStreamable>(this, iid, obj) || CDimensionObject::getInterface(iid, obj);
  }
  std::int32_t checked(std::int32_t index) const;
  std::vector<TDimensionChild<C>>& mutableItems() noexcept { return _items; }

 private:
  std::vector<TDimensionChild<C>> _items;
};

class CDimensionLine final
    : public Implements<CDimensionList<INDimension, CDimension>, IStreamableEx, INDimensionLine> {
 public:
  explicit CDimensionLine(IInterface* controller);
  // On the current layer of the root.
  CDimensionLine(IInterface* controller, double level, bool horizontal);
  // The template's level, direction and layer; no dimensions.
  CDimensionLine(IInterface* controller, const CDimensionLine& tmpl);
  ~CDimensionLine() override;

  std::string getFactoryName() override { return "dimensions.line"; }
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  IPtr<INDimensionView> getView() override;
  IPtr<INDimensionLayer> getLayer() override;
  double getLevel() override { return _level; }
  bool getHorizontal() override { return _horizontal; }
  void setLayer(INDimensionLayer* layer) override;
  void setLevel(double level) override;
  IPtr<INDimension> add() override;
  void remove(INDimension* dimension) override;

  CDimension* addDimension();
  CDimension* addCopy(const CDimension& dimension);
  // The smallest and the largest end value of the line's dimensions; 0 for an empty line.
  TFloatSpace extent() const;
  double getStart() const { return extent()._min; }
  double getStop() const { return extent()._max; }
  TFloatSpacer getSpaces() const;
  // Same direction and layer, and no dimension of other overlapping one of this line.
  bool canMerge(const CDimensionLine& other) const;
  // Appends copies of other's dimensions; other is left as it is.
  void merge(const CDimensionLine& other);
  // With restore the level goes back to the snapshot, else the snapshot takes the level.
  void take_SPA(bool restore);

  CDimensionView* view() const;
  CDimensionLine* asLine() noexcept override { return this; }
  double level() const noexcept { return _level; }
  bool horizontal() const noexcept { return _horizontal; }
  CDimensionLayer* layer() const noexcept { return _layer; }
  // Joins the layer's lines (leaving the old layer's) without a report.
  void setLayerLink(CDimensionLayer* layer);
  void setHorizontal(bool horizontal) noexcept { _horizontal = horizontal; }

  TRect _rect_full{};
  std::int32_t _int_level = 0;
  double _last_level = 0;
  std::int32_t _group = -1;
  std::int32_t _last_group = -1;
  bool _last_group_was_used = false;

 private:
  bool _horizontal = false;
  double _level = 0;
  IPtr<IInterface> _layerIdentity;
  CDimensionLayer* _layer = nullptr;
};

class CDimensionLayer final
    : public Implements<CDimensionObject, IStreamableEx, IStreamable, INDimensionLayer> {
 public:
  // Unnamed and hidden, as the factory makes it before reading.
  explicit CDimensionLayer(IInterface* controller);
  CDimensionLayer(IInterface* controller, std::string_view name);

  std::string getFactoryName() override { return "dimensions.layer"; }
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;

  IPtr<IIterator<INDimensionLine>> getEnumerator() override;
  std::int32_t getCount() override { return static_cast<std::int32_t>(_lines.size()); }
  IPtr<INDimensionLine> getItem(std::int32_t index) override;

  IPtr<INDimensionLayers> getLayers() override;
  std::string getName() override { return _name; }
  std::int32_t getIndex() override;
  bool getVisible() override { return _visible; }
  bool isShown() override;
  bool isCurrent() override;
  void setName(std::string_view name) override;
  void setIndex(std::int32_t index) override;
  void setVisible(bool visible) override;
  void clear() override;
  TRGBA getColor() override { return _color; }
  void setColor(TRGBA color) override;

  const std::vector<CDimensionLine*>& lines() const noexcept { return _lines; }
  CDimensionLayers* list() const;

 private:
  friend class CDimensionLine;

  std::string _name;
  bool _visible = false;
  std::vector<CDimensionLine*> _lines;  // the lines on this layer, not held
  TRGBA _color{0, 0, 0, 1};
};

class CDimensionLayers final
    : public Implements<CDimensionList<INDimensionLayer, CDimensionLayer>, INDimensionLayers> {
 public:
  // Starts with one current layer.
  explicit CDimensionLayers(IInterface* controller);

  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;
  void notifyChange(TNUpdateFlags flags) override;

  IPtr<INDimensionLayer> getCurrent() override;
  std::int32_t getCurrentIndex() override { return _currentIx; }
  void setCurrent(INDimensionLayer* layer) override;
  void setCurrentIndex(std::int32_t index) override;
  IPtr<INDimensionLayer> add() override;
  void remove(INDimensionLayer* layer) override;
  void clear() override;

  // "Слой n" with the first n from the count up that no layer has.
  std::string newLayerName() const;
  CDimensionLayer* insertLayer(std::int32_t index, std::string_view name);
  std::int32_t indexOfLayer(const CDimensionLayer* layer) const { return indexOfChild(layer); }
  void moveLayer(CDimensionLayer* layer, std::int32_t index);
  CDimensionLayer* current() const;

 private:
  std::int32_t _currentIx = 0;
};

// Walks the lines of a layer as they were when it was made.
class CDimensionLineIterator final : public Implements<TSafeInterfacedObject, IIterator<INDimensionLine>> {
 public:
  explicit CDimensionLineIterator(const std::vector<CDimensionLine*>& lines);

  IPtr<IIterator<INDimensionLine>> getEnumerator() override { return this; }
  IPtr<INDimensionLine> getCurrent() override;
  bool moveNext() override;

 private:
  std::vector<IPtr<INDimensionLine>> _lines;
  std::int32_t _current = -1;
};

class CDimensions final : public Implements<CDimensionObject, IStreamableEx, IStreamable, INDimensions> {
 public:
  explicit CDimensions(IInterface* controller);
  ~CDimensions() override;

  std::string getFactoryName() override { return "dimensions.dimensions"; }
  void read(IClassReader& reader) override;
  void write(IClassWriter& writer) override;
  void notifyChange(TNUpdateFlags flags) override;

  IPtr<IIterator<INDimensionView>> getEnumerator() override;
  IPtr<INDimensionView> getView(TNViewOrientation orientation) override;
  IPtr<INDimensionView> getCurrent() override;
  IPtr<INDimensionLayers> getLayers() override;
  void clear() override;

  CDimensionView* view(TNViewOrientation orientation) const;
  CDimensionView* currentView() const { return view(_orientation); }
  CDimensionLayers* layers() const noexcept { return _layers.object; }
  TNViewOrientation getOrientation() const noexcept { return _orientation; }
  // A new orientation forgets the dimension selection.
  void setOrientation(TNViewOrientation orientation);

 private:
  TDimensionChild<CDimensionView> _items[7];
  TDimensionChild<CDimensionLayers> _layers;
  TNViewOrientation _orientation = voCustom;
};

// The seven views of a root, in orientation order. It advances on getCurrent.
class CDimensionViewIterator final : public Implements<TSafeControlledObject, IIterator<INDimensionView>> {
 public:
  explicit CDimensionViewIterator(CDimensions* root);

  IPtr<IIterator<INDimensionView>> getEnumerator() override { return this; }
  IPtr<INDimensionView> getCurrent() override;
  bool moveNext() override { return _position < 7; }

 private:
  CDimensions* _root;
  std::int32_t _position = 0;
};

// The object behind a plug-in's interface, or nullptr for nullptr; EInvalidCast for anything else.
template <class C>
C* DimensionObjectOf(IInterface* intf) {
  if (!intf) return nullptr;
  auto* object = dynamic_cast<C*>(ImplementingObject(intf));
  if (!object) throw EInvalidCast();
  return object;
}

// The entity behind a plug-in's entity; nullptr for nullptr, EInvalidCast for anything else.
TEntity* DimensionEntityOf(INEntity* entity);

// Registers "dimensions.dimension", "dimensions.line", "dimensions.layer" and
// "dimensions.dimensions", in this order, with the class factory registry.
void RegisterDimensionFactories();
void UnregisterDimensionFactories();

}  // namespace quorix
