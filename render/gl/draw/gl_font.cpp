/*
 * Draws text and solid fills as textured quads cut from alpha textures that each font owns.
 * Drawing first brings the face up to date with the settings, then looks each line up in the
 * atlas; a line not found is composed from cached glyph bitmaps and uploaded. The quads go to the
 * innermost text run of the thread, or to a temporary one, which sends them to GL when its texture
 * changes or it ends. Setters only mark the font as changed, so faces, glyphs and pages are
 * dropped at the next use. A GL context must be current wherever pages are made, drawn or deleted.
 */
#include "render/gl/draw/gl_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>

#include "core/base/code_page.h"
#include "core/base/exception_log.h"
#include "platform/fonts/font_faces.h"
#include "render/gl/platform/gl_scopes.h"

namespace quorix {

namespace {

// The side of an atlas page; a line larger than that gets a page of its own size.
constexpr std::int32_t AtlasPageSize = 512;
// Once the pages would hold more texels than this, the atlas starts again empty: texts that change
// all the time (a dimension during a drag) must not make it grow without bound.
constexpr std::int64_t AtlasTexels = std::int64_t(16) * AtlasPageSize * AtlasPageSize;

constexpr const char* DefaultFace = "Tahoma";
constexpr std::int32_t DefaultHeight = 8;

// A null library records that FreeType did not start; realize() then treats every face as one that
// cannot be loaded.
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

// Without a primary screen the usual 96 pixels per inch are assumed.
std::int32_t ScreenResolution() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? static_cast<std::int32_t>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

// FreeType's 26.6 fixed point to whole pixels, halves going up: 416 (6.5) gives 448 >> 6 = 7, and
// -416 gives -384 >> 6 = -6.
std::int32_t Pixels(FT_Pos value) {
  return static_cast<std::int32_t>((value + 32) >> 6);
}

// The glyph transforms, in FreeType's y-up coordinates and 16.16 fixed point.
FT_Matrix OrientationMatrix(TGLFontOrientation orientation) {
  // The fields are xx, xy, yx, yy. For fo90 an advance of (10, 0) becomes (0, -10), which is down
  // in y-up coordinates, so the text reads downwards.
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

// The innermost text run of this thread; its context stays current while the run lasts.
thread_local TGLTextRun* gTextRun = nullptr;

// The run saves and restores these by index, so the count must stay equal to
// TGLTextRun::SavedCapabilities.
constexpr std::array<GLenum, 5> TextRunCapabilities = {GL_LIGHTING, GL_CULL_FACE, GL_TEXTURE_1D,
                                                       GL_TEXTURE_2D, GL_ALPHA_TEST};

// Control characters take no room and draw nothing.
bool IsControl(char32_t code) {
  return code < 32 || code == 127;
}

}  // namespace

// A character's metrics and its pixels (0 or 255, top row first), which the lines are made of.
class CGLFont::CGlyph : public Implements<TSafeInterfacedObject, IGLFontGlyph> {
 public:
  CGlyph(const TGlyphMetrics& glyphMetrics, std::vector<GLubyte> pixels)
      : metrics(glyphMetrics), alpha(std::move(pixels)) {}

  TGlyphMetrics getMetrics() override { return metrics; }

  TGlyphMetrics metrics;
  std::vector<GLubyte> alpha;
};

namespace {

// Needs the face already sized and given its transform: FreeType applies the transform while
// loading, so bitmap, origin and advance all come out turned and no later step rotates anything.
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
  // Without ink, alpha stays empty, which is how line() knows that a glyph only moves the pen. A
  // space is held to that even if the font gives it a shape.
  if (code != U' ' && bitmap.width > 0 && bitmap.rows > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
    metrics.gmBlackBoxX = static_cast<std::int32_t>(bitmap.width);
    metrics.gmBlackBoxY = static_cast<std::int32_t>(bitmap.rows);
    metrics.gmptGlyphOrigin = {slot->bitmap_left, slot->bitmap_top};
    alpha.resize(std::size_t(bitmap.width) * bitmap.rows);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      // The pitch is signed and may be wider than the pixels need, so the row offset is computed
      // as a signed number and not from the width.
      const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      // Eight pixels a byte, the leftmost in the highest bit: column 10 is byte 1 under the mask
      // 0x80 >> 2 = 0x20.
      for (unsigned column = 0; column < bitmap.width; ++column)
        alpha[row * bitmap.width + column] = (source[column / 8] & (0x80 >> (column % 8))) != 0 ? 255 : 0;
    }
  }
  return make<CGLFont::CGlyph>(metrics, std::move(alpha));
}

}  // namespace

