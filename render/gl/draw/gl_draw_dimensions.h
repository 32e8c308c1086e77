// Dimension lines and their values in GL frames: white plates behind the texts, a faint white
// shadow under lines and texts, then both in their own colours.
#pragma once

#include <string>

#include "core/base/interfaced_objects.h"
#include "core/config/config_intf.h"
#include "core/raster/graphics_colors.h"
#include "render/data/renderer_lines.h"
#include "render/gl/draw/gl_font.h"
#include "scene/dimensions/dimension_output.h"

namespace quorix {

// [display] "dimensions.alpha.background" and "dimensions.alpha.shadow"; 0 draws none.
extern double DimensionsAlphaBackground;
extern double DimensionsAlphaShadow;
void RegisterDimensionRendererSettings(IConfiguration* configuration);

// The label's rectangle for its text in the font: vertical texts left of the position and centred
// on it vertically, horizontal ones above it and centred horizontally.
TRect LayoutDimensionLabel(IGLFont& font, const TTextLabelRec& label);

struct IDimensionRenderer : virtual IInterface {
  static constexpr TGUID iid = "{783716E5-A0A1-4157-8EF7-F424B5462067}"_guid;
  // Stores every label's rectangle in its labelRect.
  virtual void draw(ITextLabels* labels, const TPolylines& lines, const std::string& fontName,
                    std::int32_t fontSize, std::int32_t resolution, const TSingleRGBA& color) = 0;
};

class CDimensionRenderer : public Implements<TSafeInterfacedObject, IDimensionRenderer> {
 public:
  void draw(ITextLabels* labels, const TPolylines& lines, const std::string& fontName, std::int32_t fontSize,
            std::int32_t resolution, const TSingleRGBA& color) override;

 private:
  IPtr<IGLFont> _fonts[2];  // by TTextLabelOrientation
};

IPtr<IDimensionRenderer> NewDimensionRenderer();

}  // namespace quorix
