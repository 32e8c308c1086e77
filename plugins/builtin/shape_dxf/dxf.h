// An ASCII DXF drawing of the R10 generation ("AC1006") written into an open byte stream: lines,
// arcs and cubic curves of a 2-D contour (coordinates x 1000, y negated) and polyface meshes
// (coordinates unchanged). Creating the writer writes the file head, releasing it the tail. Numbers
// are written with "." whatever the user's decimal separator; lines end with CR LF; texts are
// written in the ANSI code page.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/interfaced_objects.h"
#include "core/base/list.h"
#include "core/geometry/math_vector.h"

namespace quorix {

struct TDXFTriangle {
  std::int32_t i0 = 0;
  std::int32_t i1 = 0;
  std::int32_t i2 = 0;
};

// The name is the mesh's layer; indexes are 0-based.
struct TDXFMesh {
  std::string name;
  CList<float3>* vertices = nullptr;
  CList<TDXFTriangle>* triangles = nullptr;
};

struct IDXF : virtual IInterface {
  static constexpr TGUID iid = "{78C074B0-E2E9-4E89-96A1-AD8C65565881}"_guid;
  virtual void addLine(const float2& start, const float2& end) = 0;
  // sweep: the signed angle in radians from start to end around centre.
  virtual void addArc(const float2& start, const float2& end, const float2& centre, double sweep) = 0;
  // The control points of a cubic Bezier curve, written as a polyline of 65 points.
  virtual void addCurve(const float2& p0, const float2& p1, const float2& p2, const float2& p3) = 0;
  virtual void addMesh(const TDXFMesh& mesh) = 0;
};

// An argument of writeFormatted: "%g" takes a double, "%d" and "%.2x" an integer, "%s" a text.
using TDXFArgument = std::variant<double, std::int32_t, std::string_view>;

class CDXF final : public Implements<TSafeInterfacedObject, IDXF> {
 public:
  // text stays the caller's; it must outlive the writer.
  explicit CDXF(TStream& text);
  // Writes the tail. A stream that refuses it keeps its own failure (a save-file stream then
  // refuses to commit).
  ~CDXF() override;

  void addLine(const float2& start, const float2& end) override;
  void addArc(const float2& start, const float2& end, const float2& centre, double sweep) override;
  void addCurve(const float2& p0, const float2& p1, const float2& p2, const float2& p3) override;
  void addMesh(const TDXFMesh& mesh) override;

  // The text in the ANSI code page. Written in blocks: the stream receives the same bytes as if
  // each text were written at once.
  void writeText(std::string_view text);
  // Formats with "%g" (the general form: at most 15 significant digits, "." as the separator, a
  // negative zero as "0"), "%d", "%.2x" (upper-case hexadecimal, at least two digits) and "%s".
  // EConvertError for a format that does not fit its arguments or has more than 16 directives.
  void writeFormatted(std::string_view format, std::initializer_list<TDXFArgument> arguments);
  // Hands the buffered text to the stream.
  void flush();

 private:
  std::int32_t nextHandle() { return _id++; }
  // Hands a full block of the buffered text to the stream.
  void blockWritten();

  TStream& _text;
  std::string _buffer;
  std::int32_t _id = 0;
};

// Makes a writer on the stream, which writes the head.
IPtr<IDXF> create_dxf_writer(TStream& text);

// The cubic Bernstein weights at t.
std::array<double, 4> bezier_weights(double t);
// n + 1 points of the curve at t = i / n, from p0 to p3.
void sample_bezier(const float2& p0, const float2& p1, const float2& p2, const float2& p3, std::int32_t n,
                   std::vector<float2>& points);

}  // namespace quorix
