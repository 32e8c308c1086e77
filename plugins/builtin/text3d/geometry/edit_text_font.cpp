/*
 * Loads a font through FreeType, scales it so that its cell is OutlineFontSquare high, flattens
 * the glyph curves into polylines and sets them out as text. CFont is the front: its reading
 * methods call prepare(), which drops stale data and opens a TOutlineFace, and glyph_of() then
 * caches each flattened glyph by character. The kerning object is built on the same face, so the
 * two are replaced together. TFlattener does the curve work both for FreeType outlines and for the
 * platform's native records.
 */
#include "plugins/builtin/text3d/geometry/edit_text_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "core/base/exceptions.h"
#include "core/base/rtl_math.h"
#include "platform/fonts/font_faces.h"

namespace quorix {

namespace {

// The user-interface face.
constexpr const char* DefaultFace = "Tahoma";

// Coordinates as the platform hands them over: 16.16 fixed point.
double Fixed(double value) {
  // Rounds to the nearest 1/65536: 0.00001 scales to 0.655, rounds to 1 and comes back as about
  // 0.0000153.
  return std::nearbyint(value * 65536.0) / 65536.0;
}

float2 Midpoint(const float2& a, const float2& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

std::int32_t CompareCharacters(const char32_t& a, const char32_t& b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

// Flattens outline records into a glyph outline as they come: a segment per line point, one per
// spline record with precision + 1 samples a piece, a closing line where a polygon ends off its start.
class TFlattener {
 public:
  // A precision below 1 counts as 1, which keeps the division by _steps valid and turns a curve
  // piece into one straight stretch.
  TFlattener(TGlyphOutline& glyph, std::int32_t precision) : _glyph(glyph), _steps(std::max(precision, 1)) {}

  // At most the given number of segments is expected.
  void begin(const float2& start, std::size_t segments = 0) {
    // Adding a contour can move the earlier ones in memory, so the pointer is taken anew here and
    // holds only until the next begin().
    _contour = &_glyph.emplace_back();
    _contour->reserve(segments);
    _start = _current = start;
  }

  void line(const float2& point) {
    _contour->push_back({_current, point});
    _current = point;
  }

  // Control points p[0 .. n - 2] with implied on-curve midpoints, ending at p[n - 1].
  void spline(const float2* p, std::size_t n) {
    // A curve needs at least one control point and an end; with less, nothing is added and the
    // current point stays.
    if (n < 2) return;
    TPolyline2D& segment = _contour->emplace_back();
    segment.reserve((n - 1) * static_cast<std::size_t>(_steps + 1));
    for (std::size_t i = 0; i + 1 < n; ++i) {
      const float2 c = p[i];
      // For controls c0, c1 and end e (n = 3) the first piece runs to the midpoint of c0 and c1,
      // the second from there to e.
      const float2 e = i + 2 == n ? p[i + 1] : Midpoint(p[i], p[i + 1]);
      // Both ends of a piece are sampled, so a joint appears twice in the polyline. With _steps =
      // 2 the weights at t = 0.5 are 0.25, 0.5 and 0.25.
      for (std::int32_t k = 0; k <= _steps; ++k) {
        const double t = double(k) / _steps, a = (1 - t) * (1 - t), b = 2 * t * (1 - t), d = t * t;
        segment.push_back({a * _current.x + b * c.x + d * e.x, a * _current.y + b * c.y + d * e.y});
      }
      _current = e;
    }
  }

  void end() {
    // Compared with a tolerance, so rounding noise between end and start does not add a tiny
    // closing segment.
    if (!SameValue(_current.x, _start.x) || !SameValue(_current.y, _start.y))
      _contour->push_back({_current, _start});
  }

 private:
  TGlyphOutline& _glyph;
  std::int32_t _steps;
  TContourOutline* _contour = nullptr;
  float2 _start, _current;
};

}  // namespace

// A FreeType face scaled so that its cell is OutlineFontSquare high.
class TOutlineFace {
 public:
  // FreeType reads a memory face straight from the given buffer without copying it, so data must
  // outlive this object. The index applies to files only; a memory font opens its face 0.
  TOutlineFace(const std::string& file, int index, const std::vector<std::uint8_t>* data) {
    if (FT_Init_FreeType(&_library) != 0) throw EOutlineFont("The font library cannot start");
    const FT_Error error =
        data ? FT_New_Memory_Face(_library, data->data(), static_cast<FT_Long>(data->size()), 0, &_face)
             : FT_New_Face(_library, file.c_str(), index, &_face);
    if (error != 0 || !FT_IS_SCALABLE(_face)) {
      // The destructor does not run when a constructor throws, so the handles are released by hand
      // here, and the face only if it was opened.
      if (error == 0) FT_Done_Face(_face);
      FT_Done_FreeType(_library);
      throw EOutlineFont("The font \"" + (data ? std::string("data") : file) + "\" has no outlines to read");
    }
    readMetrics();
  }
  ~TOutlineFace() {
    // The face goes first, since closing the library also destroys the faces that belong to it.
    FT_Done_Face(_face);
    FT_Done_FreeType(_library);
  }
  TOutlineFace(const TOutlineFace&) = delete;
  TOutlineFace& operator=(const TOutlineFace&) = delete;

  const TOutlineFontMetrics& metrics() const { return _metrics; }

  TGlyph glyph(char32_t character, std::int32_t precision) const {
    TGlyph glyph;
    // A character the font lacks gives index 0, the font's own missing-character glyph, so it
    // still draws and advances.
    const FT_UInt index = FT_Get_Char_Index(_face, character);
    // Unscaled loading returns font units, which leaves _scale as the only scaling applied to
    // points, advances and kerning.
    constexpr FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(_face, index, flags) != 0) {
      // An outline that cannot be read still takes its advance, so the text around it stays put.
      FT_Fixed advance = 0;
      if (FT_Get_Advance(_face, index, flags, &advance) == 0) glyph._width = scaledInteger(double(advance));
      return glyph;
    }
    const FT_GlyphSlot slot = _face->glyph;
    glyph._width = scaledInteger(double(slot->advance.x));
    // A glyph without points, such as a space, keeps its width and gets no outline.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
      TGlyphOutline& outline = glyph._outline.emplace_back();
      outline.reserve(static_cast<std::size_t>(std::max<short>(slot->outline.n_contours, 0)));
      TFlattener flattener(outline, precision);
      walkOutline(slot->outline, flattener);
    }
    return glyph;
  }

