// Bitmap texts in GL frames: each character of a font is rasterised once, in one of four
// orientations, and each line of text is put together from those bitmaps once into the font's text
// atlas (alpha textures filled as lines are first drawn), so that a line is drawn as one textured
// quad, each pixel where one of its glyphs has ink in the current colour. Labels repeat the same
// lines frame after frame; a quad a character made the driver bin twenty times the primitives.
// Faces are found by family name and weight through fontconfig and rasterised by FreeType.
// Drawing happens in the frame's pixel-exact 2-D projection (origin top left, y down).
#pragma once

#include <QtGui/qopengl.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/types.h"
#include "core/raster/graphics_colors.h"

namespace quorix {

// fo90 is a quarter turn clockwise (the text reads down), fo270 counter-clockwise (reads up).
enum TGLFontOrientation : std::uint8_t { fo0, fo90, fo180, fo270 };

// In pixels, y up as GL's window coordinates: the bitmap's size, the pen-to-top-left offset and
// the move to the next pen position.
struct TGlyphMetrics {
  std::int32_t gmBlackBoxX = 0;
  std::int32_t gmBlackBoxY = 0;
  TPoint gmptGlyphOrigin{};
  std::int32_t gmCellIncX = 0;
  std::int32_t gmCellIncY = 0;
};

struct IGLFontGlyph : virtual IInterface {
  static constexpr TGUID iid = "{C521C37D-C3F9-48AC-B986-FD85F06B070B}"_guid;
  virtual TGlyphMetrics getMetrics() = 0;
};

struct IGLFont : virtual IInterface {
  static constexpr TGUID iid = "{8A950659-A4DF-4276-97C2-DB38F3EAD89F}"_guid;
  virtual std::string getFace() = 0;
  virtual std::int32_t getHeight() = 0;  // points
  virtual bool getBold() = 0;
  virtual TGLFontOrientation getOrientation() = 0;
  virtual std::int32_t getResolution() = 0;  // pixels per inch; 0 for the screen's
  virtual void setFace(const std::string& face) = 0;
  virtual void setHeight(std::int32_t height) = 0;
  virtual void setBold(bool bold) = 0;
  virtual void setOrientation(TGLFontOrientation orientation) = 0;
  virtual void setResolution(std::int32_t resolution) = 0;
  virtual void textOut(std::int32_t x, std::int32_t y, std::string_view text) = 0;
  // Lines are cut at "\r\n"; the first starts at the rectangle's corner that the orientation reads
  // from. A face that cannot be loaded draws nothing.
  virtual void drawText(const TRect& rect, std::string_view text) = 0;
  // Width and height in pixels; "\n" starts a new line.
  virtual TPoint textExtent(std::string_view text) = 0;
  // Fills the rectangle of the 2-D projection in the current colour (in a run: the run's), drawn as
  // texts are, so that plates between texts need no change of state inside a TGLTextRun.
  virtual void fillRect(const TRect& rect) = 0;
};

// A run of texts and fills drawn in one setting of the text state (texturing from a font's atlas,
// alpha test) and gathered into one draw a texture, made when the run ends or its texture changes;
// the state is put back when the run ends. Every change of that state made the driver
// rebuild its programs, and every quad drawn on its own a flush, each costing more than the text.
// Texts outside a run open one of their own.
class TGLTextRun {
 public:
  TGLTextRun();
  ~TGLTextRun();
  TGLTextRun(const TGLTextRun&) = delete;
  TGLTextRun& operator=(const TGLTextRun&) = delete;

  // The colour of what follows; at first the current colour.
  void setColor(const TSingleRGBA& color) { _color = {color.r, color.g, color.b, color.a}; }
  // Adds the rectangle of the 2-D projection textured from (s0, t0) to (s1, t1).
  void add(GLuint texture, const TRect& rect, GLfloat s0, GLfloat t0, GLfloat s1, GLfloat t1);
  // Adds the rectangle filled from the first texel of an atlas page, which every page has solid:
  // the texture of the run so far, or else the one given.
  void addSolid(GLuint texture, const TRect& rect);
  // Draws what was added.
  void flush();
  // Draws what was added and forgets its texture: an atlas is about to delete its pages.
  void detach();

