// Frame buffer objects, which the effect passes draw into, and the check that one is complete.
#pragma once

#include <array>

#include "core/base/exceptions.h"
#include "render/gl/platform/gl_bindable.h"

namespace quorix {

// A frame buffer that is not complete.
class EFrameBuffer : public Exception {
 public:
  using Exception::Exception;
};

struct IFrameBuffer : virtual IBindable {
  static constexpr TGUID iid = "{1CBAF588-4C14-4E5C-9D15-EC4DDD759139}"_guid;
  virtual IPtr<IAttachable> getAttachment(TAttachment attachment) = 0;
  // Detaches the one held there and attaches this one (nil: none); the one held already: nothing.
  virtual void setAttachment(TAttachment attachment, const IPtr<IAttachable>& attachable) = 0;
  // Raises EFrameBuffer unless complete.
  virtual void check() = 0;
};

// Unbinding goes back to the current surface's own frame buffer, not to name 0: on a surface that
// draws into a frame buffer, 0 would draw outside the picture.
class CFrameBuffer : public CBindableResource, public virtual IFrameBuffer {
 public:
  CFrameBuffer();
  ~CFrameBuffer() override;

  IPtr<IAttachable> getAttachment(TAttachment attachment) override;
  void setAttachment(TAttachment attachment, const IPtr<IAttachable>& attachable) override;
  void check() override;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    return AnswerFace<IFrameBuffer>(this, iid, obj) || CBindableResource::getInterface(iid, obj);
  }
  void doBind() override;
  void doUnbind() override;

 private:
  std::array<IPtr<IAttachable>, 2> _attachments;
};

IPtr<IFrameBuffer> NewFrameBuffer();

// Raises EFrameBuffer, with the status's message, unless the bound frame buffer is complete.
void CheckFrameBufferStatus();
// The message for a status other than complete ("Error %x" for one without its own).
std::string FrameBufferStatusText(GLenum status);

}  // namespace quorix