// Owns the FreeType face, so a load that fails halfway in realize() closes what it had opened.
struct CGLFont::TFace {
  FT_Face face = nullptr;
  ~TFace() {
    if (face) FT_Done_Face(face);
  }
};

// Nothing is loaded and GL is not touched until the first use, so a font can be made before there
// is a context.
CGLFont::CGLFont() : _face(DefaultFace), _height(DefaultHeight) {}

CGLFont::~CGLFont() {
  releaseAtlas();
}

// The order matters: the run draws its waiting quads while their textures still exist, and only
// then are the textures deleted. The lines go with the pages because they refer to them by index.
void CGLFont::releaseAtlas() {
  // A run may hold quads of these pages, or draw its next fills from one of them.
  if (!_atlas.empty())
    if (TGLTextRun* run = TGLTextRun::current()) run->detach();
  for (const TAtlasPage& page : _atlas) glDeleteTextures(1, &page.texture);
  _atlas.clear();
  _lines.clear();
}

// Like the other setters this calls neither FreeType nor GL. An equal value is ignored, so setting
// the same face every frame keeps the caches.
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

// Must come before any use of _font, glyph() or line(). True means that a face is loaded and
// _textMetrics belongs to it.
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
  // Set before the attempt, so that leaving early, even by an exception, counts as a failure and
  // the load is not repeated for every text drawn.
  _failed = true;
  TFontLibrary& library = FontLibrary();
  const std::optional<TFontFaceFile> face = MatchFontFace(_face, _bold, false);
  auto font = std::make_unique<TFace>();
  const std::int32_t ppi = _resolution != 0 ? _resolution : ScreenResolution();
  // A point is 1/72 inch: 8 points at 96 pixels per inch are 10.67, rounded to 11 pixels. Zero and
  // negative heights end up as one pixel.
  const auto pixels =
      static_cast<FT_UInt>(std::max<long long>(1, std::llround(double(_height) * ppi / 72.0)));
  if (!library.library || !face ||
      FT_New_Face(library.library, face->file.c_str(), face->index, &font->face) != 0 ||
      FT_Set_Pixel_Sizes(font->face, 0, pixels) != 0) {
    AppendExceptionLog("The font \"" + _face + "\" cannot be loaded; its texts are not drawn.");
    return false;
  }
  FT_Matrix matrix = OrientationMatrix(_orientation);
  // The transform acts on glyphs loaded from now on. The size metrics below stay those of upright
  // text, so drawText() has to turn ascent and line step itself.
  FT_Set_Transform(font->face, &matrix, nullptr);
  const FT_Size_Metrics& size = font->face->size->metrics;
  _textMetrics.tmAscent = Pixels(size.ascender);
  // The descender is negative below the baseline, so subtracting it adds: ascent 11 and descender
  // -3 make a height of 14. With a line distance of 15 the external leading is then 1.
  _textMetrics.tmHeight = Pixels(size.ascender) - Pixels(size.descender);
  _textMetrics.tmExternalLeading = std::max(0, Pixels(size.height) - _textMetrics.tmHeight);
  // Handed over only once everything has succeeded, since a set _font is what marks the font as
  // ready.
  _font = std::move(font);
  _failed = false;
  return true;
}

TGLFontMetrics CGLFont::getTextMetrics() {
  realize();
  return _textMetrics;
}

// Needs a realised font. The map keeps the glyph alive, so the pointer holds until a change of
// settings clears _glyphs; restarting the atlas does not affect it.
CGLFont::CGlyph* CGLFont::glyph(char32_t code) {
  auto it = _glyphs.find(code);
  if (it == _glyphs.end()) it = _glyphs.emplace(code, RenderGlyph(_font->face, code)).first;
  return it->second.get();
}

