// Drag and drop into the editor: element files from the library show a preview copy that follows
// the pointer with the move snaps and is stored for good by the drop; material files paint what
// they are dropped on; correlation and advanced objects hand the entity under the pointer to their
// handlers. Only drags of this program count.
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWidget>
#include <functional>

#include "core/base/exception_log.h"
#include "core/base/sys_utils.h"
#include "core/view/cur3d.h"
#include "core/view/view3d.h"
#include "editor/hooks/automation_slot.h"
#include "editor/partsed.h"
#include "editor/partsed_snaps.h"
#include "editor/partsed_states.h"
#include "editor/partsed_transforms.h"
#include "platform/qt/desktop.h"
#include "scene/entities/figures.h"
#include "scene/entities/figures_hooks.h"
#include "scene/entities/pimp_structure_entity.h"
#include "scene/materials/renderer_textures.h"
#include "scene/parts/parts.h"
#include "scene/parts/room_info_impl.h"
#include "ui/forms/clr_sbox.h"
#include "ui/widgets/papi_drag.h"

namespace quorix {

namespace {

constexpr double ToMetres = 0.0001;

// Faces cast from pick results come through here. A number outside the six falls through the
// switch and is taken as wallFloor.
TNWall WallOfFace(TFace face) {
  switch (face) {
    case TFace::Left:
      return wallW;
    case TFace::Right:
      return wallE;
    case TFace::Back:
      return wallN;
    case TFace::Front:
      return wallS;
    case TFace::Bottom:
      return wallFloor;
    case TFace::Top:
      return wallCeil;
  }
  return wallFloor;
}

TFace Opposite(TFace face) {
  // Relies on opposite faces being three apart in the enumeration: 1 gives 4, and 4 gives 7 % 6 =
  // 1.
  return TFace((int(face) + 3) % 6);
}

// Every part below the group.
void ForEachPart(TGroup& group, const std::function<void(TPart&)>& visit) {
  for (std::int32_t i = 0; i < group.getChildCount(); ++i) {
    TEntity* child = group.getChild(i);
    if (auto* part = dynamic_cast<TPart*>(child)) visit(*part);
    if (auto* inner = dynamic_cast<TGroup*>(child)) ForEachPart(*inner, visit);
  }
}

// A missing property set and a missing value both give an empty string, so callers cannot tell
// them apart.
std::string DefaultMaterial(TEntity& entity) {
  IPropertySet* properties = entity.getProperties();
  return properties ? properties->getValue(".material.default") : std::string();
}

std::string DefaultMaterialId(TEntity& entity) {
  IPropertySet* properties = entity.getProperties();
  return properties ? properties->getValue(".material.default.id") : std::string();
}

// Whether a part is of the same material as the part hit by a drop with all alike.
bool MatchesHit(TPart& part, TPart& hit) {
  const std::string name = hit.getMaterialName();
  // A material name on the hit part decides alone, and case does not matter, so "Oak" matches
  // "oak". The defaults are compared only when neither part has a name of its own, and then both
  // the default and its id must agree.
  if (!name.empty()) return AnsiSameText(part.getMaterialName(), name);
  if (!part.getMaterialName().empty()) return false;
  // A part that stores no default material is read as having the hit part's.
  if (DefaultMaterial(part).empty()) return true;
  return DefaultMaterial(part) == DefaultMaterial(hit) && DefaultMaterialId(part) == DefaultMaterialId(hit);
}

// The surface's drag events as the editor's drag-over and drop. Leave has no data: the object of
// the drag that entered is kept until then.
class TDragDropFilter final : public QObject {
 public:
  explicit TDragDropFilter(TPartsEditor& editor) : _editor(editor) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // Looked up anew on each enter and move. A drag without an object of this program returns
        // false, so the event goes on to the surface itself.
        _object = DragObjectOf(drag->mimeData());
        if (!_object) return false;
        const QPoint at = drag->position().toPoint();
        const TDragState state = event->type() == QEvent::DragEnter ? dsDragEnter : dsDragMove;
        const bool accept = guarded([&] { return _editor.controlDragOver(_object, at.x(), at.y(), state); });
        if (accept) {
          drag->acceptProposedAction();
        } else {
          drag->ignore();
        }
        // An enter is taken whatever the answer, so that the moves after it are asked too.
        if (event->type() == QEvent::DragEnter) drag->accept();
        return true;
      }
      case QEvent::DragLeave:
        if (_object) guarded([&] { return _editor.controlDragOver(_object, 0, 0, dsDragLeave); });
        _object = nullptr;
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        IDragObject* object = DragObjectOf(drop->mimeData());
        // The drop finds its object in its own data and ends the drag, so the stored pointer is
        // cleared before the handlers run.
        _object = nullptr;
        if (!object) return false;
        const QPoint at = drop->position().toPoint();
        // The handler returns nothing, but guarded returns false after an error, so the call needs
        // a bool result to match.
        guarded([&] {
          _editor.controlDragDrop(object, at.x(), at.y());
          return true;
        });
        drop->acceptProposedAction();
        return true;
      }
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  // No error leaves an event handler: it is logged, and the drag is refused.
  template <class Call>
  bool guarded(Call&& call) {
    try {
      return call();
    } catch (...) {
      HandleApplicationException(std::current_exception());
      return false;
    }
  }

