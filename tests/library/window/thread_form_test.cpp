/*
 * Covers the library window from its tab tables and layout arithmetic up to the live form. The
 * first tests call free functions on process-wide tables and plain numbers. The rest show a form
 * over a sample library, or over a temporary folder where files are changed, with a recording main
 * form in place of the real one. Listing runs in stages on the event loop, so a test waits for the
 * list or an entry before acting on it. Handlers such as itemOpened and OnPopup are then called
 * directly, and the results are read from the form, the recorder, a plug-in or the disk.
 */
#include "library/window/thread_form.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/host/main_form_intf.h"
#include "core/config/paths.h"
#include "library/model/libitems.h"
#include "platform/qt/desktop.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "support/test_plugin_host.h"
#include "ui/forms/mbox.h"
#include "ui/widgets/papi_drag.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
using K = TLibraryTabKind;
const fs::path kLibrary = fs::path(QUORIX_SAMPLE_LIBRARY) / "Библиотека";

// The tab tables are process-wide: each test starts from the defaults and leaves them so.
struct TTabTablesReset {
  TTabTablesReset() { reset(); }
  ~TTabTablesReset() { reset(); }
  // Run by both constructor and destructor, so a test that changes the tables leaves nothing
  // behind for the next, even when an assertion ends it early.
  static void reset() {
    LibraryTabOrder = {K::ltFurniture, K::ltElements,  K::ltMaterials,
                       K::ltVaria,     K::ltTemplates, K::ltProjects};
    LibraryTabNames = {};
    LibraryPathOverrides = {};
  }
};

TEST(LibraryTabTables, MoveShiftsTheOthersAndDropsTheLast) {
  const TTabTablesReset reset;
  struct Case {
    K kind;
    int position;
    std::array<K, 6> order;
  };
  const Case cases[] = {
      {K::ltProjects,
       0,
       {K::ltProjects, K::ltFurniture, K::ltElements, K::ltMaterials, K::ltVaria, K::ltTemplates}},
      {K::ltFurniture,
       5,
       {K::ltElements, K::ltMaterials, K::ltVaria, K::ltTemplates, K::ltProjects, K::ltFurniture}},
      {K::ltMaterials,
       1,
       {K::ltFurniture, K::ltMaterials, K::ltElements, K::ltVaria, K::ltTemplates, K::ltProjects}},
  };
  for (const Case& c : cases) {
    // Each case is a move from the default order. Moving materials from place 2 to place 1 pushes
    // elements to 2 and leaves the other four alone.
    TTabTablesReset::reset();
    MoveLibraryTab(c.kind, c.position);
    EXPECT_EQ(LibraryTabOrder, c.order) << static_cast<int>(c.kind) << " to " << c.position;
  }
  // A kind that is absent gets its place and the last entry falls off.
  TTabTablesReset::reset();
  // Furniture stands twice, which leaves no place for projects, and 255 is the answer for a kind
  // that is not in the order. Inserting projects at 2 shifts elements, materials and varia by one
  // and pushes templates out.
  LibraryTabOrder = {K::ltFurniture, K::ltFurniture, K::ltElements,
                     K::ltMaterials, K::ltVaria,     K::ltTemplates};
  EXPECT_EQ(LibraryTabPosition(K::ltProjects), 255);
  MoveLibraryTab(K::ltProjects, 2);
  EXPECT_EQ(LibraryTabPosition(K::ltProjects), 2);
  EXPECT_EQ(LibraryTabPosition(K::ltTemplates), 255);
}

TEST(LibraryTabTables, NamesFoldersAndCaptions) {
  const TTabTablesReset reset;
  EXPECT_EQ(LibraryTabName(K::ltMaterials), "Материалы");
  EXPECT_EQ(LibraryTabName(static_cast<K>(6)), "");
  // Values 6 and 7 are outside the six kinds. Reading one gives an empty name, and writing one is
  // ignored instead of touching the table.
  SetLibraryTabName(static_cast<K>(7), "x");
  EXPECT_EQ(LibraryTabName(static_cast<K>(7)), "");
  // Equal captions: the first kind in kind order wins.
  SetLibraryTabName(K::ltProjects, "Мебель");
  EXPECT_EQ(LibraryTabOfCaption("Мебель"), K::ltFurniture);
  // The folder keeps its letter case and gets the override with a trailing delimiter.
  const std::string saved = MaterialsFolder;
  MaterialsFolder = "/Lib/Материалы/";
  LibraryPathOverrides[2] = "Дерево";
  EXPECT_EQ(LibraryTabFolder(K::ltMaterials), "/Lib/Материалы/Дерево/");
  MaterialsFolder = saved;
  EXPECT_EQ(LibraryTabFolder(static_cast<K>(6)), "");
}

