/*
 * Holds the current engine factory in one shared creator and passes renderer events on to their
 * listeners. Switching the factory notifies the creator's listeners; the Fire functions do the
 * same for frames and progress, with the sender serving both as event source and as argument.
 */
#include "render/data/renderer_intf.h"

#include "core/base/events.h"
#include "core/base/exceptions.h"

namespace quorix {

const CRendererFactory* CRendererFactory::classRef() {
  // One static object, so each call returns the same pointer, and factories can be compared by
  // address as setFactory does.
  static const CRendererFactory base;
  return &base;
}

IPtr<IControlRenderer> CRendererFactory::createControlRenderer(TContainer*, QWidget*,
                                                               IRenderSettings*) const {
  throw EAbstractError();
}

IPtr<IPrintPageRenderer> CRendererFactory::createPrinterRenderer(TContainer*, TViewInfo*,
                                                                 const TRenderSettingsRec&) const {
  throw EAbstractError();
}

IPtr<IImageRenderer> CRendererFactory::createExportRenderer() const {
  throw EAbstractError();
}

IPtr<IImageRenderer> CRendererFactory::createCatalogRenderer() const {
  throw EAbstractError();
}

CRendererCreator::~CRendererCreator() {
  DisconnectEventSource(static_cast<IRendererCreator*>(this));
}

void CRendererCreator::setFactory(CRendererFactoryClass factory) {
  if (factory == _factory) return;
  // Stored before the loop so that a listener calling getFactory from factoryChanged gets the new
  // engine.
  _factory = factory;
  for (const IPtr<IRendererFactoryEvents>& target : EventTargets<IRendererFactoryEvents>(this)) {
    target->factoryChanged();
  }
}

IPtr<IRendererCreator> renderer_creator() {
  // The static reference keeps the creator alive until the program's statics are destroyed; its
  // initialization runs once even when several threads call.
  static const IPtr<IRendererCreator> creator(make<CRendererCreator>());
  return creator;
}

void FireFrameStarted(IInterface* renderer) {
  for (const IPtr<IRenderEvents>& target : EventTargets<IRenderEvents>(renderer))
    target->frameStarted(renderer);
}

void FireFrameUpdated(IInterface* renderer) {
  for (const IPtr<IRenderEvents>& target : EventTargets<IRenderEvents>(renderer))
    target->frameUpdated(renderer);
}

void FireFrameFinished(IInterface* renderer) {
  for (const IPtr<IRenderEvents>& target : EventTargets<IRenderEvents>(renderer))
    target->frameFinished(renderer);
}

void FireSetTotal(IInterface* sender, std::int32_t total) {
  for (const IPtr<IProgressEvents>& target : EventTargets<IProgressEvents>(sender))
    target->setTotal(sender, total);
}

void FireStep(IInterface* sender) {
  for (const IPtr<IProgressEvents>& target : EventTargets<IProgressEvents>(sender)) target->step(sender);
}

}  // namespace quorix
