// A dimension tree of the plug-in interfaces for the actions to work on: one current view of a
// chosen orientation that maps (x, y, z) to (x, y) and measures an entity's dimension box, lines
// that keep their dimensions, and ends that keep what they were tied to.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/interfaced_objects.h"
#include "core/base/list.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "tests/support/fake_structure.h"

namespace quorix::test {

// The iterator gets its own copy of the list, so lines or dimensions added or removed during a
// walk do not disturb it.
template <class T>
IPtr<IIterator<T>> IterateOver(const std::vector<IPtr<T>>& items) {
  return make<CArrayIterator<T>>(std::make_shared<const std::vector<IPtr<T>>>(items));
}

template <class T>
IPtr<T> ItemOf(const std::vector<IPtr<T>>& items, std::int32_t index) {
  // Checks negative numbers before the conversion to an unsigned index, which would turn -1 into a
  // huge value. An empty list refuses every index.
  if (index < 0 || index >= static_cast<std::int32_t>(items.size())) throw ERangeError();
  return items[static_cast<std::size_t>(index)];
}

class TFakeView;

// Remembers the last tie and works out its value on request. View and entity are plain pointers,
// so both have to outlive the use of the end. Asking for the parent dimension raises, as do the
// other calls this tree does not support.
class TFakeEnd final : public Implements<TSafeInterfacedObject, INDimensionEnd> {
 public:
  TFakeEnd(INDimensionView* view, bool horizontal) : _view(view), _horizontal(horizontal) {}
  INEntity* entity = nullptr;
  TNDimensionTie tie = dtFirst;

  IPtr<INDimension> getDimension() override { throw EAbstractError(); }
  IPtr<INEntity> getEntity() override { return entity; }
  TNDimensionTie getTie() override { return tie; }
  double getValue() override;
  void do_tie(INEntity* e, TNDimensionTie t) override {
    entity = e;
    tie = t;
  }
  // Tying to a plain number only drops the entity. The number is not kept, and getValue answers 0
  // afterwards.
  void do_tie(double) override { entity = nullptr; }

 private:
  INDimensionView* _view;
  bool _horizontal;
};

class TFakeDimension final : public Implements<TSafeInterfacedObject, INDimension> {
 public:
  // Both ends exist from the start and share the line's direction, so a caller can tie them as
  // soon as add returns.
  TFakeDimension(INDimensionView* view, bool horizontal)
      : start(make<TFakeEnd>(view, horizontal)), stop(make<TFakeEnd>(view, horizontal)) {}
  IPtr<TFakeEnd> start, stop;

  IPtr<INDimensionLine> getLine() override { throw EAbstractError(); }
  IPtr<INDimensionEnd> getStart() override { return start; }
  IPtr<INDimensionEnd> getStop() override { return stop; }
};

class TFakeLine final : public Implements<TSafeInterfacedObject, INDimensionLine> {
 public:
  TFakeLine(INDimensionView* view, bool horizontal) : _view(view), _horizontal(horizontal) {}
  std::vector<IPtr<INDimension>> dimensions;
  double level = 0;
  // Raises on the dimension of this number (counted from 1); 0 never.
  int failAt = 0;

  IPtr<IIterator<INDimension>> getEnumerator() override { return IterateOver(dimensions); }
  std::int32_t getCount() override { return static_cast<std::int32_t>(dimensions.size()); }
  IPtr<INDimension> getItem(std::int32_t index) override { return ItemOf(dimensions, index); }
  IPtr<INDimensionView> getView() override { return _view; }
  IPtr<INDimensionLayer> getLayer() override { throw EAbstractError(); }
  double getLevel() override { return level; }
  bool getHorizontal() override { return _horizontal; }
  void setLayer(INDimensionLayer*) override {}
  void setLevel(double value) override { level = value; }
  IPtr<INDimension> add() override {
    // Compares the number the new dimension would get: with failAt = 2 the first add succeeds and
    // the second raises. The check comes before the insertion, so the line still holds one
    // dimension, and another try raises again.
    if (static_cast<int>(dimensions.size()) + 1 == failAt) throw EInvalidOp();
    dimensions.emplace_back(make<TFakeDimension>(_view, _horizontal));
    return dimensions.back();
  }
  void remove(INDimension*) override {}

  // The cast relies on the list holding only what add puts there. An index out of range raises in
  // at().
  TFakeDimension& dimension(std::size_t i) { return static_cast<TFakeDimension&>(*dimensions.at(i)); }

