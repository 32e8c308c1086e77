// Light frames and lights for the panel's tests: a frame of a fixed height holding a track bar,
// counting its loads and saves, and a light answering the interface identifiers it is given.
#pragma once

#include <QSlider>
#include <QWidget>
#include <string>
#include <vector>

#include "core/base/interfaced_objects.h"
#include "editor/lights/lights_interfaces.h"
#include "scene/lights/figures_lights.h"

namespace quorix::testing {

class TTestFrame : public QWidget, public Implements<TSafeUncountedObject, ILightFrameView> {
 public:
  explicit TTestFrame(QWidget* owner, int height)
      : QWidget(owner), slider(new QSlider(Qt::Horizontal, this)) {
    setFixedHeight(height);
    slider->setGeometry(4, 4, 80, height - 8);
  }

  void loadFrom(IInterface* light) override { loads.push_back(light); }
  void saveTo(IInterface* light) override { saves.push_back(light); }
  void Show() override { show(); }
  void Hide() override { hide(); }

  void announce() { notify_frame_changed(static_cast<ILightFrame*>(this)); }

  QSlider* slider;
  std::vector<IInterface*> loads;
  std::vector<IInterface*> saves;
};

// Two frame classes told apart by their height.
class TSpotTestFrame final : public TTestFrame {
 public:
  explicit TSpotTestFrame(QWidget* owner) : TTestFrame(owner, 40) {}
};
class TColorTestFrame final : public TTestFrame {
 public:
  explicit TColorTestFrame(QWidget* owner) : TTestFrame(owner, 25) {}
};

template <class I>
bool Answers(ILightProxy* light) {
  return Supports(light, I::iid);
}

inline const TLightFrameFactory SpotTestFactory{
    [](ILightProxy* light) { return Answers<ISpotLight>(light); },
    [](QWidget* owner) -> QWidget* { return new TSpotTestFrame(owner); }};
inline const TLightFrameFactory ColorTestFactory{
    [](ILightProxy* light) { return Answers<IColoredLight>(light); },
    [](QWidget* owner) -> QWidget* { return new TColorTestFrame(owner); }};

// Answers ILightProxy and the listed identifiers (with its ILightProxy face: the factories only
// ask whether it answers).
class TAnsweringLight final : public Implements<TSafeInterfacedObject, ILightProxy> {
 public:
  explicit TAnsweringLight(std::vector<TGUID> answers) : _answers(std::move(answers)) {}

  IPtr<IIterator<ILightProxy>> getEnumerator() override { return nullptr; }
  IPtr<ILightProxy> getParent() override { return nullptr; }
  std::string getName() override { return "test"; }
  std::string getCaption() override { return "test"; }
  std::uint32_t getId() override { return 1; }
  std::uint32_t getTag() override { return 0; }
  void setTag(std::uint32_t) override {}
  std::uint32_t getFlags() override { return 0; }
  void setFlags(std::uint32_t) override {}

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    for (const TGUID& answer : _answers) {
      if (answer == iid) {
        if (obj) {
          _AddRef();
          *obj = static_cast<ILightProxy*>(this);
        }
        return true;
      }
    }
    return Implements::getInterface(iid, obj);
  }

 private:
  std::vector<TGUID> _answers;
};

}  // namespace quorix::testing
