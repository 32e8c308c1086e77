// The dimension view of each view orientation: its lines, and the geometry of that orientation. A
// parallel view (the plan and the four elevations) maps points between 3-D and its plane, finds
// where a tied end lies on its entity, draws its lines into the renderers' strips and labels, and
// tells which line or dimension is under the mouse. The perspective and axonometric views hold
// lines like the others but measure, draw and hit nothing.
//
// 3-D space has x and z horizontal and y vertical; the plan looks along y, N and S along z, W and E
// along x. A line point (u, v) has u along the line's measuring axis and v (the level) across it.
#pragma once

#include <cstdint>
#include <string>

#include "core/geometry/math_vector.h"
#include "core/view/view3d.h"
#include "scene/dimensions/dimension_output.h"
#include "scene/dimensions/pimp_structure_dimensions.h"

namespace quorix {

// [display] "dimension.helperlines": whether the views draw extension lines.
extern bool DimensionHelperLines;

// The distance the editing keeps between neighbouring lines.
inline constexpr double DimensionSpacing = 0.1;

class CDimensionView : public Implements<CDimensionList<INDimensionLine, CDimensionLine>, INDimensionView> {
 public:
  using Implements::Implements;

  IPtr<INDimensions> getDimensions() override;
  std::string getName() override;
  std::string getCaption() override;
  TNViewOrientation getOrientation() override = 0;
  double getSpacing() override { return DimensionSpacing; }
  IPtr<INDimensionLine> addLine(bool horizontal) override;
  void reserved() override {}
  void clear() override { clearItems(); }
  float2 toPlane(double x, double y, double z) override = 0;
  double tieValue(INEntity* entity, TNDimensionTie tie, bool horizontal) final;
  // The coordinate of that edge of the entity's dimension box along the line's measuring axis.
  virtual double tieEntityValue(TEntity* entity, TNDimensionTie tie, bool horizontal) = 0;
  CDimensionView* asView() noexcept override { return this; }

  // The plane through value across the measuring axis of a line of that direction.
  virtual float4 calc_plane(bool horizontal, double value) = 0;
  // The unit vector of the measuring axis of a line of that direction.
  virtual float3 modifiers(bool horizontal) = 0;
  // What the point hits, by the rectangles of the last drawing, and the selection it makes.
  virtual TCorrelation correlate(TPoint point, TDimensionSelection& selection) = 0;

  // A new line on the current layer.
  CDimensionLine* add(bool horizontal, double level);
  // A new line with the template's level, direction and layer, without dimensions.
  CDimensionLine* add(const CDimensionLine& tmpl);

  CDimensionLine* getLine(std::int32_t index) const { return object(index); }
  std::int32_t indexOfLine(const CDimensionLine* line) const { return indexOfChild(line); }
  // DimensionSelection when it names a line (and dimension) of this view; otherwise it is cleared
  // first, since plug-ins can empty lines behind the tools' back.
  TDimensionSelection validSelection();

  // ---- Editing by the dimension tools: the operations act on the selection, each as one change.
  // pos is a point of the view's plane. A tool works on the root's current view; an operation
  // that needs a selection does nothing without one.

  // A dimension at pos on the line (a new line when nil), both ends tied to the entity edge, or
  // fixed at pos without entity; it becomes selected.
  CDimension* add(const float2& pos, INDimensionLine* line, INEntity* entity, TNDimensionTie tie,
                  bool horizontal);
  // Splits the selected dimension off a line that holds others, onto a copy of the line.
  void move_begin();
  // Ends a drag: a line dropped onto the line it snapped to takes that line's dimensions.
  void move_end(bool freestyle);
  void move_start(const float2& pos);
  void move_stop(const float2& pos);
  void move_start(INEntity* entity, TNDimensionTie tie);
  void move_stop(INEntity* entity, TNDimensionTie tie);
  // Drags the selected line to the level of pos; the lines in its way give room.
  void move_level(const float2& pos, bool freestyle);
  void track(const float2& pos, bool freestyle);
  void track(const float2& pos, INEntity* entity, TNDimensionTie tie, bool freestyle);
  // Removes the selected dimension when both its ends are at one place.
  void check_degeneration();
  void ru_select(const TDimensionSelection& selection);
  // False when nothing was selected.
  bool delete_selected();

  bool _last_freestyle = false;
  bool _flag = false;
  CDimensionLine* _prevsnap = nullptr;