 private:
  INDimensionView* _view;
  bool _horizontal;
};

class TFakeView final : public Implements<TSafeInterfacedObject, INDimensionView> {
 public:
  std::vector<IPtr<INDimensionLine>> lines;
  TNViewOrientation orientation = voPlan;
  // What the next line's first dimension does.
  int failAt = 0;
  int linesAddedOutsideBracket = 0;
  // Points to the owner's count of open update brackets. While it is null, lines are added without
  // any bracket check.
  const int* openBrackets = nullptr;

  IPtr<IIterator<INDimensionLine>> getEnumerator() override { return IterateOver(lines); }
  std::int32_t getCount() override { return static_cast<std::int32_t>(lines.size()); }
  IPtr<INDimensionLine> getItem(std::int32_t index) override { return ItemOf(lines, index); }
  IPtr<INDimensions> getDimensions() override { throw EAbstractError(); }
  std::string getName() override { return "view"; }
  std::string getCaption() override { return "view"; }
  TNViewOrientation getOrientation() override { return orientation; }
  double getSpacing() override { return 0.1; }
  IPtr<INDimensionLine> addLine(bool horizontal) override {
    if (openBrackets && *openBrackets == 0) ++linesAddedOutsideBracket;
    TFakeLine* line = make<TFakeLine>(this, horizontal);
    // The number is copied into the line, so changing it on the view later affects only lines
    // added after that.
    line->failAt = failAt;
    lines.emplace_back(line);
    return line;
  }
  void reserved() override {}
  void clear() override { lines.clear(); }
  float2 toPlane(double x, double y, double) override { return {x, y}; }
  // A horizontal dimension measures along x, a vertical one along y. For a box from 2 to 6 the
  // first tie gives 2, the last 6 and any other the middle, 4.
  double tieValue(INEntity* entity, TNDimensionTie tie, bool horizontal) override {
    const TBox box = entity->getDimensionBox();
    const double a = horizontal ? box.xMin : box.yMin;
    const double b = horizontal ? box.xMax : box.yMax;
    return tie == dtFirst ? a : tie == dtLast ? b : (a + b) / 2;
  }

  TFakeLine& line(std::size_t i) { return static_cast<TFakeLine&>(*lines.at(i)); }
};

// Asks the view anew on each call, so the value follows the entity's box when that changes. An
// untied end answers 0.
inline double TFakeEnd::getValue() {
  return entity ? _view->tieValue(entity, tie, _horizontal) : 0;
}

class TFakeDimensions final : public Implements<TSafeInterfacedObject, INDimensions, IStructureUpdate> {
 public:
  // The view already exists here, as member initialisers run before the body. It gets the address
  // of this object's counter, so it may add lines only as long as this object lives.
  TFakeDimensions() { view->openBrackets = &open; }
  IPtr<TFakeView> view = make<TFakeView>();
  int open = 0;
  // Counts every bracket opened and does not go down again, while open falls back to 0 when they
  // are balanced. Together they show whether brackets were used and whether all were closed.
  int brackets = 0;

  IPtr<IIterator<INDimensionView>> getEnumerator() override { throw EAbstractError(); }
  // There is one view, returned for any orientation asked for. A test picks the orientation it
  // reports through the view's own field.
  IPtr<INDimensionView> getView(TNViewOrientation) override { return view; }
  IPtr<INDimensionView> getCurrent() override { return view; }
  IPtr<INDimensionLayers> getLayers() override { throw EAbstractError(); }
  void clear() override { view->clear(); }
  void beginUpdate() override {
    ++open;
    ++brackets;
  }
  void endUpdate() override { --open; }
  void changed(TNUpdateFlags) override {}
};

class TDimensionedProject final : public TFakeProject {
 public:
  IPtr<TFakeDimensions> dimensions = make<TFakeDimensions>();
  IPtr<INDimensions> getNdimensions() override { return dimensions; }
  TFakeView& view() { return *dimensions->view; }
  // The new entity goes straight into the selection, and the returned plain pointer lets a test
  // compare it with what an end was tied to.
  INEntity* select(const TBox& box) {
    TFakeEntity* entity = make<TFakeEntity>(box);
    selection->add(entity);
    return entity;
  }
  // An element from a to b along x and y, in metres.
  INEntity* select(double a, double b) { return select(TBox{a, a, 0, b, b, 1}); }
};

}  // namespace quorix::test
