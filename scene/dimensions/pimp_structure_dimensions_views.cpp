/*
 * Draws, hit-tests and edits the dimension lines of a view. A scan projects each visible line and
 * stores its pixel rectangles and pixel level in the line and dimension objects; correlate and
 * move_end read those, so they work with the result of the last drawing. A drag goes through
 * trackLevel, which starts the other lines from their snapshot levels, pushes them out of the way
 * of the moved one and then regroups, while commit makes the current grouping the new snapshot.
 * All edits act on the shared DimensionSelection, which validSelection checks against the view
 * first. The plane classes only supply the mapping between space and the two plane coordinates.
 */
#include "scene/dimensions/pimp_structure_dimensions_views.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "core/base/rtl_math.h"
#include "core/base/sys_utils.h"
#include "core/config/format_settings.h"
#include "core/geometry/clip3d.h"
#include "core/geometry/dumb3d.h"
#include "core/raster/graphics_colors.h"
#include "scene/dimensions/pimp_structure_dimensions_arrows.h"

namespace quorix {

// Turns the helper segments of every dimension on or off; drawDimension reads it each time.
bool DimensionHelperLines = true;

namespace {

// Entity boxes are model units.
constexpr double ModelToView = 0.0001;

// The entity's dimension box in plug-in units.
TBox DimensionBoxOf(TEntity* entity) {
  // The scaling is done on a local box: a coordinate of 25000 model units becomes 2.5.
  TBox box = entity->getCorrectedDimensionBox();
  for (int i = 0; i < 6; ++i) box[i] *= ModelToView;
  return box;
}

std::int32_t ToPixel(double x) {
  // Both limits are exact as doubles, and clamping comes before the cast because converting an
  // out-of-range double to an integer is undefined. A NaN would pass through the clamp, so
  // screen() tests for finite values first.
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(RoundHalfEven(x), lo, hi));
}

bool PtInRect(const TRect& r, TPoint p) {
  // Right and bottom edges are outside, so a rectangle without width or height contains no point.
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

TRect RectOf(TPoint a, TPoint b) {
  // Projection can turn the corners round; PtInRect needs them in ascending order.
  return TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// The smallest length the display shows; nothing is hidden without display settings.
double DisplayStep() {
  return DisplayFormatSettings ? static_cast<double>(DisplayFormatSettings->roundValue(false)) : 0;
}

// A number that changes whenever the display format would write a length differently.
std::uint64_t DisplayFormatGeneration() {
  // The last key and its number live across calls, so painters made under the same format get the
  // same number and cached label texts stay usable.
  static std::string last;
  static std::uint64_t generation = 0;
  std::string key;
  if (DisplayFormatSettings) {
    // The line breaks keep neighbouring fields from running together into the same key.
    key = DisplayFormatSettings->getStyleName() + '\n' + DisplayFormatSettings->getUnitsName() + '\n' +
          std::to_string(DisplayFormatSettings->getPrecision()) + '\n' +
          std::to_string(DisplayFormatSettings->getFlags()) + '\n' + DecimalSeparator();
  }
  // The test for zero makes the first call count even when the key is empty, so 0 is never
  // returned.
  if (key != last || generation == 0) {
    last = std::move(key);
    ++generation;
  }
  return generation;
}

// Maps line points of one direction of a view to clip and screen coordinates.
class TProjector {
 public:
  TProjector(CDimensionViewParallel& owner, const TViewInfo& view, bool horizontal)
      : _owner(owner), _view(view), _horizontal(horizontal) {}

  // The point is (position along the line, level); toSpace puts these on the right axes for the
  // direction. The result is still homogeneous, as clipping has to happen before the division by
  // w.
  TVector_4 clip(const float2& point) const {
    const float3 p = _owner.toSpace(point, _horizontal);
    return TransformVector(_view.obsViewMtx, TVector_4{{p.x, p.y, p.z, 1}});
  }
  // Nothing for a point without w.
  std::optional<TPoint> screen(const TVector_4& clipped) const {
    // Testing the reciprocal catches a w of zero and also one so small that the division would
    // overflow.
    if (!std::isfinite(1 / clipped.w)) return std::nullopt;
    const TVector_4 s = TransformVector(_view.scaleMtx, Dehomogenize(clipped));
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) return std::nullopt;
    return TPoint{ToPixel(s.x), ToPixel(s.y)};
  }
  std::optional<TPoint> screen(const float2& point) const { return screen(clip(point)); }
  std::optional<TRect> rect(const float2& a, const float2& b) const {
    const std::optional<TPoint> pa = screen(a);
    const std::optional<TPoint> pb = screen(b);
    if (!pa || !pb) return std::nullopt;
    return RectOf(*pa, *pb);
  }
  // Clips in homogeneous coordinates and adds to the strip only when both ends have a pixel
  // position, so a strip may stay empty but never holds half a segment.
  void segment(IPolylineStrip& strip, const float2& a, const float2& b) const {
    TVector_4 ca = clip(a);
    TVector_4 cb = clip(b);
    if (!ClipLine(ca, cb)) return;
    const std::optional<TPoint> pa = screen(ca);
    const std::optional<TPoint> pb = screen(cb);
    if (!pa || !pb) return;
    strip.next() = TLine{pa->X, pa->Y, pb->X, pb->Y};
  }

 private:
  CDimensionViewParallel& _owner;
  const TViewInfo& _view;
  bool _horizontal;
};

// Draws the lines of one parallel view.
class TDimensionPainter {
 public:
  // Arrow size, display step and format number are worked out once here and hold for the whole
  // scan.
  TDimensionPainter(CDimensionViewParallel& owner, const TViewInfo& view, ITextLabels& labels,
                    IPolylineStrips& strips)
      : _owner(owner),
        _view(view),
        _labels(labels),
        _strips(strips),
        _scale(view.calcArrowSize()),
        _w(CArrowStyle::getWidth(_scale)),
        _step(DisplayStep()),
        _format(DisplayFormatGeneration()) {}

  void drawLine(CDimensionLine& line) {
    const TProjector projector(_owner, _view, line.getHorizontal());
    const TFloatSpace extent = line.extent();
    double lo = extent._min;
    double hi = extent._max;
    // A length below the display step would read as nothing, so the line is left out.
    if (hi - lo < _step) return;
    const double level = line.getLevel();
    // Only a line that joins several dimensions gets the grey bar. It sticks out by two arrow
    // widths at each end: an extent of 1 to 4 with a width of 0.05 is drawn from 0.9 to 4.1. The
    // widened ends also go into the hit rectangle below.
    if (line.count() > 1) {
      lo -= 2 * _w;
      hi += 2 * _w;
      IPolylineStrip& bar = _strips.nextPolyline(TSingleRGBA{0.5f, 0.5f, 0.5f, 0.5f}, 1, false);
      projector.segment(bar, {lo, level}, {hi, level});
    }
    // The band reaches one arrow width to either side of the level, so the line can be hit without
    // meeting it exactly.
    if (const std::optional<TRect> r = projector.rect({lo, level - _w}, {hi, level + _w}))
      line._rect_full = *r;
    // Stores the pixel coordinate across the line: Y for a horizontal line, X for a vertical one.
    // correlate measures the distance to the pointer with it, and move_end compares two lines by
    // it.
    if (const std::optional<TPoint> p = projector.screen(float2{lo, level})) {
      line._int_level = line.getHorizontal() ? p->Y : p->X;
    }
  }

  // Builds the arrow in plane coordinates, projects its segments into strips, then refreshes the
  // dimension's hit rectangles and bounding box. The label is prepared in between but added last,
  // because its width depends on the new rectangle.
  void drawDimension(CDimensionLine& line, CDimension& dimension, bool selected) {
    const bool horizontal = line.getHorizontal();
    const TProjector projector(_owner, _view, horizontal);
    TArrowData data;
    data._start = dimension.start()->getValue();
    data._stop = dimension.stop()->getValue();
    if (std::fabs(data._stop - data._start) < _step) return;
    // The two ends may start their helper segments at different levels, as each follows the box of
    // its own entity.
    data._level_start = _owner.extensionLevel(*dimension.start(), line);
    data._level_stop = _owner.extensionLevel(*dimension.stop(), line);
    data._level = line.getLevel();
    data._orientation = {_owner.arrowDirection(), _owner.arrowDirection()};
    const TArrow arrow = GetArrowStyle().getArrow(data, _scale);
    const auto point = [&](std::int32_t i) { return arrow._points[static_cast<std::size_t>(i)]; };

    // Selected dimensions are blue; others take the colour of the line's layer, or a default TRGBA
    // when there is no layer.
    TSingleRGBA color{0, 0, 1, 1};
    if (!selected) {
      const TRGBA c = line.layer() ? line.layer()->getColor() : TRGBA{};
      color = TSingleRGBA{c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, 1};
    }
    // Every segment gets a strip of its own.
    const auto draw = [&](const std::vector<TArrowLine>& segments, std::int32_t width, bool antialias) {
      for (const TArrowLine& s : segments)
        projector.segment(_strips.nextPolyline(color, width, antialias), point(s._start), point(s._stop));
    };
    if (DimensionHelperLines) draw(arrow._helpers, 0, false);
    draw(arrow._lines, 1, false);
    draw(arrow._endings, 1, true);

    std::optional<TTextLabelRec> label;
    try {
      // Clipping a segment whose two ends are the same point serves as a visibility test for the
      // label's anchor.
      TVector_4 a = projector.clip(point(arrow._label));
      TVector_4 b = a;
      if (DisplayFormatSettings && ClipLine(a, b)) {
        if (const std::optional<TPoint> at = projector.screen(a)) {
          TTextLabelRec rec;
          const double length = std::fabs(data._stop - data._start);
          // Formatting is repeated only when the length or the display format has changed since
          // the last drawing.
          if (dimension._label_format != _format || dimension._label_length != length) {
            // The text is assigned before its two keys: if formatValue throws, the keys stay old
            // and the next drawing tries again.
            dimension._label_text = DisplayFormatSettings->formatValue(1, length);
            dimension._label_length = length;
            dimension._label_format = _format;
          }
          rec.labelText = dimension._label_text;
          rec.labelPosition = *at;
          rec.labelDistance = 0;
          rec.labelOrientation = horizontal ? tloHorizontal : tloVertical;
          rec.labelSelected = false;
          rec.labelColor = RGBAToColor(SingleRGBAToRGBA(color));
          label = std::move(rec);
        }
      }
    } catch (const std::exception&) {
      label.reset();  // the dimension is drawn without its value
    }

    // A rectangle that cannot be projected leaves the target as it was.
    const auto rectOf = [&](const TArrowLine& corners, TRect& target) {
      if (const std::optional<TRect> r = projector.rect(point(corners._start), point(corners._stop)))
        target = *r;
    };
    rectOf(arrow._rect_full, dimension._rect_full);
    rectOf(arrow._rect_start, dimension._rect_start);
    rectOf(arrow._rect_stop, dimension._rect_stop);
    const float3 a = _owner.toSpace(point(arrow._rect_aabb._start), horizontal);
    const float3 b = _owner.toSpace(point(arrow._rect_aabb._stop), horizontal);
    dimension._aabb = TAABB{a.x, a.y, a.z, b.x, b.y, b.z};

    // Must follow the update of _rect_full, which gives the room along the line: the rectangle's
    // width for a horizontal line, its height for a vertical one.
    if (label) {
      const TRect& r = dimension._rect_full;
      label->labelWidth = horizontal ? r.Right - r.Left : r.Bottom - r.Top;
      _labels.add(*label);
    }
  }

 private:
  CDimensionViewParallel& _owner;
  const TViewInfo& _view;
  ITextLabels& _labels;
  IPolylineStrips& _strips;
  double _scale;
  double _w;
  double _step;
  std::uint64_t _format;
};

}  // namespace

// ---- CDimensionView ----------------------------------------------------------------------------

IPtr<INDimensions> CDimensionView::getDimensions() {
  // Gives an empty pointer when the parent is not a CDimensions.
  return IPtr<INDimensions>(dynamic_cast<CDimensions*>(getParent()));
}

std::string CDimensionView::getName() {
  return std::string(ViewOrientationNames[getOrientation()]);
}

std::string CDimensionView::getCaption() {
  return std::string(ViewOrientationCaptions[getOrientation()]);
}

// The new line starts at level 0 and has to be moved to its place afterwards.
IPtr<INDimensionLine> CDimensionView::addLine(bool horizontal) {
  return IPtr<INDimensionLine>(add(horizontal, 0.0));
}

CDimensionLine* CDimensionView::add(bool horizontal, double level) {
  return append(make<CDimensionLine>(static_cast<IInterface*>(this), level, horizontal));
}

CDimensionLine* CDimensionView::add(const CDimensionLine& tmpl) {
  return append(make<CDimensionLine>(static_cast<IInterface*>(this), tmpl));
}

// Returns the shared selection only if this is the current view and the indices still fit;
// otherwise the answer is the empty selection. In the result, a dsLine of -1 means nothing is
// selected, and a dsDimension of -1 with a valid dsLine means the whole line.
TDimensionSelection CDimensionView::validSelection() {
  const CDimensions* root = findOwner<CDimensions>();
  if (!root || root->currentView() != this) return {};
  const TDimensionSelection s = DimensionSelection;
  if (s.dsLine == -1) return {};
  // The line index is checked first, since getLine is called with it in the last condition.
  // Indices left over from deleted objects clear the selection for everyone, not just for this
  // call.
  if (s.dsLine < 0 || s.dsLine >= count() || s.dsDimension < -1 ||
      s.dsDimension >= getLine(s.dsLine)->count()) {
    ClearDimensionSelection();
  }
  return DimensionSelection;
}

// ---- Editing -----------------------------------------------------------------------------------

namespace {

// A line's band: 0.1 wide less a margin, so that lines exactly 0.1 apart are separate groups.
constexpr double BandMargin = 0.001;

TFloatSpace BandAround(double level) {
  // Level 0 gives [-0.05, 0.049] and level 0.1 gives [0.05, 0.149], which stay apart, while a line
  // at 0.09 starts at 0.04 and joins the first. The level lies strictly inside its band, as
  // indexAt requires.
  return MakeFloatSpace(level - FloatSpaceHalf, level + FloatSpaceHalf - BandMargin);
}

}  // namespace

CDimensionLine* CDimensionView::selectedLine() {
  const TDimensionSelection s = validSelection();
  return s.dsLine >= 0 ? getLine(s.dsLine) : nullptr;
}

// Null when nothing or only a whole line is selected, so the move functions below do nothing in
// those cases.
CDimensionEnd* CDimensionView::selectedEnd(bool start) {
  const TDimensionSelection s = validSelection();
  if (s.dsLine < 0 || s.dsDimension < 0) return nullptr;
  CDimension* d = getLine(s.dsLine)->object(s.dsDimension);
  return start ? d->start() : d->stop();
}

CDimension* CDimensionView::add(const float2& pos, INDimensionLine* line, INEntity* entity,
                                TNDimensionTie tie, bool horizontal) {
  const TDimensionUpdate bracket(*this);
  CDimensionLine* target = DimensionObjectOf<CDimensionLine>(line);
  // A line of another view is refused before anything has been changed.
  if (target && indexOfLine(target) < 0) throw EInvalidCast();
  if (!target) target = add(horizontal, horizontal ? pos.y : pos.x);
  CDimension* d = target->addDimension();
  // Both ends get the same position, so the dimension starts without length; track then pulls the
  // stop end away.
  for (CDimensionEnd* end : {d->start(), d->stop()}) {
    if (entity) {
      end->do_tie(entity, tie);
    } else {
      // The direction comes from the target line, not from the parameter, because an existing line
      // may run the other way.
      end->do_tie(target->horizontal() ? pos.x : pos.y);
    }
  }
  ru_select({indexOfLine(target), target->indexOfChild(d)});
  return d;
}

void CDimensionView::ru_select(const TDimensionSelection& selection) {
  // Choosing the same thing again returns early and therefore leaves the snapshot groups
  // untouched.
  if (SameDimensionSelection(selection, DimensionSelection)) return;
  const TDimensionUpdate bracket(*this);
  DimensionSelection = selection;
  for (const TDimensionChild<CDimensionLine>& line : items()) line.object->take_SPA(false);
  commit();
}

// Numbers the lines by the merged bands they fall into, separately for each direction. Levels 0,
// 0.05 and 0.3 give the groups 0, 0 and 1. With snapshot set it reads _last_level and writes
// _last_group, otherwise it reads the current level and writes _group.
void CDimensionView::assignGroups(bool snapshot) {
  TFloatSpacer bands[2];  // vertical, horizontal
  const auto levelOf = [&](const CDimensionLine& l) { return snapshot ? l._last_level : l.level(); };
  // The bool indexes the array. All bands go in before any index is asked for, because a later
  // band can merge earlier ones and shift the numbers.
  for (const TDimensionChild<CDimensionLine>& l : items())
    bands[l.object->horizontal()].add(BandAround(levelOf(*l.object)));
  for (const TDimensionChild<CDimensionLine>& l : items()) {
    const std::int32_t group = bands[l.object->horizontal()].indexAt(levelOf(*l.object)).value_or(-1);
    (snapshot ? l.object->_last_group : l.object->_group) = group;
  }
}

// Ends an edit: the current groups become the snapshot groups and no line counts as having left
// its group. Among the levels, only that of the selected line is copied into the snapshot here.
void CDimensionView::commit() {
  assignGroups(false);
  for (const TDimensionChild<CDimensionLine>& l : items()) {
    l.object->_last_group = l.object->_group;
    l.object->_last_group_was_used = false;
  }
  if (CDimensionLine* selected = selectedLine()) selected->_last_level = selected->level();
  _prevsnap = nullptr;
  changed(ufViewData);
}

// Tells whether the moved line's band is clear of the span of its former group, using the snapshot
// levels of the other members. A line that was alone in its group has left it at once.
bool CDimensionView::leftSnapshotGroup(const CDimensionLine& moved) const {
  bool any = false;
  double lo = 0;
  double hi = 0;
  for (const TDimensionChild<CDimensionLine>& l : items()) {
    const CDimensionLine& other = *l.object;
    if (&other == &moved || other.horizontal() != moved.horizontal() ||
        other._last_group != moved._last_group)
      continue;
    lo = any ? std::min(lo, other._last_level) : other._last_level;
    hi = any ? std::max(hi, other._last_level) : other._last_level;
    any = true;
  }
  if (!any) return true;
  const TFloatSpace band = BandAround(moved.level());
  // With other members at 0 and 0.05 the span is [-0.05, 0.099]. A line moved to 0.15 has the band
  // [0.1, 0.199] and is out; at 0.14 its band starts at 0.09 and it still belongs.
  return lo - FloatSpaceHalf > band._max || hi + FloatSpaceHalf - BandMargin < band._min;
}

// Renews both numberings after a move and marks the moved line with -1 once it has left its group.
// _last_group_was_used makes this lasting: on later calls the number assignGroups has just written
// is replaced by -1 again, even if the line comes back near its old group.
void CDimensionView::regroup(CDimensionLine& moved) {
  // Has to come before leftSnapshotGroup, which compares the snapshot groups written here.
  assignGroups(true);
  assignGroups(false);
  if (!moved._last_group_was_used) {
    if (!leftSnapshotGroup(moved)) return;
    moved._last_group_was_used = true;
  }
  moved._last_group = -1;
}

// Finds the nearest line that the moved one can merge with. The distance must be below
// DimensionSpacing, and of two equally near lines the earlier one wins.
CDimensionLine* CDimensionView::findSnap(const CDimensionLine& moved) const {
  CDimensionLine* best = nullptr;
  double bestDistance = DimensionSpacing;
  for (const TDimensionChild<CDimensionLine>& l : items()) {
    if (l.object == &moved) continue;
    const double d = std::fabs(moved.level() - l.object->level());
    if (d < bestDistance && moved.canMerge(*l.object)) {
      best = l.object;
      bestDistance = d;
    }
  }
  return best;
}

// Puts the moved line at the pointer and rearranges the lines on either side. The others are
// placed from their snapshot levels, not their current ones, so repeated calls during a drag don't
// add up and a pushed line returns once the moved one no longer reaches it.
void CDimensionView::trackLevel(CDimensionLine& moved, const float2& pos, bool freestyle) {
  const double x = moved.horizontal() ? pos.y : pos.x;
  // The sign settles ties in the ordering and decides which side is rearranged first.
  const double delta = x - moved.level();
  moved.setLevel(x);
  // A line that has left its group carries its snapshot level along; one still in the group keeps
  // the old level to return to.
  if (moved._last_group == -1) moved._last_level = x;

  // The lines the moved one can run into, ordered by level; it goes in last.
  const TFloatSpace extent = moved.extent();
  std::vector<CDimensionLine*> order;
  const auto insert = [&](CDimensionLine* line) {
    const double level = line->level();
    // Going up, a line goes in before others of equal level; otherwise it goes in after them. A
    // line at exactly the moved one's level thus ends up ahead of it and is pushed in the
    // direction of the move. base() turns the reverse hit into the position just behind it, or the
    // beginning if there was no hit.
    auto at = delta > 0 ? std::find_if(order.begin(), order.end(),
                                       [&](const CDimensionLine* o) { return o->level() >= level; })
                        : std::find_if(order.rbegin(), order.rend(), [&](const CDimensionLine* o) {
                            return o->level() <= level;
                          }).base();
    return order.insert(at, line);
  };
  for (const TDimensionChild<CDimensionLine>& l : items()) {
    CDimensionLine* other = l.object;
    // Lines of another direction or layer are neither pushed nor count as obstacles.
    if (other == &moved || other->horizontal() != moved.horizontal() || other->layer() != moved.layer())
      continue;
    if (FloatSpacesOverlap(extent, other->extent())) insert(other);
  }
  // Inserted last so that no later insertion can shift its index k.
  const auto movedAt = insert(&moved);
  const std::ptrdiff_t k = movedAt - order.begin();

  TFloatSpacer taken;
  CDimensionLine* snap = nullptr;
  // A whole selected line does not snap to others. In freestyle, or when a snap is found, the
  // moved line reserves no room, so its neighbours are not pushed away by it.
  if (IsDimensionLineSelected()) {
    if (!freestyle) taken.addAround(moved.level());
  } else {
    if (!freestyle) snap = findSnap(moved);
    if (!freestyle && !snap) taken.addAround(moved.level());
  }

  const auto place = [&](CDimensionLine& line, double shift, bool chained) {
    // The snapshot level is kept by members of the moved line's snapshot group, in freestyle, and
    // as soon as the chain of pushes is broken. Whatever level results is reserved, so that blocks
    // placed later avoid it.
    const bool keep = line._last_group == moved._last_group || freestyle || !chained;
    line.setLevel(keep ? line._last_level : line._last_level + shift);
    taken.addAround(line.level());
  };
  const auto groupsDiffer = [](const CDimensionLine& a, const CDimensionLine& b) {
    return a._group != b._group || a._last_group != b._last_group;
  };
  // Walks up from the moved line block by block. The push goes on only while the line before
  // belongs to another group and comes within DimensionSpacing of the next one's snapshot level;
  // after the first break the remaining blocks return to their snapshot levels.
  const auto upward = [&] {
    bool chained = true;
    for (std::ptrdiff_t i = k + 1; i < static_cast<std::ptrdiff_t>(order.size());) {
      CDimensionLine& c = *order[static_cast<std::size_t>(i)];
      if (chained) {
        const CDimensionLine& prev = *order[static_cast<std::size_t>(i - 1)];
        chained = groupsDiffer(prev, c) && prev.level() + DimensionSpacing >= c._last_level;
      }
      // Neighbours with the same group form one block and get one shift, which keeps the distances
      // between them.
      std::ptrdiff_t end = i + 1;
      while (end < static_cast<std::ptrdiff_t>(order.size()) &&
             order[static_cast<std::size_t>(end)]->_group == c._group)
        ++end;
      const double bottom = c._last_level;
      const double top = order[static_cast<std::size_t>(end - 1)]->_last_level;
      // With the moved line at 1.0 occupying [0.95, 1.05], a single line at 1.02 is placed at 1.05
      // + 0.05 = 1.1, a shift of 0.08.
      const double shift = taken.findGroupPlace(+1, bottom, top) - c._last_level;
      for (; i < end; ++i) place(*order[static_cast<std::size_t>(i)], shift, chained);
    }
  };
  // The mirror image of upward: the first line met is the top of its block, and end stops one
  // below the block, so the bottom line is at end + 1.
  const auto downward = [&] {
    bool chained = true;
    for (std::ptrdiff_t i = k - 1; i >= 0;) {
      CDimensionLine& c = *order[static_cast<std::size_t>(i)];
      if (chained) {
        const CDimensionLine& prev = *order[static_cast<std::size_t>(i + 1)];
        chained = groupsDiffer(prev, c) && prev.level() - DimensionSpacing <= c._last_level;
      }
      std::ptrdiff_t end = i - 1;
      while (end >= 0 && order[static_cast<std::size_t>(end)]->_group == c._group) --end;
      const double top = c._last_level;
      const double bottom = order[static_cast<std::size_t>(end + 1)]->_last_level;
      const double shift = taken.findGroupPlace(-1, bottom, top) - c._last_level;
      for (; i > end; --i) place(*order[static_cast<std::size_t>(i)], shift, chained);
    }
  };
  // Both sides share the reserved room, so the side in the direction of the move is served first
  // and the other has to fit around it.
  if (delta >= 0) {
    upward();
    downward();
  } else {
    downward();
    upward();
  }

  // The level is read only now because the pushes above may have moved the line snapped to.
  if (snap) {
    moved.setLevel(snap->level());
    moved._last_level = snap->level();
  }
  // Remembered for move_end, which must forget it before the line is deleted.
  if (!IsDimensionLineSelected()) _prevsnap = snap;
  regroup(moved);
}

void CDimensionView::move_level(const float2& pos, bool freestyle) {
  CDimensionLine* moved = selectedLine();
  if (!moved) return;
  const TDimensionUpdate bracket(*this);
  // When freestyle is switched off during a drag, the line is treated as having left its group.
  // trackLevel then lets the snapshot level follow the pointer instead of holding on to the level
  // from before freestyle.
  if (moved->_last_group != -1 && !moved->_last_group_was_used && _last_freestyle && !freestyle) {
    moved->_last_group = -1;
    moved->_last_group_was_used = true;
    _flag = true;
  }
  trackLevel(*moved, pos, freestyle);
  // Set after tracking, as the test above needs the mode of the previous call.
  _last_freestyle = freestyle;
}

// Takes the selected dimension out of a line with several, so that it can be dragged alone. A line
// with one dimension needs no split and moves as it is.
void CDimensionView::move_begin() {
  const TDimensionSelection s = validSelection();
  if (s.dsLine < 0 || s.dsDimension < 0) return;
  CDimensionLine& line = *getLine(s.dsLine);
  if (line.count() < 2) return;
  const TDimensionUpdate bracket(*this);
  CDimensionLine* split = add(line);
  // The copy is made before the original is deleted, since it is read from there. The selection
  // then moves to the new line, whose only dimension has index 0.
  split->addCopy(*line.object(s.dsDimension));
  line.deleteAt(s.dsDimension);
  DimensionSelection = {indexOfLine(split), 0};
  changed(ufViewData);
}

// Finishes a drag. If the moved line ends on the same pixel level as a line it can merge with, it
// absorbs that line's dimensions and the other line is deleted.
void CDimensionView::move_end(bool freestyle) {
  if (CDimensionLine* moved = selectedLine()) {
    const TDimensionUpdate bracket(*this);
    // Holds a reference to the moved line while lines are merged and deleted.
    const IPtr<IInterface> keep = moved->getIdentity();
    // Closeness in the plane is not enough: the pixel levels of the last drawing must be equal, so
    // lines that still look separate stay separate.
    if (CDimensionLine* target = findSnap(*moved); target && target->_int_level == moved->_int_level) {
      moved->merge(*target);
      // Cleared before the deletion, or the pointer would refer to a line that is gone.
      if (_prevsnap == target) _prevsnap = nullptr;
      deleteAt(indexOfLine(target));
      // Deleting a line that came earlier shifts the index of the moved one.
      DimensionSelection.dsLine = indexOfLine(moved);
    }
    moved->_last_group_was_used = !freestyle && moved->_last_group == -1;
    // Without freestyle, a line that never left its group does not commit, so the earlier snapshot
    // stays in force.
    if (freestyle || moved->_last_group == -1) commit();
  }
  // Reset even when nothing is selected, so that the next drag starts without leftovers.
  _flag = false;
  _last_freestyle = false;
}

void CDimensionView::move_start(const float2& pos) {
  if (CDimensionEnd* end = selectedEnd(true)) {
    const TDimensionUpdate bracket(*this);
    // A non-null end means that validSelection has accepted the indices, so the line can be looked
    // up directly. The position along the line is x for a horizontal line and y for a vertical
    // one.
    end->do_tie(getLine(DimensionSelection.dsLine)->horizontal() ? pos.x : pos.y);
  }
}

void CDimensionView::move_stop(const float2& pos) {
  if (CDimensionEnd* end = selectedEnd(false)) {
    const TDimensionUpdate bracket(*this);
    end->do_tie(getLine(DimensionSelection.dsLine)->horizontal() ? pos.x : pos.y);
  }
}

void CDimensionView::move_start(INEntity* entity, TNDimensionTie tie) {
  if (CDimensionEnd* end = selectedEnd(true)) {
    const TDimensionUpdate bracket(*this);
    end->do_tie(entity, tie);
  }
}

void CDimensionView::move_stop(INEntity* entity, TNDimensionTie tie) {
  if (CDimensionEnd* end = selectedEnd(false)) {
    const TDimensionUpdate bracket(*this);
    end->do_tie(entity, tie);
  }
}

void CDimensionView::track(const float2& pos, bool freestyle) {
  if (IsDimensionSelectionEmpty()) return;
  const TDimensionUpdate bracket(*this);
  // The stop end goes first because trackLevel uses the line's extent to decide which lines are in
  // the way.
  move_stop(pos);
  move_level(pos, freestyle);
}

void CDimensionView::track(const float2& pos, INEntity* entity, TNDimensionTie tie, bool freestyle) {
  if (IsDimensionSelectionEmpty()) return;
  const TDimensionUpdate bracket(*this);
  move_stop(entity, tie);
  move_level(pos, freestyle);
}

// Removes the selected dimension if it has become degenerate, and clears the selection because its
// indices no longer describe that dimension.
void CDimensionView::check_degeneration() {
  const TDimensionSelection s = validSelection();
  if (s.dsLine < 0 || s.dsDimension < 0) return;
  CDimension* d = getLine(s.dsLine)->object(s.dsDimension);
  if (!d->degenerated()) return;
  const TDimensionUpdate bracket(*this);
  d->anihilate();
  ClearDimensionSelection();
}

bool CDimensionView::delete_selected() {
  const TDimensionSelection s = validSelection();
  if (s.dsLine < 0) return false;
  const TDimensionUpdate bracket(*this);
  CDimensionLine& line = *getLine(s.dsLine);
  // The line goes too when its last dimension has been deleted; with two dimensions, deleting one
  // leaves the line in place. The count is therefore read after the deletion.
  if (s.dsDimension >= 0) line.deleteAt(s.dsDimension);
  if (s.dsDimension < 0 || line.count() == 0) deleteAt(s.dsLine);
  ClearDimensionSelection();
  return true;
}

// ---- CDimensionViewParallel --------------------------------------------------------------------

double CDimensionView::tieValue(INEntity* entity, TNDimensionTie tie, bool horizontal) {
  return tieEntityValue(DimensionEntityOf(entity), tie, horizontal);
}

// Gives the position of an entity's edge or centre along the line's direction. A box from 2 to 6
// yields 2 for dtFirst, 4 for dtMiddle and 6 for dtLast; without an entity the result is 0.
double CDimensionViewParallel::tieEntityValue(TEntity* entity, TNDimensionTie tie, bool horizontal) {
  if (!entity) return 0;
  const TBox box = DimensionBoxOf(entity);
  const float2 lo = toPlane(box.xMin, box.yMin, box.zMin);
  const float2 hi = toPlane(box.xMax, box.yMax, box.zMax);
  const double a = horizontal ? lo.x : lo.y;
  const double b = horizontal ? hi.x : hi.y;
  switch (tie) {
    case dtFirst:
      return a;
    case dtMiddle:
      return (a + b) / 2;
    case dtLast:
      return b;
  }
  return 0;
}

// Finds where the helper segment of an end begins, measured across the line. For a box from 1 to
// 3, a line at level 0 starts at 1 and a line at 5 starts at 3. A line at 2 runs through the box
// and gets its own level, which leaves the helper without length.
double CDimensionViewParallel::extensionLevel(const CDimensionEnd& end, const CDimensionLine& line) {
  const double level = line.level();
  TEntity* entity = end.entityObject();
  // Free ends, ends without an entity and hidden entities have no box to reach for, so the helper
  // has no length.
  if (end.getFreestyle() || !entity || entity->getInsideHidden()) return level;
  const TBox box = DimensionBoxOf(entity);
  const bool horizontal = line.horizontal();
  const float2 lo = toPlane(box.xMin, box.yMin, box.zMin);
  const float2 hi = toPlane(box.xMax, box.yMax, box.zMax);
  // The axes are swapped compared with tieEntityValue: here the coordinate across the line counts,
  // not the one along it.
  const double a = horizontal ? lo.y : lo.x;
  const double b = horizontal ? hi.y : hi.x;
  if (level <= a) return a;
  if (level >= b) return b;
  return level;
}

float3 CDimensionViewParallel::modifiers(bool horizontal) {
  // The unit step along the line, taken to space: in the XZ plane this is (1, 0, 0) for horizontal
  // and (0, 0, 1) for vertical.
  return toSpace({1, 0}, horizontal);
}

float4 CDimensionViewParallel::calc_plane(bool horizontal, double value) {
  // The measuring axis is the plane's normal, so the plane stands across the line; value is passed
  // on as the fourth component.
  const float3 axis = modifiers(horizontal);
  return float4{axis.x, axis.y, axis.z, value};
}

// Works in two stages: first the hit line whose level is nearest to the point, then the part of
// that line under the point. The rectangles are those stored by the last scan.
TCorrelation CDimensionViewParallel::correlate(TPoint point, TDimensionSelection& selection) {
  selection = TDimensionSelection{};
  TCorrelation result = correlationNone;
  std::int32_t best = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t i = 0; i < count(); ++i) {
    const CDimensionLine& line = *getLine(i);
    const bool hit = PtInRect(line._rect_full, point) ||
                     std::any_of(line.items().begin(), line.items().end(), [&](const auto& d) {
                       return PtInRect(d.object->_rect_start, point) ||
                              PtInRect(d.object->_rect_stop, point) || PtInRect(d.object->_rect_full, point);
                     });
    if (!hit) continue;
    const std::int64_t along = line.horizontal() ? point.Y : point.X;
    // The difference is taken in 64 bits so that extreme pixel values can't overflow. The cap of
    // one below the maximum lets even the farthest hit beat the initial best.
    const std::int64_t d = std::min<std::int64_t>(std::llabs(along - line._int_level),
                                                  std::numeric_limits<std::int32_t>::max() - 1);
    // At equal distance the earlier line is kept.
    if (d < best) {
      best = static_cast<std::int32_t>(d);
      selection = TDimensionSelection{i, -1};
      result = correlationLine;
    }
  }
  if (selection.dsLine < 0) return result;
  const CDimensionLine& line = *getLine(selection.dsLine);
  for (std::int32_t j = 0; j < line.count(); ++j) {
    const CDimension& d = *line.object(j);
    TCorrelation found = correlationNone;
    // The ends are tested before the full rectangle, so they win where the areas overlap.
    if (PtInRect(d._rect_start, point)) {
      found = correlationStart;
    } else if (PtInRect(d._rect_stop, point)) {
      found = correlationStop;
    } else if (PtInRect(d._rect_full, point)) {
      found = correlationDimension;
    }
    if (found != correlationNone) {
      selection.dsDimension = j;
      return found;
    }
  }
  // The line was hit but none of its dimensions, so dsDimension stays -1.
  return result;
}

