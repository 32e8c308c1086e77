#include "scene/container/parts_zones.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"

namespace quorix {

namespace {

// The factor that makes an edge whose stretchable run from the fixed side is L move by m where the
// unlimited factor moved it by d.
double EdgeRatio(double L, double m, double d) {
  if (L + d == 0) throw EZeroDivide();
  return (L + m) / (L + d);
}

}  // namespace

TPartZoneList::TPartZoneList(bool collisions) : _parts(make<CClassList<TPart>>()), _collisions(collisions) {}

void TPartZoneList::check_scale(double aMin, double aMax, double& delta, double modifier, TAxis axis) {
  // From here on a positive delta is growth; the caller's sign comes back on every way out.
  delta *= modifier;
  struct TSignBack {
    double& delta;
    double modifier;
    ~TSignBack() { delta *= modifier; }
  } signBack{delta, modifier};

  const double extent = aMax - aMin;
  const double free = extent - getFixedLength();
  if (free + delta < 1) delta = 1 - free;
  const double newFree = free + delta;
  if (extent <= 0.0001 || free <= 0.0001 || modifier == 0) return;

  // The side at start stays in place.
  const double start = modifier < 0 ? aMax : aMin;
  const double stop = modifier < 0 ? aMin : aMax;
  double k = newFree / free;
  double best = 1;

  // A value outside the extent keeps its place.
  const auto mapped = [&](double value, double scale, double& fixed) {
    double result = value;
    fixed = 0;
    scale_value(result, fixed, start, stop, scale, value);
    return result;
  };
  const auto limited = [&](TPart* part, double d) {
    double m = d;
    if (_collisions) CanMoveAlongAxis(part, m, axis);
    return m;
  };

  const std::int32_t count = _parts->getCount();
  // Where the factor stays, the edges mapped for the limits are where the parts go.
  std::vector<std::pair<double, double>> edges(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    TPart* part = _parts->getItem(i);
    const TBox box = part->getBox();
    const double lo = box.minima(axis), hi = box.maxima(axis);
    double fixedLo, fixedHi;
    const double newLo = mapped(lo, k, fixedLo);
    const double newHi = mapped(hi, k, fixedHi);
    edges[static_cast<std::size_t>(i)] = {newLo, newHi};
    std::optional<double> ratios[2];
    if (newHi > hi) {
      const double d = newHi - hi;
      double m = limited(part, d);
      if (m != d && m >= 0) {
        m = std::floor(m);
        ratios[0] = EdgeRatio(hi - start - fixedHi, m, d);
      }
    }
    if (newLo < lo) {
      const double d = newLo - lo;
      double m = limited(part, d);
      if (m != d && m <= 0) {
        m = std::ceil(m);
        ratios[1] = EdgeRatio(lo - start - fixedLo, m, d);
      }
    }
    for (std::optional<double> r : ratios) {
      if (!r) continue;
      // A ratio that large is no limit; growing, it leaves the factor unlimited.
      if (*r > 800) r = 0;
      best = k > 1 ? std::min(best, *r) : std::max(best, *r);
    }
  }
  const bool factorCut = best != 0 && best != 1;
  if (factorCut) k *= best;

  for (std::int32_t i = 0; i < count; ++i) {
    TPart* part = _parts->getItem(i);
    TBox box = part->getBox();
    auto [newLo, newHi] = edges[static_cast<std::size_t>(i)];
    if (factorCut) {
      double fixed;
      newLo = mapped(box.minima(axis), k, fixed);
      newHi = mapped(box.maxima(axis), k, fixed);
    }
    box.minima(axis) = newLo;
    box.maxima(axis) = newHi;
    part->setBox(box);
  }
  delta -= newFree - k * free;
}

}  // namespace quorix