// Only finds the place, at the returned page's x and y; the caller must advance x and rowHeight to
// keep it. The result is always the last page of _atlas, and the reference ends when another page
// is added or the atlas is released.
CGLFont::TAtlasPage& CGLFont::allocate(std::int32_t w, std::int32_t h) {
  TAtlasPage* page = _atlas.empty() ? nullptr : &_atlas.back();
  if (page && page->x + w > page->size) {
    page->x = 0;
    page->y += page->rowHeight;
    page->rowHeight = 0;
  }
  // Only the last page is tried; room left on earlier ones is not used again.
  if (page && w <= page->size && page->y + h <= page->size) return *page;
  TAtlasPage fresh;
  fresh.size = AtlasPageSize;
  while (fresh.size < std::max(w, h) + 1) fresh.size *= 2;
  // The limit equals sixteen standard pages, so a seventeenth empties the atlas first. A page that
  // exceeds the limit by itself is still made, as the only one.
  std::int64_t texels = std::int64_t(fresh.size) * fresh.size;
  for (const TAtlasPage& kept : _atlas) texels += std::int64_t(kept.size) * kept.size;
  if (texels > AtlasTexels) releaseAtlas();
  glGenTextures(1, &fresh.texture);
  glBindTexture(GL_TEXTURE_2D, fresh.texture);
  // Texels map one to one to pixels, so no filtering is wanted. The default minifying filter would
  // also expect mipmaps, and without them the texture would be incomplete and not applied.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The first texel is solid: fills sample it. Lines start on the row below it.
  std::vector<GLubyte> clear(std::size_t(fresh.size) * std::size_t(fresh.size), 0);
  clear[0] = 255;
  {
    // The pixels are tightly packed bytes, while GL's default alignment of 4 would skip bytes
    // after rows whose width is not a multiple of 4. The scope puts the caller's settings back.
    const TGLClientAttribScope store(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, fresh.size, fresh.size, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 clear.data());
  }
  fresh.y = 1;
  _atlas.push_back(fresh);
  return _atlas.back();
}

// Needs a realised font. A line not yet known may restart the atlas, which ends references
// returned earlier, so use each result before asking for the next.
const CGLFont::TAtlasLine& CGLFont::line(std::string_view text) {
  // The transparent hash lets the view be looked up directly; a string is built only when a line
  // is stored.
  if (const auto found = _lines.find(text); found != _lines.end()) return found->second;
  // Where each glyph with ink lies when the glyphs are drawn one after the other from the pen.
  struct TPlacedGlyph {
    const CGlyph* glyph;
    std::int32_t left, top;
  };
  std::vector<TPlacedGlyph> placed;
  // Starts inside out, so the first glyph with ink sets all four sides.
  TRect box{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
            std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
  TPoint pen{0, 0};
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t code = NextUtf8(text, pos);
    if (IsControl(code)) continue;
    const CGlyph& g = *glyph(code);
    const TGlyphMetrics& m = g.metrics;
    if (!g.alpha.empty()) {
      // The origin's Y counts upwards from the baseline: a glyph whose top is 9 above it, with the
      // pen at 0, gets top = -9.
      const std::int32_t left = pen.X + m.gmptGlyphOrigin.X, top = pen.Y - m.gmptGlyphOrigin.Y;
      placed.push_back({&g, left, top});
      box = {std::min(box.Left, left), std::min(box.Top, top), std::max(box.Right, left + m.gmBlackBoxX),
             std::max(box.Bottom, top + m.gmBlackBoxY)};
    }
    // The moves are in y-up window pixels, the projection's y runs down.
    pen.X += m.gmCellIncX;
    pen.Y -= m.gmCellIncY;
  }
  TAtlasLine entry;
  // Lines without ink are remembered too, with page -1, so their glyphs are not walked again.
  if (placed.empty()) return _lines.emplace(std::string(text), entry).first->second;
  entry.box = box;
  const std::int32_t w = box.Right - box.Left, h = box.Bottom - box.Top;
  // Glyphs that overlap ink a pixel where either has ink, as when they are drawn one by one.
  std::vector<GLubyte> pixels(std::size_t(w) * std::size_t(h), 0);
  for (const TPlacedGlyph& p : placed) {
    const std::int32_t gw = p.glyph->metrics.gmBlackBoxX, gh = p.glyph->metrics.gmBlackBoxY;
    for (std::int32_t row = 0; row < gh; ++row) {
      const GLubyte* source = p.glyph->alpha.data() + std::ptrdiff_t(row) * gw;
      // The box's corner is pixel (0, 0) of the line: with box.Left = -1, a glyph at left = 4
      // begins in column 5.
      GLubyte* target = pixels.data() + std::ptrdiff_t(p.top - box.Top + row) * w + (p.left - box.Left);
      for (std::int32_t column = 0; column < gw; ++column) target[column] |= source[column];
    }
  }

  // This may empty the atlas and _lines with it, so the entry is stored only after the place is
  // known. Texels go only to free places, leaving quads already waiting in a run intact.
  TAtlasPage& page = allocate(w, h);
  // An existing page is returned without being bound, so it is bound here for the upload.
  glBindTexture(GL_TEXTURE_2D, page.texture);
  {
    const TGLClientAttribScope store(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, page.x, page.y, w, h, GL_ALPHA, GL_UNSIGNED_BYTE, pixels.data());
  }
  entry.page = static_cast<std::int32_t>(_atlas.size()) - 1;
  entry.x = page.x;
  entry.y = page.y;
  page.x += w;
  page.rowHeight = std::max(page.rowHeight, h);
  return _lines.emplace(std::string(text), entry).first->second;
}

