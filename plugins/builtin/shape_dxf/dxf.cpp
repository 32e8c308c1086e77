/*
 * Writes lines, arcs, Bezier curves and triangle meshes as DXF text to a stream. The constructor
 * puts the header into a buffer and the destructor adds the closing section, so the text is
 * complete once the writer is gone. In between, the add methods fill TFormat templates, split at
 * compile time, through AppendFormatted, and the buffer is flushed whenever it has grown past a
 * block. Lines, arcs and curves are scaled by 1000 with y negated, while mesh vertices go out as
 * given. Numbers take the text of FloatToStr, mostly by a faster route.
 */
#include "plugins/builtin/shape_dxf/dxf.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>

#include "core/base/code_page.h"
#include "core/base/sys_utils.h"

namespace quorix {

namespace {

// Lines alternate between a group code and its value, here and in the formats below, so a missing
// or extra line shifts the meaning of what follows.
constexpr std::string_view Head1 =
    "999\r\nDXF created from QUORIX\r\n0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\n1\r\nAC1006\r\n9\r\n"
    "$INSBASE\r\n10\r\n0.0\r\n20\r\n0.0\r\n30\r\n0.0\r\n0\r\nENDSEC\r\n";
constexpr std::string_view Head2 = "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
constexpr std::string_view Tail = "0\r\nENDSEC\r\n0\r\nEOF\r\n";

// A format split into its literal runs, each followed by a directive: "%g", "%d", "%.2x" ("%.2X"),
// "%s" or "%%". The entity formats are split when the program is compiled.
enum class TDirective : std::uint8_t { none, general, integer, handle, text, percent };

struct TFormatPiece {
  std::string_view literal;
  TDirective directive = TDirective::none;
};

class TFormat {
 public:
  // The run after the last directive takes a piece too, so 16 directives fit; a format with more
  // stays invalid.
  static constexpr std::size_t Capacity = 17;

  // An unknown directive or a lone "%" at the end returns early and leaves the format invalid,
  // since _valid is set last. "5\r\n%.2x\r\n" becomes the pieces "5\r\n" with handle and "\r\n"
  // with none. The pieces are views, so the text has to outlive the format.
  constexpr explicit TFormat(std::string_view text) : _text(text) {
    std::size_t start = 0;
    std::size_t i = 0;
    for (;;) {
      while (i < text.size() && text[i] != '%') ++i;
      TDirective directive = TDirective::none;
      std::size_t length = 0;
      if (i < text.size()) {
        const std::string_view rest = text.substr(i + 1);
        if (rest.starts_with('g')) {
          directive = TDirective::general, length = 1;
        } else if (rest.starts_with('d')) {
          directive = TDirective::integer, length = 1;
        } else if (rest.starts_with(".2x") || rest.starts_with(".2X")) {
          directive = TDirective::handle, length = 3;
        } else if (rest.starts_with('s')) {
          directive = TDirective::text, length = 1;
        } else if (rest.starts_with('%')) {
          directive = TDirective::percent, length = 1;
        } else {
          return;
        }
      }
      if (_count == Capacity) return;
      _pieces[_count++] = {text.substr(start, i - start), directive};
      if (directive == TDirective::none) break;
      i += 1 + length;
      start = i;
    }
    // One non-ASCII byte sets the top bit. Knowing this in advance spares AppendFormatted a scan
    // of the literals on each call.
    unsigned bits = 0;
    for (const char c : text) bits |= static_cast<unsigned char>(c);
    _ascii = bits < 0x80;
    _valid = true;
  }

  constexpr bool valid() const { return _valid; }
  constexpr bool ascii() const { return _ascii; }
  constexpr std::string_view text() const { return _text; }
  constexpr std::span<const TFormatPiece> pieces() const { return {_pieces.data(), _count}; }