TEST(LibraryWindowLayout, InfoFrameAndTopPanelRules) {
  struct Case {
    bool shown, hideList;
    int panel;
    std::int32_t scale;
    int size;
    bool splitter;
  };
  // The scale is in ten-thousandths of the panel: 300 * 3000 / 10000 = 90, and 7 * 3333 / 10000 is
  // cut down to 2. The splitter shows only when list and page share the panel.
  const Case cases[] = {
      {false, false, 300, 3000, 0, false},  // nothing to show: the list keeps the panel
      {false, true, 300, 3000, 0, false},   // an empty folder without a page keeps its empty list
      {true, true, 300, 3000, 300, false},  // an empty folder with a page: the page takes it all
      {true, false, 300, 3000, 90, true},  {true, false, 7, 3333, 2, true},
  };
  for (const Case& c : cases) {
    const TInfoFrameLayout layout = InfoFrameLayout(c.shown, c.hideList, c.panel, c.scale);
    EXPECT_EQ(layout.size, c.size) << c.shown << c.hideList << c.panel;
    EXPECT_EQ(layout.splitterVisible, c.splitter) << c.shown << c.hideList << c.panel;
  }
  // The reverse sum: 150 of 300 is 5000 ten-thousandths. A size of 0 keeps the old scale, so a
  // hidden page does not wipe the stored share.
  EXPECT_EQ(BrowserScaleAfterMove(150, 300, 3000), 5000);
  EXPECT_EQ(BrowserScaleAfterMove(0, 300, 3000), 3000);
  EXPECT_EQ(InfoFrameAlign(400, 300), TInfoAlign::iaRight);
  EXPECT_EQ(InfoFrameAlign(300, 300), TInfoAlign::iaBottom);
  // With the flag set, the width is what remains after 80 and a further 5, held between 160 and
  // 340: 400 gives 315, 200 would give 115 and is raised to 160, 900 would give 815 and is cut to
  // 340.
  EXPECT_EQ(ComboPanelWidth(400, 80, true), 315);
  EXPECT_EQ(ComboPanelWidth(200, 80, true), 160);
  EXPECT_EQ(ComboPanelWidth(900, 80, true), 340);
  EXPECT_EQ(ComboPanelWidth(200, 80, false), 199);
  // The limit is a difference of 165 between the two numbers: 265 - 100 just fits, 264 - 100 does
  // not.
  EXPECT_TRUE(TopPanelControlFits(265, 100));
  EXPECT_FALSE(TopPanelControlFits(264, 100));
}

// Records what the library hands to the main window.
class TRecordingMainForm final : public Implements<TSafeUncountedObject, IMainForm> {
 public:
  // The requested mode is granted unchanged. Apart from the two recording methods, the members
  // below do nothing or give a fixed answer, so the library can call them freely.
  TEditorMode acceptMode(TEditorMode mode) override { return mode; }
  void setMode(TEditorMode) override {}
  void setFlags(TEditorFlags) override {}
  bool canCloseProject() override { return true; }
  void setStatusTexts(const std::string&, const std::string&) override {}
  void clearStatusTexts() override {}
  void updateCommands(TValidCommands) override {}
  void recreateRenderer() override {}
  TPartsEditor* getEditor() override { return nullptr; }
  void setOrientation(TNViewOrientation) override {}
  void setAntialias(bool) override {}
  void setReflections(bool) override {}
  TStreamable* getProjectInfo() override { return nullptr; }
  void selectMaterial(const std::string& fileName) override { materials.push_back(fileName); }
  // Reports success without opening anything, and keeps the name exactly as it was passed.
  bool openFile(const std::string& fileName) override {
    files.push_back(fileName);
    return true;
  }
  bool showLibraryDialog(const std::string&, std::int32_t, std::int32_t) override { return false; }
  void addToolbar(TToolbarRibbon*) override {}
  void addDocker(TDockerForm*) override {}
  void removeToolbar(TToolbarRibbon*) override {}
  void removeDocker(TDockerForm*) override {}
  IPtr<IMainCommands> getCommands() override { return nullptr; }
  bool getVisible() override { return true; }
  void setVisible(bool) override {}
  bool getEnabled() override { return true; }
  void setEnabled(bool) override {}
  QWidget* getHandle() override { return nullptr; }

