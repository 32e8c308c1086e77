// A value of a shader parameter: one to four floats or doubles, or a 4 x 4 matrix of either,
// tagged with its kind. Equality lets a shader send a value only when it changed.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "core/geometry/dumb3d.h"
#include "core/raster/graphics_colors.h"
#include "platform/cg/cg.h"

namespace quorix {

struct TCgVector2f {
  float x = 0, y = 0;
  friend constexpr bool operator==(const TCgVector2f&, const TCgVector2f&) = default;
};
struct TCgVector3f {
  float x = 0, y = 0, z = 0;
  friend constexpr bool operator==(const TCgVector3f&, const TCgVector3f&) = default;
};
struct TCgVector4f {
  float x = 0, y = 0, z = 0, w = 0;
  friend constexpr bool operator==(const TCgVector4f&, const TCgVector4f&) = default;
};
struct TCgVector2d {
  double x = 0, y = 0;
  friend constexpr bool operator==(const TCgVector2d&, const TCgVector2d&) = default;
};
struct TCgVector3d {
  double x = 0, y = 0, z = 0;
  friend constexpr bool operator==(const TCgVector3d&, const TCgVector3d&) = default;
};
struct TCgVector4d {
  double x = 0, y = 0, z = 0, w = 0;
  friend constexpr bool operator==(const TCgVector4d&, const TCgVector4d&) = default;
};
// Row by row.
using TCgMatrixf = std::array<float, 16>;
using TCgMatrixd = std::array<double, 16>;

struct TCgParameter {
  enum TParameterKind : std::uint8_t {
    spUnassigned,
    sp1f,
    sp2f,
    sp3f,
    sp4f,
    sp1d,
    sp2d,
    sp3d,
    sp4d,
    spMatrixf,
    spMatrixd
  };

  TParameterKind paramKind = spUnassigned;
  // The member the kind names is the one that holds the value.
  union {
    float param1f;
    TCgVector2f param2f;
    TCgVector3f param3f;
    TCgVector4f param4f;
    double param1d;
    TCgVector2d param2d;
    TCgVector3d param3d;
    TCgVector4d param4d;
    TCgMatrixf paramMatrixf;
    TCgMatrixd paramMatrixd;
  };

  constexpr TCgParameter() : paramMatrixd{} {}
  constexpr TCgParameter(float v) : paramKind(sp1f), param1f(v) {}
  constexpr TCgParameter(TCgVector2f v) : paramKind(sp2f), param2f(v) {}
  constexpr TCgParameter(TCgVector3f v) : paramKind(sp3f), param3f(v) {}
  constexpr TCgParameter(const TSingleRGB& c) : paramKind(sp3f), param3f{c.r, c.g, c.b} {}
  constexpr TCgParameter(TCgVector4f v) : paramKind(sp4f), param4f(v) {}
  constexpr TCgParameter(const TSingleRGBA& c) : paramKind(sp4f), param4f{c.r, c.g, c.b, c.a} {}
  constexpr TCgParameter(double v) : paramKind(sp1d), param1d(v) {}
  constexpr TCgParameter(TCgVector2d v) : paramKind(sp2d), param2d(v) {}
  constexpr TCgParameter(const TVector_4& v) : paramKind(sp4d), param4d{v.x, v.y, v.z, v.w} {}
  TCgParameter(const TMatrix_4x4& m);

  friend bool operator==(const TCgParameter& a, const TCgParameter& b);
};

// Inline: a shader compares every value it is given.
inline bool operator==(const TCgParameter& a, const TCgParameter& b) {
  if (a.paramKind != b.paramKind) return false;
  switch (a.paramKind) {
    case TCgParameter::spUnassigned:
      return true;
    case TCgParameter::sp1f:
      return a.param1f == b.param1f;
    case TCgParameter::sp2f:
      return a.param2f == b.param2f;
    case TCgParameter::sp3f:
      return a.param3f == b.param3f;
    case TCgParameter::sp4f:
      return a.param4f == b.param4f;
    case TCgParameter::sp1d:
      return a.param1d == b.param1d;
    case TCgParameter::sp2d:
      return a.param2d == b.param2d;
    case TCgParameter::sp3d:
      return a.param3d == b.param3d;
    case TCgParameter::sp4d:
      return a.param4d == b.param4d;
    case TCgParameter::spMatrixf:
      return a.paramMatrixf == b.paramMatrixf;
    case TCgParameter::spMatrixd:
      return a.paramMatrixd == b.paramMatrixd;
  }
  return false;
}

// The 32-bit words a value of the kind holds from the start of its union.
inline std::size_t CgParameterWords(TCgParameter::TParameterKind kind) {
  static constexpr std::uint8_t kWords[] = {0, 1, 2, 3, 4, 2, 4, 6, 8, 16, 32};
  static_assert(std::size(kWords) == TCgParameter::spMatrixd + 1);
  return kind < std::size(kWords) ? kWords[kind] : 0;
}

// Sends the value to the parameter by its kind; an unassigned value sends nothing.
void UploadCgParameter(const TCgParameter& value, cg::CGparameter parameter);

}  // namespace quorix