void CDimensionViewParallel::scan(const TViewInfo& view, ITextLabels& labels, IPolylineStrips& strips) {
  const TDimensionSelection selection = validSelection();
  TDimensionPainter painter(*this, view, labels, strips);
  // The selection is drawn last, on top.
  for (const bool selectedPass : {false, true}) {
    for (std::int32_t i = 0; i < count(); ++i) {
      CDimensionLine& line = *getLine(i);
      if (!line.layer() || !line.layer()->getVisible()) continue;
      const bool onSelectedLine = selection.dsLine == i;
      // The bar waits for the second pass only when the whole line is selected. If just one
      // dimension is, the bar and the other dimensions are drawn in the first pass and that
      // dimension alone in the second.
      if ((onSelectedLine && selection.dsDimension == -1) == selectedPass) painter.drawLine(line);
      for (std::int32_t j = 0; j < line.count(); ++j) {
        const bool selected = onSelectedLine && (selection.dsDimension == -1 || selection.dsDimension == j);
        if (selected != selectedPass) continue;
        try {
          painter.drawDimension(line, *line.object(j), selected);
        } catch (const std::exception&) {
          // One faulty dimension must not take the others off the screen.
        }
      }
    }
  }
}

// ---- The planes --------------------------------------------------------------------------------

float2 CDimensionViewXZ::toPlane(double x, double, double z) {
  return {x, z};
}

