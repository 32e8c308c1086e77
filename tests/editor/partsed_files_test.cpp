#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/exceptions.h"
#include "core/geometry/papi_hooks.h"
#include "core/raster/graphics_dibs.h"
#include "editor/dialogs.h"
#include "editor/partsed.h"
#include "prices/model/proj_inf.h"
#include "render/data/renderer_intf.h"
#include "render/software/software_renderers.h"
#include "support/temp_folder.h"
#include "support/test_plugin_host.h"
#include "tests/editor/editor_fixture.h"

namespace quorix::editor_test {
namespace {

namespace fs = std::filesystem;

class TFilesTest : public TEditorTest {
 protected:
  std::string file(const std::string& name) const { return (temp.path() / name).string(); }

  // An element file of one board.
  std::string elementFile() {
    TFlatShape* board = addBoard(TBox{0, 0, 0, 5000, 180, 4000}, "element");
    container()->select(board, false);
    const std::string name = file("board.el");
    editor->exportFile(name);
    container()->__newFile();
    return name;
  }

  // A project file of one board.
  std::string projectFile() {
    addBoard(TBox{0, 0, 0, 5000, 180, 4000}, "saved");
    const std::string name = file("room.prj");
    editor->saveFile(name);
    container()->__newFile();
    editor->setFileName("");
    return name;
  }

  std::int32_t undoSteps() {
    IUndoBuffer* buffer = container()->getUndoBuffer();
    std::int32_t steps = 0;
    while (buffer->canUndo() && buffer->undo()) ++steps;
    return steps;
  }

