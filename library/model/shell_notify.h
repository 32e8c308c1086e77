// Watching a library folder for changes made by other programs or the file manager: one thread
// per watch waits on inotify and calls its owner back on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/base/interfaces.h"

namespace quorix {

// The change filter bits; their values are the ones stored settings and callers speak.
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_FILE_NAME = 0x01;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_DIR_NAME = 0x02;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x04;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_SIZE = 0x08;
inline constexpr std::uint32_t FILE_NOTIFY_CHANGE_LAST_WRITE = 0x10;

// Called on the main thread after a change.
using TChangeNotifyEvent = std::function<void()>;

// Starts watching the folder (a trailing "/" is dropped) and its whole subtree when recursive,
// sub-folders made later included. A burst of changes gives one call once 100 ms have passed
// without another. The watch lasts while the returned interface is held; once it is released no
// call is made any more, not even one already on its way. A folder that does not exist or cannot
// be watched gives a watch that never calls back. Must be called on the main thread of a running
// Qt application.
IPtr<IInterface> WatchFolder(const std::string& path, bool recursive, std::uint32_t filter,
                             TChangeNotifyEvent onChanged);

}  // namespace quorix