float3 CDimensionViewXZ::toSpace(const float2& p, bool horizontal) {
  // p.x always runs along the line and p.y is its level, so vertical lines swap them: (3, 5)
  // becomes (3, 0, 5) when horizontal and (5, 0, 3) when vertical.
  return horizontal ? float3{p.x, 0, p.y} : float3{p.y, 0, p.x};
}

float2 CDimensionViewXY::toPlane(double x, double y, double) {
  return {x, y};
}

float3 CDimensionViewXY::toSpace(const float2& p, bool horizontal) {
  return horizontal ? float3{p.x, p.y, 0} : float3{p.y, p.x, 0};
}

float2 CDimensionViewZY::toPlane(double, double y, double z) {
  // In this plane z is the horizontal coordinate and y the vertical one.
  return {z, y};
}

float3 CDimensionViewZY::toSpace(const float2& p, bool horizontal) {
  // Here (3, 5) becomes (0, 5, 3) when horizontal and (0, 3, 5) when vertical.
  return horizontal ? float3{0, p.y, p.x} : float3{0, p.x, p.y};
}

TCorrelation CDimensionViewOther::correlate(TPoint, TDimensionSelection& selection) {
  // Nothing can be hit in these views, but the selection is still reset so the caller never sees
  // old indices.
  selection = TDimensionSelection{};
  return correlationNone;
}

CDimensionView* CreateDimensionView(IInterface* root, TNViewOrientation orientation) {
  switch (orientation) {
    case voCustom:
      return make<CDimensionViewPerspective>(root);
    case voAxonometry:
      return make<CDimensionViewAxonometry>(root);
    case voPlan:
      return make<CDimensionViewPlan>(root);
    case voN:
      return make<CDimensionViewN>(root);
    case voW:
      return make<CDimensionViewW>(root);
    case voS:
      return make<CDimensionViewS>(root);
    case voE:
      return make<CDimensionViewE>(root);
  }
  // Reached only by a value outside the listed orientations.
  throw ERangeError();
}

}  // namespace quorix
