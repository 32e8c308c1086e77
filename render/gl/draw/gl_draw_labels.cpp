/*
 * Draws two-line text plates with fixed-function OpenGL. For each label, the renderer measures
 * both lines with its two fonts, gets back rectangles centred on the label's position, fills a
 * white plate and a coloured frame, and writes the text on top. The layout step makes no GL calls
 * of its own and reaches the fonts only to measure, so they must have their face, height and
 * resolution set first. The fonts live in the renderer and are reused between draws.
 */
#include "render/gl/draw/gl_draw_labels.h"

#include <QtGui/qopengl.h>

#include <algorithm>

namespace quorix {

namespace {

// Drops a '\r' that stands before '\n' and then writes "\r\n" for every '\n', so "a\nb" and
// "a\r\nb" both give "a\r\nb". A '\r' on its own is kept and does not split the label.
std::string UniformLineBreaks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') result += '\r';
    result += text[i];
  }
  return result;
}

bool IsEmptyRect(const TRect& r) {
  return r.Right <= r.Left || r.Bottom <= r.Top;
}

TRect Union(const TRect& a, const TRect& b) {
  if (IsEmptyRect(a)) return b;
  if (IsEmptyRect(b)) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

TRect Offset(const TRect& r, std::int32_t dx, std::int32_t dy) {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

void Prepare(IPtr<IGLFont>& font, const std::string& name, std::int32_t size, std::int32_t resolution,
             bool bold) {
  if (!font) font = NewGLFont();
  font->setFace(name);
  font->setHeight(size);
  font->setResolution(resolution);
  font->setBold(bold);
}

}  // namespace

TTextLabelLayout LayoutTextLabel(IGLFont& first, IGLFont& second, const TTextLabelRec& label) {
  TTextLabelLayout layout;
  const std::string text = UniformLineBreaks(label.labelText);
  const std::size_t cut = text.find("\r\n");
  layout.line1 = text.substr(0, cut);
  // Without a break, cut is npos: line1 has taken the whole text and line2 stays empty.
  if (cut != std::string::npos) layout.line2 = text.substr(cut + 2);
  const TPoint s1 = first.textExtent(layout.line1);
  const TPoint s2 = second.textExtent(layout.line2);
  layout.r1 = {0, 0, s1.X, s1.Y};
  layout.r2 = Offset({0, 0, s2.X, s2.Y}, 0, s1.Y);
  TRect u = Union(layout.r1, layout.r2);
  // Centres the block by its integer half size. Lines of 40x12 and 30x10 unite to {0, 0, 40, 22};
  // at position (100, 50) that moves to {80, 39, 120, 61}, and the second line lands at {80, 51,
  // 110, 61}, sharing the first one's left edge.
  u = Offset(u, label.labelPosition.X - u.Right / 2, label.labelPosition.Y - u.Bottom / 2);
  layout.r1 = Offset(layout.r1, u.Left, u.Top);
  layout.r2 = Offset(layout.r2, u.Left, u.Top);
  layout.plate = {u.Left - 1, u.Top, u.Right + 1, u.Bottom};
  return layout;
}

void CTextLabelRenderer::draw(ITextLabels* labels, const std::string& fontName, std::int32_t fontSize,
                              std::int32_t resolution, const TSingleRGBA& color,
                              const TSingleRGBA& selectedColor) {
  Prepare(_font[0], fontName, fontSize, resolution, true);
  Prepare(_font[1], fontName, fontSize - 2, resolution, false);
  glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
  for (GLenum capability : {GL_LIGHTING, GL_DEPTH_TEST, GL_LINE_SMOOTH, GL_TEXTURE_1D, GL_TEXTURE_2D,
                            GL_CULL_FACE, GL_POLYGON_SMOOTH})
    glDisable(capability);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDepthMask(GL_FALSE);
  // The text run is local to the try block, so it ends before glPopAttrib on both the normal and
  // the failing path.
  try {
    // Plates and texts in one setting of the text state: the plates are filled as texts are drawn.
    TGLTextRun run;
    IGLFont& plates = *_font[0];
    for (const TTextLabelRec& label : *labels) {
      const TTextLabelLayout layout = LayoutTextLabel(*_font[0], *_font[1], label);
      const TSingleRGBA c = label.labelSelected ? selectedColor : color;
      const TRect& u = layout.plate;
      // Only the white plate follows the label colour's alpha; frame and text are drawn with alpha
      // 1.
      run.setColor(MakeSingleRGBA(1, 1, 1, c.a));
      // The fill goes one pixel beyond the plate and the frame one further: plate {79, 39, 121,
      // 61} is filled as {78, 38, 122, 62}, with {77, 37, 123, 38} as the frame's upper edge.
      plates.fillRect({u.Left - 1, u.Top - 1, u.Right + 1, u.Bottom + 1});
      run.setColor(MakeSingleRGBA(c.r, c.g, c.b, 1));
      plates.fillRect({u.Left - 2, u.Top - 2, u.Right + 2, u.Top - 1});
      plates.fillRect({u.Left - 2, u.Bottom + 2, u.Right + 2, u.Bottom + 1});
      plates.fillRect({u.Left - 2, u.Top - 1, u.Left - 1, u.Bottom + 1});
      plates.fillRect({u.Right + 2, u.Top - 1, u.Right + 1, u.Bottom + 1});
      _font[0]->drawText(layout.r1, layout.line1);
      _font[1]->drawText(layout.r2, layout.line2);
    }
  } catch (...) {
    glPopAttrib();
    throw;
  }
  glPopAttrib();
}

IPtr<ITextLabelRenderer> NewTextLabelRenderer() {
  return make<CTextLabelRenderer>();
}

}  // namespace quorix