  std::int32_t kerning(char32_t first, char32_t second) const {
    if (!FT_HAS_KERNING(_face)) return 0;
    // The amount is signed: a negative one draws the pair together. A failed lookup counts as no
    // kerning.
    FT_Vector amount{};
    if (FT_Get_Kerning(_face, FT_Get_Char_Index(_face, first), FT_Get_Char_Index(_face, second),
                       FT_KERNING_UNSCALED, &amount) != 0)
      return 0;
    return scaledInteger(double(amount.x));
  }

 private:
  // The cell is OS/2's Windows ascent plus descent, the horizontal header's extent where those are
  // missing; the external leading is the header's line gap beyond that cell.
  void readMetrics() {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(_face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(_face, FT_SFNT_HHEA));
    double ascent = 0, descent = 0;
    // Version 0xFFFF is FreeType's mark for a missing OS/2 table. Zero ascent and descent are
    // passed over too, as they would give a cell without height.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      ascent = os2->usWinAscent;
      descent = os2->usWinDescent;
    } else if (hhea && hhea->Ascender - hhea->Descender > 0) {
      ascent = hhea->Ascender;
      // The header counts the descender as negative below the baseline, whereas the cell needs a
      // positive depth: 1900 and -500 give 1900 + 500 = 2400.
      descent = -double(hhea->Descender);
    } else {
      ascent = _face->ascender;
      descent = -double(_face->descender);
      if (ascent + descent <= 0) {
        ascent = _face->units_per_EM;
        descent = 0;
      }
    }
    // Keeps the divisor of the next line positive whatever the font states.
    if (ascent + descent <= 0) ascent = 1;
    // Must be set before the first scaledInteger() call below. An ascent of 1800 and a descent of
    // 600 put the baseline at three quarters of the cell height.
    _scale = OutlineFontSquare / (ascent + descent);
    // The cell is the requested height exactly; the descent takes what rounding the ascent leaves.
    _metrics.tmAscent = scaledInteger(ascent);
    _metrics.tmHeight = OutlineFontSquare;
    _metrics.tmDescent = _metrics.tmHeight - _metrics.tmAscent;
    if (hhea) {
      // With a line gap of 150, a cell of 2400 and a header extent of 2300, 100 of the gap already
      // lies inside the cell and 50 remains; a negative rest becomes 0.
      const double gap = hhea->Line_Gap - ((ascent + descent) - (double(hhea->Ascender) - hhea->Descender));
      _metrics.tmExternalLeading = std::max(0, scaledInteger(gap));
    }
  }

