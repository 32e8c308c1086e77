// The tie actions: one new line of dimensions along the whole project, from its first edge through
// every run of overlapping selected elements to its last edge, with a dimension for each gap
// between them. The line goes just outside the project on the side nearer to the selected
// elements, one spacing beyond the lines already there.
#pragma once

#include <vector>

#include "core/base/interfaces.h"
#include "core/geometry/papi_structure.h"
#include "editor/dimensions/new_dimensions_actions.h"

namespace quorix {

// One possible end of a dimension: an edge of an element (or of the project) and its coordinate
// along the line, held in whole thousandths of a metre so that comparisons are exact.
struct TEndCandidate {
  IPtr<INEntity> ecEntity;
  TNDimensionTie ecTie = dtFirst;
  double ecValue = 0;
};

// The first and the last edge of one element or of a merged run of elements.
struct TRangeCandidate {
  TEndCandidate rcStart;
  TEndCandidate rcStop;
};

// Merges the range into the sorted list: with the first range that holds its start, then with the
// first that holds its stop, and inserts the result before the first range starting at or after its
// stop. A range lying strictly inside it stays beside it.
void MergeRange(std::vector<TRangeCandidate>& ranges, TRangeCandidate range);

class CTieAction : public CDimensionAction {
 public:
  bool enabled(INProject* project) const override;
  void execute(INProject* project) const override;

 protected:
  constexpr explicit CTieAction(bool horizontal) : _horizontal(horizontal) {}

 private:
  bool _horizontal;
};

class CHorizontalTieAction final : public CTieAction {
 public:
  static const CHorizontalTieAction instance;
  std::string caption() const override;
  std::string hint() const override;

 private:
  constexpr CHorizontalTieAction() : CTieAction(true) {}
};

class CVerticalTieAction final : public CTieAction {
 public:
  static const CVerticalTieAction instance;
  std::string caption() const override;
  std::string hint() const override;

 private:
  constexpr CVerticalTieAction() : CTieAction(false) {}
};

}  // namespace quorix
