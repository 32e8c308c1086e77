/*
 * Buffers what GLU's tessellator emits for one polygon and replays it to the client's callbacks
 * once GLU has returned. Input vertices are copied into a deque whose addresses go to GLU as
 * vertex data; GLU answers through static callbacks that turn the polygon data pointer back into
 * the object and append to an event list. The first failure, ours or GLU's, stops further
 * recording, and ending the polygon then rethrows it, logs it or, without one, replays the events.
 * Calls must nest as polygon, contour, vertices, and the recorded state is cleared at both ends of
 * a polygon.
 */
#include "render/data/scan/gl_tessellator.h"

#include <GL/glu.h>

#include <cmath>
#include <deque>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/exception_log.h"

namespace quorix {

namespace {

class CTessellator final : public Implements<TSafeInterfacedObject, ITessellator> {
 public:
  explicit CTessellator(ITessellatorCallbacks* callbacks) : _callbacks(callbacks) { create(); }
  ~CTessellator() override { gluDeleteTess(_tess); }

  void beginPolygon() override {
    // GLU throws an unended polygon away itself, reporting it as an error of that polygon.
    gluTessBeginPolygon(_tess, this);
    // Comes after the GLU call, so that the error reported for an abandoned polygon is dropped
    // with its vertices and does not count against the new one.
    reset();
  }

  void endPolygon() override {
    gluTessEndPolygon(_tess);
    // Clears the state on every way out, a rethrow or a throwing callback included. It must not
    // run before the replay is over, because the events point into _vertices.
    struct TReset {
      CTessellator& self;
      ~TReset() { self.reset(); }
    } const resetAfterwards{*this};
    if (_failure) std::rethrow_exception(_failure);
    if (_error) {
      LogException(std::make_exception_ptr(ETessellationError("Polygon tessellation failed: " + *_error)),
                   nullptr);
      return;
    }
    for (const TEvent& event : _events) {
      switch (event.kind) {
        case TEvent::evBegin:
          _callbacks->begin();
          break;
        case TEvent::evEnd:
          _callbacks->end();
          break;
        case TEvent::evEdgeFlag:
          _callbacks->edgeFlag(event.flag);
          break;
        case TEvent::evVertex:
          _callbacks->vertex(*event.vertex);
          break;
      }
    }
  }

  void beginContour() override { gluTessBeginContour(_tess); }
  void endContour() override { gluTessEndContour(_tess); }

  void vertex(const float3& coordinates, const TTessellatorVertex& vertex) override {
    if (!std::isfinite(coordinates.x) || !std::isfinite(coordinates.y) || !std::isfinite(coordinates.z)) {
      // The vertex never reaches GLU, and the recorded error makes endPolygon discard the whole
      // polygon, not just this point.
      error("a vertex coordinate is not finite");
      return;
    }
    TTessellatorVertex* kept = keep(vertex);
    if (kept == nullptr) return;
    GLdouble xyz[3] = {coordinates.x, coordinates.y, coordinates.z};
    gluTessVertex(_tess, xyz, kept);
  }

 private:
  // One recorded GLU call. The flag counts for evEdgeFlag alone; the pointer is set for evVertex
  // alone and leads into _vertices.
  struct TEvent {
    enum TKind { evBegin, evEnd, evEdgeFlag, evVertex } kind;
    bool flag = false;
    const TTessellatorVertex* vertex = nullptr;
  };

  static CTessellator& of(void* data) { return *static_cast<CTessellator*>(data); }

