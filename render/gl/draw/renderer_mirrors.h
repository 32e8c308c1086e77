// The flat mirrors of a frame: which buffers of the geometry list are mirrors facing the eye, and
// the entries lying on each mirror plane, for the mirror passes to draw the scene reflected.
// Planes here are (a, b, c, d) with a unit normal: the points p with n . p + d = 0, in view units.
#pragma once

#include <optional>

#include "core/base/list.h"
#include "core/geometry/dumb3d.h"
#include "render/data/renderer_geometry.h"

namespace quorix {

struct TMirrorRec {
  TVector_4 mirrorPlane;
  bool mirrorTransparent = false;
  IPtr<IList<TDisplayListRec>> mirrorDisplayRec;  // the entries on this mirror, shared

  void init(const TVector_4& plane, bool transparent);
};

// The same plane within the tolerance of one frame's mirror grouping.
bool PlanesEqual(const TVector_4& a, const TVector_4& b);

struct IMirrorList : virtual IList<TMirrorRec> {
  static constexpr TGUID iid = "{B6C1E8D4-3F27-4A95-8E0B-5D92A74C1F36}"_guid;
  // The first record of the transparency with an equal plane, made and appended when there is none.
  // The record shares its entry list with the stored one.
  virtual TMirrorRec findOrAdd(const TVector_4& plane, bool transparent) = 0;
};

class CMirrorList : public Implements<CList<TMirrorRec>, IMirrorList> {
 public:
  TMirrorRec findOrAdd(const TVector_4& plane, bool transparent) override;
};

IPtr<IMirrorList> NewMirrorList();

// The plane of a flat buffer under the matrix, when it faces the eye (a point) and has a normal;
// ccw says the faces wind counter-clockwise.
std::optional<TVector_4> FacingPlane(IVertexBuffer* vertices, const TVector_4& eye, const float4x4& matrix,
                                     bool ccw);

// Refills mirrors from the visible entries of the geometry list and marks their mirror buffers
// (TDisplayListRec::dlMirrors). Without reflections every mark is cleared.
void CollectMirrors(IDisplayList* list, IMirrorList* mirrors, const TVector_4& eye, bool reflections);

// The reflection in the plane.
TMatrix_4x4 MirrorMatrixOfPlane(const TVector_4& plane);
// The plane normalised and moved just below or above the mirror surface, for clipping what lies
// behind it; none for a plane without a normal.
std::optional<TVector_4> MirrorClipPlaneBelow(const TVector_4& plane);
std::optional<TVector_4> MirrorClipPlaneAbove(const TVector_4& plane);

}  // namespace quorix