  TPartsEditor& _editor;
  IDragObject* _object = nullptr;
};

}  // namespace

void TPartsEditor::watchDragDrop(QWidget* surface) {
  // Destroying the old filter also removes it from the surface it watched, as Qt does for any
  // filter object. Calling with null therefore just ends the watching.
  _dragDrop.reset();
  if (!surface) return;
  _dragDrop = std::make_unique<TDragDropFilter>(*this);
  surface->setAcceptDrops(true);
  // Installing gives the surface no ownership. The filter lives as long as _dragDrop holds it.
  surface->installEventFilter(_dragDrop.get());
}

namespace {

// The point under the pointer for an advanced handler: the 3-D cursor's place from the working
// box's corner in metres, and the element there.
TAdvancedDragInfo AdvancedInfo(TPartsEditor& editor, const TPoint& point) {
  IControlRenderer* renderer = editor.getRenderer();
  const TPickResult hit = renderer->pickAt(point, false, false);
  renderer->setCursorAt(point);
  const TVector_4 at = renderer->getCursor()->get_location();
  const TBox working = editor.getContainer()->getWorkingBox();
  const IPtr<IInterface> entity = hit.entity ? EntityObjectOf(hit.entity) : nullptr;
  // Model units from the working box's corner are turned into metres: a cursor at 16000 with the
  // corner at 1000 gives 1.5. Where no entity was hit, the handler gets null for it.
  return MakeAdvancedDragInfo(entity.get(), (at.x - working.xMin) * ToMetres,
                              (at.y - working.yMin) * ToMetres, (at.z - working.zMin) * ToMetres);
}

}  // namespace

