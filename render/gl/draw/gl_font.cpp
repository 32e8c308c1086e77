#include "render/gl/draw/gl_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/base/code_page.h"
#include "core/base/exception_log.h"
#include "platform/fonts/font_faces.h"

namespace quorix {

namespace {

// The side of an atlas page; a glyph larger than that gets a page of its own size.
constexpr std::int32_t AtlasPageSize = 512;

constexpr const char* DefaultFace = "Tahoma";
constexpr std::int32_t DefaultHeight = 8;

struct TFontLibrary {
  FT_Library library = nullptr;

  TFontLibrary() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
};

// Kept to the end of the process: fonts held by other static objects may go after it.
TFontLibrary& FontLibrary() {
  static TFontLibrary* const library = new TFontLibrary;
  return *library;
}

std::int32_t ScreenResolution() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

std::int32_t Pixels(FT_Pos value) {
  return static_cast<std::int32_t>((value + 32) >> 6);
}

// The glyph transforms, in FreeType's y-up coordinates and 16.16 fixed point.
FT_Matrix OrientationMatrix(TGLFontOrientation orientation) {
  constexpr FT_Fixed one = 0x10000;
  switch (orientation) {
    case fo90:
      return {0, one, -one, 0};
    case fo180:
      return {-one, 0, 0, -one};
    case fo270:
      return {0, -one, one, 0};
    case fo0:
      break;
  }
  return {one, 0, 0, one};
}

// Control characters take no room and draw nothing.
bool IsControl(char32_t code) {
  return code < 32 || code == 127;
}

}  // namespace

// A character's metrics and, until it is in the atlas, its pixels (0 or 255, top row first).
class CGLFont::CGlyph : public Implements<TSafeInterfacedObject, IGLFontGlyph> {
 public:
  CGlyph(const TGlyphMetrics& glyphMetrics, std::vector<GLubyte> pixels)
      : metrics(glyphMetrics), alpha(std::move(pixels)) {}

  TGlyphMetrics getMetrics() override { return metrics; }

  TGlyphMetrics metrics;
  std::vector<GLubyte> alpha;
  std::int32_t page = -1;  // in the atlas when not negative
  std::int32_t x = 0, y = 0;
};

namespace {

IPtr<CGLFont::CGlyph> RenderGlyph(FT_Face face, char32_t code) {
  TGlyphMetrics metrics;
  std::vector<GLubyte> alpha;
  if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
    // Not even the font's own missing-glyph shape: the character takes no room.
    return make<CGLFont::CGlyph>(metrics, std::move(alpha));
  }
  const FT_GlyphSlot slot = face->glyph;
  metrics.gmCellIncX = Pixels(slot->advance.x);
  metrics.gmCellIncY = Pixels(slot->advance.y);
  const FT_Bitmap& bitmap = slot->bitmap;
  if (code != U' ' && bitmap.width > 0 && bitmap.rows > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
    metrics.gmBlackBoxX = static_cast<std::int32_t>(bitmap.width);
    metrics.gmBlackBoxY = static_cast<std::int32_t>(bitmap.rows);
    metrics.gmptGlyphOrigin = {slot->bitmap_left, slot->bitmap_top};
    alpha.resize(std::size_t(bitmap.width) * bitmap.rows);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned column = 0; column < bitmap.width; ++column)
        alpha[row * bitmap.width + column] = (source[column / 8] & (0x80 >> (column % 8))) != 0 ? 255 : 0;
    }
  }
  return make<CGLFont::CGlyph>(metrics, std::move(alpha));
}

}  // namespace

struct CGLFont::TFace {
  FT_Face face = nullptr;
  ~TFace() {
    if (face) FT_Done_Face(face);
  }
};

CGLFont::CGLFont() : _face(DefaultFace), _height(DefaultHeight) {}

CGLFont::~CGLFont() {
  releaseAtlas();
}

void CGLFont::releaseAtlas() {
  for (const TAtlasPage& page : _atlas) glDeleteTextures(1, &page.texture);
  _atlas.clear();
}

void CGLFont::setFace(const std::string& face) {
  if (face == _face) return;
  _face = face;
  _changed = true;
}

void CGLFont::setHeight(std::int32_t height) {
  if (height == _height) return;
  _height = height;
  _changed = true;
}

