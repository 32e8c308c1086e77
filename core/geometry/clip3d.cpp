/*
 * Cuts polygons and line segments down to the part inside the view volume, and computes face
 * normals. For a polygon, ClipFace finds which planes matter, clipPass walks the edges once per
 * such plane, and intersectClipPlane builds each new vertex from two parameters, one for the
 * position and one for the attributes. For a segment, ClipLine moves whichever end has outcode
 * bits onto a plane until no bits remain or both ends share one. A point on a plane counts as
 * outside for polygons but inside for segments, so the two tests cannot be exchanged.
 */
#include "core/geometry/clip3d.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace quorix {

namespace {

// The order in which faces are clipped.
constexpr TFace FacePlanes[] = {TFace::Back,   TFace::Front, TFace::Top,
                                TFace::Bottom, TFace::Right, TFace::Left};

// Index 0 or 31 gives 32 entries and index 32 gives 64. The array never shrinks, and entries
// already present keep their contents.
template <class Array>
std::int32_t reserve(Array& array, std::int32_t index) {
  if (index < 0) throw ERangeError();
  if (array.empty() || std::size_t(index) >= array.size()) array.resize(std::size_t(index + 32) / 32 * 32);
  return index;
}

// The parameter along P -> Q where the edge meets the plane (not finite when it runs along it).
double planeParameter(const TVector_4& P, const TVector_4& Q, TFace plane) {
  // The crossing is dP / (dP - dQ), d being the signed distance to the plane, such as w + x for
  // Left. With P at x = -3 and Q at x = 1, both with w = 1, Left gives -(1 - 3) / (0 + 4) = 0.5,
  // which is the point x = -1.
  switch (plane) {
    case TFace::Left:
      return -(P.w + P.x) / ((Q.w - P.w) + (Q.x - P.x));
    case TFace::Bottom:
      return -(P.w + P.y) / ((Q.y - P.y) + (Q.w - P.w));
    case TFace::Back:
      return -(P.w + P.z) / ((Q.z - P.z) + (Q.w - P.w));
    case TFace::Right:
      return (P.w - P.x) / ((Q.x - P.x) - (Q.w - P.w));
    case TFace::Top:
      return (P.w - P.y) / ((Q.y - P.y) - (Q.w - P.w));
    case TFace::Front:
      break;
  }
  return -P.z / (Q.z - P.z);
}

// The point at t along P -> Q, put exactly on the plane.
TVector_4 planePoint(const TVector_4& P, const TVector_4& Q, TFace plane, double t) {
  // The cases below derive w from the clipped coordinate instead of interpolating it, so rounding
  // in t cannot leave the point beside the plane. ClipOutcode then stops reporting that plane,
  // which ClipLine needs to make progress. The equation of Front has no w, so there z is forced to
  // 0 and w is interpolated.
  TVector_4 r{{P.x + t * (Q.x - P.x), P.y + t * (Q.y - P.y), P.z + t * (Q.z - P.z), 0}};
  switch (plane) {
    case TFace::Left:
      r.w = -r.x;
      break;
    case TFace::Bottom:
      r.w = -r.y;
      break;
    case TFace::Back:
      r.w = -r.z;
      break;
    case TFace::Right:
      r.w = r.x;
      break;
    case TFace::Top:
      r.w = r.y;
      break;
    case TFace::Front:
      r.z = 0;
      r.w = P.w + t * (Q.w - P.w);
      break;
  }
  return r;
}

// The parameter of the crossing along the projected edge (x/w, y/w, z/w); 0 when it has none.
double projectedParameter(const TVector_4& P, const TVector_4& Q, TFace plane) {
  // This differs from planeParameter as soon as the two w differ. For Left with P (x = -3, w = 1)
  // and Q (x = 2, w = 2), the homogeneous parameter is 2 / 6 = 1/3, but on the screen x/w runs
  // from -3 to 1 and reaches -1 at s = 4 / 8 = 1/2.
  const auto crossing = [&]() {
    switch (plane) {
      case TFace::Left:
        return (-P.w * Q.w - Q.w * P.x) / (P.w * Q.x - Q.w * P.x);
      case TFace::Bottom:
        return (-P.w * Q.w - Q.w * P.y) / (P.w * Q.y - Q.w * P.y);
      case TFace::Back:
        return (-P.w * Q.w - Q.w * P.z) / (P.w * Q.z - Q.w * P.z);
      case TFace::Right:
        return (P.w * Q.w - Q.w * P.x) / (P.w * Q.x - Q.w * P.x);
      case TFace::Top:
        return (P.w * Q.w - Q.w * P.y) / (P.w * Q.y - Q.w * P.y);
      case TFace::Front:
        break;
    }
    return -Q.w * P.z / (P.w * Q.z - Q.w * P.z);
  };
  const double s = crossing();
  return std::isfinite(s) ? s : 0;
}

void interpolateAttributes(const TPointInfo& P, const TPointInfo& Q, TFace plane, TPointInfo& r) {
  const double s = projectedParameter(P.point, Q.point, plane);
  r.OoZ = P.OoZ + s * (Q.OoZ - P.OoZ);
  // This has to precede the calls of correct, which divide by the new r.OoW.
  r.OoW = P.OoW + s * (Q.OoW - P.OoW);
  r.UoW = P.UoW + s * (Q.UoW - P.UoW);
  r.VoW = P.VoW + s * (Q.VoW - P.VoW);
  // Perspective-correct: the attribute over w is linear on the screen. Where the new 1/w leaves
  // no finite value, the rest keeps what the slot held.
  const auto correct = [&](double p, double q, double& out) {
    // With p = 0 at 1/w = 1, q = 10 at 1/w = 0.5 and s = 0.5, the new 1/w is 0.75 and the value is
    // 2.5 / 0.75 = 3.33, not the 5 of a plain average.
    const double v = (p * P.OoW + s * (q * Q.OoW - p * P.OoW)) / r.OoW;
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
  };
  if (!correct(P.shading, Q.shading, r.shading)) return;
  for (int i = 0; i < 4; ++i)
    if (!correct(P.normal[i], Q.normal[i], r.normal[i])) return;
  for (int i = 0; i < 4; ++i)
    if (!correct(P.pointOrg[i], Q.pointOrg[i], r.pointOrg[i])) return;
}

// Writes the vertex where P -> Q crosses the plane into the slot r.
void intersectClipPlane(const TPointInfo& P, const TPointInfo& Q, TFace plane, bool interpolate,
                        TPointInfo& r) {
  const double t = planeParameter(P.point, Q.point, plane);
  if (!std::isfinite(t)) throw EClip3DError("ClipFace: division by 0");
  r.point = planePoint(P.point, Q.point, plane, t);
  r.edgeVisible = Q.edgeVisible;
  r.edgeAA = Q.edgeAA;
  if (interpolate) interpolateAttributes(P, Q, plane, r);
}

// One Sutherland-Hodgman pass from `in` into `out`.
void clipPass(const TFaceInfo& in, TFaceInfo& out, TFace plane, bool interpolate) {
  std::int32_t count = 0;
  // Growing may move the vertices of out, so a reference from append holds only until the next
  // append. The slot is not cleared, so whatever is not written afterwards stays from its earlier
  // use.
  const auto append = [&]() -> TPointInfo& {
    ReserveFaceEdges(out, count);
    return out.edges[count++];
  };
  const std::int32_t n = in.edgeCount;
  if (n > 0) {
    // Starting from the last vertex makes the closing edge of the polygon the first one examined.
    const TPointInfo* prev = &in.edges[n - 1];
    bool prevInside = IsInsideClipPlane(prev->point, plane);
    for (std::int32_t i = 0; i < n; ++i) {
      const TPointInfo& cur = in.edges[i];
      const bool curInside = IsInsideClipPlane(cur.point, plane);
      if (curInside) {
        if (!prevInside) {
          TPointInfo& entering = append();
          intersectClipPlane(*prev, cur, plane, interpolate, entering);
          entering.edgeVisible = false;
          entering.edgeAA = false;
        }
        append() = cur;
      } else if (prevInside) {
        // The edge leaves the volume, so only its crossing is kept. A triangle with one vertex
        // outside becomes four vertices: two originals, one crossing where it leaves and one where
        // it enters again.
        intersectClipPlane(*prev, cur, plane, interpolate, append());
      }
      prev = &cur;
      prevInside = curInside;
    }
  }
  out.edgeCount = count;
}

// The planes (bits by TFace) the point is not strictly inside of.
std::uint32_t outsidePlanes(const TVector_4& p) {
  // These are the negated tests of IsInsideClipPlane and must stay in step with it. The bits
  // follow the order of TFace, not the oc constants: bit 0 is Left here but Top in ClipOutcode.
  return (p.x > -p.w ? 0u : 1u << int(TFace::Left)) | (p.y > -p.w ? 0u : 1u << int(TFace::Bottom)) |
         (p.z > -p.w ? 0u : 1u << int(TFace::Back)) | (p.x < p.w ? 0u : 1u << int(TFace::Right)) |
         (p.y < p.w ? 0u : 1u << int(TFace::Top)) | (p.z < 0 ? 0u : 1u << int(TFace::Front));
}

// Asked again before each pass, because an earlier pass may already have removed the vertices that
// lay beyond this plane.
bool anyOutside(const TFaceInfo& face, TFace plane) {
  for (std::int32_t i = 0; i < face.edgeCount; ++i)
    if (!IsInsideClipPlane(face.edges[i].point, plane)) return true;
  return false;
}

}  // namespace

