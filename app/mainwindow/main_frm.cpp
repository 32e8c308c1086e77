#include "app/mainwindow/main_frm.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/mainwindow/scene_view.h"
#include "app/startup/command_line.h"
#include "app/startup/open_failure.h"
#include "app/startup/program_settings.h"
#include "app/startup/quor_init.h"
#include "app/startup/quor_tools.h"
#include "app/startup/unattended.h"
#include "render/data/renderer_intf.h"
#include "render/data/renderer_settings.h"
#include "scene/container/figures_container.h"

namespace quorix {

namespace {

// What the view draws, from the display settings the user left.
TRenderSettingsRec DisplayRenderSettings() {
  const auto& display = ProgramSettings.display;
  TRenderFlags flags;
  const std::pair<bool, TRenderFlag> switches[] = {
      {display.lines, renderLines},           {display.transparency, renderTransparent},
      {display.shading, renderShaded},        {display.shadowMap, renderShadowMap},
      {display.antialias, renderAntialias},   {display.reflections, renderReflections},
      {display.labels, renderLabels},         {display.dimensions, renderDimensions},
      {display.hidden, renderHidden},         {display.grid, renderGrid},
      {display.background, renderBackground},
  };
  for (const auto& [on, flag] : switches)
    if (on) flags.include(flag);
  const auto quality = static_cast<TRenderQuality>(std::clamp(display.mode, 0, 3));
  return init_render_settings_rec(quality, flags);
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), _settings(new_render_settings()) {
  _settings->setSettings(DisplayRenderSettings());
  _container = make<TContainer>(true);
  _container->__newFile();
  _view = new TSceneView(_container, _settings.get(), this);
  setCentralWidget(_view);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    resize(area.width() * 3 / 4, area.height() * 3 / 4);
  }
  updateCaption();
}

TMainForm::~TMainForm() {
  // The view's renderer goes before the project it draws.
  delete _view;
  _view = nullptr;
  if (_container) _container->free();
  _container = nullptr;
}

IControlRenderer* TMainForm::renderer() const {
  return _view ? _view->renderer() : nullptr;
}

void TMainForm::setOnFirstFrame(std::function<void()> onFirstFrame) {
  // A frame that ends before now, or that this request stops, showed an earlier state.
  _view->setOnFrameDone(nullptr);
  _view->refresh();
  IControlRenderer* drawing = renderer();
  if (drawing && !drawing->isBusy()) {
    // The whole frame was drawn inside the request.
    onFirstFrame();
    return;
  }
  _view->setOnFrameDone([call = std::move(onFirstFrame)]() mutable {
    if (!call) return;
    auto once = std::move(call);
    call = nullptr;
    once();
  });
}

void TMainForm::handleCommandLine(const TCommandLine& commandLine) {
  // The engine was chosen when the view was made: the switches take effect at the next start.
  if (commandLine.hasSwitch("opengl")) ProgramSettings.display.openglUse = true;
  if (commandLine.hasSwitch("software")) ProgramSettings.display.openglUse = false;
  // Started for automation, the window stays hidden and opens nothing.
  const bool embedded = commandLine.isEmbedded();
  if (!embedded) show();
  _view->refresh();
  if (embedded) return;
  if (const std::optional<std::string> fileName = commandLine.getFileName()) openFile(*fileName);
}

bool TMainForm::openFile(const std::string& fileName) {
  try {
    _container->loadFromFile(fileName, LoadBatchChain(), nullptr);
    _fileName = fileName;
    updateCaption();
    _view->refresh();
    LogMilestone("opened");
    return true;
  } catch (...) {
    // The container is as it was before the attempt.
    ReportOpenFailure(fileName, std::current_exception());
    return false;
  }
}

void TMainForm::updateCaption() {
  const std::string title = GetTitleText();
  setWindowTitle(QString::fromStdString(_fileName.empty() ? title : _fileName + " - " + title));
}

}  // namespace quorix