  // The innermost open run of this thread, if any.
  static TGLTextRun* current();

 private:
  struct TVertex {
    GLfloat s, t;
    std::array<GLfloat, 4> color;
    GLfloat x, y;
  };

  static constexpr std::size_t SavedCapabilities = 5;
  TGLTextRun* _outer;
  int _exceptions;  // in flight when the run began
  std::vector<TVertex> _vertices;
  GLuint _batchTexture = 0;
  std::array<GLfloat, 4> _color{};
  GLboolean _enabled[SavedCapabilities]{};
  GLint _texture = 0, _envMode = 0, _alphaFunc = 0;
  GLfloat _alphaRef = 0;
  GLfloat _texCoord[4]{};
  std::array<GLfloat, 4> _savedColor{};
};

// The font's size metrics in pixels.
struct TGLFontMetrics {
  std::int32_t tmAscent = 0;
  std::int32_t tmHeight = 0;  // ascent and descent
  std::int32_t tmExternalLeading = 0;
};

class CGLFont : public Implements<TSafeInterfacedObject, IGLFont> {
 public:
  CGLFont();
  ~CGLFont() override;

  std::string getFace() override { return _face; }
  std::int32_t getHeight() override { return _height; }
  bool getBold() override { return _bold; }
  TGLFontOrientation getOrientation() override { return _orientation; }
  std::int32_t getResolution() override { return _resolution; }
  void setFace(const std::string& face) override;
  void setHeight(std::int32_t height) override;
  void setBold(bool bold) override;
  void setOrientation(TGLFontOrientation orientation) override;
  void setResolution(std::int32_t resolution) override;
  void textOut(std::int32_t x, std::int32_t y, std::string_view text) override;
  void drawText(const TRect& rect, std::string_view text) override;
  TPoint textExtent(std::string_view text) override;
  void fillRect(const TRect& rect) override;

  // Realises the font; zeros when its face cannot be loaded.
  TGLFontMetrics getTextMetrics();

  class CGlyph;

 private:
  struct TFace;
  // One alpha texture of the atlas, filled row by row.
  struct TAtlasPage {
    GLuint texture = 0;
    std::int32_t size = 0;
    std::int32_t x = 0, y = 0, rowHeight = 0;
  };
  // A line of text in the atlas: its box (of all its glyphs' bitmaps) relative to the pen at the
  // line's start, in the projection's pixels (y down). No page when no glyph of it has ink.
  struct TAtlasLine {
    std::int32_t page = -1;
    std::int32_t x = 0, y = 0;  // in the page
    TRect box{};
  };
  struct TTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>()(text);
    }
  };

  // Drops the face, glyphs and atlas after a change and loads the face when there is none.
  bool realize();
  CGlyph* glyph(char32_t code);
  // The line's place in the atlas, put there from its glyphs' bitmaps on its first use.
  const TAtlasLine& line(std::string_view text);
  // A free place of w x h texels in the atlas; a new page when the last is full.
  TAtlasPage& allocate(std::int32_t w, std::int32_t h);
  // Adds the rectangle of the projection to the run with the page's texels from (s, t) on, as many
  // as it has pixels.
  void addQuad(TGLTextRun& run, std::int32_t page, const TRect& rect, std::int32_t s, std::int32_t t);
  void releaseAtlas();

  std::string _face;
  std::int32_t _height;
  bool _bold = false;
  TGLFontOrientation _orientation = fo0;
  std::int32_t _resolution = 0;
  std::unique_ptr<TFace> _font;
  bool _failed = false;  // the face could not be loaded: tried again only after a change
  TGLFontMetrics _textMetrics;
  std::map<char32_t, IPtr<CGlyph>> _glyphs;
  std::unordered_map<std::string, TAtlasLine, TTextHash, std::equal_to<>> _lines;
  std::vector<TAtlasPage> _atlas;
  bool _changed = false;
};

IPtr<IGLFont> NewGLFont();

// Makes the fonts of a file known by their family names (fonts outside the system's folders).
bool AddFontFile(const std::string& path);

}  // namespace quorix
