/*
 * Checks that a change of renderer factory and the render events reach the connected listeners,
 * and that the base factory refuses its operations. The listeners record what they are told: one
 * counts factory changes, the other keeps the name of each call next to its sender. Connecting
 * comes before the calls under test, and a connected listener is disconnected before its test
 * ends.
 */
#include "render/data/renderer_intf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/events.h"
#include "core/base/exceptions.h"

namespace quorix {
namespace {

// Adds nothing but a second identity: its one static instance differs in address from the base
// class's, which gives the creator something to switch to.
class TestFactory : public CRendererFactory {
 public:
  static const CRendererFactory* classRef() {
    static const TestFactory factory;
    return &factory;
  }
};

class FactoryListener : public Implements<TSafeInterfacedObject, IRendererFactoryEvents> {
 public:
  void factoryChanged() override { ++calls; }
  int calls = 0;
};

TEST(RendererCreator, TellsListenersOnlyWhenTheFactoryChanges) {
  const IPtr<IRendererCreator> creator(make<CRendererCreator>());
  const IPtr<FactoryListener> listener(make<FactoryListener>());
  ConnectEvents(creator.get(), listener.get());
  EXPECT_EQ(creator->getFactory(), nullptr);

  creator->setFactory(TestFactory::classRef());
  EXPECT_EQ(listener->calls, 1);
  // Setting the factory that is already in place must stay silent. Going to the base factory
  // afterwards is a change again and brings the count to 2.
  creator->setFactory(TestFactory::classRef());
  EXPECT_EQ(listener->calls, 1);
  EXPECT_EQ(creator->getFactory(), TestFactory::classRef());
  creator->setFactory(CRendererFactory::classRef());
  EXPECT_EQ(listener->calls, 2);
  DisconnectEventTarget(listener.get());
}

TEST(RendererCreator, OneForTheProgram) {
  EXPECT_EQ(renderer_creator(), renderer_creator());
}

TEST(RendererFactory, TheBaseLeavesEveryOperationToTheEngines) {
  // The second factory overrides none of the operations, so its calls must end in the same
  // exception as the base's.
  for (CRendererFactoryClass factory : {CRendererFactory::classRef(), TestFactory::classRef()}) {
    EXPECT_THROW(factory->createControlRenderer(nullptr, nullptr, nullptr), EAbstractError);
    EXPECT_THROW(factory->createPrinterRenderer(nullptr, nullptr, TRenderSettingsRec{}), EAbstractError);
    EXPECT_THROW(factory->createExportRenderer(), EAbstractError);
    EXPECT_THROW(factory->createCatalogRenderer(), EAbstractError);
  }
}

class FrameListener : public Implements<TSafeInterfacedObject, IRenderEvents, IProgressEvents> {
 public:
  void frameUpdated(IInterface* renderer) override { log("updated", renderer); }
  void frameStarted(IInterface* renderer) override { log("started", renderer); }
  void frameFinished(IInterface* renderer) override { log("finished", renderer); }
  void setTotal(IInterface* sender, std::int32_t total) override {
    log("total " + std::to_string(total), sender);
  }
  void step(IInterface* sender) override { log("step", sender); }

  void log(const std::string& what, IInterface* sender) {
    calls.push_back(what);
    senders.push_back(sender);
  }
  std::vector<std::string> calls;
  std::vector<IInterface*> senders;
};

TEST(RenderEvents, HelpersReachTheSendersTargets) {
  const IPtr<FrameListener> listener(make<FrameListener>());
  const IPtr<FrameListener> sender(make<FrameListener>());
  const IPtr<FrameListener> stranger(make<FrameListener>());
  // The class implements two event interfaces, so the cast settles which pointer stands for the
  // sender. That one pointer is used to connect, to fire and to compare at the end.
  IInterface* const source = static_cast<IRenderEvents*>(sender.get());
  IInterface* const other = static_cast<IRenderEvents*>(stranger.get());
  ConnectEvents(source, listener.get());

  FireFrameStarted(source);
  FireSetTotal(source, 7);
  FireStep(source);
  FireFrameUpdated(source);
  FireFrameFinished(source);
  FireFrameStarted(other);  // nobody listens to this one

  EXPECT_EQ(listener->calls, (std::vector<std::string>{"started", "total 7", "step", "updated", "finished"}));
  for (IInterface* seen : listener->senders) EXPECT_EQ(seen, source);
  DisconnectEventTarget(listener.get());
}

}  // namespace
}  // namespace quorix
