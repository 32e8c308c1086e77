/*
 * Starts the program's services in a temporary installation and checks what they register, how
 * they print and report errors, and that shutting down undoes them. The fixture sets the folders
 * and runs the unit initialisations, a test then calls StartupInitialize as needed, and teardown
 * goes through the two finalising steps in reverse. Message boxes are recorded instead of shown.
 * The last test starts nothing and compares the registrations declared in the source tree with the
 * text of the start-up code.
 */
#include "app/startup/quor_init.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPrinter>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "app/startup/command_line.h"
#include "app/startup/program_settings.h"
#include "core/base/class_factory_registry.h"
#include "core/base/class_registry.h"
#include "core/config/format_settings.h"
#include "core/config/paths.h"
#include "core/stream/streamfactory.h"
#include "core/stream/streamfactory_attic.h"
#include "core/stream/streamfactory_blowfish_a.h"
#include "core/stream/streamfactory_des_a.h"
#include "core/stream/streamfactory_des_b.h"
#include "core/stream/streamfactory_presentation.h"
#include "editor/partsed.h"
#include "platform/program_files.h"
#include "platform/registry_folders.h"
#include "prices/model/proj_inf.h"
#include "prices/model/tarvello.h"
#include "prices/print/pdf_tools.h"
#include "prices/print/prev_frm.h"
#include "prices/print/print_preview_impl.h"
#include "render/data/renderer_intf.h"
#include "render/gl/frame/gl_renderer.h"
#include "render/software/software_renderers.h"
#include "scene/container/figures_clipboard.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "ui/forms/clr_sbox.h"
#include "ui/forms/mbox.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// The program, its user's files and both stores in a folder of the test's own.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp.path() / "program");
    // A copy of the shipped ini file, because shutting down writes the settings back beside the
    // program.
    fs::copy_file(fs::path(QUORIX_SOURCE_DIR) / "resources" / "quorix.ini", program("quorix.ini"));
    platform::SetProgramFolder(temp.file("program/"));
    platform::SetUserFilesFolder(temp.file("user/"));
    platform::SetRegistryFolders(temp.file("etc/"), temp.file("home/"));
    setenv("XDG_CACHE_HOME", temp.file("cache").c_str(), 1);
    // Records each box and gives its default answer, so that no test waits for a user.
    SetMessageBoxAnswerer([this](const std::string& text, const std::string&, std::int32_t flags) {
      boxes.push_back({text, flags});
      return DefaultMessageBoxAnswer(flags);
    });
    // Runs once the folders are redirected, so that the folder variables set up here lead into the
    // temporary tree. Tests use PricesFolder before StartupInitialize is called.
    RunUnitInitialisations();
  }
  void TearDown() override {
    // Also reached when a test has already finalised, or never initialised, so the call has to
    // cope with both.
    StartupFinalize();
    RunUnitFinalisations();
    // The recording answerer holds this fixture's pointer and must not outlive it.
    SetMessageBoxAnswerer(nullptr);
    platform::SetRegistryFolders("", "");
    platform::SetUserFilesFolder("");
    platform::SetProgramFolder("");
    unsetenv("XDG_CACHE_HOME");
  }

  std::string program(const std::string& name) const { return temp.file("program/" + name); }

  struct TBox {
    std::string text;
    std::int32_t flags;
  };
  testing::TTempFolder temp;
  std::vector<TBox> boxes;
};