  std::vector<std::string> files;
  std::vector<std::string> materials;
};

// A library plug-in whose answers the test sets.
class TTestLibraryPlugin final
    : public Implements<TSafeInterfacedObject, ILibraryPlugin, IDragDropHook, ILibraryFilterHook> {
 public:
  HRESULT getName(std::string& name) override {
    name = "test";
    return S_OK;
  }
  bool getMenuItem(IInterface*, IInterface*, std::int32_t index, std::string& caption,
                   bool& checked) override {
    if (raiseOnMenu) throw Exception("menu");
    if (index >= menuEntries) return false;
    caption = "Пункт " + std::to_string(index);
    checked = index == 1;
    return true;
  }
  void executeMenuItem(IInterface*, IInterface*, std::int32_t index) override { executed.push_back(index); }
  bool activateItem(IInterface*, IInterface*) override {
    ++activations;
    return activate;
  }
  bool beginDrag(IInterface*, IInterface*) override { return takeDrag; }
  void selectItem(IInterface*, IInterface*) override {}
  void dragDrop(IInterface*, IInterface*, QWidget* control, IInterface*& dragObject) override {
    if (supplyDrag) {
      // The pointer is remembered so that a test can tell this object from one made by the form.
      // The caller of dragStarting ends up owning it, so the pointer is stale once that owner lets
      // go.
      supplied = new CModelDragobject(control, "/elsewhere/own.meb");
      dragObject = dynamic_cast<IDragObject*>(supplied);
    }
  }
  void filter(IInterface*, IInterface*, std::string& caption, bool& show) override {
    if (!filterOn) return;
    // Both outputs are written before the raise, so a test can see which of them the form keeps
    // when the hook fails half-way.
    show = false;
    caption = "скрыт";
    if (raiseInFilter) throw Exception("filter");
  }

  int menuEntries = 0;
  bool raiseOnMenu = false;
  std::vector<int> executed;
  int activations = 0;
  bool activate = false;
  bool takeDrag = false;
  bool supplyDrag = false;
  CDragObject* supplied = nullptr;
  bool filterOn = false;
  bool raiseInFilter = false;
};

class ThreadFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folders are process-wide variables. They are saved here and set before the form is
    // built, so the form starts on the sample library.
    saved = {FurnitureFolder, MaterialsFolder};
    FurnitureFolder = (kLibrary / "Мебель").string() + "/";
    MaterialsFolder = (kLibrary / "Материалы").string() + "/";
    LibraryAutoRefresh = false;
    SetMainForm(&mainForm);
    form = std::make_unique<TThreadForm>();
    form->resize(367, 390);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    // The form goes first, while the main form and the folders it was built with are still in
    // place.
    form.reset();
    SetMainForm(nullptr);
    FurnitureFolder = saved[0];
    MaterialsFolder = saved[1];
    LibraryAutoRefresh = true;
  }
  // Waits until the list shows the folder's entries.
  void waitListed() {
    TLibraryListFrame* list = form->listFrame();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          // Both are needed: the current stage may be done while another scan is already
          // scheduled.
          return list->getScanStage() == TScanStage::ssDone && list->getScheduled() == TScanStage::ssDone;
        },
        5000));
  }
  TLibraryListEntry* entryNamed(const std::string& name) {
    TLibraryListModel& model = form->listFrame()->getModel();
    for (int row = 0; row < model.rowCount(); ++row) {
      TLibraryListEntry* entry = model.entry(row);
      // A row may have no entry, or an entry without an item, so both are checked before the name
      // is read.
      if (entry && entry->item && entry->item->getShortName() == name) return entry;
    }
    return nullptr;
  }
  // Waits for the entry and selects it.
  [[nodiscard]] bool select(const std::string& name) {
    TLibraryListEntry* entry = nullptr;
    // The search is repeated while events are processed, which lets the scan go on and add the
    // entry. The last result stays in the variable for use below.
    if (!QTest::qWaitFor([&] { return (entry = entryNamed(name)) != nullptr; }, 5000)) return false;
    TLibraryListFrame* list = form->listFrame();
    list->getListView()->setCurrentIndex(list->getModel().index(list->getModel().rowOf(entry), 0));
    // Setting the current index acts on the list widget; the library view is polled until it
    // reports the same item, since the handlers under test work from that selection.
    return QTest::qWaitFor([&] { return form->libraryView()->getSelectedItem() == entry->item; }, 3000);
  }

  // As a fixture member it is built before SetUp and destroyed after TearDown, so the form starts
  // with the default tab tables.
  TTabTablesReset tables;
  std::array<std::string, 2> saved;
  TRecordingMainForm mainForm;
  std::unique_ptr<TThreadForm> form;
};

