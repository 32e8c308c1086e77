// Entity labels in GL frames: two-line plates, the first line bold, the second two points smaller,
// centred on the label's position, in a frame of the label's colour.
#pragma once

#include <string>

#include "core/base/interfaced_objects.h"
#include "core/raster/graphics_colors.h"
#include "render/gl/draw/gl_font.h"
#include "scene/dimensions/dimension_output.h"

namespace quorix {

// Where the parts of one label go, in the frame's 2-D pixels.
struct TTextLabelLayout {
  std::string line1, line2;
  TRect r1, r2;  // the lines' rectangles
  TRect plate;   // both lines, a pixel wider on the left and right
};

// "\r\n" and a lone "\n" both end the first line; the second keeps any further breaks.
TTextLabelLayout LayoutTextLabel(IGLFont& first, IGLFont& second, const TTextLabelRec& label);

struct ITextLabelRenderer : virtual IInterface {
  static constexpr TGUID iid = "{F5B10F21-C831-481B-9284-D17D132F2412}"_guid;
  virtual void draw(ITextLabels* labels, const std::string& fontName, std::int32_t fontSize,
                    std::int32_t resolution, const TSingleRGBA& color, const TSingleRGBA& selectedColor) = 0;
};

class CTextLabelRenderer : public Implements<TSafeInterfacedObject, ITextLabelRenderer> {
 public:
  void draw(ITextLabels* labels, const std::string& fontName, std::int32_t fontSize, std::int32_t resolution,
            const TSingleRGBA& color, const TSingleRGBA& selectedColor) override;

 private:
  IPtr<IGLFont> _font[2];  // the first line's, the second's
};

IPtr<ITextLabelRenderer> NewTextLabelRenderer();

}  // namespace quorix
