// Buffers that grow to the largest scene they ever held keep that storage for speed. A background
// thread asks all of them, once a period, to give spare storage back; each buffer does so on its
// own thread the next time it is cleared.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"

namespace quorix {

struct IGarbaged : virtual IInterface {
  static constexpr TGUID iid = "{CF04B2EE-18CA-4C53-940B-32B6AA8FCB29}"_guid;
  // Asks the buffer to shrink its storage at its next clear.
  virtual void requestClear() = 0;
};

class TGarbageThread;

// A trimmable buffer. It stands in the global trim thread's list for its whole life, so the thread
// never touches one that is gone. The request flag is written by the trim thread and read by the
// owner's thread, hence atomic.
class TGarbaged : public Implements<TSafeInterfacedObject, IGarbaged> {
 public:
  TGarbaged();
  ~TGarbaged() override;

  void requestClear() override { _clearGarbages.store(true, std::memory_order_relaxed); }
  // Whether a trim was asked for since the last call; answers each request once.
  bool fetchClearGarbages() { return _clearGarbages.exchange(false, std::memory_order_relaxed); }

 private:
  std::atomic<bool> _clearGarbages{false};
};

// Sets the request flag of every registered buffer once a period, until terminated.
class TGarbageThread {
 public:
  static constexpr std::chrono::milliseconds DefaultPeriod{10000};

  explicit TGarbageThread(std::chrono::milliseconds period = DefaultPeriod);
  // Terminates the thread and waits for it.
  ~TGarbageThread();
  TGarbageThread(const TGarbageThread&) = delete;
  TGarbageThread& operator=(const TGarbageThread&) = delete;

  void add(TGarbaged* object);
  void remove(TGarbaged* object);
  // Asks the thread to end and wakes it; no request goes out after this returns.
  void terminate();
  // The next period starts now with the new length.
  void setPeriod(std::chrono::milliseconds period);

 private:
  void execute();

  std::mutex _lock;  // guards everything below but the thread
  std::condition_variable _event;
  std::vector<TGarbaged*> _items;
  std::chrono::milliseconds _period;
  bool _terminated = false;
  bool _restart = false;
  std::thread _thread;
};

// The trim thread of the program, made by the first trimmable buffer and ended at exit.
TGarbageThread& GarbageThread();

}  // namespace quorix
