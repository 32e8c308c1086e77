// OpenGL names with counted binding: a resource is bound when its count rises from 0 and unbound
// when it falls back to 0, so nested users bracket their work without tracking who bound first.
// Textures and render buffers, the attachments of frame buffers, are made here.
#pragma once

#include <QtGui/qopengl.h>

#include <cstdint>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"
#include "core/base/update.h"

namespace quorix {

enum class TAttachment { fbaDepth, fbaColor };
enum class TMinFilter {
  minNearest,
  minLinear,
  minNearestMipmapNearest,
  minLinearMipmapNearest,
  minNearestMipmapLinear,
  minLinearMipmapLinear
};
enum class TMagFilter { magNearest, magLinear };
enum class TWrapMode { wmClamp, wmClampToEdge, wmRepeat };

GLenum AttachmentValue(TAttachment attachment);
GLenum MinFilterValue(TMinFilter filter);
GLenum MagFilterValue(TMagFilter filter);
GLenum WrapModeValue(TWrapMode mode);

struct IBindable : virtual IInterface {
  static constexpr TGUID iid = "{46FBEAD8-ADC2-46D9-98F1-5B490E8352E7}"_guid;
  virtual bool isBound() = 0;
  virtual void bind() = 0;
  virtual void unbind() = 0;
};

struct IBindableResource : virtual IBindable {
  static constexpr TGUID iid = "{4412DAD6-BBB9-4E32-8CBA-E6E9FDEF578D}"_guid;
  virtual GLuint getId() = 0;
};

struct ISizedBindableResource : virtual IBindableResource {
  static constexpr TGUID iid = "{4FBEA15B-D010-4511-9C08-A261DC488C9A}"_guid;
  virtual std::int32_t getWidth() = 0;
  virtual std::int32_t getHeight() = 0;
};

struct IAttachable : virtual ISizedBindableResource {
  static constexpr TGUID iid = "{7D5C261A-7F9A-4678-B35E-7012FF427158}"_guid;
  // Attaches to the bound frame buffer at that point.
  virtual void attach(TAttachment attachment) = 0;
  virtual void detach(TAttachment attachment) = 0;
};

struct IRenderBuffer : virtual IAttachable {
  static constexpr TGUID iid = "{59B85F66-0DFE-4A61-B2DB-90E7F4EA494E}"_guid;
};

struct IRenderTarget : virtual IAttachable {
  static constexpr TGUID iid = "{34E57D06-E84A-4B07-AFE2-8C4A3A0FDE56}"_guid;
  virtual TMinFilter getMinFilter() = 0;
  virtual TMagFilter getMagFilter() = 0;
  // The setters apply only a value that differs from the one held.
  virtual void setMinFilter(TMinFilter filter) = 0;
  virtual void setMagFilter(TMagFilter filter) = 0;
  virtual TWrapMode getWrapS() = 0;
  virtual TWrapMode getWrapT() = 0;
  virtual std::uint32_t getSize() = 0;
  virtual void setWrapS(TWrapMode mode) = 0;
  virtual void setWrapT(TWrapMode mode) = 0;
  virtual void setFilters(TMinFilter min, TMagFilter mag) = 0;
  // The read buffer from (0, 0), width x height, into level 0.
  virtual void copyFromFrame() = 0;
};

// Each class answers its own interface beside its parent's (interfaces are virtual bases, so one
// face serves every level).
class CBindable : public TSafeInterfacedObject, public virtual IBindable {
 public:
  bool isBound() override { return _lock.locked(); }
  void bind() override;
  void unbind() override;

 protected:
  // A bound object unbinds once as it goes (which unbinds only at a count of 1).
  void beforeDestruction() override;
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<IBindable>(this, iid, obj) || TSafeInterfacedObject::getInterface(iid, obj);
  }
  virtual void doBind() = 0;
  virtual void doUnbind() = 0;

 private:
  TSimpleLock _lock;
};

class CBindableResource : public CBindable, public virtual IBindableResource {
 public:
  GLuint getId() override { return _id; }

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<IBindableResource>(this, iid, obj) || CBindable::getInterface(iid, obj);
  }

  GLuint _id = 0;
};

class CSizedBindableResource : public CBindableResource, public virtual ISizedBindableResource {
 public:
  CSizedBindableResource(std::int32_t width, std::int32_t height) : _width(width), _height(height) {}