// With a rectangle of no size all corners coincide, so (x, y) is the starting corner in every
// orientation.
void CGLFont::textOut(std::int32_t x, std::int32_t y, std::string_view text) {
  drawText(TRect{x, y, x, y}, text);
}

// The run is opened only after the font is realised, so an empty text or a missing face leaves the
// GL state alone.
void CGLFont::drawText(const TRect& rect, std::string_view text) {
  if (text.empty() || !realize()) return;
  const std::int32_t ascent = _textMetrics.tmAscent;
  const std::int32_t step = _textMetrics.tmHeight + _textMetrics.tmExternalLeading;
  // x and y are the pen on the baseline, one ascent in from the edge where the first line lies.
  // For fo90 that is the right edge: Right = 100 and ascent 11 give x = 89, and a step of 15 puts
  // the next line at 74.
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
  // When no run is open, this one draws and restores the state as the function returns.
  std::optional<TGLTextRun> own;
  TGLTextRun& run = TGLTextRun::current() ? *TGLTextRun::current() : own.emplace();
  for (std::size_t start = 0;;) {
    // In "ab\r\ncd" the first line ends at 2 and the next starts at 4. A text ending in "\r\n" has
    // one more, empty line, which draws nothing.
    const std::size_t end = std::min(text.find("\r\n", start), text.size());
    const TAtlasLine& placed = line(text.substr(start, end - start));
    if (placed.page >= 0) {
      const TRect& box = placed.box;
      addQuad(run, placed.page, {x + box.Left, y + box.Top, x + box.Right, y + box.Bottom}, placed.x,
              placed.y);
    }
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
}

void CGLFont::fillRect(const TRect& rect) {
  std::optional<TGLTextRun> own;
  TGLTextRun& run = TGLTextRun::current() ? *TGLTextRun::current() : own.emplace();
  // The result is ignored because a fill needs no face, only a page with its solid texel. The call
  // still matters: after a change it drops the old pages before one is picked.
  realize();
  if (_atlas.empty()) allocate(0, 0);
  run.addSolid(_atlas.back().texture, rect);
}

// Texture coordinates are texels divided by the page's size: on a page of 512, a quad 64 wide from
// s = 128 runs from 0.25 to 0.375.
void CGLFont::addQuad(TGLTextRun& run, std::int32_t page, const TRect& rect, std::int32_t s, std::int32_t t) {
  const TAtlasPage& p = _atlas[static_cast<std::size_t>(page)];
  const float k = 1.0f / static_cast<float>(p.size);
  run.add(p.texture, rect, float(s) * k, float(t) * k, float(s + rect.Right - rect.Left) * k,
          float(t + rect.Bottom - rect.Top) * k);
}

// Measures by the glyphs' advances, not their ink, and puts no line into the atlas.
TPoint CGLFont::textExtent(std::string_view text) {
  if (text.empty() || !realize()) return {0, 0};
  const bool across = _orientation == fo0 || _orientation == fo180;
  const std::int32_t step = _textMetrics.tmHeight + _textMetrics.tmExternalLeading;
  // The first line counts its height alone and each further one the full step: height 14 and
  // leading 1 give 14 + 15 = 29 for two lines.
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
    // The pen moves in the negative direction for fo90 and fo180, so the distance is what counts.
    longest = std::max(longest, std::abs(running));
  }
  return across ? TPoint{longest, lines} : TPoint{lines, longest};
}