  std::int32_t scaledInteger(double fontUnits) const {
    const double value = std::nearbyint(fontUnits * _scale);
    // Casting a double outside the integer range is undefined, so such a value gives 0; NaN fails
    // both comparisons and gives 0 as well.
    return value >= -2147483648.0 && value <= 2147483647.0 ? static_cast<std::int32_t>(value) : 0;
  }

  float2 point(const FT_Vector& v) const {
    // FreeType's y axis points up and the outlines' points down, hence the sign: points above the
    // baseline get a negative y.
    return {Fixed(double(v.x) * _scale), Fixed(-double(v.y) * _scale)};
  }

  // The outline as the platform's native records: runs of on-curve points are line records, a run
  // of off-curve points one spline record ending at the next on-curve point; cubic control points
  // are left out, and the closing line back to the start is left implied, as the platform leaves it.
  void walkOutline(const FT_Outline& outline, TFlattener& flattener) const {
    std::vector<float2> controls;
    std::int32_t first = 0;
    for (std::int32_t c = 0; c < outline.n_contours; ++c) {
      const std::int32_t last = outline.contours[c];
      // Contours store the index of their last point. One that ends before it starts or beyond the
      // point array stops the walk, and the contours already flattened are kept.
      if (last < first || last >= outline.n_points) break;
      const std::int32_t count = last - first + 1;
      const auto tag = [&](std::int32_t i) { return FT_CURVE_TAG(outline.tags[first + i]); };
      const auto at = [&](std::int32_t i) { return point(outline.points[first + i]); };
      std::int32_t origin = 0;
      while (origin < count && tag(origin) != FT_CURVE_TAG_ON) ++origin;
      // The start point is not visited again: with 5 points and origin 2 the loop takes 3, 4, 0,
      // 1.
      std::int32_t steps = count - 1;
      float2 start;
      if (origin == count) {
        // Only control points: the curve starts between the last and the first.
        start = Midpoint(at(count - 1), at(0));
        // Setting origin to the last point makes the loop begin at point 0, and the extra step
        // takes in every control point: 0, 1, 2, 3 for a count of 4.
        origin = count - 1;
        steps = count;
      } else {
        start = at(origin);
      }
      flattener.begin(start, static_cast<std::size_t>(count) + 1);
      controls.clear();
      for (std::int32_t i = 1; i <= steps; ++i) {
        const std::int32_t k = (origin + i) % count;
        if (tag(k) == FT_CURVE_TAG_CONIC) {
          controls.push_back(at(k));
        } else if (tag(k) == FT_CURVE_TAG_ON) {
          if (controls.empty()) {
            flattener.line(at(k));
          } else {
            // spline() expects the end point as the last element, so the on-curve point joins the
            // controls before the call.
            controls.push_back(at(k));
            flattener.spline(controls.data(), controls.size());
            controls.clear();
          }
        }
      }
      // Controls left over after the last point curve back to the start, after which end() finds
      // the contour closed and adds no line.
      if (!controls.empty()) {
        controls.push_back(start);
        flattener.spline(controls.data(), controls.size());
      }
      flattener.end();
      first = last + 1;
    }
  }