void CGLFont::setBold(bool bold) {
  if (bold == _bold) return;
  _bold = bold;
  _changed = true;
}

void CGLFont::setOrientation(TGLFontOrientation orientation) {
  if (orientation == _orientation) return;
  _orientation = orientation;
  _changed = true;
}

void CGLFont::setResolution(std::int32_t resolution) {
  if (resolution == _resolution) return;
  _resolution = resolution;
  _changed = true;
}

bool CGLFont::realize() {
  if (_changed) {
    _glyphs.clear();
    releaseAtlas();
    _font.reset();
    _failed = false;
    _textMetrics = {};
    _changed = false;
  }
  if (_font) return true;
  if (_failed) return false;
  _failed = true;
  TFontLibrary& library = FontLibrary();
  const std::optional<TFontFaceFile> face = MatchFontFace(_face, _bold, false);
  auto font = std::make_unique<TFace>();
  const std::int32_t ppi = _resolution != 0 ? _resolution : ScreenResolution();
  const auto pixels =
      static_cast<FT_UInt>(std::max<long long>(1, std::llround(double(_height) * ppi / 72.0)));
  if (!library.library || !face ||
      FT_New_Face(library.library, face->file.c_str(), face->index, &font->face) != 0 ||
      FT_Set_Pixel_Sizes(font->face, 0, pixels) != 0) {
    AppendExceptionLog("The font \"" + _face + "\" cannot be loaded; its texts are not drawn.");
    return false;
  }
  FT_Matrix matrix = OrientationMatrix(_orientation);
  FT_Set_Transform(font->face, &matrix, nullptr);
  const FT_Size_Metrics& size = font->face->size->metrics;
  _textMetrics.tmAscent = Pixels(size.ascender);
  _textMetrics.tmHeight = Pixels(size.ascender) - Pixels(size.descender);
  _textMetrics.tmExternalLeading = std::max(0, Pixels(size.height) - _textMetrics.tmHeight);
  _font = std::move(font);
  _failed = false;
  return true;
}

TGLFontMetrics CGLFont::getTextMetrics() {
  realize();
  return _textMetrics;
}

CGLFont::CGlyph* CGLFont::glyph(char32_t code) {
  auto it = _glyphs.find(code);
  if (it == _glyphs.end()) it = _glyphs.emplace(code, RenderGlyph(_font->face, code)).first;
  return it->second.get();
}

