// Rendering contexts and the one sharing group they form: every context of the program is listed in
// TUsedRCs, and each new one shares the objects of the context in the first slot, so display
// lists, buffers and textures made in one are usable in all.
#pragma once

#include <QMetaObject>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "platform/gl/gl_platform.h"

class QSurfaceFormat;

namespace quorix {

struct IGLContext : virtual IInterface {
  static constexpr TGUID iid = "{451238A7-5E15-44EC-961A-783A26EFDF4F}"_guid;
  // Where the context draws.
  virtual TGLDrawable& getDC() = 0;
  // Makes the context current on its drawable, calling the platform only when it is not current
  // there already; raises EOpenGLError when that fails or the context is gone.
  virtual void makeCurrent() = 0;
};

// The contexts of the sharing group, in ascending order of handle, without duplicates.
struct TUsedRCs {
  std::vector<HGLRC> _rcs;

  // Bisection: the position of rc, or where it would go, and whether it is there.
  std::pair<std::size_t, bool> find(HGLRC rc) const;
  // The context a new one shares with: the first slot's, nullptr for the first context.
  HGLRC shareContext() const { return _rcs.empty() ? nullptr : _rcs.front(); }
  // Lists rc. A listed one changes nothing; a later one must share with the first slot (asked of the
  // platform) or EOpenGLError is raised and it stays out.
  void add(HGLRC rc, TGLPlatform& platform);
  void remove(HGLRC rc);
  // Counts the sharing groups begun: a context listed into an empty table begins a new one, whose
  // objects are none of the names made in the group before.
  std::uint64_t group() const { return _group; }

 private:
  std::uint64_t _group = 0;
};

// The process's table.
TUsedRCs& UsedRCs();

class CGLContext : public Implements<TSafeInterfacedObject, IGLContext> {
 public:
  // A new context on dc, of dc's format, sharing with the group; made current.
  CGLContext(TGLDrawable& dc, const QSurfaceFormat& format);
  // A context Qt made (a widget's), joining the group until Qt destroys it; made current.
  CGLContext(TGLDrawable& dc, HGLRC adopted);
  ~CGLContext() override;

  TGLDrawable& getDC() override { return _dc; }
  void makeCurrent() override;

  // nullptr once Qt has destroyed an adopted context.
  HGLRC getRC() const { return _rc; }

 private:
  void join();
  void leave();

  TGLDrawable& _dc;
  HGLRC _rc;
  bool _owned;
  QMetaObject::Connection _destroying;
};

// The context last made current through IGLContext (nullptr at start).
HGLRC RememberedCurrentContext();

IPtr<IGLContext> NewGLContext(TGLDrawable& dc, const QSurfaceFormat& format);

}  // namespace quorix
