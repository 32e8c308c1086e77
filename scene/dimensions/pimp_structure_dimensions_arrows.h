// The drawing of one dimension in the 2-D coordinates of its line (u along the measuring axis, v
// across it, plug-in units): the dimension line, the end symbols, the extension lines, the hit
// zones and where the value text goes. The views map the points to the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geometry/math_vector.h"

namespace quorix {

// The arrow width factor of the display settings, bound to [display] "dimension.arrow.size".
extern std::int32_t DimensionArrowSize;

struct TArrowData {
  double _start = 0;  // the end values along the measuring axis, in either order
  double _stop = 0;
  double _level_start = 0;  // where the extension lines meet the entities
  double _level_stop = 0;
  double _level = 0;    // the line's level
  float2 _orientation;  // a direction sign per axis; the slash style leans its strokes by x
};

// Two indexes into the arrow's points: a segment, or two corners of a rectangle.
struct TArrowLine {
  std::int32_t _start = 0;
  std::int32_t _stop = 0;

  friend constexpr bool operator==(const TArrowLine&, const TArrowLine&) = default;
};

struct TArrow {
  std::vector<float2> _points;
  std::vector<TArrowLine> _lines;    // the dimension line
  std::vector<TArrowLine> _endings;  // the end symbols
  std::vector<TArrowLine> _helpers;  // the extension lines
  TArrowLine _rect_full;             // hit zone of the whole dimension
  TArrowLine _rect_start;            // hit zone of the start end
  TArrowLine _rect_stop;             // hit zone of the stop end
  TArrowLine _rect_aabb;             // the dimension's extent
  std::int32_t _label = 0;           // the point where the value text goes
};

// A way of drawing the ends. Styles have no state: each is one constant object.
class CArrowStyle {
 public:
  virtual ~CArrowStyle() = default;

  // scale: the view's arrow scale.
  virtual TArrow getArrow(const TArrowData& data, double scale) const = 0;
  // The arrow width: the display setting times scale.
  static double getWidth(double scale);

 protected:
  CArrowStyle() = default;
  // The points and segments every style shares; points 2 to 5 are the style's to set.
  static TArrow commonArrow(const TArrowData& data, double w);
};

// One oblique stroke through each end.
class CSlashArrowStyle final : public CArrowStyle {
 public:
  TArrow getArrow(const TArrowData& data, double scale) const override;
};

// An open arrowhead 3w long and 2w wide at each end, tip on the end, arms inward.
class COpenArrowStyle : public CArrowStyle {
 public:
  TArrow getArrow(const TArrowData& data, double scale) const override;
};

// The open arrowheads closed into triangles.
class CCloseArrowStyle final : public COpenArrowStyle {
 public:
  TArrow getArrow(const TArrowData& data, double scale) const override;
};

// The style the views draw with.
const CArrowStyle& GetArrowStyle();

}  // namespace quorix
