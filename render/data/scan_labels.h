// The labels of a view: the names of the entities it shows (optionally with their sizes) and the
// texts of the dimension lines of its orientation.
#pragma once

#include <cstdint>
#include <string>

#include "core/view/view3d.h"
#include "render/data/renderer_labels.h"
#include "render/data/renderer_lines.h"

namespace quorix {

struct IConfiguration;
class CDimensions;
class TGroup;

// [display] "labels.showDimesions": names are followed by the entity's sizes.
extern bool ShowLabelDimensions;
// [display] "dimensionFont.name", "dimensionFont.size", "labelFont.name", "labelFont.size": the
// faces and point sizes both renderers draw dimension texts and entity labels in.
extern std::string DimensionFontName;
extern std::int32_t DimensionFontSize;
extern std::string LabelFontName;
extern std::int32_t LabelFontSize;
void RegisterLabelSettings(IConfiguration* configuration);

// Adds a label for every shown entity below the container that has a text: the first label-text
// plug-in's, else its name. An entity without text passes the labelling on to its children.
void scanEntityLabels(TGroup& container, const TViewInfo& view, ITextLabels& labels);

// Empties both lists; with show, the dimension view of the view's orientation fills them.
void scanDimensionLabels(CDimensions* dimensions, const TViewInfo& view, bool show, TPolylines& lines,
                         ITextLabels& labels);

}  // namespace quorix