// Saves what the run changes, then installs itself as the innermost one. Runs must end in the
// reverse order of their start, as local objects do.
TGLTextRun::TGLTextRun() : _outer(gTextRun), _exceptions(std::uncaught_exceptions()) {
  for (std::size_t i = 0; i < SavedCapabilities; ++i) _enabled[i] = glIsEnabled(TextRunCapabilities[i]);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &_texture);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &_envMode);
  glGetIntegerv(GL_ALPHA_TEST_FUNC, &_alphaFunc);
  glGetFloatv(GL_ALPHA_TEST_REF, &_alphaRef);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, _texCoord);
  glGetFloatv(GL_CURRENT_COLOR, _savedColor.data());
  _color = _savedColor;
  // Glyph pixels come out as bitmaps would: in the run's colour, where the glyph has ink.
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_1D);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_ALPHA_TEST);
  // Texels without ink have alpha 0 and fail this test, so the background stays untouched without
  // blending.
  glAlphaFunc(GL_GREATER, 0);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  gTextRun = this;
}

TGLTextRun::~TGLTextRun() {
  gTextRun = _outer;
  // A run left by an exception puts the state back without drawing what it gathered.
  if (std::uncaught_exceptions() <= _exceptions) flush();
  for (std::size_t i = 0; i < SavedCapabilities; ++i)
    (_enabled[i] ? glEnable : glDisable)(TextRunCapabilities[i]);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(_texture));
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, _envMode);
  glAlphaFunc(static_cast<GLenum>(_alphaFunc), _alphaRef);
  glTexCoord4fv(_texCoord);
  // The quads' colours became the current one.
  glColor4fv(_savedColor.data());
}

// Quads are drawn in the order added, since a change of texture first draws those waiting. Each
// takes the colour of this moment, so a later setColor() does not alter it.
void TGLTextRun::add(GLuint texture, const TRect& rect, GLfloat s0, GLfloat t0, GLfloat s1, GLfloat t1) {
  if (texture != _batchTexture) {
    flush();
    _batchTexture = texture;
  }
  const auto left = static_cast<GLfloat>(rect.Left), top = static_cast<GLfloat>(rect.Top);
  const auto right = static_cast<GLfloat>(rect.Right), bottom = static_cast<GLfloat>(rect.Bottom);
  _vertices.push_back({s0, t0, _color, left, top});
  _vertices.push_back({s1, t0, _color, right, top});
  _vertices.push_back({s1, t1, _color, right, bottom});
  _vertices.push_back({s0, t1, _color, left, bottom});
}

// Staying with the batch's texture spares a flush when fills and texts alternate; the given one
// serves only when the run has none yet.
void TGLTextRun::addSolid(GLuint texture, const TRect& rect) {
  // Every pixel centre samples at (0, 0), in the first texel whatever the page's size.
  add(_batchTexture != 0 ? _batchTexture : texture, rect, 0, 0, 0, 0);
}

void TGLTextRun::flush() {
  if (_vertices.empty()) return;
  // Bound here and not in add(), because uploads to the atlas may have bound other pages since the
  // quads were gathered.
  glBindTexture(GL_TEXTURE_2D, _batchTexture);
  // One glBegin for the lot: no client array state to save, bind and put back.
  glBegin(GL_QUADS);
  for (const TVertex& v : _vertices) {
    glColor4fv(v.color.data());
    glTexCoord2f(v.s, v.t);
    glVertex2f(v.x, v.y);
  }
  glEnd();
  _vertices.clear();
}

void TGLTextRun::detach() {
  flush();
  // Otherwise addSolid() would go on using the name of a deleted texture.
  _batchTexture = 0;
}

TGLTextRun* TGLTextRun::current() {
  return gTextRun;
}

IPtr<IGLFont> NewGLFont() {
  return make<CGLFont>();
}

// Call this before a font of that family is first used: one that failed to load is not tried again
// until one of its settings changes.
bool AddFontFile(const std::string& path) {
  return AddFontFaceFile(path);
}

}  // namespace quorix
