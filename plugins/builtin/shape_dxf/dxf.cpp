#include "plugins/builtin/shape_dxf/dxf.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/base/code_page.h"
#include "core/base/sys_utils.h"

namespace quorix {

namespace {

constexpr std::string_view Head1 =
    "999\r\nDXF created from QUORIX\r\n0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\n1\r\nAC1006\r\n9\r\n"
    "$INSBASE\r\n10\r\n0.0\r\n20\r\n0.0\r\n30\r\n0.0\r\n0\r\nENDSEC\r\n";
constexpr std::string_view Head2 = "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
constexpr std::string_view Tail = "0\r\nENDSEC\r\n0\r\nEOF\r\n";

constexpr std::string_view LineFormat =
    "0\r\nLINE\r\n5\r\n%.2x\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbLine\r\n10\r\n%g\r\n20\r\n%g\r\n30\r\n0\r\n"
    "11\r\n%g\r\n21\r\n%g\r\n31\r\n0\r\n";
constexpr std::string_view ArcFormat =
    "0\r\nARC\r\n5\r\n%.2x\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbCircle\r\n10\r\n%g\r\n20\r\n%g\r\n40\r\n"
    "%g\r\n100\r\nAcDbArc\r\n50\r\n%g\r\n51\r\n%g\r\n";
constexpr std::string_view PolylineFormat =
    "0\r\nPOLYLINE\r\n5\r\n%.2x\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDb2dPolyline\r\n66\r\n1\r\n10\r\n0.0\r\n"
    "20\r\n0.0\r\n30\r\n0.0\r\n";
constexpr std::string_view VertexFormat =
    "0\r\nVERTEX\r\n5\r\n%.2x\r\n100\r\nAcDbEntity\r\n8\r\n0\r\n100\r\nAcDbVertex\r\n100\r\nAcDb2dVertex\r\n10\r\n"
    "%g\r\n20\r\n%g\r\n30\r\n0.0\r\n";
constexpr std::string_view SeqEnd = "0\r\nSEQEND\r\n";
constexpr std::string_view MeshFormat = "0\r\nPOLYLINE\r\n8\r\n%s\r\n66\r\n1\r\n70\r\n64\r\n71\r\n%d\r\n72\r\n%d\r\n";
constexpr std::string_view MeshVertexFormat =
    "0\r\nVERTEX\r\n8\r\n%s\r\n10\r\n%g\r\n20\r\n%g\r\n30\r\n%g\r\n70\r\n%s\r\n71\r\n%d\r\n72\r\n%d\r\n73\r\n%d\r\n";
constexpr std::string_view MeshEndFormat = "0\r\nSEQEND\r\n8\r\n%s\r\n";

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
  if (IsAscii(text)) {
    out.append(text);
  } else {
    out += Utf8ToAnsi(text);
  }
}

// The first count significant digits of |value|, correctly rounded, and its decimal exponent.
int ScientificDigits(double value, int count, char* digits) {
  char text[48];
  const auto written =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, count - 1);
  // d.ddd...e[+-]x...
  digits[0] = text[0];
  std::memcpy(digits + 1, text + 2, static_cast<std::size_t>(count - 1));
  const char* e = text + count + 1;
  int exponent = 0;
  std::from_chars(e[1] == '+' ? e + 2 : e + 1, written.ptr, exponent);
  return exponent;
}

// The text of FloatToStr(value, '.'), which rounds the value's exact decimal expansion to 15
// digits with halves away from zero, but without working out that expansion: 17 correctly rounded
// digits decide the 15th for nearly every value, 25 for those close to a half, and the run time
// itself decides the few that even these leave open.
void AppendGeneral(std::string& out, double value) {
  if (value == 0) {
    out += '0';  // a negative zero too
    return;
  }
  if (!std::isfinite(value)) {
    out += FloatToStr(value, '.');
    return;
  }
  char digits[25];
  int exponent = ScientificDigits(value, 17, digits);
  const std::string_view tail(digits + 15, 2);
  if (tail == "49" || tail == "50") {
    exponent = ScientificDigits(value, 25, digits);
    const std::string_view longTail(digits + 15, 10);
    if (longTail == "4999999999" || longTail == "5000000000") {
      out += FloatToStr(value, '.');
      return;
    }
  }
  // value = 0.d1d2... * 10^point
  int point = exponent + 1;
  int count = 15;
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
  if (value < 0) out += '-';
  if (point >= -4 && point <= 15) {
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-point), '0');
      out.append(digits, static_cast<std::size_t>(count));
    } else if (count <= point) {
      out.append(digits, static_cast<std::size_t>(count));
      out.append(static_cast<std::size_t>(point - count), '0');
    } else {
      out.append(digits, static_cast<std::size_t>(point));
      out += '.';
      out.append(digits + point, static_cast<std::size_t>(count - point));
    }
    return;
  }
  out += digits[0];
  if (count > 1) {
    out += '.';
    out.append(digits + 1, static_cast<std::size_t>(count - 1));
  }
  out += 'E';
  char exponentText[8];
  const auto end = std::to_chars(exponentText, exponentText + sizeof exponentText, point - 1).ptr;
  out.append(exponentText, end);
}

void AppendInteger(std::string& out, std::int32_t value, int base, std::size_t minimum) {
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, value, base).ptr;
  std::size_t length = static_cast<std::size_t>(end - text);
  if (base == 16) {
    for (char* c = text; c != end; ++c) {
      if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
    }
  }
  const bool negative = text[0] == '-';
  if (negative) out += '-';
  const std::size_t digits = length - (negative ? 1 : 0);
  if (digits < minimum) out.append(minimum - digits, '0');
  out.append(text + (negative ? 1 : 0), digits);
}