  FT_Library _library = nullptr;
  FT_Face _face = nullptr;
  double _scale = 1;
  TOutlineFontMetrics _metrics;
};

// Records must come in drawing order, because each one continues from the point where the previous
// one ended. Kinds other than line and quadratic spline add nothing.
TGlyphOutline flatten_native_outline(const std::vector<TNativeOutlinePolygon>& polygons,
                                     std::int32_t precision) {
  TGlyphOutline glyph;
  TFlattener flattener(glyph, precision);
  for (const TNativeOutlinePolygon& polygon : polygons) {
    flattener.begin(polygon.start);
    for (const TNativeOutlineRecord& record : polygon.records) {
      if (record.kind == TNativeOutlineRecord::nrLine)
        for (const float2& point : record.points) flattener.line(point);
      else if (record.kind == TNativeOutlineRecord::nrQSpline)
        flattener.spline(record.points.data(), record.points.size());
    }
    flattener.end();
  }
  return glyph;
}

std::int32_t CKerning::amount(char32_t first, char32_t second) const {
  return _face->kerning(first, second);
}

CFont::CFont()
    : _glyphs(make<CDictionary<char32_t, std::shared_ptr<const TGlyph>>>(CompareCharacters, true)),
      _face(DefaultFace) {}

// Once the file data is set, prepare() reads the font from it and does not look at the face name,
// bold or italic.
CFont::CFont(std::vector<std::uint8_t> fileData) : CFont() {
  _fileData = std::make_shared<const std::vector<std::uint8_t>>(std::move(fileData));
}

CFont::~CFont() = default;

void CFont::setFace(std::string_view face) {
  change(_face, std::string(face));
}

void CFont::setBold(bool bold) {
  change(_bold, bold);
}

void CFont::setItalic(bool italic) {
  change(_italic, italic);
}

void CFont::setPrecision(std::int32_t precision) {
  change(_precision, precision);
}

// Glyphs already handed out stay valid, since their holders share ownership with the cache.
void CFont::release() {
  _glyphs->clear();
  _kerning.reset();
  _font.reset();
}

void CFont::prepare() {
  // Cached glyphs depend on the precision as well as the face, so a change drops them along with
  // the font.
  if (_changed) release();
  if (!_font) {
    _square = OutlineFontSquare;
    if (_fileData) {
      _font = std::make_shared<TOutlineFace>(std::string(), 0, _fileData.get());
    } else {
      const std::optional<TFontFaceFile> face = MatchFontFace(_face, _bold, _italic);
      if (!face) throw EOutlineFont("No installed font answers the face \"" + _face + "\"");
      _font = std::make_shared<TOutlineFace>(face->file, face->index, nullptr);
    }
    _metrics = _font->metrics();
    _kerning = std::make_unique<CKerning>(_font);
  }
  // Cleared only after success: if the font cannot be opened, the exception leaves _font empty and
  // the next call tries again.
  _changed = false;
}

std::shared_ptr<const TGlyph> CFont::glyph_of(char32_t character) {
  prepare();
  std::shared_ptr<const TGlyph> glyph;
  if (_glyphs->tryGetValue(character, glyph)) return glyph;
  glyph = std::make_shared<const TGlyph>(_font->glyph(character, _precision));
  _glyphs->add(character, glyph);
  return glyph;
}