TEST_F(ThreadFormTest, TabsFollowTheSetAndTheOrder) {
  QTabBar* tabs = form->TabControl();
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "Мебель");
  EXPECT_EQ(tabs->tabText(2).toStdString(), "Материалы");
  // Rebuilding the tabs would move the current one and raise this signal. Setting the same set
  // again must leave the bar alone, while the empty set 0 removes the tabs.
  QSignalSpy rebuilt(tabs, &QTabBar::currentChanged);
  form->setDirTabs(form->getDirTabs());
  EXPECT_EQ(rebuilt.count(), 0);
  form->setDirTabs(0);
  EXPECT_EQ(tabs->count(), 0);
  testing::GrabForReview(*form, "library_window_tabs");
}

TEST_F(ThreadFormTest, OpeningFoldersAndFiles) {
  ASSERT_TRUE(select("Стулья"));
  form->itemOpened(form->libraryView(), form->libraryView()->getSelectedItem());
  // The combo holds the path relative to the tab's folder and the view holds the full one; opening
  // a folder has to move both.
  EXPECT_EQ(form->DirectoryComboBox()->getDirectory(), "Стулья/");
  EXPECT_EQ(form->libraryView()->getDirectory(), FurnitureFolder + "Стулья/");
  waitListed();
  ASSERT_TRUE(select("Стул.meb"));
  form->itemOpened(form->libraryView(), form->libraryView()->getSelectedItem());
  ASSERT_EQ(mainForm.files.size(), 1u);
  EXPECT_EQ(mainForm.files[0], FurnitureFolder + "Стулья/Стул.meb");
  std::uint16_t key = platform::VK_BACK;
  form->keyPressed(form->libraryView(), key, Qt::NoModifier);
  // Zero marks the key as used up, so it is not handled a second time. Backspace has gone one
  // folder up, from Стулья/ to the root.
  EXPECT_EQ(key, 0);
  EXPECT_EQ(form->DirectoryComboBox()->getDirectory(), "");

  form->setDirTab(K::ltMaterials);
  EXPECT_EQ(form->getObjectType(), TObjectType::otMaterial);
  waitListed();
  ASSERT_TRUE(select("Дуб.bmp"));
  form->itemOpened(form->libraryView(), form->libraryView()->getSelectedItem());
  ASSERT_EQ(mainForm.materials.size(), 1u);
  // A material is handed over by its name inside the materials folder, whereas a model above was
  // passed with its full path.
  EXPECT_EQ(mainForm.materials[0], "Дуб.bmp");
  testing::GrabForReview(*form, "library_window_materials");
}

