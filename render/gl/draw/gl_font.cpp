#include "render/gl/draw/gl_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core/base/code_page.h"
#include "core/base/exception_log.h"

namespace quorix {

namespace {

// Stands for the bits of an empty bitmap: some drivers refuse to store one without any.
const GLubyte NoBits[4] = {};

// The user-interface font of the program, which Wine's font package ships outside the system's
// font folders.
constexpr const char* DefaultFace = "Tahoma";
constexpr std::int32_t DefaultHeight = 8;
constexpr const char* DefaultFaceFolder = "/usr/share/wine/fonts";

struct TFontLibrary {
  FT_Library library = nullptr;

  TFontLibrary() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    FcInit();
    std::error_code error;
    if (std::filesystem::is_directory(DefaultFaceFolder, error))
      for (const auto& entry : std::filesystem::directory_iterator(DefaultFaceFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("tahoma"))
          FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(entry.path().c_str()));
      }
  }
};

// Kept to the end of the process: fonts held by other static objects may go after it.
TFontLibrary& FontLibrary() {
  static TFontLibrary* const library = new TFontLibrary;
  return *library;
}

// The file and face index fontconfig picks for the family and weight.
bool MatchFace(const std::string& family, bool bold, std::string& file, int& index) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
  if (found) file = reinterpret_cast<const char*>(path);
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  FcPatternDestroy(match);
  return found;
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

// One character's bitmap, bottom row first with rows padded to 4 bytes, until its list is made.
class CGLFontGlyph : public Implements<TSafeInterfacedObject, IGLFontGlyph> {
 public:
  CGLFontGlyph(const TGlyphMetrics& metrics, std::vector<GLubyte> bits)
      : _metrics(metrics), _bits(std::move(bits)) {}
  ~CGLFontGlyph() override {
    if (_listID != 0) glDeleteLists(_listID, 1);
  }

  TGlyphMetrics getMetrics() override { return _metrics; }

  void draw() override {
    if (_listID == 0) compile();
    if (_listID != 0) glCallList(_listID);
  }

 private:
  void compile() {
    _listID = glGenLists(1);
    if (_listID == 0) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glNewList(_listID, GL_COMPILE);
    glBitmap(_metrics.gmBlackBoxX, _metrics.gmBlackBoxY, static_cast<GLfloat>(-_metrics.gmptGlyphOrigin.X),
             static_cast<GLfloat>(_metrics.gmBlackBoxY - _metrics.gmptGlyphOrigin.Y),
             static_cast<GLfloat>(_metrics.gmCellIncX), static_cast<GLfloat>(_metrics.gmCellIncY),
             _bits.empty() ? NoBits : _bits.data());
    glEndList();
    _bits = {};
  }

  TGlyphMetrics _metrics;
  std::vector<GLubyte> _bits;
  GLuint _listID = 0;
};

IPtr<IGLFontGlyph> RenderGlyph(FT_Face face, char32_t code) {
  TGlyphMetrics metrics;
  std::vector<GLubyte> bits;
  if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
    // Not even the font's own missing-glyph shape: the character takes no room.
    return make<CGLFontGlyph>(metrics, std::move(bits));
  }
  const FT_GlyphSlot slot = face->glyph;
  metrics.gmCellIncX = Pixels(slot->advance.x);
  metrics.gmCellIncY = Pixels(slot->advance.y);
  const FT_Bitmap& bitmap = slot->bitmap;
  if (code != U' ' && bitmap.width > 0 && bitmap.rows > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
    metrics.gmBlackBoxX = static_cast<std::int32_t>(bitmap.width);
    metrics.gmBlackBoxY = static_cast<std::int32_t>(bitmap.rows);
    metrics.gmptGlyphOrigin = {slot->bitmap_left, slot->bitmap_top};
    const std::size_t rowBytes = (bitmap.width + 7) / 8;
    const std::size_t padded = (rowBytes + 3) / 4 * 4;
    bits.assign(padded * bitmap.rows, 0);
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      std::copy(source, source + rowBytes,
                bits.begin() + static_cast<std::ptrdiff_t>((bitmap.rows - 1 - row) * padded));
    }
  }
  return make<CGLFontGlyph>(metrics, std::move(bits));
}

// Control characters take no room and draw nothing.
bool IsControl(char32_t code) {
  return code < 32 || code == 127;
}

}  // namespace

struct CGLFont::TFace {
  FT_Face face = nullptr;
  ~TFace() {
    if (face) FT_Done_Face(face);
  }
};

CGLFont::CGLFont() : _face(DefaultFace), _height(DefaultHeight) {}

CGLFont::~CGLFont() = default;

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
    _font.reset();
    _failed = false;
    _textMetrics = {};
    _changed = false;
  }
  if (_font) return true;
  if (_failed) return false;
  _failed = true;
  TFontLibrary& library = FontLibrary();
  std::string file;
  int index = 0;
  auto font = std::make_unique<TFace>();
  const std::int32_t ppi = _resolution != 0 ? _resolution : ScreenResolution();
  const auto pixels =
      static_cast<FT_UInt>(std::max<long long>(1, std::llround(double(_height) * ppi / 72.0)));
  if (!library.library || !MatchFace(_face, _bold, file, index) ||
      FT_New_Face(library.library, file.c_str(), index, &font->face) != 0 ||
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

IGLFontGlyph* CGLFont::glyph(char32_t code) {
  auto it = _glyphs.find(code);
  if (it == _glyphs.end()) it = _glyphs.emplace(code, RenderGlyph(_font->face, code)).first;
  return it->second.get();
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
  glPushAttrib(GL_CURRENT_BIT | GL_PIXEL_MODE_BIT);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find("\r\n", start), text.size());
    const std::string_view line = text.substr(start, end - start);
    glRasterPos2i(0, 0);
    glBitmap(0, 0, 0, 0, static_cast<GLfloat>(x), static_cast<GLfloat>(-y), NoBits);
    for (std::size_t pos = 0; pos < line.size();) {
      const char32_t code = NextUtf8(line, pos);
      if (!IsControl(code)) glyph(code)->draw();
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
  FontLibrary();
  return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
}

}  // namespace quorix
