// The drag objects that carry a model file, a material file or a plug-in's handler from the library
// window or a plug-in to the scene editor, and the hidden control that starts such drags from code.
// A drag carries its object inside this program only: a target finds it with DragObjectOf, which
// never takes another program's drag, or data that merely names our format, for ours.
#pragma once

#include <QMimeData>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "core/base/interfaced_objects.h"
#include "core/geometry/papi_drag.h"

namespace quorix {

class TDragImage;

// The root of the drag objects: the control a drag comes from and its picture. Each kind of object
// answers its interfaces through TDragObjectOf; those faces are not counted, since the drag that
// carries an object owns it and frees it when the drag is over.
class CDragObject : public TSafeUncountedObject {
 public:
  explicit CDragObject(QWidget* control);
  ~CDragObject() override;

  // The control the drag comes from; nil for a drag started from code.
  QWidget* getControl() const { return _control; }
  // The picture shown beside the pointer while the drag runs; none without one.
  void setDragImage(const QPixmap& image) { _image = image; }
  const QPixmap& getDragImage() const { return _image; }
  // Whether the picture is up now.
  bool dragImageShown() const;

  // The drag carrying the object starts, and its loop is over (dropped or not).
  void beginDrag();
  virtual void endDrag();

 protected:
  void hideImage();
  void showImage();

 private:
  QPointer<QWidget> _control;
  QPixmap _image;
  std::unique_ptr<TDragImage> _imageWindow;
  bool _imageHidden = false;
};

// A drag object answering IDragObject and the interfaces of its kind.
template <Interface... Faces>
class TDragObjectOf : public Implements<CDragObject, IDragObject, Faces...> {
 public:
  explicit TDragObjectOf(QWidget* control) : Implements<CDragObject, IDragObject, Faces...>(control) {}

  void HideDragImage() override { this->hideImage(); }
  void ShowDragImage() override { this->showImage(); }
};

// The icon of the file, the picture of a file drag.
QPixmap FileDragImage(const std::string& fileName);

// A file drag of one kind (a model or a material); its drag image is the file's icon.
template <Interface Kind>
class CFileDragobject final : public TDragObjectOf<IFileDragObject, Kind> {
 public:
  CFileDragobject(QWidget* control, std::string fileName)
      : TDragObjectOf<IFileDragObject, Kind>(control), _fileName(std::move(fileName)) {
    this->setDragImage(FileDragImage(_fileName));
  }

  std::string getFileName() override { return _fileName; }

 private:
  std::string _fileName;
};

using CModelDragobject = CFileDragobject<IModelDragObject>;
using CMaterialDragobject = CFileDragobject<IMaterialDragObject>;

class CCorrelationDragobject final : public TDragObjectOf<ICorrelationDragObject> {
 public:
  CCorrelationDragobject(QWidget* control, ICorrelationHandler* handler);

  IPtr<ICorrelationHandler> getHandler() override { return _handler; }

 private:
  IPtr<ICorrelationHandler> _handler;
};

class CNCorrelationDragObject final : public TDragObjectOf<INCorrelationDragObject> {
 public:
  CNCorrelationDragObject(QWidget* control, INCorrelationHandler* handler);

  IPtr<INCorrelationHandler> getHandler() override { return _handler; }

 private:
  IPtr<INCorrelationHandler> _handler;
};

// Stands between the target and the plug-in's handler: the target's questions during the drag go
// to the handler, but the drop is only kept, and handed to the handler once the drag is over, so
// the handler's work runs outside the drop.
class CAdvancedDragobject final : public TDragObjectOf<IAdvancedDragObject, IAdvancedHandler> {
 public:
  CAdvancedDragobject(QWidget* control, IAdvancedHandler* handler);

  // The drag object itself.
  IPtr<IAdvancedHandler> getHandler() override;
  bool dragOver(const TAdvancedDragInfo& info, TDragState state) override;
  void dragDrop(const TAdvancedDragInfo& info) override;
  // A drop kept during the drag goes to the handler now; what the handler raises is logged.
  void endDrag() override;

 private:
  IPtr<IAdvancedHandler> _handler;
  TAdvancedDragInfo _info;
  bool _accept = false;
};

std::unique_ptr<CDragObject> CreateModelDragObject(QWidget* control, const std::string& fileName);
std::unique_ptr<CDragObject> CreateMaterialDragObject(QWidget* control, const std::string& fileName);
std::unique_ptr<CDragObject> CreateCorrelationDragObject(QWidget* control, ICorrelationHandler* handler);
std::unique_ptr<CDragObject> CreateNCorrelationDragObject(QWidget* control, INCorrelationHandler* handler);
std::unique_ptr<CDragObject> CreateAdvancedDragObject(QWidget* control, IAdvancedHandler* handler);

// The format under which our drags offer themselves. It carries no data: the object itself stays
// in the program.
inline constexpr const char* DragObjectFormat = "application/x-quorix-drag-object";

// The drag data that owns the dragged object.
class TDragMimeData final : public QMimeData {
 public:
  explicit TDragMimeData(std::unique_ptr<CDragObject> object);
  ~TDragMimeData() override;

  CDragObject* getObject() const { return _object.get(); }

 private:
  std::unique_ptr<CDragObject> _object;
};

// The object a drag of this program carries; nil for any other drag.
IDragObject* DragObjectOf(const QMimeData* data);

// Starts drags from code. A prepared object starts from the event loop while a mouse button is held
// and is handed to the drag then; one left over is freed by the next start or with the control.
class TDragControl final : public QObject {
 public:
  explicit TDragControl(QObject* parent = nullptr);
  ~TDragControl() override;

  // Frees a prepared object that never went, keeps this one and drags it at once, with no
  // threshold of movement. Returns before the drag runs.
  void startDrag(std::unique_ptr<CDragObject> dragObject);
  CDragObject* getPreparedObject() const { return _drag_object.get(); }

 private:
  void beginDrag();

  std::unique_ptr<CDragObject> _drag_object;
};

// Drags a material file from the program's one hidden drag control (made on first use, freed with
// the application).
void StartMaterialDrag(const std::string& fileName);

}  // namespace quorix