TEST_F(ThreadFormTest, PluginsAreConsultedFirst) {
  const test::THostInstalled installed;
  auto* plugin = make<TTestLibraryPlugin>();
  installed.host->add(static_cast<ILibraryPlugin*>(plugin));
  waitListed();
  ASSERT_TRUE(select("Стулья"));
  // activateItem answering true ends the opening.
  plugin->activate = true;
  form->itemOpened(form->libraryView(), form->libraryView()->getSelectedItem());
  EXPECT_EQ(plugin->activations, 1);
  EXPECT_EQ(form->DirectoryComboBox()->getDirectory(), "");
  plugin->activate = false;

  std::unique_ptr<CDragObject> drag;
  // A folder is no element: its drag is cancelled.
  EXPECT_FALSE(form->dragStarting(form->libraryView(), form->listFrame(), drag));
  EXPECT_EQ(drag, nullptr);

  form->DirectoryComboBox()->setDirectory("Стулья/");
  waitListed();
  ASSERT_TRUE(select("Стул.meb"));
  // A plug-in that answers true runs the drag itself, so the form reports that no drag of its own
  // starts and leaves the object null.
  plugin->takeDrag = true;
  EXPECT_FALSE(form->dragStarting(form->libraryView(), form->listFrame(), drag));
  EXPECT_EQ(drag, nullptr);
  plugin->takeDrag = false;
  plugin->supplyDrag = true;
  EXPECT_TRUE(form->dragStarting(form->libraryView(), form->listFrame(), drag));
  EXPECT_EQ(drag.get(), plugin->supplied);
  // Frees the plug-in's object before the next call. With no plug-in taking part, the form makes
  // its own drag object, which carries the full path.
  drag.reset();
  plugin->supplyDrag = false;
  EXPECT_TRUE(form->dragStarting(form->libraryView(), form->listFrame(), drag));
  auto* model = dynamic_cast<CModelDragobject*>(drag.get());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->getFileName(), FurnitureFolder + "Стулья/Стул.meb");

  // A filter hook that raises keeps the show flag it wrote, not its caption.
  TLibraryItem* item = form->libraryView()->getSelectedItem();
  const std::string caption = item->getDisplayName();
  plugin->filterOn = true;
  plugin->raiseInFilter = true;
  // False means the item is not to be shown. The first call raises, so the caption stays; the
  // second ends normally and its caption is taken over.
  EXPECT_FALSE(form->filterItem(form->libraryView(), item));
  EXPECT_EQ(item->getDisplayName(), caption);
  plugin->raiseInFilter = false;
  EXPECT_FALSE(form->filterItem(form->libraryView(), item));
  EXPECT_EQ(item->getDisplayName(), "скрыт");
  item->setDisplayName(caption);
  installed.host->removeAll();
}

TEST_F(ThreadFormTest, ThePopupOffersWhatFitsTheSelection) {
  waitListed();
  TPopupMenu* popup = form->ListViewPopup();
  // Visibility and check marks are worked out when the popup opens, so the handler has to be
  // called again after each change of selection or tab.
  popup->OnPopup();
  TLibraryListFrame* list = form->listFrame();
  const QList<QAction*> sorts = form->ViewSortItem()->actions();
  ASSERT_EQ(sorts.size(), list->getColumnCount());
  for (int column = 0; column < sorts.size(); ++column) {
    EXPECT_EQ(sorts[column]->isChecked(), column == list->getSortColumn()) << column;
  }
  EXPECT_TRUE(form->action("ViewSortItem")->isVisible());
  EXPECT_FALSE(form->action("PropertiesItem")->isVisible());
  for (const char* hidden : {"NewFolderItem", "DeleteItem", "RenameItem", "UpdateItem", "CloneItem"}) {
    EXPECT_FALSE(form->action(hidden)->isVisible()) << hidden;
  }
  ASSERT_TRUE(select("Стулья"));
  popup->OnPopup();
  EXPECT_FALSE(form->action("ViewSortItem")->isVisible());
  EXPECT_FALSE(form->action("RefreshItem")->isVisible());
  form->setDirTab(K::ltMaterials);
  popup->OnPopup();
  EXPECT_TRUE(form->action("PropertiesItem")->isVisible());
  // The view kind follows its radio group; icon sizes only for icons and tiles.
  form->action("ViewKindDetails")->trigger();
  EXPECT_EQ(form->getViewKind(), TLibraryViewKind::vkReport);
  // No new OnPopup comes before this: choosing a view kind updates the icon size entries at once.
  EXPECT_FALSE(form->action("IconSize48")->isVisible());
  form->action("ViewKindTiles")->trigger();
  EXPECT_TRUE(form->action("IconSize48")->isVisible());
  form->action("IconSize80")->trigger();
  EXPECT_EQ(form->getIconSize(), TLibraryIconSize::is_80);
}

class ThreadFormFilesTest : public ThreadFormTest {
 protected:
  void SetUp() override {
    // The files exist before the base SetUp, but the folder variable is redirected after it,
    // because the base both saves the original value and sets its own.
    fs::create_directories(temp.path() / "Мебель");
    std::ofstream(temp.path() / "Мебель" / "Шкаф.meb") << "x";
    std::ofstream(temp.path() / "Мебель" / "Шкаф.html") << "<p>Шкаф</p>";
    ThreadFormTest::SetUp();
    FurnitureFolder = (temp.path() / "Мебель").string() + "/";
    // Going to another tab and back makes the form read the redirected folder, since it was built
    // on the sample library.
    form->setDirTab(K::ltElements);
    form->setDirTab(K::ltFurniture);
    waitListed();
  }
  testing::TTempFolder temp;
};