bool IsInsideClipPlane(const TVector_4& p, TFace plane) {
  switch (plane) {
    case TFace::Left:
      return p.x > -p.w;
    case TFace::Bottom:
      return p.y > -p.w;
    case TFace::Back:
      return p.z > -p.w;
    case TFace::Right:
      return p.x < p.w;
    case TFace::Top:
      return p.y < p.w;
    case TFace::Front:
      return p.z < 0;
  }
  return true;
}

// The answer true does not prove visibility. If some corners have only ocTop and the others only
// ocRight, no single plane excludes them all, so the box is reported visible although it may pass
// outside the edge of the volume.
bool IsBoxVisible(const std::array<TVector_4, 8>& corners, bool& allInside) {
  std::uint32_t any = 0, all = ~std::uint32_t{0};
  for (const TVector_4& c : corners) {
    const std::uint32_t code = ClipOutcode(c);
    any |= code;
    all &= code;
  }
  allInside = any == 0;
  return all == 0;
}

bool ClipFace(TFaceInfo& face, bool interpolate) {
  if (face.edgeCount < 0 || std::size_t(face.edgeCount) > face.edges.size()) throw ERangeError();
  // A pass against a plane that no vertex lies beyond would copy the polygon unchanged, so it is
  // left out, and a face inside every plane is left as it is at once.
  std::uint32_t planes = 0;
  for (std::int32_t i = 0; i < face.edgeCount; ++i) planes |= outsidePlanes(face.edges[i].point);
  if (planes == 0) return face.edgeCount > 0;
  // The passes alternate between the face and a scratch polygon.
  thread_local TFaceInfo scratch;
  TFaceInfo* current = &face;
  TFaceInfo* other = &scratch;
  for (TFace plane : FacePlanes) {
    if (current->edgeCount == 0) break;
    if (!anyOutside(*current, plane)) continue;
    clipPass(*current, *other, plane, interpolate);
    std::swap(current, other);
  }
  if (current != &face) {
    // Exchanging the vectors avoids copying vertices and leaves the old storage of the face to the
    // scratch polygon for the next call. Only the vertices and their count move; faceID,
    // faceNormal and the other fields stay as they were. References taken into face.edges before
    // the call may now refer to the scratch polygon.
    std::swap(face.edges, scratch.edges);
    face.edgeCount = scratch.edgeCount;
  }
  return face.edgeCount > 0;
}

