// The single-dimension actions: one new line per selected element, just outside its first corner,
// with one dimension from the element's first to its last edge.
#pragma once

#include "editor/dimensions/new_dimensions_actions.h"

namespace quorix {

class CSingleDimensionAction : public CDimensionAction {
 public:
  bool enabled(INProject* project) const override;
  void execute(INProject* project) const override;

 protected:
  constexpr explicit CSingleDimensionAction(bool horizontal) : _horizontal(horizontal) {}

 private:
  bool _horizontal;
};

class CHorizontalDimensionAction final : public CSingleDimensionAction {
 public:
  static const CHorizontalDimensionAction instance;
  std::string caption() const override;
  std::string hint() const override;

 private:
  constexpr CHorizontalDimensionAction() : CSingleDimensionAction(true) {}
};

class CVerticalDimensionAction final : public CSingleDimensionAction {
 public:
  static const CVerticalDimensionAction instance;
  std::string caption() const override;
  std::string hint() const override;

 private:
  constexpr CVerticalDimensionAction() : CSingleDimensionAction(false) {}
};

}  // namespace quorix