void CGLFont::place(CGlyph& glyph) {
  if (glyph.page >= 0 || glyph.alpha.empty()) return;
  const std::int32_t w = glyph.metrics.gmBlackBoxX, h = glyph.metrics.gmBlackBoxY;
  TAtlasPage* page = _atlas.empty() ? nullptr : &_atlas.back();
  if (page && page->x + w > page->size) {
    page->x = 0;
    page->y += page->rowHeight;
    page->rowHeight = 0;
  }
  if (!page || page->y + h > page->size) {
    TAtlasPage fresh;
    fresh.size = AtlasPageSize;
    while (fresh.size < std::max(w, h)) fresh.size *= 2;
    glGenTextures(1, &fresh.texture);
    glBindTexture(GL_TEXTURE_2D, fresh.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const std::vector<GLubyte> clear(std::size_t(fresh.size) * std::size_t(fresh.size), 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, fresh.size, fresh.size, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 clear.data());
    _atlas.push_back(fresh);
    page = &_atlas.back();
  }
  glBindTexture(GL_TEXTURE_2D, page->texture);
  glTexSubImage2D(GL_TEXTURE_2D, 0, page->x, page->y, w, h, GL_ALPHA, GL_UNSIGNED_BYTE, glyph.alpha.data());
  glyph.page = static_cast<std::int32_t>(_atlas.size()) - 1;
  glyph.x = page->x;
  glyph.y = page->y;
  glyph.alpha = {};
  page->x += w;
  page->rowHeight = std::max(page->rowHeight, h);
}

void CGLFont::textOut(std::int32_t x, std::int32_t y, std::string_view text) {
  drawText(TRect{x, y, x, y}, text);
}

void CGLFont::drawText(const TRect& rect, std::string_view text) {
  if (text.empty() || !realize()) return;
  const std::int32_t ascent = _textMetrics.tmAscent;
  const std::int32_t step = _textMetrics.tmHeight + _textMetrics.tmExternalLeading;
  std::int32_t x = rect.Left, y = rect.Top + ascent;
  switch (_orientation) {
    case fo90:
      x = rect.Right - ascent;
      y = rect.Top;
      break;
    case fo180:
      x = rect.Right;
      y = rect.Bottom - ascent;
      break;
    case fo270:
      x = rect.Left + ascent;
      y = rect.Bottom;
      break;
    case fo0:
      break;
  }
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Glyph pixels come out as bitmaps would: in the current colour, where the glyph has ink.
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_1D);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  std::vector<std::pair<std::string_view, TPoint>> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find("\r\n", start), text.size());
    lines.emplace_back(text.substr(start, end - start), TPoint{x, y});
    switch (_orientation) {
      case fo0:
        y += step;
        break;
      case fo90:
        x -= step;
        break;
      case fo180:
        y -= step;
        break;
      case fo270:
        x += step;
        break;
    }
    if (end == text.size()) break;
    start = end + 2;
  }
  // Every glyph goes into the atlas before the quads start.
  for (const auto& [line, pen] : lines)
    for (std::size_t pos = 0; pos < line.size();) {
      const char32_t code = NextUtf8(line, pos);
      if (!IsControl(code)) place(*glyph(code));
    }
  std::int32_t bound = -1;
  bool drawing = false;
  for (const auto& [line, start] : lines) {
    TPoint pen = start;
    for (std::size_t pos = 0; pos < line.size();) {
      const char32_t code = NextUtf8(line, pos);
      if (IsControl(code)) continue;
      const CGlyph& g = *glyph(code);
      const TGlyphMetrics& m = g.metrics;
      if (g.page >= 0) {
        if (g.page != bound) {
          if (drawing) glEnd();
          bound = g.page;
          glBindTexture(GL_TEXTURE_2D, _atlas[static_cast<std::size_t>(bound)].texture);
          glBegin(GL_QUADS);
          drawing = true;
        }
        const float k = 1.0f / static_cast<float>(_atlas[static_cast<std::size_t>(bound)].size);
        const float s0 = float(g.x) * k, t0 = float(g.y) * k;
        const float s1 = float(g.x + m.gmBlackBoxX) * k, t1 = float(g.y + m.gmBlackBoxY) * k;
        const std::int32_t left = pen.X + m.gmptGlyphOrigin.X, top = pen.Y - m.gmptGlyphOrigin.Y;
        glTexCoord2f(s0, t0);
        glVertex2i(left, top);
        glTexCoord2f(s1, t0);
        glVertex2i(left + m.gmBlackBoxX, top);
        glTexCoord2f(s1, t1);
        glVertex2i(left + m.gmBlackBoxX, top + m.gmBlackBoxY);
        glTexCoord2f(s0, t1);
        glVertex2i(left, top + m.gmBlackBoxY);
      }
      // The moves are in y-up window pixels, the projection's y runs down.
      pen.X += m.gmCellIncX;
      pen.Y -= m.gmCellIncY;
    }
  }
  if (drawing) glEnd();
  glPopClientAttrib();
  glPopAttrib();
}

TPoint CGLFont::textExtent(std::string_view text) {
  if (text.empty() || !realize()) return {0, 0};
  const bool across = _orientation == fo0 || _orientation == fo180;
  const std::int32_t step = _textMetrics.tmHeight + _textMetrics.tmExternalLeading;
  std::int32_t lines = _textMetrics.tmHeight, running = 0, longest = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t code = NextUtf8(text, pos);
    if (code == U'\n') {
      lines += step;
      running = 0;
      continue;
    }
    if (IsControl(code)) continue;
    const TGlyphMetrics metrics = glyph(code)->getMetrics();
    running += across ? metrics.gmCellIncX : metrics.gmCellIncY;
    longest = std::max(longest, std::abs(running));
  }
  return across ? TPoint{longest, lines} : TPoint{lines, longest};
}

IPtr<IGLFont> NewGLFont() {
  return make<CGLFont>();
}

bool AddFontFile(const std::string& path) {
  return AddFontFaceFile(path);
}

}  // namespace quorix
