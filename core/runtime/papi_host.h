// The newer plug-in protocol: answering INPlugin makes an object a plug-in; the host initialises
// and finalises it with the application object. Its methods raise.
#pragma once

#include "core/base/interfaces.h"
#include "core/runtime/papi_docker.h"

namespace quorix {

// Answering it makes an object a plug-in of the newer protocol.
struct INPlugin : virtual IInterface {
  static constexpr TGUID iid = "{E03BA4FB-5D1D-4894-A30C-91FFECF74F2F}"_guid;
};

struct INPlugin_initialize : virtual IInterface {
  static constexpr TGUID iid = "{372AF292-2F5B-4243-BBD0-1BCF4D048003}"_guid;
  virtual void initialize(IApplication* application) = 0;
};

struct INPlugin_finalize : virtual IInterface {
  static constexpr TGUID iid = "{71259F7B-755A-47A0-8555-D5D4EEF666C9}"_guid;
  virtual void finalize(IApplication* application) = 0;
};

}  // namespace quorix
