// Character outlines of an installed font as flat polylines, for the 3-D text tool: glyphs in the
// units of a font whose cell (ascent plus descent) is 2048 high, y growing downwards, splines
// flattened into a chosen number of steps, laid out line after line with advances and kerning.
//
// Faces are fontconfig families, read through FreeType without hinting, so an outline depends on
// the font file alone and not on the machine's rendering settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/list.h"
#include "core/geometry/math_rect.h"

namespace quorix {

// A contour is a closed loop of segments, each segment's end the next one's start; a glyph outline
// holds the contours of one character; a text outline the glyph outlines of a text.
using TContourOutline = TPolylines2D;
using TGlyphOutline = std::vector<TContourOutline>;
using TTextOutline = std::vector<TGlyphOutline>;

struct IOutlineFont : virtual IInterface {
  static constexpr TGUID iid = "{3D0F5C4E-8B21-4F7A-9E36-51C2A8D4B0E7}"_guid;
  virtual std::string getFace() = 0;
  virtual bool getBold() = 0;
  virtual bool getItalic() = 0;
  virtual std::int32_t getPrecision() = 0;
  virtual std::int32_t getSquare() = 0;
  virtual void setFace(std::string_view face) = 0;
  virtual void setBold(bool bold) = 0;
  virtual void setItalic(bool italic) = 0;
  virtual void setPrecision(std::int32_t precision) = 0;
  // Lines end at CR LF only; each character's glyph moved to its pen position, the pen starting at
  // (0, ascent). Kerning pairs move the pen by their amount times the factor.
  virtual TTextOutline getOutlines(std::string_view text, std::int32_t kerningFactor) = 0;
  // The widest line and the height of the lines; here a lone LF starts a line and kerning is left out.
  virtual float2 measure(std::string_view text) = 0;
};

// One record of an outline in the platform's native form: a run of straight lines to its points, or
// one quadratic spline whose consecutive control points imply on-curve midpoints, the last point
// being its end; cubic records are not drawn.
struct TNativeOutlineRecord {
  enum TKind : std::int32_t { nrLine = 1, nrQSpline = 2, nrCSpline = 3 } kind = nrLine;
  std::vector<float2> points;
};

struct TNativeOutlinePolygon {
  float2 start;
  std::vector<TNativeOutlineRecord> records;
};

// The polygons flattened: one contour each, a segment per line point and one per spline record, a
// spline piece sampled at precision + 1 points (a precision below 1 counts as 1); a closing line where a
// polygon ends off its start.
TGlyphOutline flatten_native_outline(const std::vector<TNativeOutlinePolygon>& polygons,
                                     std::int32_t precision);

struct TGlyph {
  // The advance, rounded.
  std::int32_t _width = 0;
  // No glyph outline for a character without one (a space); else exactly one, the pen at the origin.
  TTextOutline _outline;
};

// The metrics of the working font, as the platform's text metrics name them.
struct TOutlineFontMetrics {
  std::int32_t tmAscent = 0;
  std::int32_t tmDescent = 0;
  std::int32_t tmHeight = 0;
  std::int32_t tmExternalLeading = 0;
};

class TOutlineFace;

// A face that cannot be opened: no installed font answers the family, or the file has no outlines.
class EOutlineFont : public Exception {
 public:
  using Exception::Exception;
};

// The kerning of the working font, looked up by the glyphs of the two characters so that every pair
// of the font's table kerns its own letters whatever their code.
class CKerning {
 public:
  explicit CKerning(std::shared_ptr<TOutlineFace> face) : _face(std::move(face)) {}
  std::int32_t amount(char32_t first, char32_t second) const;

 private:
  std::shared_ptr<TOutlineFace> _face;
};

inline constexpr std::int32_t OutlineFontSquare = 2048;
// Longer texts are cut there: a caption comes from element files.
inline constexpr std::size_t MaxOutlineTextLength = 10000;

class CFont final : public Implements<TSafeInterfacedObject, IOutlineFont> {
 public:
  // On the default user-interface face.
  CFont();
  // On the face of a font file's bytes (a file from outside: nothing of it is trusted); the face
  // stays that face whatever setFace is given.
  explicit CFont(std::vector<std::uint8_t> fileData);

  std::string getFace() override { return _face; }
  bool getBold() override { return _bold; }
  bool getItalic() override { return _italic; }
  std::int32_t getPrecision() override { return _precision; }
  std::int32_t getSquare() override { return _square; }
  void setFace(std::string_view face) override;
  void setBold(bool bold) override;
  void setItalic(bool italic) override;
  void setPrecision(std::int32_t precision) override;
  TTextOutline getOutlines(std::string_view text, std::int32_t kerningFactor) override;
  float2 measure(std::string_view text) override;

  // Made once per font setting and kept; shared with the cache, never changed.
  std::shared_ptr<const TGlyph> glyph_of(char32_t character);
  std::int32_t kerning_of(char32_t first, char32_t second);
  const TOutlineFontMetrics& metrics() {
    prepare();
    return _metrics;
  }

 protected:
  ~CFont() override;

 private:
  // A different value invalidates the working font and its glyphs.
  template <class T>
  void change(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    _changed = true;
  }
  void prepare();
  void release();

  IPtr<CDictionary<char32_t, std::shared_ptr<const TGlyph>>> _glyphs;
  std::string _face;
  bool _bold = false;
  bool _italic = false;
  bool _changed = true;
  std::int32_t _precision = 5;
  std::int32_t _square = OutlineFontSquare;
  TOutlineFontMetrics _metrics;
  std::shared_ptr<const std::vector<std::uint8_t>> _fileData;
  std::shared_ptr<TOutlineFace> _font;
  std::unique_ptr<CKerning> _kerning;
};

// The characters of a UTF-8 text; a byte that starts no valid sequence stands for itself.
std::u32string DecodeOutlineText(std::string_view text);

}  // namespace quorix