 private:
  std::string_view _text;
  std::array<TFormatPiece, Capacity> _pieces{};
  std::size_t _count = 0;
  bool _ascii = false;
  bool _valid = false;
};

constexpr TFormat LineFormat{
    "0\r\nLINE\r\n5\r\n%.2x\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbLine\r\n10\r\n%g\r\n20\r\n%"
    "g\r\n30\r\n0\r\n"
    "11\r\n%g\r\n21\r\n%g\r\n31\r\n0\r\n"};
constexpr TFormat ArcFormat{
    "0\r\nARC\r\n5\r\n%.2x\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbCircle\r\n10\r\n%g\r\n20\r\n%"
    "g\r\n40\r\n"
    "%g\r\n100\r\nAcDbArc\r\n50\r\n%g\r\n51\r\n%g\r\n"};
constexpr TFormat PolylineFormat{
    "0\r\nPOLYLINE\r\n5\r\n%."
    "2x\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDb2dPolyline\r\n66\r\n1\r\n10\r\n0.0\r\n"
    "20\r\n0.0\r\n30\r\n0.0\r\n"};
constexpr TFormat VertexFormat{
    "0\r\nVERTEX\r\n5\r\n%."
    "2x\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbVertex\r\n100\r\nAcDb2dVertex\r\n10\r\n"
    "%g\r\n20\r\n%g\r\n30\r\n0.0\r\n"};
constexpr std::string_view SeqEnd = "0\r\nSEQEND\r\n";
constexpr TFormat MeshFormat{"0\r\nPOLYLINE\r\n8\r\n%s\r\n66\r\n1\r\n70\r\n64\r\n71\r\n%d\r\n72\r\n%d\r\n"};
constexpr TFormat MeshVertexFormat{
    "0\r\nVERTEX\r\n8\r\n%s\r\n10\r\n%g\r\n20\r\n%g\r\n30\r\n%g\r\n70\r\n%s\r\n71\r\n%d\r\n72\r\n%"
    "d\r\n73\r\n%d\r\n"};
constexpr TFormat MeshEndFormat{"0\r\nSEQEND\r\n8\r\n%s\r\n"};

// A mistake in a built-in format stops the compilation here instead of raising during an export.
static_assert(LineFormat.valid() && ArcFormat.valid() && PolylineFormat.valid() && VertexFormat.valid() &&
              MeshFormat.valid() && MeshVertexFormat.valid() && MeshEndFormat.valid());

constexpr double DegreesPerRadian = 57.29577951308232;
constexpr std::int32_t CurveSteps = 64;
// The buffered text goes to the stream in blocks of about this size.
constexpr std::size_t BlockSize = 64 * 1024;

bool IsAscii(std::string_view text) {
  unsigned char bits = 0;
  for (const char c : text) bits |= static_cast<unsigned char>(c);
  return bits < 0x80;
}

void AppendAnsi(std::string& out, std::string_view text) {
  // ASCII bytes are the same in UTF-8 and in the ANSI code pages, so just the other texts pay for
  // a conversion.
  if (IsAscii(text)) {
    out.append(text);
  } else {
    out += Utf8ToAnsi(text);
  }
}

// The exponent of to_chars's scientific form, from its "e" to the end.
int ExponentOf(const char* e, const char* end) {
  const bool negative = e[1] == '-';
  int exponent = 0;
  for (const char* c = e + 2; c < end; ++c) exponent = exponent * 10 + (*c - '0');
  return negative ? -exponent : exponent;
}

// The first count significant digits of |value|, correctly rounded; its decimal exponent.
int ScientificDigits(double value, int count, char* digits) {
  // The count must be at least 2, because the copy below skips a decimal point that a single digit
  // would not have. With 3 digits, "1.23e+05" has its "e" at index 4, count + 1.
  char text[48];
  const auto written =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, count - 1);
  // d.ddd...e[+-]x...
  digits[0] = text[0];
  std::memcpy(digits + 1, text + 2, static_cast<std::size_t>(count - 1));
  return ExponentOf(text + count + 1, written.ptr);
}

// The 15 significant digits FloatToStr writes of |value| (rounded from the exact decimal expansion,
// halves away from zero), without working that expansion out: the shortest digits that read back
// as the value decide them for most values, 17 correctly rounded digits for nearly all the others,
// 25 for those close to a half. Its decimal exponent, or nothing for the few left to the run time.
std::optional<int> Digits15(double value, char* digits) {
  char text[32];
  const auto written =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific);
  // d[.ddd]e[+-]x...
  const char* e = written.ptr;
  while (*--e != 'e') {
  }
  int count = 1;
  digits[0] = text[0];
  // A single digit comes without a point, as in "1e+02"; c then starts beyond e and the loop does
  // nothing.
  for (const char* c = text + 2; c < e; ++c) digits[count++] = *c;
  int exponent = ExponentOf(e, written.ptr);
  // Shortest digits lie within half a unit in the last place of the value, which is at most
  // 2^-53 of it: 1.11 units of the 17th digit for each unit of the leading one. Away from a half by
  // more, they round as the value does. A subnormal value's unit in the last place is no bound.
  const int tail = count <= 15 ? 0 : (digits[15] - '0') * 10 + (count > 16 ? digits[16] - '0' : 0);
  const double reach = 1.12 * (digits[0] - '0' + 1);
  // The caller reads the 16th digit to round, so it must exist even for a value as short as 0.5.
  for (int i = count; i < 16; ++i) digits[i] = '0';
  if ((count > 15 && std::fabs(tail - 50) <= reach) || std::fabs(value) < DBL_MIN) {
    exponent = ScientificDigits(value, 17, digits);
    // A tail of 50 may be 49.6 rounded up, and its 5 would then round the wrong way, so more
    // digits are needed. An exact half such as 1000000000000005 still shows 5000000000 at 25
    // digits and goes to FloatToStr.
    const std::string_view near(digits + 15, 2);
    if (near == "49" || near == "50") {
      exponent = ScientificDigits(value, 25, digits);
      const std::string_view longTail(digits + 15, 10);
      if (longTail == "4999999999" || longTail == "5000000000") return std::nullopt;
    }
  }
  return exponent;
}