[[noreturn]] void BadFormat(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

float2 Scaled(const float2& p) {
  return {p.x * 1000, p.y * 1000};
}

}  // namespace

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
  _buffer.clear();
  if (written != size) throw EWriteError();
}

void CDXF::writeText(std::string_view text) {
  AppendAnsi(_buffer, text);
  if (_buffer.size() >= BlockSize) flush();
}

void CDXF::writeFormatted(std::string_view format, std::initializer_list<TDXFArgument> arguments) {
  // The formats are nearly always ASCII: then the literal runs go out as they are.
  const bool ascii = IsAscii(format);
  const auto literal = [&](std::string_view run) {
    if (ascii) {
      _buffer.append(run);
    } else {
      AppendAnsi(_buffer, run);
    }
  };
  const TDXFArgument* argument = arguments.begin();
  const auto next = [&]() -> const TDXFArgument& {
    if (argument == arguments.end()) BadFormat(format);
    return *argument++;
  };
  const auto integer = [&]() {
    const TDXFArgument& value = next();
    if (const auto* i = std::get_if<std::int32_t>(&value)) return *i;
    BadFormat(format);
  };
  std::string_view rest = format;
  while (!rest.empty()) {
    const void* found = std::memchr(rest.data(), '%', rest.size());
    if (!found) {
      literal(rest);
      break;
    }
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - rest.data());
    literal(rest.substr(0, at));
    rest.remove_prefix(at + 1);
    if (rest.starts_with('g')) {
      const TDXFArgument& value = next();
      const auto* d = std::get_if<double>(&value);
      if (!d) BadFormat(format);
      AppendGeneral(_buffer, *d);
      rest.remove_prefix(1);
    } else if (rest.starts_with('d')) {
      AppendInteger(_buffer, integer(), 10, 1);
      rest.remove_prefix(1);
    } else if (rest.starts_with(".2x") || rest.starts_with(".2X")) {
      AppendInteger(_buffer, integer(), 16, 2);
      rest.remove_prefix(3);
    } else if (rest.starts_with('s')) {
      const TDXFArgument& value = next();
      const auto* s = std::get_if<std::string_view>(&value);
      if (!s) BadFormat(format);
      AppendAnsi(_buffer, *s);
      rest.remove_prefix(1);
    } else if (rest.starts_with('%')) {
      _buffer += '%';
      rest.remove_prefix(1);
    } else {
      BadFormat(format);
    }
  }
  if (argument != arguments.end()) BadFormat(format);
  if (_buffer.size() >= BlockSize) flush();
}

void CDXF::addLine(const float2& start, const float2& end) {
  const float2 a = Scaled(start);
  const float2 b = Scaled(end);
  writeFormatted(LineFormat, {nextHandle(), a.x, -a.y, b.x, -b.y});
}

void CDXF::addArc(const float2& start, const float2& end, const float2& centre, double sweep) {
  const float2 s = Scaled(start);
  const float2 e = Scaled(end);
  const float2 c = Scaled(centre);
  const double radius = std::hypot(s.x - c.x, s.y - c.y);
  // The angle in the written coordinates, whose y is negated: +x gives 360.
  const auto angleOf = [&](const float2& p) {
    const double a = std::atan2(p.y - c.y, p.x - c.x) * DegreesPerRadian;
    return a >= 0 ? 360 - a : -a;
  };
  const double d = sweep * DegreesPerRadian;
  // Always counter-clockwise from the start angle; the end angle may pass 360.
  const double startAngle = d > 0 ? angleOf(s) : angleOf(e);
  writeFormatted(ArcFormat, {nextHandle(), c.x, -c.y, radius, startAngle, startAngle + std::fabs(d)});
}

void CDXF::addCurve(const float2& p0, const float2& p1, const float2& p2, const float2& p3) {
  std::vector<float2> points;
  sample_bezier(Scaled(p0), Scaled(p1), Scaled(p2), Scaled(p3), CurveSteps, points);
  writeFormatted(PolylineFormat, {nextHandle()});
  for (const float2& p : points) writeFormatted(VertexFormat, {nextHandle(), p.x, -p.y});
  writeText(SeqEnd);
}

void CDXF::addMesh(const TDXFMesh& mesh) {
  const std::string_view name = mesh.name;
  const std::int32_t vertices = mesh.vertices ? mesh.vertices->getCount() : 0;
  const std::int32_t triangles = mesh.triangles ? mesh.triangles->getCount() : 0;
  writeFormatted(MeshFormat, {name, vertices, triangles});
  for (std::int32_t i = 0; i < vertices; ++i) {
    const float3 v = mesh.vertices->getItem(i);
    writeFormatted(MeshVertexFormat, {name, v.x, v.y, v.z, std::string_view("192"), 0, 0, 0});
  }
  for (std::int32_t i = 0; i < triangles; ++i) {
    const TDXFTriangle t = mesh.triangles->getItem(i);
    writeFormatted(MeshVertexFormat,
                   {name, 0.0, 0.0, 0.0, std::string_view("128"), t.i2 + 1, t.i1 + 1, t.i0 + 1});
  }
  writeFormatted(MeshEndFormat, {name});
}

IPtr<IDXF> create_dxf_writer(TStream& text) {
  return make<CDXF>(text);
}

std::array<double, 4> bezier_weights(double t) {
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
  for (std::int32_t i = 0; i <= n; ++i) {
    const std::array<double, 4> w = bezier_weights(static_cast<double>(i) / n);
    points[static_cast<std::size_t>(i)] = {w[0] * p0.x + w[1] * p1.x + w[2] * p2.x + w[3] * p3.x,
                                           w[0] * p0.y + w[1] * p1.y + w[2] * p2.y + w[3] * p3.y};
  }
}

}  // namespace quorix
