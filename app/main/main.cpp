// The program: checks the display, brings the units and the start-up services up, makes the main
// window, runs the event loop and takes everything down in the reverse order.
#include <QApplication>
#include <QFontDatabase>
#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/dialogs/about_form.h"
#include "app/dialogs/gpu_form.h"
#include "app/dialogs/options_form.h"
#include "app/dialogs/select_prices_form.h"
#include "app/dialogs/template_form.h"
#include "app/dialogs/welcome_form.h"
#include "app/main/termination_signals.h"
#include "app/mainwindow/entity_factories.h"
#include "app/mainwindow/main_form_links.h"
#include "app/mainwindow/main_frm.h"
#include "app/mainwindow/main_frm_docking.h"
#include "app/mainwindow/render_engine.h"
#include "app/startup/command_line.h"
#include "app/startup/quor_init.h"
#include "app/startup/quor_tools.h"
#include "app/startup/unattended.h"
#include "automation/application/application_object.h"
#include "automation/application/quor_settings.h"
#include "core/base/exception_log.h"
#include "core/config/paths.h"
#include "editor/forms/editor_form_settings.h"
#include "editor/forms/texture_substitute_impl.h"
#include "editor/lights/lights_interfaces.h"
#include "editor/lights/lights_plugin.h"
#include "library/dialogs/lib_open_form.h"
#include "library/dialogs/library_window_commands.h"
#include "library/finder/finder_plugin.h"
#include "library/window/thread_form.h"
#include "platform/gl/pixel_format.h"
#include "platform/qt/window_messages.h"
#include "plugins/builtin/shape_dxf/export_shape_dxf_plugin.h"
#include "plugins/host/plugin_host.h"
#include "prices/windows/report_frm.h"
#include "render/gl/shading/gl_cg_shaders.h"
#include "render/software/software_renderers.h"
#include "ui/forms/create_form.h"
#include "ui/forms/mbox.h"
#include "ui/forms/modal_level.h"

