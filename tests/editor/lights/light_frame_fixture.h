// Lights of a real project for the frames' tests: the project of the editor fixture, its light tree
// and one node of it by name, and counters of a frame's changes.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>
#include <string_view>

#include "core/base/interfaced_objects.h"
#include "editor/editor_fixture.h"
#include "editor/lights/lights_interfaces.h"
#include "scene/lights/figures_lights.h"

namespace quorix::testing {

class LightFrameTest : public editor_test::TEditorTest {
 protected:
  // The node named so in a tree built now; the tree lives as long as the fixture.
  template <class I>
  IPtr<I> lightNamed(std::string_view name) {
    _tree = buildLightTree(container());
    const IPtr<IList<ILightProxy>> all = FlattenLightTree(_tree.tops.get());
    for (const IPtr<ILightProxy>& node : all) {
      if (node->getName() == name) return query<I>(node.get());
    }
    ADD_FAILURE() << "no light " << name;
    return nullptr;
  }

  TFlatShape* addLamp() {
    TFlatShape* lamp = addBoard(TBox{0, 0, 0, 1000, 1000, 180}, "lamp");
    lamp->setIsLight(true);
    return lamp;
  }

 private:
  TLightTree _tree;
};

// Counts the changes a frame tells its listeners of.
class TFrameListener final : public Implements<TSafeUncountedObject, ILightFrameListener> {
 public:
  void frameChanged(IInterface*) override { ++changes; }
  int changes = 0;
};

// Counts the announcements of a frame's own change event.
struct TChangeCount {
  int count = 0;
  QObject* sender = nullptr;
  auto handler() {
    return [this](QObject* from) {
      ++count;
      sender = from;
    };
  }
};

// A mouse event of the left button as the window system sends it to the widget.
inline void SendMouse(QWidget* target, QEvent::Type type, QPointF position,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, position, target->mapToGlobal(position), button, buttons, modifiers);
  QApplication::sendEvent(target, &event);
}

}  // namespace quorix::testing
