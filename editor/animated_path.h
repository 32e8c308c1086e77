// A timed, eased progress from 0 to 1 that the editor walks through when it moves the view with
// animation; and the automatic worktop, one flat board over the selected cabinets.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/list.h"
#include "core/geometry/dumb3d.h"

namespace quorix {

class TContainer;
class TFlatShape;

// The clock the paths read; the steady clock unless a test sets another (nullptr restores it).
using TPathClock = std::function<std::chrono::steady_clock::time_point()>;
void SetAnimatedPathClock(TPathClock clock);

// The animation's length for [edit] "followFocus.Steps": 0 to 4 give 50, 100, 200, 300 and 400 ms,
// anything else 500 ms.
std::int32_t AnimationLength(std::int32_t steps);

class CAnimatedPath final : public Implements<TSafeInterfacedObject, IIterator<double>> {
 public:
  CAnimatedPath();

  IPtr<IIterator<double>> getEnumerator() override { return this; }
  // Already 100 ms into the animation at the first step; the step that reaches the end is not
  // delivered (the caller sets the end state itself).
  bool moveNext() override;
  // The smoothstep of the progress.
  double getCurrent() override;

 private:
  double _current = 0;
  std::chrono::steady_clock::time_point _counter;
  std::int32_t _length;
};

IPtr<IIterator<double>> newAnimatedPath();

// The sides of the outline box whose corners join the worktop's outline.
enum : std::uint32_t {
  wsMinXMinZ = 1,
  wsMaxXMinZ = 2,
  wsMinXMaxZ = 4,
  wsMaxXMaxZ = 8,
};

// Adds (x, 0, z) unless a point already in the list lies closer than 10 on x and on z.
void worktopOutlinePoint(std::vector<TVector_4>& points, double x, double z);
// The dominant rotation in whole degrees (0..359) of the angles (radians); the lowest angle wins a
// tie, 0 for none.
std::int32_t DominantAngle(const std::vector<double>& angles);
// The convex outline of the points as the shape's outline; fewer than 3 corners leave the shape as
// it is. An empty list, or a point that is not finite, raises EZeroDivide.
void outlineToShape(std::vector<TVector_4> points, TFlatShape& shape);
// Builds the worktop over the selection and inserts it, selected alone; nothing without a
// selection.
void makeWorktopFromSelection(TContainer* container, std::uint32_t sides);

}  // namespace quorix
