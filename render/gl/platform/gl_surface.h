// GL surfaces: where everything the renderer draws goes. The editor's view (a QOpenGLWidget), an
// off-screen picture for export, and a hidden 1 x 1 surface that owns the process's first context;
// each holds its context, all in one sharing group, and lends a memory accumulation buffer.
#pragma once

#include <QMetaObject>
#include <QOpenGLWidget>
#include <QPointer>
#include <memory>
#include <optional>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/types.h"
#include "core/raster/graphics_dibs.h"
#include "platform/gl/gl_drawables.h"
#include "platform/gl/pixel_format.h"
#include "render/gl/platform/gl_accumbuffer.h"
#include "render/gl/platform/gl_context.h"

namespace quorix {

// sfBackbuffer: frames are read from and written to GL_BACK; sfAccum: a format with an accumulation
// buffer of at least 64 bits (dropped, as no context here has one).
enum class TSurfaceFlag { sfBackbuffer, sfAccum };
using TSurfaceFlags = TEnumSet<TSurfaceFlag>;

struct IGLSurface : virtual IInterface {
  static constexpr TGUID iid = "{FFD8887A-032A-46F5-9E8B-F55364B73B42}"_guid;
  virtual IPtr<IGLContext> getContext() = 0;
  // Made on first request, of the surface's size.
  virtual IPtr<IAccumBuffer> getAccumBuffer() = 0;
  virtual TPixelFormat getFormat() = 0;
  virtual TPoint getSize() = 0;
  // A new size drops the accumulation buffer.
  virtual void setSize(TPoint size) = 0;
  // A new 3-byte bitmap of the surface's size holding the current frame.
  virtual TDIBHolder grabImage() = 0;
  // The current frame into a 3-byte bitmap of any size.
  virtual void readImage(TDIB& dib) = 0;
  virtual void present() = 0;
  // While the caller holds the result, the surface's auxiliary context is current; nil for
  // surfaces without one.
  virtual IPtr<IInterface> useAuxContext() = 0;
};

// Told by the editor's view around showing a frame.
struct ISurfaceSwapEvents : virtual IInterface {
  static constexpr TGUID iid = "{345B66B5-C314-42B5-B1AA-69998CCD7E7D}"_guid;
  virtual void beforeSwap(IGLSurface* surface) = 0;
  virtual void afterSwap(IGLSurface* surface) = 0;
};

// The scope of an auxiliary context: the context current before it comes back when it goes.
struct IAuxRC : virtual IInterface {
  static constexpr TGUID iid = "{887C0AA0-5E24-4CA2-B4BE-CF5C58030C87}"_guid;
};

class CAuxRC : public Implements<TSafeInterfacedObject, IAuxRC> {
 public:
  // Makes rc current on dc; raises EOpenGLError when it cannot.
  CAuxRC(TGLDrawable& dc, HGLRC rc);
  ~CAuxRC() override;

 private:
  TGLCurrent _saved;
};

class CSurface : public Implements<TSafeInterfacedObject, IGLSurface> {
 public:
  IPtr<IGLContext> getContext() override { return _context; }
  IPtr<IAccumBuffer> getAccumBuffer() override;
  TPixelFormat getFormat() override { return _format; }
  TPoint getSize() override { return _size; }
  void setSize(TPoint size) override;
  TDIBHolder grabImage() override;
  void readImage(TDIB& dib) override;
  void present() override {}
  IPtr<IInterface> useAuxContext() override { return nullptr; }

  TSurfaceFlags getFlags() const { return _flags; }

 protected:
  // A context of its own on dc, or the one Qt made for it (adopted, which must not be nullptr); made
  // current. The format is the one the context really has.
  CSurface(std::unique_ptr<TGLDrawable> dc, TSurfaceFlags flags, std::optional<HGLRC> adopted = std::nullopt);

  TGLDrawable& drawable() const { return *_drawable; }

  TPoint _size;
  TSurfaceFlags _flags;
  TPixelFormat _format;

 private:
  std::unique_ptr<TGLDrawable> _drawable;  // outlives the context
  IPtr<IGLContext> _context;
  IPtr<IAccumBuffer> _accumBuffer;
};

// A surface of its own context on a hidden surface, drawing into a frame buffer of its size.
class COffscreenSurface : public CSurface {
 public:
  ~COffscreenSurface() override;

 protected:
  // Raises EOpenGLError, saying the size, for a side below 1 or above what the driver allows.
  COffscreenSurface(std::int32_t width, std::int32_t height, TSurfaceFlags flags);

 private:
  TOffscreenDrawable& offscreen() const;
};

// The hidden surface of the process's first context.
class CDummySurface : public COffscreenSurface {
 public:
  CDummySurface(std::int32_t width, std::int32_t height);
};

// The editor's view. Its context is the widget's; the widget's own paint draws nothing, and
// present asks it to show what the renderer drew into its frame buffer.
class CControlSurface : public CSurface {
 public:
  // Raises EOpenGLError for a widget without its context yet (not shown).
  explicit CControlSurface(QOpenGLWidget* widget);
  ~CControlSurface() override;

  // beforeSwap to the swap-event targets, a repaint of the widget, afterSwap once it has shown.
  void present() override;
  IPtr<IInterface> useAuxContext() override;

 private:
  void swapped();

  QPointer<QOpenGLWidget> _widget;
  std::unique_ptr<TOffscreenDrawable> _auxDC;
  HGLRC _auxRC = nullptr;
  bool _swapPending = false;
  QMetaObject::Connection _frameSwapped;
};

// An off-screen picture (single-buffered), sharing with the group.
class CPBufferSurface : public COffscreenSurface {
 public:
  CPBufferSurface(std::int32_t width, std::int32_t height);
};

// The shared hidden surface, made on first request with the entry points loaded while its context
// is current; released by FinalizeOpenGL.
IPtr<IGLSurface> GetDummySurface();
IPtr<IGLSurface> NewControlSurface(QOpenGLWidget* widget);
IPtr<IGLSurface> NewPBufferSurface(std::int32_t width, std::int32_t height);

}  // namespace quorix
