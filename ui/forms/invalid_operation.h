// An operation the state of a window does not allow: showing a shown window modally, painting on
// a picture that holds no bitmap.
#pragma once

#include "core/base/exceptions.h"

namespace quorix {

class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace quorix