  std::int32_t getWidth() override { return _width; }
  std::int32_t getHeight() override { return _height; }

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<ISizedBindableResource>(this, iid, obj) || CBindableResource::getInterface(iid, obj);
  }

  std::int32_t _width;
  std::int32_t _height;
};

class CAttachable : public CSizedBindableResource, public virtual IAttachable {
 public:
  using CSizedBindableResource::CSizedBindableResource;

  void attach(TAttachment attachment) override;
  void detach(TAttachment attachment) override;

  std::int32_t getAttachCount() const { return _attachCount; }

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<IAttachable>(this, iid, obj) || CSizedBindableResource::getInterface(iid, obj);
  }
  void doBind() override {}
  void doUnbind() override {}
  virtual void doAttach(TAttachment attachment) = 0;
  virtual void doDetach(TAttachment attachment) = 0;

 private:
  std::int32_t _attachCount = 0;
};

class CRenderBuffer : public CAttachable, public virtual IRenderBuffer {
 public:
  // Storage of that internal format, allocated once.
  CRenderBuffer(std::int32_t width, std::int32_t height, GLenum componenets);
  ~CRenderBuffer() override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<IRenderBuffer>(this, iid, obj) || CAttachable::getInterface(iid, obj);
  }
  void doBind() override;
  void doUnbind() override;
  void doAttach(TAttachment attachment) override;
  void doDetach(TAttachment attachment) override;
};

class CRenderTarget : public CAttachable, public virtual IRenderTarget {
 public:
  CRenderTarget(std::int32_t width, std::int32_t height);
  // Uploads data (dataFormat, unsigned bytes, rows padded to 4 bytes as in bitmaps; nil leaves
  // level 0 undefined without mipmaps, raises with them) as components: with mipmaps built by GLU, linear
  // filters, the driver's largest anisotropy and repeating; else level 0 alone, nearest filters and
  // clamping to the edge. Raises EOpenGLError with GLU's message when GLU fails.
  CRenderTarget(std::int32_t width, std::int32_t height, GLint components, GLenum dataFormat,
                const void* data, bool mipmaps);
  ~CRenderTarget() override;

  TMinFilter getMinFilter() override { return _minFilter; }
  TMagFilter getMagFilter() override { return _magFilter; }
  void setMinFilter(TMinFilter filter) override;
  void setMagFilter(TMagFilter filter) override;
  TWrapMode getWrapS() override { return _wrapS; }
  TWrapMode getWrapT() override { return _wrapT; }
  std::uint32_t getSize() override { return _size; }
  void setWrapS(TWrapMode mode) override;
  void setWrapT(TWrapMode mode) override;
  void setFilters(TMinFilter min, TMagFilter mag) override;
  void copyFromFrame() override;

  float getAnisotropy() const { return _anisotropy; }

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<IRenderTarget>(this, iid, obj) || CAttachable::getInterface(iid, obj);
  }
  void doBind() override;
  void doUnbind() override;
  void doAttach(TAttachment attachment) override;
  void doDetach(TAttachment attachment) override;

 private:
  // These always apply.
  void applyMinFilter(TMinFilter filter);
  void applyMagFilter(TMagFilter filter);
  void applyWrapS(TWrapMode mode);
  void applyWrapT(TWrapMode mode);
  void applyAnisotropy(float anisotropy);
  void applyParameter(GLenum name, GLfloat value);

  TMinFilter _minFilter = TMinFilter::minNearest;
  TMagFilter _magFilter = TMagFilter::magNearest;
  TWrapMode _wrapS = TWrapMode::wmClamp;
  TWrapMode _wrapT = TWrapMode::wmClamp;
  float _anisotropy = 0;
  std::uint32_t _size = 0;
};

IPtr<IRenderBuffer> NewRenderBuffer(std::int32_t width, std::int32_t height, GLenum components);
IPtr<IRenderTarget> NewRenderTarget(std::int32_t width, std::int32_t height, GLint components, bool mipmaps,
                                    const void* data, GLenum dataFormat);

// A bracket of bind and unbind, unbinding also when an exception passes.
class TBindScope {
 public:
  explicit TBindScope(IBindable& bindable) : _bindable(bindable) { _bindable.bind(); }
  ~TBindScope() { _bindable.unbind(); }
  TBindScope(const TBindScope&) = delete;
  TBindScope& operator=(const TBindScope&) = delete;

 private:
  IBindable& _bindable;
};

}  // namespace quorix