 private:
  CDimensionLine* selectedLine();
  CDimensionEnd* selectedEnd(bool start);
  // Band groups from the current levels (_group) or from the snapshots (_last_group).
  void assignGroups(bool snapshot);
  void commit();
  bool leftSnapshotGroup(const CDimensionLine& moved) const;
  void regroup(CDimensionLine& moved);
  CDimensionLine* findSnap(const CDimensionLine& moved) const;
  void trackLevel(CDimensionLine& moved, const float2& pos, bool freestyle);
};

// A view the renderers draw.
class CInternalDimensionView : public CDimensionView {
 public:
  using CDimensionView::CDimensionView;

  // Fills the labels and strips (emptied by the caller) with the lines of visible layers.
  virtual void scan(const TViewInfo& view, ITextLabels& labels, IPolylineStrips& strips) = 0;
};

class CDimensionViewParallel : public CInternalDimensionView {
 public:
  using CInternalDimensionView::CInternalDimensionView;

  double tieEntityValue(TEntity* entity, TNDimensionTie tie, bool horizontal) override;
  float4 calc_plane(bool horizontal, double value) override;
  float3 modifiers(bool horizontal) override;
  TCorrelation correlate(TPoint point, TDimensionSelection& selection) override;
  void scan(const TViewInfo& view, ITextLabels& labels, IPolylineStrips& strips) override;

  // Where the extension line of the end meets its entity, across the measuring axis.
  virtual double extensionLevel(const CDimensionEnd& end, const CDimensionLine& line);
  // The slant of the end strokes: +1 or -1.
  virtual double arrowDirection() = 0;
  // The 3-D point of a line point.
  virtual float3 toSpace(const float2& point, bool horizontal) = 0;
};

class CDimensionViewXZ : public CDimensionViewParallel {
 public:
  using CDimensionViewParallel::CDimensionViewParallel;
  float2 toPlane(double x, double y, double z) override;
  float3 toSpace(const float2& point, bool horizontal) override;
};

class CDimensionViewXY : public CDimensionViewParallel {
 public:
  using CDimensionViewParallel::CDimensionViewParallel;
  float2 toPlane(double x, double y, double z) override;
  float3 toSpace(const float2& point, bool horizontal) override;
};

class CDimensionViewZY : public CDimensionViewParallel {
 public:
  using CDimensionViewParallel::CDimensionViewParallel;
  float2 toPlane(double x, double y, double z) override;
  float3 toSpace(const float2& point, bool horizontal) override;
};

class CDimensionViewPlan final : public CDimensionViewXZ {
 public:
  using CDimensionViewXZ::CDimensionViewXZ;
  TNViewOrientation getOrientation() override { return voPlan; }
  double arrowDirection() override { return -1; }
};

class CDimensionViewN final : public CDimensionViewXY {
 public:
  using CDimensionViewXY::CDimensionViewXY;
  TNViewOrientation getOrientation() override { return voN; }
  double arrowDirection() override { return +1; }
};

class CDimensionViewS final : public CDimensionViewXY {
 public:
  using CDimensionViewXY::CDimensionViewXY;
  TNViewOrientation getOrientation() override { return voS; }
  double arrowDirection() override { return -1; }
};

class CDimensionViewW final : public CDimensionViewZY {
 public:
  using CDimensionViewZY::CDimensionViewZY;
  TNViewOrientation getOrientation() override { return voW; }
  double arrowDirection() override { return -1; }
};

class CDimensionViewE final : public CDimensionViewZY {
 public:
  using CDimensionViewZY::CDimensionViewZY;
  TNViewOrientation getOrientation() override { return voE; }
  double arrowDirection() override { return +1; }
};

// The views without a plane: they measure, draw and hit nothing.
class CDimensionViewOther : public CInternalDimensionView {
 public:
  using CInternalDimensionView::CInternalDimensionView;
  float2 toPlane(double, double, double) override { return {}; }
  double tieEntityValue(TEntity*, TNDimensionTie, bool) override { return 0; }
  float4 calc_plane(bool, double) override { return {}; }
  float3 modifiers(bool) override { return {}; }
  TCorrelation correlate(TPoint point, TDimensionSelection& selection) override;
  void scan(const TViewInfo&, ITextLabels&, IPolylineStrips&) override {}
};

class CDimensionViewPerspective final : public CDimensionViewOther {
 public:
  using CDimensionViewOther::CDimensionViewOther;
  TNViewOrientation getOrientation() override { return voCustom; }
};

class CDimensionViewAxonometry final : public CDimensionViewOther {
 public:
  using CDimensionViewOther::CDimensionViewOther;
  TNViewOrientation getOrientation() override { return voAxonometry; }
};

// The view class of the orientation, made with the root as controller.
CDimensionView* CreateDimensionView(IInterface* root, TNViewOrientation orientation);

}  // namespace quorix