// The ends may have been moved even when the answer is false, so a caller that needs the original
// segment must pass copies, as ClipCubeLines does.
bool ClipLine(TVector_4& a, TVector_4& b) {
  std::uint32_t ca = ClipOutcode(a), cb = ClipOutcode(b);
  for (int replacements = 0;;) {
    if ((ca | cb) == 0) return true;
    // Disjoint codes do not yet mean a hit. From (-3, 0) to (0, 3) with w = 1 the codes are ocLeft
    // and ocTop; moving a to the Left plane gives (-1, 2), whose code is ocTop too, and the next
    // round rejects the segment here.
    if ((ca & cb) != 0) return false;
    const bool fromA = ca != 0;
    const std::uint32_t c = fromA ? ca : cb;
    const TFace plane = c & ocTop      ? TFace::Top
                        : c & ocBottom ? TFace::Bottom
                        : c & ocRight  ? TFace::Right
                        : c & ocLeft   ? TFace::Left
                        : c & ocBack   ? TFace::Back
                                       : TFace::Front;
    // The parameter runs from a to b whichever end is replaced. The other end is not beyond the
    // chosen plane, since a shared bit would have ended the loop above.
    const double t = planeParameter(a, b, plane);
    if (!std::isfinite(t)) throw EZeroDivide();
    const TVector_4 p = planePoint(a, b, plane, t);
    if (fromA) {
      a = p;
      ca = ClipOutcode(a);
    } else {
      b = p;
      cb = ClipOutcode(b);
    }
    if (++replacements == 10) {
      char message[80];
      std::snprintf(message, sizeof message, "ClipLine: loop timeout (ACode: %Xh; BCode: %Xh).", ca, cb);
      throw EClip3DError(message);
    }
  }
}

