#include "editor/dimensions/new_dimensions_actions_test.h"

#include "core/base/rtl_math.h"
#include "scene/dimensions/pimp_structure_dimensions.h"

namespace quorix {

const CHorizontalTieAction CHorizontalTieAction::instance;
const CVerticalTieAction CVerticalTieAction::instance;

namespace {

// Where a new line starts on one axis of the view plane and which way it moves to clear others.
struct TSide {
  double level = 0;
  double direction = -1.0;
};

TEndCandidate EndOf(INDimensionView* view, INEntity* entity, TNDimensionTie tie, bool horizontal) {
  return {entity, tie, RoundHalfEven(view->tieValue(entity, tie, horizontal) * 1000)};
}

// The first and the second corner of the box projected onto the view plane, in that order.
void ProjectBox(INDimensionView* view, const TBox& box, float2& first, float2& second) {
  first = view->toPlane(box.xMin, box.yMin, box.zMin);
  second = view->toPlane(box.xMax, box.yMax, box.zMax);
}

// For each plane axis, the side of the project nearer to the area-weighted centre of the selected
// elements.
void ChooseSides(INProject* project, INDimensionView* view, TSide sides[2]) {
  double area = 0;
  float2 weighted;
  for (const IPtr<INEntity>& entity : project->getSelection()->getEnumerator()) {
    float2 a, b;
    ProjectBox(view, entity->getDimensionBox(), a, b);
    const double own = (b.x - a.x) * (b.y - a.y);
    area += own;
    weighted.x += (a.x + b.x) / 2 * own;
    weighted.y += (a.y + b.y) / 2 * own;
  }
  float2 centroid = weighted;
  if (!IsZero(area)) centroid = {weighted.x / area, weighted.y / area};
  float2 low, high;
  ProjectBox(view, project->getDimensionBox(), low, high);
  const double spacing = view->getSpacing();
  low = {low.x - spacing, low.y - spacing};
  high = {high.x + spacing, high.y + spacing};
  const double c[2] = {centroid.x, centroid.y};
  const double lo[2] = {low.x, low.y};
  const double hi[2] = {high.x, high.y};
  for (int i = 0; i < 2; ++i) {
    if (c[i] > (lo[i] + hi[i]) / 2) {
      sides[i] = {hi[i], +1.0};
    } else {
      sides[i] = {lo[i], -1.0};
    }
  }
}

// The side's start level moved past every line of the orientation that it comes within a spacing
// of; the levels only move outwards, so each line moves it at most once.
double FindLevel(INDimensionView* view, bool horizontal, const TSide& side) {
  const double spacing = view->getSpacing();
  double level = side.level;
  bool moved = true;
  while (moved) {
    moved = false;
    for (const IPtr<INDimensionLine>& line : view->getEnumerator()) {
      if (line->getHorizontal() != horizontal) continue;
      const double other = line->getLevel();
      if (other - spacing < level && level < other + spacing) {
        level = other + spacing * side.direction;
        moved = true;
      }
    }
  }
  return level;
}

void AddDimension(INDimensionLine* line, const TEndCandidate& from, const TEndCandidate& to) {
  const IPtr<INDimension> dimension = line->add();
  dimension->getStart()->do_tie(from.ecEntity.get(), from.ecTie);
  dimension->getStop()->do_tie(to.ecEntity.get(), to.ecTie);
}

}  // namespace

void MergeRange(std::vector<TRangeCandidate>& ranges, TRangeCandidate range) {
  for (auto q = ranges.begin(); q != ranges.end(); ++q) {
    if (q->rcStart.ecValue <= range.rcStart.ecValue && range.rcStart.ecValue < q->rcStop.ecValue) {
      range.rcStart = q->rcStart;
      if (range.rcStop.ecValue < q->rcStop.ecValue) range.rcStop = q->rcStop;
      ranges.erase(q);
      break;
    }
  }
  for (auto q = ranges.begin(); q != ranges.end(); ++q) {
    if (q->rcStart.ecValue < range.rcStop.ecValue && range.rcStop.ecValue <= q->rcStop.ecValue) {
      range.rcStop = q->rcStop;
      if (q->rcStart.ecValue < range.rcStart.ecValue) range.rcStart = q->rcStart;
      ranges.erase(q);
      break;
    }
  }
  auto at = ranges.begin();
  while (at != ranges.end() && !(range.rcStop.ecValue <= at->rcStart.ecValue)) ++at;
  ranges.insert(at, std::move(range));
}

bool CTieAction::enabled(INProject* project) const {
  return DimensionActionsEnabled(project);
}

void CTieAction::execute(INProject* project) const {
  const IPtr<INDimensions> dimensions = project->getNdimensions();
  if (!dimensions) return;
  const IPtr<INDimensionView> view = dimensions->getCurrent();
  if (!view) return;
  std::vector<TRangeCandidate> ranges;
  for (const IPtr<INEntity>& entity : project->getSelection()->getEnumerator()) {
    MergeRange(ranges, {EndOf(view.get(), entity.get(), dtFirst, _horizontal),
                        EndOf(view.get(), entity.get(), dtLast, _horizontal)});
  }
  BeginStructureUpdate(dimensions.get());
  try {
    const IPtr<INDimensionLine> line = view->addLine(_horizontal);
    TSide sides[2];
    ChooseSides(project, view.get(), sides);
    // A horizontal line lies at a level along the plane's y axis, a vertical one along its x axis.
    line->setLevel(FindLevel(view.get(), _horizontal, sides[_horizontal ? 1 : 0]));
    TEndCandidate prev = EndOf(view.get(), project, dtFirst, _horizontal);
    for (const TRangeCandidate& range : ranges) {
      if (prev.ecValue < range.rcStart.ecValue) AddDimension(line.get(), prev, range.rcStart);
      AddDimension(line.get(), range.rcStart, range.rcStop);
      prev = range.rcStop;
    }
    const TEndCandidate last = EndOf(view.get(), project, dtLast, _horizontal);
    if (prev.ecValue < last.ecValue) AddDimension(line.get(), prev, last);
  } catch (...) {
    EndStructureUpdate(dimensions.get());
    throw;
  }
  EndStructureUpdate(dimensions.get());
}

std::string CHorizontalTieAction::caption() const {
  return "Горизонтальная линия размеров";
}

std::string CHorizontalTieAction::hint() const {
  return "Горизонтальная линия размеров|Добавляет горизонтальную линию размеров для выбранных элементов";
}

std::string CVerticalTieAction::caption() const {
  return "Вертикальная линия размеров";
}

std::string CVerticalTieAction::hint() const {
  return "Вертикальная линия  размеров|Добавляет вертикальную линию размеров для выбранных элементов";
}

}  // namespace quorix
