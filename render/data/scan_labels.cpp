/*
 * Turns entities and dimension lines into text labels placed in window pixels. scanEntityLabels
 * walks the tree below a group, projects the box centre of each entity that has a text and appends
 * to the list it is given, without emptying it. scanDimensionLabels empties its lists first and
 * leaves the filling to the dimension view. Where both share one label list, the dimensions must
 * therefore come first.
 */
#include "render/data/scan_labels.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "core/config/config_intf.h"
#include "core/config/format_settings.h"
#include "core/geometry/clip3d.h"
#include "core/runtime/generators.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/dimensions/pimp_structure_dimensions_views.h"
#include "scene/entities/figures.h"

namespace quorix {
namespace {

constexpr double ViewUnits = 0.0001;

// A size of 12500 becomes 1.25; without format settings the text is then "1.250000".
std::string FormatSize(double modelUnits) {
  return DisplayFormatSettings ? DisplayFormatSettings->formatValue(1, modelUnits * ViewUnits)
                               : std::to_string(modelUnits * ViewUnits);
}

// With a plug-in the name is no fallback: an empty or failed answer leaves the entity without
// text, and ScanEntity goes on to its children.
std::string LabelText(TEntity& entity, ILabelTextPlugin* plugin) {
  if (plugin) {
    try {
      // The wrapper is a temporary that lives until this statement ends, so its pointer is good
      // only during the call.
      return plugin->getLabelText(EntityWrapperFactory ? EntityWrapperFactory(&entity).get() : nullptr);
    } catch (const std::exception&) {
      // a failing plug-in gives no text
      return {};
    }
  }
  std::string name = entity.getName();
  // An unnamed entity stays without text instead of showing bare sizes, so that its children can
  // be labelled.
  if (!ShowLabelDimensions || name.empty()) return name;
  double length = 0, width = 0, depth = 0;
  entity.getSizes(length, width, depth);
  return name + "\n(" + FormatSize(length) + " x " + FormatSize(width) + " x " + FormatSize(depth) + ")";
}

// Depth from 0 (near) to 1 (far); 0 when the projection has no depth.
float LabelDistance(const TVector_4& centre, const TViewInfo& view) {
  const float3 eye = view.getLocation();
  const double dist = std::hypot(centre.x - eye.x, centre.y - eye.y, centre.z - eye.z);
  const TProjection& projection = *view.projection;
  const double range = projection.B - projection.F;
  if (range == 0) return 0;
  // The factor 10 spends the whole result on a tenth of the range: with F 0, B -100 and PRP.z 0, a
  // centre 5 away gives 0.5, and from 10 on it gives 1.
  const double d = -(dist - projection.F + projection.PRP.z) / range * 10;
  return std::isfinite(d) ? static_cast<float>(std::clamp(d, 0.0, 1.0)) : 0;
}

// A hidden entity takes its whole subtree out of the labelling. One with a text ends the descent
// too, even when its own label falls outside the view.
void ScanEntity(TEntity& entity, const TViewInfo& view, ITextLabels& labels, ILabelTextPlugin* plugin,
                int depth) {
  if (!entity.flags.contains(entityVisible) || entity.getHidden()) return;
  const std::string text = LabelText(entity, plugin);
  if (text.empty()) {
    if (depth <= 0) return;
    if (auto* group = dynamic_cast<TGroup*>(&entity)) {
      for (std::int32_t i = 0; i < group->getChildCount(); ++i)
        ScanEntity(*group->getChild(i), view, labels, plugin, depth - 1);
    }
    return;
  }
  const TVector_4 centre = ScaleVector(BoxCenter(entity.getBox()), ViewUnits);
  const TVector_4 clip = TransformVector(view.obsViewMtx, centre);
  // The centre alone decides: an entity partly in view gets no label when its centre is outside.
  // The test of w keeps the division in Dehomogenize from dividing by zero.
  if (!IsPointInside(clip) || clip.w == 0) return;
  const TVector_4 window = TransformVector(view.scaleMtx, Dehomogenize(clip));
  TTextLabelRec label;
  label.labelText = text;
  label.labelPosition = {static_cast<std::int32_t>(std::lround(window.x)),
                         static_cast<std::int32_t>(std::lround(window.y))};
  label.labelDistance = LabelDistance(centre, view);
  label.labelSelected = entity.getInsideSelection();
  label.labelOrientation = tloHorizontal;
  labels.add(label);
}

}  // namespace

bool ShowLabelDimensions = false;
std::string DimensionFontName = "Arial";
std::int32_t DimensionFontSize = 10;
std::string LabelFontName = "Arial";
std::int32_t LabelFontSize = 10;

void RegisterLabelSettings(IConfiguration* configuration) {
  Bind(configuration, ShowLabelDimensions, "display", "labels.showDimesions");
  Bind(configuration, DimensionFontName, "display", "dimensionFont.name");
  Bind(configuration, DimensionFontSize, "display", "dimensionFont.size");
  Bind(configuration, LabelFontName, "display", "labelFont.name");
  Bind(configuration, LabelFontSize, "display", "labelFont.size");
}

void scanEntityLabels(TGroup& container, const TViewInfo& view, ITextLabels& labels) {
  // Fetched once and held for the whole walk, so that every entity is asked of the same plug-in.
  const IPtr<ILabelTextPlugin> plugin = CPlugins<ILabelTextPlugin>::getPlugin();
  // The container itself has no label; depth is unlimited.
  for (std::int32_t i = 0; i < container.getChildCount(); ++i)
    ScanEntity(*container.getChild(i), view, labels, plugin.get(), std::numeric_limits<int>::max());
}

// Both lists are emptied even when nothing is to be shown, so that texts and lines of an earlier
// call do not linger. A missing view, or one of another class, leaves them empty.
void scanDimensionLabels(CDimensions* dimensions, const TViewInfo& view, bool show, TPolylines& lines,
                         ITextLabels& labels) {
  lines.clear();
  labels.clear();
  if (!show || !dimensions) return;
  if (auto* internal = dynamic_cast<CInternalDimensionView*>(dimensions->view(view.getOrientation())))
    internal->scan(view, labels, lines);
}

}  // namespace quorix
