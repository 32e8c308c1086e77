// Writing a file so that the user's name never holds a cut or half-written file: the content goes
// to a temporary file beside the target, which is flushed to disk; only then is the old file moved
// to its backup and the temporary renamed over the target.
#pragma once

#include <functional>
#include <string>

#include "core/base/byte_stream.h"
#include "core/stream/streamfactory.h"

namespace quorix {

// Writes the file through the stream factories of the kind. When write raises, the temporary is
// removed and the target and its backup are as they were.
void SaveThroughTemporary(const std::string& fileName, TStreamKind kind, bool backup,
                          const std::function<void(TStream&)>& write);

}  // namespace quorix
