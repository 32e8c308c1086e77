/*
 * Draws dimension lines and label texts on top of a view, with depth testing off. Each draw first
 * prepares one font per orientation, then lays out every label and writes its rectangle back into
 * the list, because the plates, shadows and texts all read it from there. The layers then go down
 * from back to front, and the two configured alphas decide whether plates and shadows are drawn.
 */
#include "render/gl/draw/gl_draw_dimensions.h"

#include <QtGui/qopengl.h>

#include "render/gl/draw/gl_draw_labels.h"

namespace quorix {

double DimensionsAlphaBackground = 0.6;
double DimensionsAlphaShadow = 0.2;

void RegisterDimensionRendererSettings(IConfiguration* configuration) {
  Bind(configuration, DimensionsAlphaBackground, "display", "dimensions.alpha.background");
  Bind(configuration, DimensionsAlphaShadow, "display", "dimensions.alpha.shadow");
}

namespace {

TGLFontOrientation FontOrientation(TTextLabelOrientation orientation) {
  return orientation == tloVertical ? fo270 : fo0;
}

// The vertical offset is the horizontal one given a quarter turn, as the text itself is.
TPoint ShadowOffset(TTextLabelOrientation orientation) {
  return orientation == tloVertical ? TPoint{1, -1} : TPoint{1, 1};
}

// A given color replaces the colour of every polyline, as the shadow pass needs; nullptr keeps
// their own.
void DrawLines(const TPolylines& lines, std::int32_t offset, const TSingleRGBA* color) {
  for (TPolyline* polyline : lines.getEnumerator()) {
    // Smoothing is switched per polyline, before glBegin, since GL allows no glEnable between
    // glBegin and glEnd.
    const bool smooth = polyline->getAntialias();
    if (smooth)
      glEnable(GL_LINE_SMOOTH);
    else
      glDisable(GL_LINE_SMOOTH);
    const TSingleRGBA& c = color ? *color : polyline->getColor();
    glColor4f(c.r, c.g, c.b, c.a);
    // Half a pixel puts a smoothed line on pixel centres: x = 10 with offset 1 is drawn at 11.5.
    const float o = static_cast<float>(offset) + (smooth ? 0.5f : 0.0f);
    glBegin(GL_LINES);
    for (const TLine& line : polyline->getLines()) {
      glVertex2f(static_cast<float>(line.x0) + o, static_cast<float>(line.y0) + o);
      glVertex2f(static_cast<float>(line.x1) + o, static_cast<float>(line.y1) + o);
    }
    glEnd();
  }
}

TRect Offset(const TRect& r, const TPoint& by) {
  return {r.Left + by.X, r.Top + by.Y, r.Right + by.X, r.Bottom + by.Y};
}

}  // namespace

// An extent of 40 x 12 at position (100, 50) gives left 80, top 38, right 120, bottom 50 for a
// horizontal label, and 60, 44, 100, 56 for a vertical one.
TRect LayoutDimensionLabel(IGLFont& font, const TTextLabelRec& label) {
  const TPoint e = font.textExtent(label.labelText);
  const TPoint shift =
      label.labelOrientation == tloVertical ? TPoint{-e.X, -(e.Y / 2)} : TPoint{-(e.X / 2), -e.Y};
  return Offset({0, 0, e.X, e.Y}, {shift.X + label.labelPosition.X, shift.Y + label.labelPosition.Y});
}

void CDimensionRenderer::draw(ITextLabels* labels, const TPolylines& lines, const std::string& fontName,
                              std::int32_t fontSize, std::int32_t resolution, const TSingleRGBA& color) {
  // The fonts are made on the first draw and kept, but face, height and resolution are arguments
  // and so are set again each time.
  for (TTextLabelOrientation orientation : {tloHorizontal, tloVertical}) {
    IPtr<IGLFont>& font = _fonts[orientation];
    if (!font) font = NewGLFont();
    font->setFace(fontName);
    font->setHeight(fontSize);
    font->setResolution(resolution);
    font->setOrientation(FontOrientation(orientation));
  }
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_LINE_BIT | GL_CURRENT_BIT |
               GL_HINT_BIT);
  try {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (GLenum capability : {GL_LIGHTING, GL_DEPTH_TEST, GL_LINE_SMOOTH, GL_TEXTURE_1D, GL_TEXTURE_2D})
      glDisable(capability);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glDepthMask(GL_FALSE);
    glColor4f(color.r, color.g, color.b, color.a);
    glLineWidth(1);

    for (std::int32_t i = 0; i < labels->getCount(); ++i) {
      // This is a copy, so the rectangle reaches the later passes only through setItem.
      TTextLabelRec label = labels->getItem(i);
      label.labelRect = LayoutDimensionLabel(*_fonts[label.labelOrientation], label);
      labels->setItem(i, label);
    }
    // Plates and texts each in one text run: a run's setup costs more than a text.
    if (DimensionsAlphaBackground != 0) {
      TGLTextRun run;
      run.setColor(MakeSingleRGBA(1, 1, 1, static_cast<float>(DimensionsAlphaBackground)));
      for (const TTextLabelRec& label : *labels) {
        const TRect& r = label.labelRect;
        // The plate grows by 2 along the text and shrinks by 2 across it: 80, 38, 120, 50 becomes
        // 78, 40, 122, 48 for a horizontal label.
        const TPoint grow = label.labelOrientation == tloVertical ? TPoint{-2, 2} : TPoint{2, -2};
        _fonts[tloHorizontal]->fillRect(
            {r.Left - grow.X, r.Top - grow.Y, r.Right + grow.X, r.Bottom + grow.Y});
      }
    }
    const auto drawTexts = [&](const TSingleRGBA* shadow) {
      TGLTextRun run;
      for (const TTextLabelRec& label : *labels) {
        if (shadow) {
          run.setColor(*shadow);
        } else {
          const TSingleRGB c = ColorToSingleRGB(ColorToRGB(label.labelColor));
          run.setColor(MakeSingleRGBA(c.r, c.g, c.b, 1));
        }
        const TRect rect =
            shadow ? Offset(label.labelRect, ShadowOffset(label.labelOrientation)) : label.labelRect;
        _fonts[label.labelOrientation]->drawText(rect, label.labelText);
      }
    };
    // Every shadow goes down before the first coloured line or text, so no shadow covers a
    // neighbour's colours.
    if (DimensionsAlphaShadow != 0) {
      const TSingleRGBA shadow = MakeSingleRGBA(1, 1, 1, static_cast<float>(DimensionsAlphaShadow));
      DrawLines(lines, 1, &shadow);
      drawTexts(&shadow);
    }
    DrawLines(lines, 0, nullptr);
    drawTexts(nullptr);
  } catch (...) {
    // Unwinding has already ended an open text run here, so the attributes are popped after it, as
    // on the normal path.
    glPopAttrib();
    throw;
  }
  glPopAttrib();
}

IPtr<IDimensionRenderer> NewDimensionRenderer() {
  return make<CDimensionRenderer>();
}

}  // namespace quorix