std::int32_t CFont::kerning_of(char32_t first, char32_t second) {
  prepare();
  return _kerning->amount(first, second);
}

TTextOutline CFont::getOutlines(std::string_view text, std::int32_t kerningFactor) {
  TTextOutline out;
  if (text.empty()) return out;
  prepare();
  const std::u32string characters = DecodeOutlineText(text);
  // Glyph points are relative to the baseline, so starting the pen at the ascent puts the top of
  // the first line's cell at y = 0.
  float2 pen{0, double(_metrics.tmAscent)};
  std::size_t lineStart = 0;
  for (;;) {
    // Only the pair CR LF breaks a line here. In "AB\r\nC" the first line covers characters 0 and
    // 1, and the next one starts at 4.
    const std::size_t lineEnd = characters.find(U"\r\n", lineStart);
    const std::size_t end = lineEnd == std::u32string::npos ? characters.size() : lineEnd;
    pen.x = 0;
    for (std::size_t i = lineStart; i < end; ++i) {
      const std::shared_ptr<const TGlyph> glyph = glyph_of(characters[i]);
      for (const TGlyphOutline& outline : glyph->_outline) {
        // The cached glyph is shared and must not be moved, so a copy is shifted to the pen
        // position.
        TGlyphOutline& placed = out.emplace_back(outline);
        for (TContourOutline& contour : placed)
          for (TPolyline2D& segment : contour)
            for (float2& p : segment) p = {p.x + pen.x, p.y + pen.y};
      }
      pen.x += glyph->_width;
      // Kerning applies between neighbours on one line, never across a break. A pair amount of -30
      // with factor 2 moves the pen back by 60; factor 0 switches kerning off.
      if (i + 1 < end) pen.x += double(kerning_of(characters[i], characters[i + 1])) * kerningFactor;
    }
    if (lineEnd == std::u32string::npos) break;
    pen.y += _metrics.tmHeight + _metrics.tmExternalLeading;
    lineStart = lineEnd + 2;
  }
  return out;
}

float2 CFont::measure(std::string_view text) {
  // Empty text measures 0 by 0, not the height of one line.
  if (text.empty()) return {0, 0};
  prepare();
  float2 size{0, double(_metrics.tmHeight)};
  double line = 0;
  for (const char32_t c : DecodeOutlineText(text)) {
    if (c == U'\n') {
      size.y += _metrics.tmHeight + _metrics.tmExternalLeading;
      line = 0;
    } else {
      line += glyph_of(c)->_width;
    }
    // Updated after each character, so the widest line survives the reset at a break.
    size.x = std::max(size.x, std::fabs(line));
  }
  return size;
}

std::u32string DecodeOutlineText(std::string_view text) {
  std::u32string out;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // The limit counts decoded characters, not bytes; text beyond it is cut off.
  for (std::size_t i = 0; i < text.size() && out.size() < MaxOutlineTextLength;) {
    const unsigned char b = byte(i);
    std::size_t length = b < 0x80             ? 1
                         : (b & 0xE0) == 0xC0 ? 2
                         : (b & 0xF0) == 0xE0 ? 3
                         : (b & 0xF8) == 0xF0 ? 4
                                              : 0;
    char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    bool valid = length > 0 && i + length <= text.size();
    // The bytes E2 82 AC give 2, then 0x82, then 0x20AC. A byte that is not a continuation byte
    // ends the loop and the partial value is discarded.
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (byte(i + k) & 0xC0) == 0x80;
      c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // The smallest value each sequence length may encode, indexed by length. C0 80 decodes to 0,
    // which is below 0x80, and is refused as overlong.
    static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!valid || c < Least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      // A byte that starts no valid sequence becomes the character of the same number, and
      // decoding resumes at the very next byte. E9 followed by a space gives U+00E9 and then the
      // space.
      out.push_back(b);
      ++i;
    } else {
      out.push_back(c);
      i += length;
    }
  }
  return out;
}

}  // namespace quorix
