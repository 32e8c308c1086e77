// The wait window of long work that runs outside any micro-thread (printing, image export): the
// service that shows it registers its factory at start-up; until then there is no wait window.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/interfaces.h"

namespace quorix {

struct IWaitUI : virtual IInterface {
  static constexpr TGUID iid = "{B209F104-0A77-4FF9-833B-05325F6E8EED}"_guid;
  // Lets the window process its messages; false once the user has cancelled.
  virtual bool canContinue() = 0;
  virtual void setInfo(const std::string& text) = 0;
  virtual void showProgress(std::int32_t range, std::int32_t progress) = 0;
  virtual void reset() = 0;
  // Nested: the first shows the wait window, the last end hides it.
  virtual void beginWait() = 0;
  virtual void endWait() = 0;
};

// One progress block of the wait window, as the work that owns it sees it.
struct IProgressInfo : virtual IInterface {
  static constexpr TGUID iid = "{7C829ACC-9A3A-47E5-8D6E-77B7215378CE}"_guid;
  virtual std::int32_t getRange() = 0;
  virtual std::int32_t getProgress() = 0;
  virtual std::string getInfo() = 0;
  virtual void setRange(std::int32_t range) = 0;
  virtual void setProgress(std::int32_t progress) = 0;
  virtual void setInfo(const std::string& text) = 0;
  // Each sets what it is given, then answers whether the work may go on.
  virtual bool continue_() = 0;
  virtual bool continue_(std::int32_t progress) = 0;
  virtual bool continue_(const std::string& info, std::int32_t range, std::int32_t progress) = 0;
};

// Makes the wait service; the service derives its factory from this one and registers it.
class CWaitUIFactory {
 public:
  virtual ~CWaitUIFactory() = default;
  virtual IPtr<IWaitUI> createWaitUI(const std::string& info) const = 0;
};

namespace detail {
inline const CWaitUIFactory* waitUIFactory = nullptr;
}

// Registers the factory of wait windows (nullptr: none).
inline void SetWaitUIFactory(const CWaitUIFactory* factory) {
  detail::waitUIFactory = factory;
}

// A new wait window for info, or nullptr when no factory is registered.
inline IPtr<IWaitUI> CreateWaitUI(const std::string& info) {
  return detail::waitUIFactory ? detail::waitUIFactory->createWaitUI(info) : nullptr;
}

}  // namespace quorix