bool TPartsEditor::controlDragOver(IDragObject* source, std::int32_t X, std::int32_t Y, TDragState state) {
  IControlRenderer* renderer = _renderer.get();
  if (!renderer || !source) return false;
  const TPoint point{X, Y};
  bool accept = false;
  bool showImage = false;
  // The first interface the source offers decides the branch. controlDragDrop asks in the same
  // order, so a drop is handled by the branch that accepted the drag.
  if (const IPtr<IAdvancedDragObject> advanced = query<IAdvancedDragObject>(source)) {
    const IPtr<IAdvancedHandler> handler = advanced->getHandler();
    accept = handler && handler->dragOver(AdvancedInfo(*this, point), state);
    showImage = !accept && state != dsDragLeave;
  } else if (query<ICorrelationDragObject>(source) || query<INCorrelationDragObject>(source)) {
    // A correlation needs an entity under the pointer. For a material, below, any hit is enough,
    // because the room's walls can be painted too.
    accept = state != dsDragLeave && renderer->pickAt(point, false, false).entity != nullptr;
  } else if (query<IMaterialDragObject>(source)) {
    accept = state != dsDragLeave && renderer->pickAt(point, false, false).found;
  } else if (const IPtr<IModelDragObject> model = query<IModelDragObject>(source)) {
    INProject* project = _container->getNProject();
    ISelectedEntityList* selection = _container->getSelection();
    bool changed = false;
    // The preview is simply the selected entities, so deleting the selection removes it. That
    // holds only while nothing else gets selected during the drag. The move snaps are taken off
    // together with it.
    const auto dropPreview = [&] {
      _container->deleteSelects();
      renderer->setDragObject(nullptr);
      setFlags({});
      _dragging = false;
      TSnapHook::assign_hook(project, nullptr);
      changed = true;
    };
    selection->beginUpdate();
    try {
      if (state == dsDragLeave) {
        _dragAccept = _dragging;
        if (_dragging) dropPreview();
      } else {
        const TPickResult hit = renderer->pickPosition(point, false);
        const TFace face = TFace(hit.face);
        const bool hadPreview = _dragging;
        bool dropped = false;
        if (_dragging) {
          // The preview is given up when the pointer reaches another face, since its quarter turns
          // were chosen for the old one. Off all surfaces it goes too, unless PersistentDragDrop
          // keeps it.
          if ((hit.found && face != _dragFace) || (!PersistentDragDrop && !hit.found)) {
            dropPreview();
            dropped = true;
          } else {
            const bool alt = _stateManager->isKeyDown(platform::VK_MENU);
            _clearSnaps = !alt;
            // Repeated events at the same point are skipped, so the preview is not moved or
            // redrawn for them.
            if (!(point == _endPt)) {
              _endPt = point;
              const float3 moved = move_selected(*this, X, Y, true, true, alt);
              // Adds up what move_selected reports, not the pointer's path. The drop imports at
              // this offset, so the stored copy lands where the snapped preview stood.
              for (int axis = 0; axis < 3; ++axis) _dragOffset[axis] += moved[axis];
              changed = true;
            }
          }
        }
        if (!hadPreview) _dragFace = TFace::Bottom;
        const TViewInfo* view = getViewInfo();
        // A first preview needs a hit on a face whose opposite is among the view's faces. If the
        // old preview was dropped just now for a change of face, a hit is enough and the new one
        // appears in the same event.
        if (!_dragging && hit.found && (dropped || (view && view->getFaces().contains(Opposite(face))))) {
          _endPt = point;
          renderer->setCursorAt(point);
          TCursor3D* cursor = renderer->getCursor();
          cursor->set_reference(cursor->get_location());
          _dragOffset = cursor->get_location();
          _rotCount = quarterTurnsForFace(face);
          // No undo step is stored for the preview. Only the drop stores one, so a cancelled drag
          // leaves no trace in the history.
          importFileAt(model->getFileName(), _dragOffset, _rotCount);
          float3 delta{0.1, 0.1, 0.1};
          _container->moveSelectsBy(delta, false, true, false, AllAxesModifiers(), 0);
          // Added after the call, so that _dragOffset includes the small shift as moveSelectsBy
          // left it.
          for (int axis = 0; axis < 3; ++axis) _dragOffset[axis] += delta[axis];
          renderer->setDragObject(source);
          _dragging = true;
          _dragFace = face;
          TSnapHook::assign_hook(project, IPtr<ISnapHook>(make<CMoveSnaps>()).get());
          changed = true;
        }
        showImage = !_dragging;
      }
    } catch (...) {
      // An error must still close the selection's update. The drop is then refused and the drag
      // image hidden before the error goes on to the event filter.
      selection->endUpdate(true);
      _dragAccept = false;
      source->HideDragImage();
      throw;
    }
    selection->endUpdate(true);
    accept = _dragging;
    // Runs after the selection's update is closed, and only if a preview was made, moved or
    // removed.
    if (changed) update(false, true);
  }
  _dragAccept = accept;
  if (showImage) {
    source->ShowDragImage();
  } else {
    source->HideDragImage();
  }
  return accept;
}