TEST_F(StartupTest, BringsTheServicesUpAndTakesThemDownAgain) {
  StartupInitialize(TCommandLine());

  for (const char* name : {"TViewInfo", "TObserver", "TFlatShape", "TMeshedShape", "TRoom", "TRectangle",
                           "TDiagonal", "TGroup", "TProjectInfo", "TPriceInfo", "Version615"})
    EXPECT_NO_THROW(GetStreamableRegistry().getClass(name)) << name;
  for (const char* name : {"8D3556197C43", "dimensions.dimension", "dimensions.line", "dimensions.layer",
                           "dimensions.dimensions", "TClosedShape", "TMeshData", "TMesh", "view"})
    EXPECT_NO_THROW(GetClassFactoryRegistry().getFactory(name)) << name;
  // The newest registration is tried first.
  const std::vector<CStreamFactoryClass> layers = {
      StreamFactoryClass<CStreamFactory_BlowFish_A>(), StreamFactoryClass<CStreamFactory_DES_B>(),
      StreamFactoryClass<CStreamFactory_DES_A>(), StreamFactoryClass<CStreamFactory_Presentation>(),
      StreamFactoryClass<CStreamFactory_Attic>()};
  // Vectors are equal only with the same layers in the same order, so one layer too many fails as
  // well. Every stream kind must get the same list.
  for (const TStreamKind kind : {TStreamKind::skGeometry, TStreamKind::skShapes, TStreamKind::skPrices})
    EXPECT_EQ(CStreamFactory::getFactories(kind), layers) << static_cast<int>(kind);
  // An offscreen display has no OpenGL.
  EXPECT_EQ(renderer_creator()->getFactory(), QGuiApplication::platformName() == "offscreen"
                                                  ? GetSoftwareRendererFactory()
                                                  : GetOpenGLRendererFactory());
  EXPECT_NE(EntityClipboard, nullptr);
  EXPECT_NE(InputFormatSettings, nullptr);
  EXPECT_NE(ReportFormatSettings, nullptr);
  EXPECT_NE(ImportBatchChain(), nullptr);
  EXPECT_NE(LoadBatchChain(), nullptr);
  ASSERT_TRUE(RecentFilesHooks().read);
  // A file below a known folder is stored with that folder's placeholder, so the recent files list
  // does not depend on where the folder lies.
  EXPECT_EQ(RecentFilesHooks().write(FurnitureFolder + "chair.meb"), "%Furniture%chair.meb");
  EXPECT_TRUE(boxes.empty());

  ASSERT_TRUE(StartupFinalize());
  EXPECT_EQ(EntityClipboard, nullptr);
  EXPECT_EQ(InputFormatSettings, nullptr);
  EXPECT_EQ(ReportFormatSettings, nullptr);
  EXPECT_EQ(ImportBatchChain(), nullptr);
  EXPECT_EQ(renderer_creator()->getFactory(), nullptr);
  EXPECT_FALSE(RecentFilesHooks().read);
  // The same names were found after start-up, so this shows that shutdown takes registrations
  // back.
  EXPECT_THROW(GetClassFactoryRegistry().getFactory("view"), EClassFactoryNotFound);
  EXPECT_THROW(GetClassFactoryRegistry().getFactory("dimensions.dimension"), EClassFactoryNotFound);
  // The zlib layer stays readable until the program ends.
  EXPECT_EQ(CStreamFactory::getFactories(TStreamKind::skGeometry),
            (std::vector<CStreamFactoryClass>{StreamFactoryClass<CStreamFactory_Presentation>()}));
  // The settings were written beside the program; the shipped keys kept.
  const std::string written = testing::TTempFolder::read(program("quorix.ini"));
  EXPECT_NE(written.find("[display]"), std::string::npos);
  EXPECT_NE(written.find("blowfish.a="), std::string::npos);
}

// The preview window of the current print, while it shows.
TPrintPreviewForm* ShownPreview() {
  // Hidden forms are passed over. Null means that no preview is showing yet, and the caller has to
  // ask again.
  for (QWidget* each : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<TPrintPreviewForm*>(each); form && form->isVisible()) return form;
  return nullptr;
}

TEST_F(StartupTest, TheEditorPrintsItsViewAndTheProjectPageThroughThePreviewService) {
  StartupInitialize(TCommandLine());
  // Declared before the editor, which takes its address: locals are destroyed in reverse order, so
  // the box outlives the editor.
  TClearScrollbox box;
  TPartsEditor editor(&box);
  auto* info = dynamic_cast<TProjectInfo*>(editor.getContainer()->getProjectInfo());
  ASSERT_NE(info, nullptr);
  info->setID("Z-17");
  QPrinter& printer = CurrentPrinter();
  printer.setOutputFormat(QPrinter::PdfFormat);
  const TPdfFileNameSource saved = PdfFileNameSource;
  std::vector<std::string> files;
  // Stands in for asking the user for a name. It yields printed0.pdf and then printed1.pdf, so the
  // length of files tells how many prints have run.
  PdfFileNameSource = [&]() -> std::optional<std::string> {
    files.push_back(temp.file("printed" + std::to_string(files.size()) + ".pdf"));
    return files.back();
  };

  editor.print(false);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(testing::PdfPageCount(files[0]), 1);
  const std::string text = testing::PdfText(files[0]);
  EXPECT_NE(text.find("Заказ №: "), std::string::npos) << text;
  EXPECT_NE(text.find("Z-17"), std::string::npos) << text;

  // The preview shows both layers and prints the same page from its own command. The wait window
  // lets events through before the preview opens: look for it until it shows.
  bool shown = false;
  QTimer watch;
  watch.setInterval(20);
  // print(true) comes back only after the preview has closed, so the form has to be driven from a
  // timer that runs inside that call.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    TPrintPreviewForm* form = ShownPreview();
    // A form that is visible but still disabled is left for a later tick.
    if (!form || !form->isEnabled()) return;
    // Stopped before the commands are triggered: a tick during one of them would enter here again
    // and print another copy.
    watch.stop();
    shown = true;
    EXPECT_EQ(form->renderers().size(), 2u);
    testing::GrabForReview(*form, "editor_print_preview");
    form->action("FilePrint")->trigger();
    form->action("FileClose")->trigger();
  });
  watch.start();
  editor.print(true);
  EXPECT_TRUE(shown);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(testing::PdfText(files[1]).find("Z-17"), std::string::npos);
  PdfFileNameSource = saved;
}

