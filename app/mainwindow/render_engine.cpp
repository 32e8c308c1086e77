/*
 * Decides which factory the shared renderer creator holds and answers graphics failures. The
 * user's wish and the engine in use are kept apart: the setting records the wish, while the
 * creator's factory tells what runs, and the two differ when OpenGL was asked for but no context
 * can be made. Engine changes pass through SwitchRenderer, which holds the window still meanwhile.
 * The probe and the problem page are replaceable functions, with built-in behaviour when they are
 * not set.
 */
#include "app/mainwindow/render_engine.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QtGlobal>

#include "app/mainwindow/main_frm.h"
#include "app/startup/program_settings.h"
#include "render/gl/frame/gl_renderer.h"
#include "render/software/software_renderers.h"
#include "ui/forms/mbox.h"
#include "ui/toolbars/dock_io.h"

namespace quorix {

namespace {

// Holds two %s places, both filled with the adapter name. Both users of the text pass two
// arguments, so a change in the number of places must be made there too.
constexpr const char* kGraphicsProblemText =
    "Обнаружена проблема с графическим адаптером (%s).\r\n\r\nВключение режима фотореализма не "
    "удалось.\r\n\r\n"
    "Вероятные причины:\r\n\r\n• Драйверы видеокарты (%s) требуют обновления. Обновите драйверы.\r\n\r\n"
    "• Эта видеокарта не соответствует рекомендуемым требованиям для данного режима работы. Установите более "
    "новую модель карты или запустите программу на лучшем оборудовании.\r\n\r\n"
    "В случае вопросов, свяжитесь с нашей службой поддержки линии:\r\n"
    "Служба поддержки QUORIX: +7 (800) 555-01-00, support@quorix.example\r\n\r\n"
    "Вы также можете отключить ускорение 3D (Меню/Вид/Режим OpenGL). Однако, помните, что тогда некоторые "
    "эффекты (например, отражения) не будут доступны.\r\n\r\n";

// A static inside the function is made on first use, so setting a probe does not depend on the
// order in which files initialise their globals.
TOpenGLProbe& OpenGLProbe() {
  static TOpenGLProbe probe;
  return probe;
}

TShaderProblemPage& ShaderProblemPage() {
  static TShaderProblemPage page;
  return page;
}

// The cheap answers come first: a probe that is set decides alone, and a renderer name already
// known proves that a context once worked. Only then is a trial context created, which is gone
// again on return.
bool OpenGLAvailable() {
  if (OpenGLProbe()) return OpenGLProbe()();
  // The offscreen platform's surfaces are never OpenGL widgets.
  if (QGuiApplication::platformName() == "offscreen") return false;
  if (!GetGLRendererName().empty()) return true;
  QOpenGLContext context;
  return context.create();
}

}  // namespace

void SetOpenGLProbe(TOpenGLProbe probe) {
  OpenGLProbe() = std::move(probe);
}

void SetShaderProblemPage(TShaderProblemPage page) {
  ShaderProblemPage() = std::move(page);
}

// The wish is stored before availability is tested, so it survives a fallback. The action is
// checked by the wish too: after a fallback it stays checked while the software factory is in use.
void SetMainFormOpenGL(TMainForm& form, bool useOpenGL) {
  ProgramSettings.display.openglUse = useOpenGL;
  CRendererFactoryClass factory = GetSoftwareRendererFactory();
  if (useOpenGL) {
    if (OpenGLAvailable()) {
      factory = GetOpenGLRendererFactory();
    } else {
      qWarning("No OpenGL context can be made: the software renderer stays.");
    }
  }
  if (QAction* engine = form.action("ViewEngineOpenGL")) engine->setChecked(useOpenGL);
  SwitchRenderer(form, factory);
}

void SwitchRenderer(TMainForm& form, CRendererFactoryClass factory) {
  struct THeld {
    explicit THeld(TMainForm& window) : form(window) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      form.setUpdatesEnabled(false);
    }
    // Runs on a normal return and on an exception alike. Override cursors form a stack in Qt, so
    // each set needs exactly this one restore.
    ~THeld() {
      form.setUpdatesEnabled(true);
      QApplication::restoreOverrideCursor();
    }
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;
    TMainForm& form;
  } held(form);
  renderer_creator()->setFactory(factory);
}

// Setting and factory must both say OpenGL: after a fallback the setting is still true but the
// factory is the software one, and the call returns early.
void RecreateRenderer(TMainForm& form) {
  const IPtr<IRendererCreator> creator = renderer_creator();
  // Where OpenGL was chosen but cannot draw, the software engine runs and has nothing to rebuild.
  if (!ProgramSettings.display.openglUse || creator->getFactory() != GetOpenGLRendererFactory()) return;
  SwitchRenderer(form, GetSoftwareRendererFactory());
  SwitchRenderer(form, GetOpenGLRendererFactory());
}

std::string GraphicsProblemText(const std::string& adapter) {
  return FormatText(kGraphicsProblemText, {adapter, adapter});
}

void HandleGraphicsProblem(TMainForm& form, TBinaryLock& lock) {
  // The guard spans the whole answer, including the time the page or message box is open.
  const TBinaryLock::TGuard guard(lock);
  if (!guard) return;
  // Done before anything is shown, so the mode is already off even if the page raises.
  form.setShadowMap(false);
  const std::string adapter = GetGLRendererName();
  // The message box is used both when no page is set and when the page reports that it could not
  // show.
  const bool pageShown = ShaderProblemPage() && ShaderProblemPage()(adapter);
  if (!pageShown) FormatMessageBox(kGraphicsProblemText, {adapter, adapter}, MB_ICONWARNING);
}

}  // namespace quorix