void TPartsEditor::controlDragDrop(IDragObject* source, std::int32_t X, std::int32_t Y) {
  IControlRenderer* renderer = _renderer.get();
  // A drop counts only if the last drag-over accepted it, so the branches below can rely on that
  // answer.
  if (renderer && source && _dragAccept) {
    const TPoint point{X, Y};
    if (const IPtr<IAdvancedDragObject> advanced = query<IAdvancedDragObject>(source)) {
      if (const IPtr<IAdvancedHandler> handler = advanced->getHandler())
        handler->dragDrop(AdvancedInfo(*this, point));
    } else if (const IPtr<ICorrelationDragObject> correlation = query<ICorrelationDragObject>(source)) {
      const TPickResult hit = renderer->pickAt(point, false, false);
      const IPtr<ICorrelationHandler> handler = correlation->getHandler();
      if (hit.entity && handler) handler->correlate(EntityObjectOf(hit.entity).get());
    } else if (const IPtr<INCorrelationDragObject> ncorrelation = query<INCorrelationDragObject>(source)) {
      const TPickResult hit = renderer->pickAt(point, false, false);
      const IPtr<INCorrelationHandler> handler = ncorrelation->getHandler();
      if (hit.entity && handler) handler->correlate(hit.entity->getNEntity());
    } else if (const IPtr<IMaterialDragObject> material = query<IMaterialDragObject>(source)) {
      const TPickResult hit = renderer->pickAt(point, false, false);
      if (hit.found) {
        std::string name = material->getFileName();
        bool allAlike = _stateManager->isKeyDown(platform::VK_SHIFT);
        if (!allAlike) {
          const IPtr<ITexture> texture = GetTextureCache() ? GetTextureCache()->getTexture(name) : nullptr;
          // Without Shift the texture itself can ask for all alike. With no cache or no such
          // texture only the target is painted.
          allAlike = texture && texture->getReplaceAll();
        }
        TPartData data;
        data.pdMaterial = name;
        data.pdValidFields = PartDataField(pdfMaterial);
        data.pdUsedFields = PartDataField(pdfMaterial);
        if (hit.entity) {
          auto* hitPart = dynamic_cast<TPart*>(hit.entity);
          const bool inSelection = hit.entity->getInsideSelection();
          // If all alike is not wanted, or the hit entity is not a part, a hit inside the
          // selection paints the whole selection and a hit outside it only that entity.
          if (!allAlike || !hitPart) {
            if (inSelection) {
              setSelectionData(data);
            } else {
              setEntityData(hit.entity, data, false);
            }
          } else {
            // The matches are collected before any is painted. Painting changes the hit part's
            // material name, against which MatchesHit compares, so parts later in the walk would
            // no longer match.
            std::vector<TPart*> matching;
            ForEachPart(*_container, [&](TPart& part) {
              if ((!inSelection || part.getInsideSelection()) && MatchesHit(part, *hitPart))
                matching.push_back(&part);
            });
            // Passed as nested, so parts tagged to ignore materials keep theirs, as they do when a
            // group is painted.
            for (TPart* part : matching) setEntityData(part, data, true);
          }
        } else if (auto* room = dynamic_cast<TRoom*>(_container->getRoom())) {
          const TNWall wall = WallOfFace(TFace(hit.face));
          // Read before painting, because the loop also repaints the wall that was hit. If wallN
          // and wallE share a material, a drop on wallN with all alike changes both and leaves
          // walls of another material alone.
          const std::string old = room->getMaterialName(wall);
          if (!allAlike) {
            room->setMaterialName(wall, name);
          } else {
            for (TNWall each : {wallN, wallS, wallE, wallW, wallFloor, wallCeil}) {
              if (room->getMaterialName(each) == old) room->setMaterialName(each, name);
            }
          }
        }
        saveUndo(true, true);
      }
    } else if (const IPtr<IModelDragObject> model = query<IModelDragObject>(source)) {
      // No leave comes before a drop: the preview goes here, so that exactly one copy remains.
      if (_dragging) {
        _container->getSelection()->beginUpdate();
        _container->deleteSelects();
        _container->getSelection()->endUpdate(true);
        renderer->setDragObject(nullptr);
        _dragging = false;
        TSnapHook::assign_hook(_container->getNProject(), nullptr);
      }
      // The place and the turns come from the last drag-over and not from X and Y, so the snapped
      // position is kept. The file is imported afresh, and the undo step after it holds only the
      // final copy.
      importFileAt(model->getFileName(), _dragOffset, _rotCount);
      saveUndo(true, true);
    }
  }
  // Cleared after any drop, whether it was used or not, so the next one needs an accepted
  // drag-over of its own.
  _dragAccept = false;
  if (TClearScrollbox* box = control()) box->setFocus(Qt::OtherFocusReason);
  showShiftFlags();
}

}  // namespace quorix