  testing::TTempFolder temp;
};

TEST_F(TFilesTest, AnElementFileIsInsertedWithoutAskingInOneStep) {
  const std::string name = elementFile();
  addBoard(TBox{0, 0, 0, 1000, 1000, 1000}, "present");
  container()->getUndoBuffer()->clear();
  container()->getUndoBuffer()->changed(1);
  host.mayClose = false;
  EXPECT_TRUE(editor->openFile(name));
  EXPECT_EQ(host.closeQuestions, 0);
  EXPECT_EQ(container()->getChildCount(), 2);
  EXPECT_EQ(editor->getFileName(), "");
  EXPECT_EQ(undoSteps(), 1);
  EXPECT_EQ(container()->getChildCount(), 1);
}

TEST_F(TFilesTest, AProjectOpensOnlyWhenTheCurrentMayClose) {
  const std::string name = projectFile();
  addBoard(TBox{0, 0, 0, 1000, 1000, 1000}, "current");
  host.mayClose = false;
  EXPECT_FALSE(editor->openFile(name));
  ASSERT_EQ(container()->getChildCount(), 1);
  EXPECT_EQ(container()->getChild(0)->getName(), "current");

  host.mayClose = true;
  EXPECT_TRUE(editor->openFile(name));
  ASSERT_EQ(container()->getChildCount(), 1);
  EXPECT_EQ(container()->getChild(0)->getName(), "saved");
  EXPECT_EQ(editor->getFileName(), name);
}

TEST_F(TFilesTest, AFileOnlyTheUndoReaderTakesOpensUnnamed) {
  addBoard(TBox{0, 0, 0, 5000, 180, 4000}, "snapshot");
  const std::string name = file("state.undo");
  container()->saveUndoFile(name);
  container()->__newFile();
  EXPECT_TRUE(editor->openFile(name));
  EXPECT_EQ(editor->getFileName(), "");
  ASSERT_EQ(container()->getChildCount(), 1);
  EXPECT_EQ(container()->getChild(0)->getName(), "snapshot");
}

TEST_F(TFilesTest, GarbageEndsInANewProjectAndTheError) {
  addBoard(TBox{0, 0, 0, 1000, 1000, 1000}, "current");
  editor->setFileName("before.prj");
  const std::string name = file("garbage.prj");
  std::ofstream(name, std::ios::binary) << "this is no file of ours at all";
  EXPECT_THROW(editor->openFile(name), Exception);
  EXPECT_EQ(container()->getChildCount(), 0);
  EXPECT_EQ(editor->getFileName(), "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TFilesTest, ADamagedElementFileLeavesTheProjectAlone) {
  const std::string element = elementFile();
  addBoard(TBox{0, 0, 0, 1000, 1000, 1000}, "current");
  editor->setFileName("current.prj");
  // The element signature, then bytes that no element stream holds.
  std::ifstream in(element, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  bytes.resize(bytes.size() / 2);
  std::ofstream(element, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_THROW(editor->openFile(element), Exception);
  EXPECT_EQ(host.closeQuestions, 0);
  ASSERT_EQ(container()->getChildCount(), 1);
  EXPECT_EQ(container()->getChild(0)->getName(), "current");
  EXPECT_EQ(editor->getFileName(), "current.prj");
}

TEST_F(TFilesTest, AMissingFileRaisesTheOpenError) {
  const std::string name = file("missing.prj");
  try {
    editor->openFile(name);
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + name + "\". No such file or directory");
  }
}

TEST_F(TFilesTest, ANewProjectShowsBothDialogsAndStartsModifiedWithOneSnapshot) {
  std::vector<std::string> shown;
  TDialogWindows windows;
  windows.projectInfo = [&](TStreamable* info, bool canApply) {
    EXPECT_FALSE(canApply);
    shown.push_back("project");
    static_cast<TProjectInfo*>(info)->setModified(true);
    return true;
  };
  SetDialogWindows(windows);
  TEditorDialogs dialogs;
  dialogs.roomProperties = [&](TContainer*, const TRoomData& data, bool canApply,
                               const std::function<void(const TRoomData&)>& onChange) {
    EXPECT_FALSE(canApply);
    shown.push_back("room");
    TRoomData bigger = data;
    bigger.rdSize.xMax += 10000;
    onChange(bigger);
    return true;
  };
  SetEditorDialogs(dialogs);
  InfoPrompt = true;
  EXPECT_TRUE(editor->openFile(""));
  SetDialogWindows({});
  SetEditorDialogs({});
  EXPECT_EQ(shown, (std::vector<std::string>{"project", "room"}));
  EXPECT_TRUE(editor->getModified());
  EXPECT_EQ(editor->getFileName(), "");
  EXPECT_FALSE(container()->getUndoBuffer()->canUndo());
}

class TSaveHooks final : public Implements<TSafeInterfacedObject, INHook_after_project_save> {
 public:
  std::int32_t calls = 0;
  void execute(INProject*) override { ++calls; }
};

TEST_F(TFilesTest, AfterSaveHooksRunWhenWritingFails) {
  const test::THostInstalled plugins;
  const IPtr<TSaveHooks> hooks(make<TSaveHooks>());
  plugins.host->add(static_cast<INHook_after_project_save*>(hooks.get()));
  EXPECT_ANY_THROW(editor->saveFile(file("no/such/folder/room.prj")));
  EXPECT_EQ(hooks->calls, 1);
  EXPECT_EQ(editor->getFileName(), "");
}

// ---- pictures and printing -----------------------------------------------------------------------

// An engine that records what the editor asks of its picture renderers.
class TRecordingImages final : public Implements<TSafeInterfacedObject, IImageRenderer> {
 public:
  std::vector<std::pair<double, double>> angles;
  std::int32_t multiplier = 1;
  std::int32_t getMultiplier() override { return multiplier; }
  void setMultiplier(std::int32_t value) override { multiplier = value; }
  TDIBHolder render(TContainer*, TViewInfo* view, const TRenderSettingsRec&, std::int32_t width,
                    std::int32_t height, bool, std::int32_t, IYield*) override {
    angles.emplace_back(view->observer->get_angle_x(), view->observer->get_angle_y());
    TDIBHolder dib = CreateDIB(width, height, 3);
    std::fill(dib->dibData, dib->dibData + dib->dibSize, std::uint8_t(0x80));
    return dib;
  }
};

class TMarkerPage final : public Implements<TSafeInterfacedObject, IPrintPageRenderer> {
 public:
  explicit TMarkerPage(std::string name) : name(std::move(name)) {}
  std::string name;
  void preparePage(IPrintPageInfo*, IInterface*) override {}
  void renderPage(IPrintPageInfo*, QPainter&, const TRect&) override {}
};

class TRecordingFactory final : public CRendererFactory {
 public:
  IPtr<IImageRenderer> createExportRenderer() const override { return images; }
  IPtr<IPrintPageRenderer> createPrinterRenderer(TContainer*, TViewInfo*,
                                                 const TRenderSettingsRec&) const override {
    return IPtr<IPrintPageRenderer>(make<TMarkerPage>("view"));
  }
  IPtr<TRecordingImages> images = make<TRecordingImages>();
};

class TPicturesTest : public TFilesTest {
 protected:
  TPicturesTest() { renderer_creator()->setFactory(&factory); }
  ~TPicturesTest() override { renderer_creator()->setFactory(GetSoftwareRendererFactory()); }
  TRecordingFactory factory;
};

TEST_F(TPicturesTest, ACubeWritesSixFilesWithTheTableAngles) {
  editor->exportCube(file("room.jpg"), 8, false, true);
  for (const char* face : {"left", "bottom", "back", "right", "top", "front"}) {
    EXPECT_TRUE(fs::exists(file(std::string("room.") + face + ".jpg"))) << face;
  }
  const std::vector<std::pair<double, double>> expected = {{0, 270}, {90, 0},  {0, 0},
                                                           {0, 90},  {-90, 0}, {0, 180}};
  ASSERT_EQ(factory.images->angles.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(factory.images->angles[i].first, expected[i].first, 1e-9) << i;
    EXPECT_NEAR(std::fmod(factory.images->angles[i].second + 360, 360), expected[i].second, 1e-9) << i;
  }
  EXPECT_EQ(factory.images->multiplier, 6);
}

TEST_F(TPicturesTest, PrintingPassesTheViewThenTheInformationPage) {
  std::vector<std::string> pages;
  bool previewed = false;
  TPrintService service;
  service.infoPage = [](TStreamable*) { return IPtr<IPrintPageRenderer>(make<TMarkerPage>("info")); };
  service.run = [&](const std::vector<IPtr<IPrintPageRenderer>>& given, bool preview, IWaitUI*) {
    for (const IPtr<IPrintPageRenderer>& page : given)
      pages.push_back(static_cast<TMarkerPage*>(page.get())->name);
    previewed = preview;
  };
  SetPrintService(service);
  editor->print(true);
  SetPrintService({});
  EXPECT_EQ(pages, (std::vector<std::string>{"view", "info"}));
  EXPECT_TRUE(previewed);
}

}  // namespace
}  // namespace quorix::editor_test
