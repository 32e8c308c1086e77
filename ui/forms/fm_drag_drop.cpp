/*
 * Drags of local files over a window become calls to a target. The handler sits in the window's
 * message chain, accepts drags that carry a local file, and at the drop passes on the paths with
 * the drop point; what it does not take goes to the next handler. LocalPath serves both the accept
 * test and the path list, so the two agree on what a local file is. The proxy's lifetime bounds
 * the handler's place in the chain.
 */
#include "ui/forms/fm_drag_drop.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QUrl>
#include <algorithm>

namespace quorix {

namespace {

// The path of a file of this machine, or none: a file URL of another host names a share of the
// network.
QString LocalPath(const QUrl& url) {
  if (!url.isValid() || !url.isLocalFile()) return {};
  QString path;
  if (url.host().isEmpty()) {
    path = url.toLocalFile();
  } else if (url.host().compare("localhost", Qt::CaseInsensitive) == 0) {
    // With a host set, toLocalFile would answer a network path such as //localhost/a.sto, so the
    // host is cleared on a copy first.
    QUrl here(url);
    here.setHost(QString());
    path = here.toLocalFile();
  }
  // A file URL names a file by its whole path; "file:a.sto" names none.
  return path.startsWith('/') ? path : QString();
}

bool IsLocalFile(const QUrl& url) {
  return !LocalPath(url).isEmpty();
}

bool CarriesLocalFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  const QList<QUrl> urls = data->urls();
  // One local file is enough: a drag of a remote URL and a local file is accepted, and
  // DroppedFileNames then leaves the remote one out.
  return std::any_of(urls.begin(), urls.end(), IsLocalFile);
}

}  // namespace

std::vector<std::string> DroppedFileNames(const QMimeData& data) {
  std::vector<std::string> names;
  for (const QUrl& url : data.urls()) {
    const QString path = LocalPath(url);
    if (!path.isEmpty()) names.push_back(path.toStdString());
  }
  return names;
}

bool CFMDragDropHandler::handleMessage(QObject* window, QEvent* event, ISubclassChain* chain) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!CarriesLocalFiles(drag->mimeData())) break;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!CarriesLocalFiles(drop->mimeData())) break;
      drop->acceptProposedAction();
      if (fTarget) {
        const QPoint point = drop->position().toPoint();
        const bool inClientArea = static_cast<QWidget*>(window)->rect().contains(point);
        IPtr<IFMDragDropInfo> info(make<CFMDragDropInfo>(inClientArea, TPoint{point.x(), point.y()},
                                                         DroppedFileNames(*drop->mimeData())));
        fTarget->filesDropped(info.get());
      }
      return true;
    }
    default:
      break;
  }
  return chain->next()->handleMessage(window, event, chain);
}

CHandlerProxy::CHandlerProxy(IFMDragDropTarget* target, QWidget* window)
    : fHandler(make<CFMDragDropHandler>(target)), fWnd(window) {
  AddWndProcHandler(window, fHandler.get());
  window->setAcceptDrops(true);
}

CHandlerProxy::~CHandlerProxy() {
  if (!fWnd) return;
  fWnd->setAcceptDrops(false);
  RemoveWndProcHandler(fWnd, fHandler.get());
}

IPtr<IInterface> CreateFileDropHandler(IFMDragDropTarget* target, QWidget* window) {
  return IPtr<IInterface>(make<CHandlerProxy>(target, window));
}

}  // namespace quorix