TEST_F(ThreadFormFilesTest, RenamingChecksTheName) {
  std::vector<std::string> boxes;
  // Answers message boxes in place of a user and keeps their texts. It refers to a local variable,
  // so the previous answerer must be back before the test returns.
  const auto previous = SetMessageBoxAnswerer([&](const std::string& text, const std::string&, int) {
    boxes.push_back(text);
    return IDOK;
  });
  ASSERT_TRUE(select("Шкаф.meb"));
  TLibraryItem* item = form->libraryView()->getSelectedItem();
  bool accept = true;
  // Handing back the unchanged name is no rename: it is accepted without a box, and the text
  // becomes the display name.
  std::string text = item->getPureName();
  form->itemRenamed(form->libraryView(), item, accept, text);
  EXPECT_TRUE(accept);
  EXPECT_EQ(text, item->getDisplayName());
  EXPECT_TRUE(boxes.empty());

  text = "a?b";
  form->itemRenamed(form->libraryView(), item, accept, text);
  EXPECT_FALSE(accept);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find('?'), std::string::npos);
  EXPECT_TRUE(fs::exists(temp.path() / "Мебель" / "Шкаф.meb"));

  text = "Гардероб";
  // The flag is still false from the refusal and comes back true, so the handler sets it itself.
  // The typed name has no extension: .meb is kept, and the page of the same name is renamed along
  // with the model.
  form->itemRenamed(form->libraryView(), item, accept, text);
  EXPECT_TRUE(accept);
  EXPECT_TRUE(fs::exists(temp.path() / "Мебель" / "Гардероб.meb"));
  EXPECT_TRUE(fs::exists(temp.path() / "Мебель" / "Гардероб.html"));
  EXPECT_FALSE(fs::exists(temp.path() / "Мебель" / "Шкаф.meb"));
  SetMessageBoxAnswerer(previous);
}

TEST_F(ThreadFormFilesTest, NewFoldersAreNumbered) {
  const fs::path folder = temp.path() / "Мебель";
  form->NewFolderItemClick();
  EXPECT_TRUE(fs::is_directory(folder / "Новая папка"));
  form->NewFolderItemClick();
  EXPECT_TRUE(fs::is_directory(folder / "Новая папка (2)"));
  // The plain name and number 2 exist already, so filling 3 to 127 leaves 128 as the next number
  // to try.
  for (int n = 3; n <= 127; ++n) fs::create_directory(folder / ("Новая папка (" + std::to_string(n) + ")"));
  form->NewFolderItemClick();
  EXPECT_TRUE(fs::is_directory(folder / "Новая папка (128)"));
  // 128 is taken without a test: when it exists the creation fails and adds nothing.
  const int rows = form->listFrame()->getModel().rowCount();
  form->NewFolderItemClick();
  EXPECT_EQ(form->listFrame()->getModel().rowCount(), rows);
  EXPECT_FALSE(fs::exists(folder / "Новая папка (129)"));
}

TEST_F(ThreadFormFilesTest, TheSplitterStoresTheScale) {
  form->setUseBrowser(true);
  // The page appears because Шкаф.html lies beside the model with the same base name.
  ASSERT_TRUE(select("Шкаф.meb"));
  ASSERT_TRUE(form->browserVisible());
  QSplitter* splitter = form->Splitter();
  const QList<int> sizes = splitter->sizes();
  ASSERT_EQ(sizes.size(), 2);
  // Half of the page's height or width goes to the list. QSplitter does not emit its moved signal
  // for setSizes, so the handler is called by hand.
  splitter->setSizes({sizes[0] + sizes[1] / 2, sizes[1] / 2});
  form->SplitterMoved();
  // The setting times 100 is the starting scale in ten-thousandths, so a setting of 30 would be
  // 3000. After the move the stored scale must differ from it and stay above zero.
  EXPECT_NE(form->browserScale(), LibraryBrowserHeight * 100);
  EXPECT_GT(form->browserScale(), 0);
}

}  // namespace
}  // namespace quorix