// The text of FloatToStr(value, '.').
void AppendGeneral(std::string& out, double value) {
  if (value == 0) {
    out += '0';  // a negative zero too
    return;
  }
  char digits[25];
  // Infinities and NaN have no digits to work on and take the FloatToStr path below, as do the
  // undecided halves.
  const std::optional<int> exponent = std::isfinite(value) ? Digits15(value, digits) : std::nullopt;
  if (!exponent) {
    out += FloatToStr(value, '.');
    return;
  }
  // value = 0.d1d2... * 10^point
  int point = *exponent + 1;
  int count = 15;
  // The carry runs back through the nines. For 0.9999999999999999 all 15 digits turn over, so they
  // become a single 1 and the point moves up one place, which gives "1".
  if (digits[15] >= '5') {
    int i = 14;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      count = 1;
      ++point;
    }
  }
  while (count > 1 && digits[count - 1] == '0') --count;
  char text[40];
  char* t = text;
  if (value < 0) *t++ = '-';
  const auto put = [&](const char* from, int n) {
    std::memcpy(t, from, static_cast<std::size_t>(n));
    t += n;
  };
  // Plain notation covers points from -4 to 15: 1.234e-5 has point -4 and gives "0.00001234", and
  // 1e14 is written out in full. Beyond that the exponent form follows, without a plus sign:
  // "1.234E-6", "1E15".
  if (point >= -4 && point <= 15) {
    if (point <= 0) {
      *t++ = '0';
      *t++ = '.';
      for (int i = 0; i < -point; ++i) *t++ = '0';
      put(digits, count);
    } else if (count <= point) {
      put(digits, count);
      for (int i = count; i < point; ++i) *t++ = '0';
    } else {
      put(digits, point);
      *t++ = '.';
      put(digits + point, count - point);
    }
  } else {
    *t++ = digits[0];
    if (count > 1) {
      *t++ = '.';
      put(digits + 1, count - 1);
    }
    *t++ = 'E';
    t = std::to_chars(t, text + sizeof text, point - 1).ptr;
  }
  out.append(text, static_cast<std::size_t>(t - text));
}

void AppendInteger(std::string& out, std::int32_t value, int base, std::size_t minimum) {
  char text[24];
  char* t = text;
  // Negating the unsigned copy also works for the lowest int32, whose magnitude 2147483648 has no
  // signed counterpart.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *t++ = '-';
    magnitude = 0u - magnitude;
  }
  char digits[16];
  char* const end = std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr;
  const std::size_t length = static_cast<std::size_t>(end - digits);
  // The minimum counts digits without the sign: with base 16 and a minimum of 2, 5 gives "05" and
  // -5 gives "-05".
  for (std::size_t i = length; i < minimum; ++i) *t++ = '0';
  for (const char* c = digits; c != end; ++c)
    *t++ = (*c >= 'a' && *c <= 'f') ? static_cast<char>(*c - 'a' + 'A') : *c;
  out.append(text, static_cast<std::size_t>(t - text));
}