  // The callbacks run inside GLU: they only record, and catch everything.
  static void onBegin(GLenum, void* data) { of(data).record({TEvent::evBegin}); }
  static void onEnd(void* data) { of(data).record({TEvent::evEnd}); }
  static void onEdgeFlag(GLboolean flag, void* data) {
    of(data).record({TEvent::evEdgeFlag, flag != GL_FALSE});
  }
  static void onVertex(void* vertex, void* data) {
    of(data).record({TEvent::evVertex, false, static_cast<const TTessellatorVertex*>(vertex)});
  }
  static void onCombine(GLdouble coords[3], void* vertices[4], GLfloat weights[4], void** out, void* data) {
    *out = of(data).combine(coords, vertices, weights);
  }
  static void onError(GLenum code, void* data) {
    if (data == nullptr) return;  // outside any polygon
    const GLubyte* text = gluErrorString(code);
    of(data).error(text != nullptr ? reinterpret_cast<const char*>(text) : "error " + std::to_string(code));
  }

  void create() {
    _tess = gluNewTess();
    // Throwing here leaves the constructor, so the destructor does not run and gluDeleteTess never
    // gets a null tessellator.
    if (_tess == nullptr) throw std::bad_alloc();
    // The _DATA variants are registered because they pass on the pointer given to
    // gluTessBeginPolygon, which is how the static functions find their object.
    const auto callback = [this](GLenum which, auto function) {
      gluTessCallback(_tess, which, reinterpret_cast<_GLUfuncptr>(function));
    };
    callback(GLU_TESS_BEGIN_DATA, &onBegin);
    callback(GLU_TESS_END_DATA, &onEnd);
    // With an edge-flag callback GLU gives independent triangles only.
    callback(GLU_TESS_EDGE_FLAG_DATA, &onEdgeFlag);
    callback(GLU_TESS_VERTEX_DATA, &onVertex);
    callback(GLU_TESS_COMBINE_DATA, &onCombine);
    callback(GLU_TESS_ERROR_DATA, &onError);
  }

  void reset() noexcept {
    _events.clear();
    _vertices.clear();
    _failure = nullptr;
    _error.reset();
  }

  // Once this is true, record, error, keep and combine do nothing more, so the first cause is the
  // one endPolygon reports.
  bool failed() const noexcept { return _failure || _error; }

  void record(const TEvent& event) noexcept {
    if (failed()) return;
    try {
      _events.push_back(event);
    } catch (...) {
      _failure = std::current_exception();
    }
  }

  void error(std::string text) noexcept {
    if (failed()) return;
    try {
      _error = std::move(text);
    } catch (...) {
      _failure = std::current_exception();
    }
  }

  // A copy of the vertex at an address that stays put until the polygon is done; nullptr after a
  // failure.
  TTessellatorVertex* keep(const TTessellatorVertex& vertex) noexcept {
    if (failed()) return nullptr;
    try {
      return &_vertices.emplace_back(vertex);
    } catch (...) {
      _failure = std::current_exception();
      return nullptr;
    }
  }

  TTessellatorVertex* combine(const GLdouble coords[3], void* vertices[4],
                              const GLfloat weights[4]) noexcept {
    if (failed()) return nullptr;
    try {
      std::array<const TTessellatorVertex*, 4> from;
      std::array<float, 4> w;
      for (std::size_t i = 0; i < 4; ++i) {
        from[i] = static_cast<const TTessellatorVertex*>(vertices[i]);
        w[i] = weights[i];
      }
      // The callback returns a temporary, so keep stores it to give GLU an address that lasts.
      // After a failure GLU gets null, and an error it reports in answer is ignored because the
      // first is already noted.
      return keep(_callbacks->combine(float3{coords[0], coords[1], coords[2]}, from, w));
    } catch (...) {
      _failure = std::current_exception();
      return nullptr;
    }
  }

  GLUtesselator* _tess = nullptr;
  ITessellatorCallbacks* _callbacks;
  // GLU keeps the addresses of the vertices until the polygon ends; a deque never moves them.
  std::deque<TTessellatorVertex> _vertices;
  std::vector<TEvent> _events;
  std::exception_ptr _failure;        // what a callback or our own bookkeeping raised
  std::optional<std::string> _error;  // the first error GLU reported
};

}  // namespace

IPtr<ITessellator> new_tessellator(ITessellatorCallbacks* callbacks) {
  return make<CTessellator>(callbacks);
}

}  // namespace quorix
