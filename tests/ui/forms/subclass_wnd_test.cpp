/*
 * Checks the chain of event handlers that can be put in front of a window. Trace handlers append
 * their letter to a shared string and then consume the event or pass it on, and the traced widget
 * at the end appends W, so one string shows who saw the event and in which order. The tests cover
 * order and consumption, the release of handlers with their window, changes made while an event is
 * under way, and handlers that throw.
 */
#include "ui/forms/subclass_wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/base/interfaced_objects.h"
#include "support/log_capture.h"

namespace quorix {
namespace {

// A handler that writes its name to a shared trace and passes or consumes the events of one type.
class CTraceHandler final : public Implements<TSafeInterfacedObject, IWndProcHandler> {
 public:
  CTraceHandler(std::string name, std::string& trace, bool consume, int* alive = nullptr)
      : _name(std::move(name)), _trace(trace), _consume(consume), _alive(alive) {
    // Counts living handlers, so a test can tell when the last reference to one was dropped.
    if (_alive) ++*_alive;
  }
  ~CTraceHandler() override {
    if (_alive) --*_alive;
  }
  std::function<void()> during;  // runs while the handler has the event

  bool handleMessage(QObject* window, QEvent* event, ISubclassChain* chain) override {
    // Other event types are passed on untraced; otherwise the events Qt sends by itself would end
    // up in the trace.
    if (event->type() != QEvent::User) return chain->next()->handleMessage(window, event, chain);
    // Written before the callback runs, so a handler that throws has already left its letter.
    _trace += _name;
    if (during) during();
    if (_consume) return true;
    return chain->next()->handleMessage(window, event, chain);
  }

 private:
  std::string _name;
  std::string& _trace;
  bool _consume;
  int* _alive;
};

// The window itself, last in the chain.
class TTracedWidget final : public QWidget {
 public:
  explicit TTracedWidget(std::string& trace) : _trace(trace) {}

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) {
      _trace += "W";
      return true;
    }
    return QWidget::event(event);
  }

 private:
  std::string& _trace;
};

// sendEvent delivers at once, so the trace is complete on return and the event can live on the
// stack.
void Send(QWidget& window) {
  QEvent event(QEvent::User);
  QApplication::sendEvent(&window, &event);
}

TEST(SubclassWnd, HandlersSeeTheEventInOrderBeforeTheWindow) {
  const struct {
    bool aConsumes, bConsumes;
    const char* trace;
  } cases[] = {
      {false, false, "ABW"},
      {false, true, "AB"},
      {true, false, "A"},
      {true, true, "A"},
  };
  for (const auto& c : cases) {
    std::string trace;
    TTracedWidget window(trace);
    IPtr<IWndProcHandler> a(make<CTraceHandler>("A", trace, c.aConsumes));
    IPtr<IWndProcHandler> b(make<CTraceHandler>("B", trace, c.bConsumes));
    AddWndProcHandler(&window, a.get());
    AddWndProcHandler(&window, b.get());
    // A second add of the same handler is ignored; otherwise the first row would give a second A.
    AddWndProcHandler(&window, a.get());  // once only
    Send(window);
    EXPECT_EQ(trace, c.trace) << c.aConsumes << c.bConsumes;
    RemoveWndProcHandler(&window, a.get());
    RemoveWndProcHandler(&window, a.get());  // not there: nothing
    // B is still attached, so the record has to survive the removal of A.
    EXPECT_NE(FindSubclassRec(&window), nullptr);
    RemoveWndProcHandler(&window, b.get());
    EXPECT_EQ(FindSubclassRec(&window), nullptr);
    trace.clear();
    Send(window);
    EXPECT_EQ(trace, "W") << "the last removal leaves no filter";
  }
}

TEST(SubclassWnd, ADestroyedWindowReleasesItsHandlers) {
  std::string trace;
  int alive = 0;
  auto window = std::make_unique<TTracedWidget>(trace);
  // The address is taken while the window lives and kept as a number, because the lookup at the
  // end happens after its destruction.
  volatile std::uintptr_t address = reinterpret_cast<std::uintptr_t>(window.get());  // only compared
  // The temporary reference ends with this statement, leaving the chain as the sole owner; alive
  // staying at 2 proves that it holds its handlers.
  AddWndProcHandler(window.get(),
                    IPtr<IWndProcHandler>(make<CTraceHandler>("A", trace, false, &alive)).get());
  AddWndProcHandler(window.get(),
                    IPtr<IWndProcHandler>(make<CTraceHandler>("B", trace, false, &alive)).get());
  EXPECT_EQ(alive, 2);
  window.reset();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(FindSubclassRec(reinterpret_cast<QObject*>(address)), nullptr);
}

TEST(SubclassWnd, ChangesDuringAWalkLeaveThatWalkAsItBegan) {
  std::string trace;
  TTracedWidget window(trace);
  // The plain pointer gives access to the callback member, which the interface does not offer; the
  // IPtr holds the reference.
  auto* aObject = make<CTraceHandler>("A", trace, false);
  IPtr<IWndProcHandler> a(aObject);
  IPtr<IWndProcHandler> b(make<CTraceHandler>("B", trace, false));
  IPtr<IWndProcHandler> c(make<CTraceHandler>("C", trace, false));
  AddWndProcHandler(&window, a.get());
  AddWndProcHandler(&window, b.get());
  // Removal goes by address, and b itself will be empty by the time the callback runs.
  IWndProcHandler* const bHandler = b.get();
  // A removes B and itself and adds C: this walk still goes A, B, window; the next one C only.
  aObject->during = [&] {
    RemoveWndProcHandler(&window, bHandler);
    RemoveWndProcHandler(&window, a.get());
    AddWndProcHandler(&window, c.get());
  };
  // From here the chain holds the last reference. When A removes B mid-walk, B must still get the
  // event, so the walk needs its own hold on the handlers it began with.
  b.reset();  // the walk alone keeps B alive
  Send(window);
  EXPECT_EQ(trace, "ABW");
  trace.clear();
  Send(window);
  EXPECT_EQ(trace, "CW");
  // The last handler unhooking the window during its own walk.
  aObject->during = [&] { RemoveWndProcHandler(&window, c.get()); };
  // Swaps C for A outside a walk, so that A is alone on the window.
  RemoveWndProcHandler(&window, c.get());
  AddWndProcHandler(&window, a.get());
  aObject->during = [&] { RemoveWndProcHandler(&window, a.get()); };
  trace.clear();
  Send(window);
  // The window still gets the event although its record was removed halfway through.
  EXPECT_EQ(trace, "AW");
  EXPECT_EQ(FindSubclassRec(&window), nullptr);
}

TEST(SubclassWnd, ARaisingHandlerIsLoggedAndTheEventGoesOn) {
  testing::TLogCapture log;
  std::string trace;
  TTracedWidget window(trace);
  auto* aObject = make<CTraceHandler>("A", trace, false);
  IPtr<IWndProcHandler> a(aObject);
  aObject->during = [] { throw std::runtime_error("handler failed"); };
  AddWndProcHandler(&window, a.get());
  Send(window);
  // A appears once and W follows: the failed handler is not run again, and its exception does not
  // reach the sender.
  EXPECT_EQ(trace, "AW");
  EXPECT_NE(log.text().find("handler failed"), std::string::npos);
  RemoveWndProcHandler(&window, a.get());
}

}  // namespace
}  // namespace quorix