[[noreturn]] void BadFormat(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

void AppendFormatted(std::string& out, const TFormat& format, std::initializer_list<TDXFArgument> arguments) {
  if (!format.valid()) BadFormat(format.text());
  const TDXFArgument* argument = arguments.begin();
  // Arguments are taken in order and must match their directive's type exactly, with no
  // conversion: an int32 for "%g" raises, as do too few arguments, and the check at the end
  // refuses left-over ones.
  const auto next = [&]() -> const TDXFArgument& {
    if (argument == arguments.end()) BadFormat(format.text());
    return *argument++;
  };
  const auto integer = [&]() {
    const TDXFArgument& value = next();
    if (const auto* i = std::get_if<std::int32_t>(&value)) return *i;
    BadFormat(format.text());
  };
  for (const TFormatPiece& piece : format.pieces()) {
    if (format.ascii()) {
      out.append(piece.literal);
    } else {
      AppendAnsi(out, piece.literal);
    }
    switch (piece.directive) {
      case TDirective::none:
        break;
      case TDirective::general: {
        const TDXFArgument& value = next();
        const auto* d = std::get_if<double>(&value);
        if (!d) BadFormat(format.text());
        AppendGeneral(out, *d);
        break;
      }
      case TDirective::integer:
        AppendInteger(out, integer(), 10, 1);
        break;
      case TDirective::handle:
        AppendInteger(out, integer(), 16, 2);
        break;
      case TDirective::text: {
        const TDXFArgument& value = next();
        const auto* text = std::get_if<std::string_view>(&value);
        if (!text) BadFormat(format.text());
        AppendAnsi(out, *text);
        break;
      }
      case TDirective::percent:
        out += '%';
        break;
    }
  }
  if (argument != arguments.end()) BadFormat(format.text());
}

float2 Scaled(const float2& p) {
  return {p.x * 1000, p.y * 1000};
}

}  // namespace

// The stream is kept by reference and has to outlive the writer, whose destructor still writes to
// it.
CDXF::CDXF(TStream& text) : _text(text) {
  _buffer.reserve(BlockSize + 1024);
  writeText(Head1);
  writeText(Head2);
}

CDXF::~CDXF() {
  try {
    writeText(Tail);
    flush();
  } catch (const std::exception&) {
    // The stream keeps the failure: a save-file stream that refused bytes cannot be committed.
  }
}

void CDXF::flush() {
  if (_buffer.empty()) return;
  const std::int64_t size = static_cast<std::int64_t>(_buffer.size());
  const std::int64_t written = _text.write(_buffer.data(), size);
  // Cleared before the check, so that a block the stream cut short is not sent a second time by
  // the destructor.
  _buffer.clear();
  if (written != size) throw EWriteError();
}

void CDXF::writeText(std::string_view text) {
  AppendAnsi(_buffer, text);
  if (_buffer.size() >= BlockSize) flush();
}

void CDXF::writeFormatted(std::string_view format, std::initializer_list<TDXFArgument> arguments) {
  AppendFormatted(_buffer, TFormat(format), arguments);
  blockWritten();
}

void CDXF::blockWritten() {
  if (_buffer.size() >= BlockSize) flush();
}

void CDXF::addLine(const float2& start, const float2& end) {
  const float2 a = Scaled(start);
  const float2 b = Scaled(end);
  AppendFormatted(_buffer, LineFormat, {nextHandle(), a.x, -a.y, b.x, -b.y});
  blockWritten();
}