bool ClipCubeLines(TCubeInfo& cube) {
  if (cube.ciLineCount < 0 || std::size_t(cube.ciLineCount) > cube.ciLines.size()) throw ERangeError();
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < cube.ciLineCount; ++i) {
    TLineInfo line = cube.ciLines[i];
    // kept never exceeds i, so writing to the front cannot overwrite a line that is still to be
    // read.
    if (ClipLine(line.liStartPoint, line.liEndPoint)) cube.ciLines[kept++] = line;
  }
  cube.ciLineCount = kept;
  return kept > 0;
}

std::int32_t ReserveFaceEdges(TFaceInfo& face, std::int32_t index) {
  return reserve(face.edges, index);
}

std::int32_t ReserveCubeLines(TCubeInfo& cube, std::int32_t index) {
  return reserve(cube.ciLines, index);
}

bool CalcFaceNormal(TFaceInfo& face) {
  if (face.edgeCount < 0 || std::size_t(face.edgeCount) > face.edges.size()) throw ERangeError();
  TVector_4 n{};
  if (face.edgeCount > 0) {
    const TVector_4 first = Dehomogenize(face.edges[0].pointOrg);
    TVector_4 pi = first;
    for (std::int32_t i = 0; i < face.edgeCount; ++i) {
      const TVector_4 pj = i + 1 < face.edgeCount ? Dehomogenize(face.edges[i + 1].pointOrg) : first;
      // The sum is twice the area, and its sign depends on the winding. The square (0,0), (1,0),
      // (1,1), (0,1) at z = 0 adds up to n.z = -2, so a counterclockwise outline seen from +z gets
      // the normal (0, 0, -1).
      n.x += (pi.z + pj.z) * (pj.y - pi.y);
      n.y += (pi.x + pj.x) * (pj.z - pi.z);
      n.z += (pi.y + pj.y) * (pj.x - pi.x);
      pi = pj;
    }
  }
  // Stored before normalising, so a degenerate face is left with the raw sum, not with its
  // previous normal.
  face.faceNormal = n;
  return TryNormalizeVector(face.faceNormal, face.faceNormal);
}

}  // namespace quorix