TEST_F(StartupTest, APriceListLineErrorIsToldWithItsLineAndStartUpGoesOn) {
  fs::create_directories(PricesFolder);
  fs::copy_file(fs::path(QUORIX_SOURCE_DIR) / "tests/prices/model/data/supplier/bad_rab/m.rab",
                fs::path(PricesFolder) / "m.rab");
  StartupInitialize(TCommandLine());
  // Asserted, since boxes[0] is read next.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].flags, MB_ICONWARNING);
  // rfind limited to position 0 tests for a prefix. The error for the price list line stands
  // between this heading and the closing remark checked below.
  EXPECT_EQ(boxes[0].text.rfind("Ошибка чтения прайс-листа.\r\n\r\n", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("\r\n\r\nВозможна неточность расчётов."), std::string::npos);
  EXPECT_NE(EntityClipboard, nullptr);  // the steps after it ran
}

TEST_F(StartupTest, ThePriceCategoryFileIsFoundBesideTheProgramOrInThePricesFolder) {
  fs::create_directories(PricesFolder);
  std::ofstream(PricesFolder + "quorix.ESE") << "x";
  // Only the prices folder has the file at this point. Once both have it, the copy beside the
  // program wins.
  EXPECT_EQ(LocatePriceCategoryFile(program("quorix.ESE")), PricesFolder + "quorix.ESE");
  std::ofstream(program("quorix.ESE")) << "x";
  EXPECT_EQ(LocatePriceCategoryFile(program("quorix.ESE")), program("quorix.ESE"));
}

// Every registration the tree declares is one start-up makes: a unit whose registration nobody
// calls leaves its classes out of the running program without a word.
TEST(StartupRegistrations, EveryDeclaredRegistrationIsCalledByStartUp) {
  const fs::path root(QUORIX_SOURCE_DIR);
  // Matches only declarations that start at the beginning of a line, so indented members are left
  // out. Group 1 is the whole function name, group 2 just its first word.
  const std::regex declaration(R"(^void\s+((Register|Install)\w*)\s*\()");
  std::set<std::string> declared;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string top = fs::relative(it->path(), root).begin()->string();
    if (it->is_directory() &&
        (top == "tests" || top == "bench" || top == "fuzz" || top == "build" || top.starts_with("."))) {
      // Keeps the iterator out of the folder just met; continue alone would skip the entry but
      // still walk its contents.
      it.disable_recursion_pending();
      continue;
    }
    if (it->path().extension() != ".h") continue;
    std::ifstream in(it->path());
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      // A call that enters one window somewhere (the caption group) or one folder on the user's
      // request (the desktop's file associations) is no registration of a unit.
      if (std::regex_search(line, match, declaration) && line.find("(QWidget*") == std::string::npos &&
          line.find("(const std::string&") == std::string::npos)
        declared.insert(match[1]);
    }
  }
  // With nothing declared, the loop at the end would check nothing and pass.
  ASSERT_FALSE(declared.empty());
  std::string startup;
  for (const char* folder : {"app/startup", "app/main"})
    for (const auto& entry : fs::directory_iterator(root / folder))
      if (entry.path().extension() == ".cpp") {
        std::ifstream in(entry.path());
        // Joins all the start-up sources into one text, so it does not matter which of them makes
        // a call.
        startup += std::string(std::istreambuf_iterator<char>(in), {});
      }
  // The bracket after the name keeps a longer name with the same beginning from counting as the
  // call.
  for (const std::string& name : declared)
    EXPECT_NE(startup.find(name + "("), std::string::npos)
        << name << " is declared but start-up never calls it";
}

}  // namespace
}  // namespace quorix