void CDXF::addArc(const float2& start, const float2& end, const float2& centre, double sweep) {
  const float2 s = Scaled(start);
  const float2 e = Scaled(end);
  const float2 c = Scaled(centre);
  const double radius = std::hypot(s.x - c.x, s.y - c.y);
  // The angle in the written coordinates, whose y is negated: +x gives 360.
  const auto angleOf = [&](const float2& p) {
    // The minus sign of the negated y appears here as a mirrored angle: 90 becomes 270 and -90
    // becomes 90, which keeps the result above 0 and at most 360.
    const double a = std::atan2(p.y - c.y, p.x - c.x) * DegreesPerRadian;
    return a >= 0 ? 360 - a : -a;
  };
  const double d = sweep * DegreesPerRadian;
  // Always counter-clockwise from the start angle; the end angle may pass 360.
  const double startAngle = d > 0 ? angleOf(s) : angleOf(e);
  AppendFormatted(_buffer, ArcFormat,
                  {nextHandle(), c.x, -c.y, radius, startAngle, startAngle + std::fabs(d)});
  blockWritten();
}

void CDXF::addCurve(const float2& p0, const float2& p1, const float2& p2, const float2& p3) {
  std::vector<float2> points;
  // The curve is approximated by 64 chords, so 65 vertices follow the header, each with a handle
  // of its own. Scaling the control points scales the whole curve; y is negated on writing.
  sample_bezier(Scaled(p0), Scaled(p1), Scaled(p2), Scaled(p3), CurveSteps, points);
  AppendFormatted(_buffer, PolylineFormat, {nextHandle()});
  for (const float2& p : points) AppendFormatted(_buffer, VertexFormat, {nextHandle(), p.x, -p.y});
  writeText(SeqEnd);
}

void CDXF::addMesh(const TDXFMesh& mesh) {
  const std::string_view name = mesh.name;
  // A missing list counts as empty and gives a mesh without those records.
  const std::int32_t vertices = mesh.vertices ? mesh.vertices->getCount() : 0;
  const std::int32_t triangles = mesh.triangles ? mesh.triangles->getCount() : 0;
  AppendFormatted(_buffer, MeshFormat, {name, vertices, triangles});
  for (std::int32_t i = 0; i < vertices; ++i) {
    const float3 v = mesh.vertices->getItem(i);
    AppendFormatted(_buffer, MeshVertexFormat, {name, v.x, v.y, v.z, std::string_view("192"), 0, 0, 0});
    blockWritten();
  }
  for (std::int32_t i = 0; i < triangles; ++i) {
    const TDXFTriangle t = mesh.triangles->getItem(i);
    // Face records follow the vertices they refer to and count them from 1. The corners go out in
    // reverse, so triangle (0, 1, 2) is written as 3, 2, 1. The coordinates are given as 0.0
    // because "%g" accepts nothing but doubles.
    AppendFormatted(_buffer, MeshVertexFormat,
                    {name, 0.0, 0.0, 0.0, std::string_view("128"), t.i2 + 1, t.i1 + 1, t.i0 + 1});
    blockWritten();
  }
  AppendFormatted(_buffer, MeshEndFormat, {name});
  blockWritten();
}

IPtr<IDXF> create_dxf_writer(TStream& text) {
  // The closing section is written when the last reference is released.
  return make<CDXF>(text);
}

std::array<double, 4> bezier_weights(double t) {
  // The four weights add up to 1, apart from rounding: t = 0.5 gives 0.125, 0.375, 0.375 and
  // 0.125.
  const double b = 1 - t;
  const double c = b * b;
  return {b * c, c * 3 * t, b * 3 * t * t, t * t * t};
}

void sample_bezier(const float2& p0, const float2& p1, const float2& p2, const float2& p3, std::int32_t n,
                   std::vector<float2>& points) {
  if (n <= 0) {
    // No steps: the start point alone, or nothing for a negative count.
    points.assign(n == 0 ? 1 : 0, p0);
    return;
  }
  points.resize(static_cast<std::size_t>(n) + 1);
  // Both ends are included, hence n + 1 points. At i = n the parameter is exactly 1, so the last
  // point is p3 itself and not an approximation.
  for (std::int32_t i = 0; i <= n; ++i) {
    const std::array<double, 4> w = bezier_weights(static_cast<double>(i) / n);
    points[static_cast<std::size_t>(i)] = {w[0] * p0.x + w[1] * p1.x + w[2] * p2.x + w[3] * p3.x,
                                           w[0] * p0.y + w[1] * p1.y + w[2] * p2.y + w[3] * p3.y};
  }
}

}  // namespace quorix