namespace {

using namespace quorix;

// The user-interface font; the packaged Tahoma lies outside the folders fontconfig searches.
constexpr const char* kTahomaFile = "/usr/share/wine/fonts/tahoma.ttf";

// One variable with a non-empty value is enough, and its value is not tried: a DISPLAY naming a
// server that does not answer still passes. It is asked before the QApplication is made, because
// Qt aborts the process when it finds no display to connect to.
bool HasDisplay() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// Needs the application object, which the font database depends on. The default font is copied and
// only its family changed, so its size and weight stay.
void UseTahoma(QApplication& application) {
  if (QFontDatabase::addApplicationFont(kTahomaFile) < 0) return;  // the toolkit's default stays
  QFont font = application.font();
  font.setFamily("Tahoma");
  application.setFont(font);
}

// Starts at 1 to leave out the program's own name. The list comes from the QApplication, which has
// already taken out the options Qt handles itself, such as -platform.
std::vector<std::string> Arguments(const QStringList& arguments) {
  std::vector<std::string> result;
  for (qsizetype i = 1; i < arguments.size(); ++i) result.push_back(arguments[i].toStdString());
  return result;
}

constexpr const char* kHighColorRequiredText =
    "Приложение требует включить графический режим 'High Color'.\r\n"
    "Рекомендуемый графический режим 'True Color'";

// A message of start-up, before the main window exists.
void ShowStartupError(const std::string& text, std::int32_t flags) {
  FormatMessageBox(text, {GetProductTitle()}, flags);
}

// The poster and the signal closure read this variable when they run, not a copy. It goes back to
// nullptr after the on-demand forms are freed.
TMainForm* gMainForm = nullptr;

// The main window's life: made, fed with the command line, and the loop run until it closes.
int RunMainForm(QApplication& application, const TCommandLine& commandLine) {
  // The factory, slots and windows are set before CreateMainForm, so that the window can use them
  // from its construction on.
  SetMainFormEditorFactory(CreatePartsEditorLink);
  TMainFormSlots services;
  services.set_opengl = SetMainFormOpenGL;
  AddDockingSlots(services);
  SetMainFormSlots(std::move(services));
  SetShapeFactorySlot(SetEditorShapeFactory);
  TMainFormWindows windows;
  windows.fillReports = [](TPartsEditor* editor) {
    if (editor) GetReportForm()->fillWithEditor(editor);
  };
  windows.showReports = [] { GetReportForm()->exec(); };
  // A scripted run waits for nobody: no welcome, no start-up action.
  windows.welcome = [] { return IsUnattended() ? 0 : GetWelcomeForm()->exec(); };
  // The form is filled before the handler is set, so filling it cannot call this apply. The
  // handler holds apply by value, because the form may keep it after this lambda has returned.
  windows.options = [](bool showGrid, std::function<void(bool)> apply) {
    TOptionsForm* form = GetOptionsForm();
    form->setData({showGrid});
    form->setOnChange([form, apply](QObject*) { apply(form->getData().odShowGrid); });
    form->exec();
  };
  windows.about = [] { GetAboutForm(true)->show(false); };
  windows.libraryDialog = ShowLibraryDialog;
  windows.materialDialog = ShowMaterialDialog;
  windows.templateDialog = ShowTemplateDialog;
  windows.chooseTemplate = ChooseProjectTemplate;
  SetMainFormWindows(std::move(windows));
  CreateMainForm(gMainForm);
  ConnectLibraryWindowCommands(*GetThreadForm());
  // postEvent takes ownership of the event and returns at once; the window handles the message
  // later, from the event loop.
  platform::SetMainFormPoster(
      [](platform::TWindowMessage message, std::intptr_t wParam, std::intptr_t lParam) {
        QCoreApplication::postEvent(gMainForm, new platform::TWindowMessageEvent(message, wParam, lParam));
      });
  SetRendererWarningSlot([](const std::string& text) { ShowMessageBox(text, MB_ICONWARNING); });
  SetShaderProblemPage(&TGPUForm::showShaderProblem);
  // Qt stacks override cursors, so each busy call needs its own matching call with false: after
  // two true and one false the wait cursor is still shown.
  SetShaderHourGlass([](bool busy) {
    if (busy) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  });
  // Modal windows are cancelled before the close, since each exec() runs an event loop of its own
  // that must return before application.exec() can.
  CatchTerminationSignals([] {
    CancelModalWindows();
    if (gMainForm) gMainForm->close();
  });
  // Comes after the slots, the poster and the signal handlers, which the work started here may
  // need.
  gMainForm->command_line(commandLine);
  LogMilestone("window");
  gMainForm->setOnFirstFrame([] { LogMilestone("frame"); });
  const int result = application.exec();
  // The callbacks that post to the window or show messages go first, so that freeing the forms
  // cannot call back through them. The windows, the shape factory, the editor factory and the
  // services stay set until the forms are gone.
  SetShaderHourGlass(nullptr);
  SetShaderProblemPage(nullptr);
  SetRendererWarningSlot(nullptr);
  platform::SetMainFormPoster(nullptr);
  FreeOnDemandForms();
  gMainForm = nullptr;
  SetMainFormWindows({});
  SetShapeFactorySlot(nullptr);
  SetMainFormEditorFactory(nullptr);
  SetMainFormSlots({});
  return result;
}

// What the main window and the library window reach of the application object.
void BindApplicationObject() {
  // These closures look the application up on each call, so they can be bound before the
  // createPluginHost slot has set it. While there is no application, the project and the settings
  // come back as empty pointers.
  TMainFormAutomation automation;
  automation.projectWrapperOf = [](TPartsEditor* editor) {
    const auto& maker = ApplicationMakers().project;
    return maker ? maker(editor) : nullptr;
  };
  automation.applicationProject = [] {
    IPtr<IInterface> project;
    if (IApplication* application = GetApplication()) application->getProject(project);
    return project;
  };
  automation.applicationSettings = [] {
    IPtr<ISettings> settings;
    if (IApplication* application = GetApplication()) application->getSettings(settings);
    return IPtr<IInterface>(settings);
  };
  SetMainFormAutomation(std::move(automation));
  // Hands out the address of the entry itself, not of a copy. at() throws for an index out of
  // range, and a negative one too, since the cast turns -1 into the largest size_t.
  SetLibrarySubPathSlot([](int index) { return &LibraryPathOverrides.at(static_cast<std::size_t>(index)); });
}

}  // namespace

