// Bitmap texts in GL frames: each character of a font is rasterised once, in one of four
// orientations, into the font's glyph atlas (alpha textures filled as characters are first drawn),
// and strings are drawn as one textured quad a character, each pixel of a glyph in the current
// colour. Faces are found by family name and weight through fontconfig and rasterised by FreeType.
// Drawing happens in the frame's pixel-exact 2-D projection (origin top left, y down).
#pragma once

#include <QtGui/qopengl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/types.h"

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

  // Drops the face, glyphs and atlas after a change and loads the face when there is none.
  bool realize();
  CGlyph* glyph(char32_t code);
  // Puts the glyph's pixels into the atlas unless they are there.
  void place(CGlyph& glyph);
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
  std::vector<TAtlasPage> _atlas;
  bool _changed = false;
};

IPtr<IGLFont> NewGLFont();

// Makes the fonts of a file known by their family names (fonts outside the system's folders).
bool AddFontFile(const std::string& path);

}  // namespace quorix
