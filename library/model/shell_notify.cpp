/*
 * Reports changes in a folder, and below it when asked, by running a watcher thread that turns
 * bursts of inotify events into single callbacks on the main thread. The thread polls two
 * descriptors, the inotify queue and an eventfd that tells it to stop. Events pass from readEvents
 * through wanted to a deadline kept in execute, and post then queues the callback. The callback
 * and its alive flag sit in a state shared with the queued calls, so a late call still finds valid
 * memory. Destroying the watcher clears the flag, wakes the thread and joins it.
 */
#include "library/model/shell_notify.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <unordered_map>

#include "core/base/interfaced_objects.h"

namespace quorix {

namespace {

using TClock = std::chrono::steady_clock;
// Counted anew from each batch with a wanted event: batches at 0, 60 and 120 ms give one call at
// about 220 ms.
constexpr std::chrono::milliseconds kQuietTime{100};

// What a queued call needs on the main thread: the owner's callback and whether the watch still
// lives. Only the main thread reads the callback or clears the flag.
struct TCallbackState {
  // Atomic because post() also reads it on the watcher thread.
  std::atomic<bool> alive{true};
  TChangeNotifyEvent onChanged;
};

class CChangeNotificationThread {
 public:
  CChangeNotificationThread(std::string path, TChangeNotifyEvent onChanged, std::uint32_t flags,
                            bool recursive)
      : _path(std::move(path)),
        _recursive(recursive),
        _flags(flags),
        _state(std::make_shared<TCallbackState>()) {
    while (_path.size() > 1 && _path.back() == '/') _path.pop_back();
    _state->onChanged = std::move(onChanged);
    // Without an eventfd the thread could not be woken to stop, so none is started and the watch
    // stays silent.
    _wakeupEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (_wakeupEvent >= 0) _thread = std::thread([this] { execute(); });
  }

  // The order matters: the thread polls _wakeupEvent, so the descriptor may be closed only after
  // the join.
  ~CChangeNotificationThread() {
    terminate();
    if (_thread.joinable()) _thread.join();
    if (_wakeupEvent >= 0) close(_wakeupEvent);
  }

  CChangeNotificationThread(const CChangeNotificationThread&) = delete;
  CChangeNotificationThread& operator=(const CChangeNotificationThread&) = delete;

  // The callback is cleared before the thread is woken, so nothing reaches an owner that is going.
  void terminate() {
    _terminated.store(true);
    _state->alive.store(false);
    if (_wakeupEvent >= 0) {
      // An eventfd takes 8-byte writes. Nothing reads the value back, so the descriptor stays
      // readable and a poll entered later returns at once too.
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = write(_wakeupEvent, &one, sizeof one);
    }
  }

 private:
  std::uint32_t watchMask() const {
    // IN_ONLYDIR makes the watch fail on a path that is not a folder. A recursive watch asks for
    // creations and moves even when the filter has no name bit, since readEvents needs them to
    // find new sub-folders; wanted() keeps them from the owner.
    std::uint32_t mask = IN_ONLYDIR;
    if (_flags & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME) || _recursive)
      mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    if (_flags & FILE_NOTIFY_CHANGE_ATTRIBUTES) mask |= IN_ATTRIB;
    if (_flags & (FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE)) mask |= IN_CLOSE_WRITE;
    return mask;
  }

  // Whether the event is one the filter asks for.
  bool wanted(const inotify_event& event) const {
    // An overflow means the kernel dropped events, so a change is assumed.
    if (event.mask & IN_Q_OVERFLOW) return true;
    if (event.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) {
      // With a filter of FILE_NOTIFY_CHANGE_DIR_NAME (0x02), a new file gives bit 0x01, and 0x02 &
      // 0x01 is 0: not wanted.
      const std::uint32_t bit =
          (event.mask & IN_ISDIR) ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
      if (_flags & bit) return true;
    }
    if ((event.mask & IN_ATTRIB) && (_flags & FILE_NOTIFY_CHANGE_ATTRIBUTES)) return true;
    return (event.mask & IN_CLOSE_WRITE) &&
           (_flags & (FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE));
  }

  bool addWatch(int notify, const std::string& folder) {
    // inotify gives back the same descriptor for a folder already watched, so a folder moved
    // within the tree just gets its new path in _folders.
    const int wd = inotify_add_watch(notify, folder.c_str(), watchMask());
    if (wd < 0) return false;
    _folders[wd] = folder;
    return true;
  }