// Exits with 2 when there is no display or the log cannot be started, and with 1 when the colour
// depth is too low or the settings were not written; otherwise with the event loop's result.
int main(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  InstallLastChanceHandler();
  if (!HasDisplay()) {
    std::cerr << "quorix: no display: set DISPLAY, or QT_QPA_PLATFORM=offscreen to run without one\n";
    return 2;
  }
  // An unset or empty variable just leaves the log out; only a log that was asked for and cannot
  // be started ends the program.
  if (const char* log = std::getenv("QUORIX_UNATTENDED"); log && *log && !StartUnattendedLog(log, started))
    return 2;
  // Must precede the QApplication, since Qt takes application-wide OpenGL choices when that object
  // is made.
  PrepareOpenGL();
  int exitCode = 0;
  bool settingsWritten = true;
  {
    // The enclosing block destroys the application object before the shutdown milestone, so the
    // log also covers its destruction.
    QApplication application(argc, argv);
    UseTahoma(application);
    QApplication::setApplicationName(QString::fromStdString(GetProductTitle()));
    const TCommandLine commandLine(Arguments(QApplication::arguments()));
    RunUnitInitialisations();
    StartupSlots().createTextureSubstitute = [] { return IPtr<IInterface>(MakeTextureSubstitute(true)); };
    StartupSlots().createPluginHost = [] {
      // The temporary pointer dies at the end of the statement, so the setter has to keep a
      // reference of its own. The application is set before the plug-in host is made, and the
      // release slot clears the two in the opposite order.
      SetApplication(create_application_object().get());
      // Modules load from the program's own plug-ins folder only: the folder setting may point anywhere.
      SetPluginHost(create_plugin_host([] { return EditorFormSettings.developersMode; },
                                       program_folder() + "plugins/",
                                       [](const std::string& text) { ShowMessageBox(text, MB_ICONWARNING); })
                        .get());
    };
    StartupSlots().releasePluginHost = [] {
      SetPluginHost(nullptr);
      SetApplication(nullptr);
    };
    BindApplicationObject();
    RegisterLightFrames();
    StartupSlots().showSplash = [] { GetAboutForm(true)->show(true); };
    StartupSlots().selectPriceListFolder = &SelectPriceListFolder;
    RegisterLightsPlugin();
    RegisterFinderPlugin();
    RegisterLibraryDialogs();
    RegisterShapeDxfExportPlugin();
    SetBuiltinPluginsSlot([](IPluginHost* host) {
      if (const IPtr<IQuor_PluginHost> quorHost = query<IQuor_PluginHost>(host)) quorHost->registerBuiltins();
    });
    // Every start-up slot above must be filled by now.
    StartupInitialize(commandLine);
    LogMilestone("settings");
    if (!IsColorDepthSufficient()) {
      ShowStartupError(kHighColorRequiredText, MB_ICONERROR);
      exitCode = 1;  // the program did not start
    } else {
      exitCode = RunMainForm(application, commandLine);
    }
    // Also runs when the colour depth was refused, because StartupInitialize has already run by
    // then.
    settingsWritten = StartupFinalize();
    RunUnitFinalisations();
  }
  LogMilestone("shutdown");
  StopUnattendedLog();
  // Unwritten settings override the loop's result: a run that ended with 0 still exits with 1.
  return settingsWritten ? exitCode : 1;
}
