// Polygon tessellation over GLU's tessellator, which runs on the processor and needs no rendering
// context: the scene scan fills the top and bottom faces of flat parts with it.
//
// GLU calls back from C frames and unwinds its own failures with longjmp, so nothing of ours may
// raise inside it. The tessellator therefore records what GLU produces for a polygon and hands it
// to the callbacks only after the polygon has ended; only combine is asked while GLU works, and its
// failure waits until then too. A polygon GLU cannot tessellate gives the callbacks nothing.
#pragma once

#include <array>
#include <cstdint>

#include "core/base/exceptions.h"
#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/geometry/math_vector.h"

namespace quorix {

// A polygon the tessellator could not fill; it goes to the exception log.
class ETessellationError : public Exception {
 public:
  using Exception::Exception;
};

// A vertex handed to the tessellator and back. The tag is the caller's own: callers that keep their
// points in double precision put the point's index there and look it up when the vertex comes back.
struct TTessellatorVertex {
  half3 position;
  half2 texCoord;
  std::int32_t tag = -1;
};

// What the tessellator makes of a polygon: independent triangles (begin, the vertices with the edge
// flag of each, end).
struct ITessellatorCallbacks : virtual IInterface {
  static constexpr TGUID iid = "{9C2C2CDF-0B8A-431E-9646-E705A6F76970}"_guid;
  virtual void begin() = 0;
  virtual void end() = 0;
  // Whether the edges from the next vertices on lie on the polygon's outline.
  virtual void edgeFlag(bool flag) = 0;
  virtual void vertex(const TTessellatorVertex& vertex) = 0;
  // The vertex made where edges cross, from up to four vertices (nullptr where there are fewer)
  // and their weights.
  virtual TTessellatorVertex combine(const float3& coordinates,
                                     const std::array<const TTessellatorVertex*, 4>& vertices,
                                     const std::array<float, 4>& weights) = 0;
};

struct ITessellator : virtual IInterface {
  static constexpr TGUID iid = "{65796B95-EBD0-4249-A743-F8538B6404D3}"_guid;
  // A polygon begun while the last was never ended throws the unended one away.
  virtual void beginPolygon() = 0;
  // Tessellates and hands the result to the callbacks. An exception of a callback arrives here,
  // with the polygon ended. A polygon that GLU rejects, or one with a coordinate that is not finite,
  // gives nothing and is logged once; the tessellator stays usable.
  virtual void endPolygon() = 0;
  virtual void beginContour() = 0;
  virtual void endContour() = 0;
  // The vertex is kept by the tessellator; the caller's copy need not outlive the call.
  virtual void vertex(const float3& coordinates, const TTessellatorVertex& vertex) = 0;
};

// A tessellator with the GLU defaults (odd winding, the normal worked out from the polygon) that
// reports to the callbacks, which must outlive it.
IPtr<ITessellator> new_tessellator(ITessellatorCallbacks* callbacks);

}  // namespace quorix