  // Watches every folder below folder; symbolic links are not followed, so a loop cannot recur.
  void addSubtree(int notify, const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = folder + "/" + entry->d_name;
      // Some file systems leave the type unknown; lstat then decides, and does not look through a
      // symbolic link.
      bool isFolder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info {};
        isFolder = lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      }
      // The watch is set before the child is listed: a sub-folder made in between is then found by
      // the listing or reported as an event.
      if (isFolder && addWatch(notify, child)) addSubtree(notify, child);
    }
    closedir(dir);
  }

  void post() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || !_state->alive.load()) return;
    // Queued, never blocking: the owner may be joining this thread right now.
    QMetaObject::invokeMethod(
        application,
        [state = _state] {
          // Checked again on the main thread, because the watch may have been released while the
          // call was queued.
          if (!state->alive.load()) return;
          const TChangeNotifyEvent onChanged = state->onChanged;
          if (onChanged) onChanged();
        },
        Qt::QueuedConnection);
  }

  // Reads the pending events; answers whether one of them is wanted, or false at an error.
  bool readEvents(int notify, bool& anyWanted) {
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
      const ssize_t length = read(notify, buffer.data(), buffer.size());
      // The descriptor does not block, so EAGAIN is the normal end: the queue is drained. After
      // EINTR the rest is picked up by the next poll.
      if (length < 0) return errno == EAGAIN || errno == EINTR;
      if (length == 0) return false;
      for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
        // A name of len bytes follows the 16-byte header, so with len 16 the next event starts 32
        // bytes on. The offset moves before the continue below, which would otherwise loop
        // forever.
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // The kernel has dropped this watch, so its descriptor no longer stands for a folder.
        if (event->mask & IN_IGNORED) {
          _folders.erase(event->wd);
          continue;
        }
        if (wanted(*event)) anyWanted = true;
        if (_recursive && (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) &&
            event->len) {
          const auto folder = _folders.find(event->wd);
          if (folder != _folders.end()) {
            const std::string child = folder->second + "/" + event->name;
            if (addWatch(notify, child)) addSubtree(notify, child);
          }
        }
      }
    }
  }

  void execute() {
    if (_path.empty()) return;
    const int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify < 0) return;
    if (addWatch(notify, _path)) {
      if (_recursive) addSubtree(notify, _path);
      bool pending = false;
      TClock::time_point deadline{};
      while (!_terminated.load()) {
        std::array<pollfd, 2> handles{{{_wakeupEvent, POLLIN, 0}, {notify, POLLIN, 0}}};
        int timeout = -1;
        if (pending) {
          // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with a timeout of 0. A
          // deadline already past is raised to 0, because poll takes a negative timeout as no
          // limit.
          const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
          timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        const int ready = poll(handles.data(), handles.size(), timeout);
        if (ready < 0) {
          if (errno == EINTR) continue;
          break;
        }
        // Stopping comes first; a change still waiting for its quiet time is dropped.
        if (handles[0].revents) break;
        if (handles[1].revents & POLLIN) {
          bool anyWanted = false;
          if (!readEvents(notify, anyWanted)) break;
          if (anyWanted) {
            pending = true;
            deadline = TClock::now() + kQuietTime;
          }
        } else if (handles[1].revents) {
          break;
        }
        // Reached after a timeout as well as after events, so unwanted events do not put off the
        // call.
        if (pending && TClock::now() >= deadline) {
          pending = false;
          post();
        }
      }
    }
    // Closing the inotify descriptor removes all its watches.
    close(notify);
  }

  std::string _path;
  bool _recursive;
  std::uint32_t _flags;
  std::shared_ptr<TCallbackState> _state;
  int _wakeupEvent = -1;
  std::atomic<bool> _terminated{false};
  std::unordered_map<int, std::string> _folders;  // watch descriptor -> folder, thread only
  std::thread _thread;
};

class CChangeNotification final : public TSafeInterfacedObject {
 public:
  CChangeNotification(const std::string& path, bool recursive, std::uint32_t filter,
                      TChangeNotifyEvent onChanged)
      : _thread(std::make_unique<CChangeNotificationThread>(path, std::move(onChanged), filter, recursive)) {}

 private:
  // Destroying it joins the watcher thread, so the release waits until that thread has left its
  // loop.
  std::unique_ptr<CChangeNotificationThread> _thread;
};

}  // namespace

IPtr<IInterface> WatchFolder(const std::string& path, bool recursive, std::uint32_t filter,
                             TChangeNotifyEvent onChanged) {
  return IPtr<IInterface>(make<CChangeNotification>(path, recursive, filter, std::move(onChanged)));
}

}  // namespace quorix
