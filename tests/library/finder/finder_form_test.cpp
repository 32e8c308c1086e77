/*
 * Tests the library finder at three levels: its name rules, its window and the plugin that hosts
 * it. Typing into the edit starts a search that runs while the event loop turns, and its hits
 * appear as children of one tree group per tab. The tests therefore set the text, wait for a
 * header or an entry and then for the search to end. A small application object supplies the
 * docker the window lives in. Base folders, shown tabs and the clock are global, so a test that
 * changes them affects later searches until they are reset.
 */
#include "library/finder/finder_form.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "core/config/paths.h"
#include "core/view/view3d.h"
#include "editor/editor_fixture.h"
#include "library/finder/finder_plugin.h"
#include "library/window/thread_form.h"
#include "plugins/host/plugin_host.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "ui/docking/tool_dockers.h"
#include "ui/forms/create_form.h"
#include "ui/widgets/papi_drag.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
// Waits end as soon as their condition holds; the bound only matters on a loaded machine.
constexpr int kPatience = 30000;
using K = TLibraryTabKind;

TEST(FinderRules, SplitsMatchesAndAcceptsNames) {
  // The folder keeps its closing slash and the extension its dot, so the three parts joined give
  // the input again.
  EXPECT_EQ(SplitFileInfo("Стулья/Стул.meb"), (TFileInfo{"Стулья/", "Стул", ".meb"}));
  // The extension starts at the last dot of the name: c.d.sto splits into c.d and .sto.
  EXPECT_EQ(SplitFileInfo("a/b/c.d.sto"), (TFileInfo{"a/b/", "c.d", ".sto"}));
  EXPECT_EQ(SplitFileInfo("Дуб.bmp"), (TFileInfo{"", "Дуб", ".bmp"}));
  // A dot at the very start belongs to the name, which leaves the extension empty.
  EXPECT_EQ(SplitFileInfo(".hidden"), (TFileInfo{"", ".hidden", ""}));

  // The pattern is passed already folded, the name as it is: the caller folds the pattern once and
  // the match folds the names.
  EXPECT_TRUE(FinderMatches("Стол письменный", AnsiFoldCase("СТОЛ")));
  EXPECT_TRUE(FinderMatches("СТОЛ", AnsiFoldCase("стол")));
  // The pattern occurs in this name but not at its start, which is not a match.
  EXPECT_FALSE(FinderMatches("Письменный стол", AnsiFoldCase("стол")));
  EXPECT_TRUE(FinderMatches("anything", ""));

  struct Case {
    K kind;
    const char* name;
    bool accepted;
  };
  // Furniture and elements take .meb and projects .sto, while the varia and template rows hold an
  // extension their tab refuses. The bare .meb is refused although it ends like an element: by the
  // splitting above it is all name and no extension.
  const Case cases[] = {
      {K::ltFurniture, "a.meb", true},  {K::ltElements, "a.MEB", true},   {K::ltVaria, "a.sto", false},
      {K::ltProjects, "a.STO", true},   {K::ltTemplates, "a.meb", false}, {K::ltMaterials, "a.bmp", true},
      {K::ltMaterials, "a.JPEG", true}, {K::ltMaterials, "a.png", true},  {K::ltMaterials, "a.jpg", true},
      {K::ltMaterials, "a.tga", false}, {K::ltFurniture, ".meb", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FinderTabAccepts(c.kind, c.name), c.accepted) << c.name;

  // The count is shown for hits alone; with zero the header is the plain caption, which is how the
  // tests below recognise a tab without hits.
  EXPECT_EQ(FinderGroupHeader(K::ltFurniture, 3), "Мебель (3)");
  EXPECT_EQ(FinderGroupHeader(K::ltMaterials, 0), "Материалы");
}

// The docker list and docker the finder's window sees, over a real tool docker.
class TTestDocker final : public Implements<TSafeInterfacedObject, IDocker> {
 public:
  // Held by value, so the real window lives exactly as long as the docker object.
  TToolDocker form;
  HRESULT getCaption(std::u16string& caption) override {
    caption = form.caption().toStdU16String();
    return S_OK;
  }
  HRESULT getVisible(std::int16_t& visible) override {
    // Follows the COM convention for booleans, where true is -1; the setter below accepts any
    // value other than zero as true.
    visible = form.docker_visible() ? -1 : 0;
    return S_OK;
  }
  HRESULT getClientHandle(TWindowHandle& window) override {
    window = form.client_handle();
    return S_OK;
  }
  HRESULT getSiteHandle(TWindowHandle& window) override {
    window = form.site_handle();
    return S_OK;
  }
  HRESULT setCaption(const std::u16string& caption) override {
    form.setCaption(QString::fromStdU16String(caption));
    return S_OK;
  }
  HRESULT setVisible(std::int16_t visible) override {
    form.set_docker_visible(visible != 0);
    return S_OK;
  }
  HRESULT setClientHandle(TWindowHandle window) override {
    form.set_client_handle(window);
    return S_OK;
  }
};

class TTestApplication final
    : public Implements<TSafeInterfacedObject, IApplication, IUserInterface, IDockerList> {
 public:
  // The docker made by the latest add, kept so that a test can reach the window behind the
  // interface it handed out.
  IPtr<TTestDocker> last;
  HRESULT getProject(IPtr<IInterface>& project) override {
    // No project is reported as success with a null pointer, not as an error code.
    project = nullptr;
    return S_OK;
  }
  HRESULT getUserInterface(IPtr<IUserInterface>& ui) override {
    // This one object plays the application, the user interface and the docker list, so the
    // getters hand out itself.
    ui = this;
    return S_OK;
  }
  HRESULT getDockers(IPtr<IDockerList>& dockers) override {
    dockers = this;
    return S_OK;
  }
  HRESULT add(IPtr<IDocker>& docker) override {
    last = make<TTestDocker>();
    docker = last;
    return S_OK;
  }
  HRESULT find(const std::u16string&, IPtr<IDocker>& docker) override {
    // No docker is known by caption; the caller sees success and a null pointer.
    docker = nullptr;
    return S_OK;
  }
};

// A copy of the sample library with a few more files, the base folders pointing into it.
class FinderTest : public editor_test::TEditorTest {
 protected:
  void SetUp() override {
    fs::copy(fs::path(QUORIX_SAMPLE_LIBRARY), library.path(), fs::copy_options::recursive);
    const fs::path root = library.path() / "Библиотека";
    // The order here is the one TearDown relies on when it restores the folders by index.
    saved = {FurnitureFolder, ElementsFolder, MaterialsFolder, VariaFolder, ProjectsFolder, TemplatesFolder};
    FurnitureFolder = (root / "Мебель").string() + "/";
    ElementsFolder = (root / "Элементы").string() + "/";
    MaterialsFolder = (root / "Материалы").string() + "/";
    VariaFolder = (root / "Другое").string() + "/";
    ProjectsFolder = (library.path() / "Проекты").string() + "/";
    TemplatesFolder = (library.path() / "Шаблоны").string() + "/";
    LibraryAutoRefresh = false;
    // Gives the search for oak a second hit, one folder down and with an upper-case extension. The
    // bytes come from the copied library, so this has to follow the redirection of the folders.
    library.write("Библиотека/Материалы/Дерево/Дуб светлый.JPEG", Bytes(MaterialsFolder + "Орех.jpg"));
    // Its name starts like the hits, but its extension is not one the furniture tab takes.
    library.write("Библиотека/Мебель/Столы/Стол.txt", "");
    // A link whose name would match, and below it a link that leads back to the furniture folder;
    // following either would add hits to the expected four.
    fs::create_symlink(FurnitureFolder + "Столы/Стол письменный.meb", FurnitureFolder + "Стол ссылка.meb");
    fs::create_directory_symlink(FurnitureFolder, FurnitureFolder + "Петля");
    // The library window's tabs: all six.
    GetThreadForm()->setDirTabs(0x3F);
    application = make<TTestApplication>();
    form = std::make_unique<TFinderForm>(application.get());
    // The docker exists once the finder window has been built, since the window asks the
    // application for it.
    application->last->form.resize(454, 358);
  }
  void TearDown() override {
    // The window was built with a raw pointer to the application, so it is destroyed first.
    form.reset();
    FreeOnDemandForms();
    LibraryAutoRefresh = true;
    FurnitureFolder = saved[0];
    ElementsFolder = saved[1];
    MaterialsFolder = saved[2];
    VariaFolder = saved[3];
    ProjectsFolder = saved[4];
    TemplatesFolder = saved[5];
  }
  static std::string Bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> entries(K kind) {
    std::vector<std::string> names;
    QTreeWidgetItem* group = form->group(kind);
    // Without a group the loop does not run, so an empty result can mean no hits as well as no
    // search yet.
    for (int n = 0; group && n < group->childCount(); ++n) names.push_back(form->entryPath(group->child(n)));
    return names;
  }
  // Empty before the first search made the groups.
  std::string header(K kind) {
    QTreeWidgetItem* group = form->group(kind);
    return group ? group->text(0).toStdString() : std::string();
  }
  QTreeWidgetItem* entry(K kind, const std::string& caption) {
    QTreeWidgetItem* group = form->group(kind);
    for (int n = 0; group && n < group->childCount(); ++n)
      if (group->child(n)->text(0).toStdString() == caption) return group->child(n);
    return nullptr;
  }

  testing::TTempFolder library;
  std::array<std::string, 6> saved;
  IPtr<TTestApplication> application;
  std::unique_ptr<TFinderForm> form;
};

TEST_F(FinderTest, FindsTheStartOfNamesInEveryShownTab) {
  form->Edit()->setText("сТ");
  // The header is awaited first because no search is running right after the text is set; waiting
  // for the end alone could succeed before the search began.
  ASSERT_TRUE(QTest::qWaitFor([&] { return header(K::ltFurniture) == "Мебель (4)"; }, kPatience));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->searching(); }, kPatience));
  // Any letter case, all sub-folders, only the start of the name; links and other files are left.
  EXPECT_EQ(entries(K::ltFurniture),
            (std::vector<std::string>{
                FurnitureFolder + "Шкафы/Стеллаж.meb", FurnitureFolder + "Столы/Стол обеденный.meb",
                FurnitureFolder + "Столы/Стол письменный.meb", FurnitureFolder + "Стулья/Стул.meb"}));
  // The second column shows the folder relative to the tab's base folder, without the closing
  // slash.
  EXPECT_EQ(entry(K::ltFurniture, "Стул")->text(1).toStdString(), "Стулья");
  EXPECT_TRUE(entries(K::ltElements).empty());
  EXPECT_EQ(header(K::ltElements), "Элементы");
  // Materials of every kind the library shows, counted over all of them.
  form->Edit()->setText("дуб");
  ASSERT_TRUE(QTest::qWaitFor([&] { return header(K::ltMaterials) == "Материалы (2)"; }, kPatience));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->searching(); }, kPatience));
  // Hits are listed by name across the folders: the file in the base folder comes before the
  // longer name from the subfolder.
  EXPECT_EQ(entries(K::ltMaterials), (std::vector<std::string>{MaterialsFolder + "Дуб.bmp",
                                                               MaterialsFolder + "Дерево/Дуб светлый.JPEG"}));
  // A tab without hits returns to its caption.
  EXPECT_EQ(header(K::ltFurniture), "Мебель");
  application->last->form.show();
  form->group(K::ltMaterials)->setExpanded(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&application->last->form));
  testing::GrabForReview(application->last->form, "finder_form");
}

TEST_F(FinderTest, HiddenTabsAreNotSearchedAndNoHitMarksTheLastLetter) {
  // Clears the materials bit and leaves the other five tabs shown.
  GetThreadForm()->setDirTabs(0x3F & ~(1u << static_cast<unsigned>(K::ltMaterials)));
  form->Edit()->setText("Д");
  ASSERT_TRUE(QTest::qWaitFor([&] { return header(K::ltFurniture) == "Мебель (1)"; }, kPatience));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->searching(); }, kPatience));
  // The sample has a material starting with this letter, so an empty group shows that the tab was
  // skipped rather than searched in vain.
  EXPECT_TRUE(entries(K::ltMaterials).empty());
  EXPECT_FALSE(form->Edit()->hasSelectedText());

  form->Edit()->setText("Дxz");
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Edit()->hasSelectedText(); }, kPatience));
  // Positions count from zero: the three letters are at 0, 1 and 2, so just the last one is
  // selected and the next key typed replaces it.
  EXPECT_EQ(form->Edit()->selectionStart(), 2);
  EXPECT_EQ(form->Edit()->selectedText().toStdString(), "z");
}

// Milliseconds reached by the fake clock. The addition is atomic and returns the new value, so
// readings give 100, 200, 300 and so on, whichever thread asks.
std::atomic<std::int64_t> gFakeNow{0};
// Every reading of the clock is 100 ms later: each yield switches.
TTicksCounter::TClock::time_point SlowClock() {
  return TTicksCounter::TClock::time_point(std::chrono::milliseconds(gFakeNow += 100));
}

TEST_F(FinderTest, AKeystrokeStopsTheRunningSearch) {
  TTicksCounter::SetSource(&SlowClock);
  form->Edit()->setText("С");
  // Stored instead of asserted here: a failing ASSERT leaves the test at once and would keep the
  // fake clock installed for the tests that follow.
  const bool caught = QTest::qWaitFor([&] { return form->searching(); }, kPatience);
  form->Edit()->setText("Ст");
  EXPECT_FALSE(form->searching()) << "the old search ended with the keystroke";
  TTicksCounter::SetSource(nullptr);
  ASSERT_TRUE(caught);
  EXPECT_EQ(form->pattern(), "Ст");
  ASSERT_TRUE(QTest::qWaitFor([&] { return header(K::ltFurniture) == "Мебель (4)"; }, kPatience));
}

TEST_F(FinderTest, EnterInsertsElementsLoadsProjectsAndIgnoresMaterials) {
  editor->getViewInfo()->setOrigin(TVector_4{{1, 0, 0.5, 1}});
  form->Edit()->setText("Полка");
  ASSERT_TRUE(QTest::qWaitFor([&] { return entry(K::ltElements, "Полка") != nullptr; }, kPatience));
  form->ListView()->setCurrentItem(entry(K::ltElements, "Полка"));
  QTest::keyClick(form->ListView(), Qt::Key_Return);
  ASSERT_GT(container()->getSelection()->getCount(), 0);
  const TVector_4 centre = BoxCenter(container()->getSelectionBox());
  // The element lands with its centre on the view's origin, where one unit is 10000 in model
  // coordinates: x is 1 times 10000 and z 0.5 times 10000.
  EXPECT_NEAR(centre.x, 10000, 1);
  EXPECT_NEAR(centre.z, 5000, 1);

  // A material is not opened.
  const std::int32_t count = container()->getEntities()->getCount();
  form->Edit()->setText("Орех");
  ASSERT_TRUE(QTest::qWaitFor([&] { return entry(K::ltMaterials, "Орех") != nullptr; }, kPatience));
  form->ListView()->setCurrentItem(entry(K::ltMaterials, "Орех"));
  // The keypad's Enter, where the element above was opened with the main Return key.
  QTest::keyClick(form->ListView(), Qt::Key_Enter);
  EXPECT_EQ(container()->getEntities()->getCount(), count);

  // A project replaces the one shown; the editor keeps its file name.
  editor->setFileName("");
  form->Edit()->setText("Кухня");
  ASSERT_TRUE(QTest::qWaitFor([&] { return entry(K::ltProjects, "Кухня") != nullptr; }, kPatience));
  form->ListView()->setCurrentItem(entry(K::ltProjects, "Кухня"));
  form->ListViewDblClick();
  EXPECT_NE(container()->getEntities()->getCount(), count);
  EXPECT_EQ(editor->getFileName(), "");
}

TEST_F(FinderTest, DragsCarryAbsolutePaths) {
  form->Edit()->setText("Д");
  // Both conditions are needed: right after the text is set no search is running, but the entry is
  // not there yet.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->searching() && entry(K::ltMaterials, "Дуб"); }, kPatience));
  form->ListView()->setCurrentItem(entry(K::ltMaterials, "Дуб"));
  std::unique_ptr<CDragObject> drag = form->ListViewStartDrag();
  auto* material = dynamic_cast<CMaterialDragobject*>(drag.get());
  ASSERT_NE(material, nullptr);
  EXPECT_EQ(material->getFileName(), MaterialsFolder + "Дуб.bmp");
  form->ListView()->setCurrentItem(entry(K::ltFurniture, "Диван"));
  // The assignment destroys the first drag object, so the material pointer must not be used from
  // here on.
  drag = form->ListViewStartDrag();
  auto* model = dynamic_cast<CModelDragobject*>(drag.get());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->getFileName(), FurnitureFolder + "Диваны/Диван.meb");
  // A group header stands for a tab and not for a file, so there is nothing to drag.
  form->ListView()->setCurrentItem(form->group(K::ltFurniture));
  EXPECT_EQ(form->ListViewStartDrag(), nullptr);
}

TEST_F(FinderTest, PluginOpensItsWindowAndAnswersUnderBothIdentifiers) {
  // The plugin builds a window of its own, so the fixture's one is removed before it.
  form.reset();
  RegisterFinderPlugin();
  ASSERT_TRUE(BuiltinPluginFactory(TBuiltinPlugin::finder));
  // The slot holds a factory; calling it makes the plugin object whose interfaces are asked for
  // below.
  const IPtr<IInterface> plugin = BuiltinPluginFactory(TBuiltinPlugin::finder)();
  for (const TGUID& iid : {IPlugin::iid, INPlugin_initialize::iid, INPlugin_finalize::iid,
                           ISettingsChangedPlugin::iid, IDockerHook::iid, FinderPluginId, INPlugin::iid}) {
    EXPECT_TRUE(Supports(plugin.get(), iid));
  }
  std::string name;
  ASSERT_EQ(query<IPlugin>(plugin.get())->getName(name), S_OK);
  EXPECT_EQ(name, "Finder");
  query<INPlugin_initialize>(plugin.get())->initialize(application.get());
  ASSERT_NE(application->last, nullptr);
  IPtr<IDocker> docker;
  ASSERT_EQ(query<IDockerHook>(plugin.get())->getDocker(docker), S_OK);
  // Compared as interface pointers: the plugin has to return the very docker that the application
  // created for it.
  EXPECT_EQ(docker.get(), static_cast<IDocker*>(application->last.get()));
  IPtr<IDocker> other;
  // The second docker interface is a separate way in, yet it has to lead to the same object.
  ASSERT_EQ(query<IFinderDockerHook>(plugin.get())->getDocker(other), S_OK);
  EXPECT_EQ(other.get(), docker.get());
  EXPECT_EQ(application->last->form.caption().toStdString(), TFinderForm::Caption);
  auto* finder = dynamic_cast<finder::CPlugin*>(query<IPlugin>(plugin.get()).get());
  ASSERT_NE(finder, nullptr);
  finder->form()->Edit()->setText("Стул");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !finder->form()->searching(); }, kPatience));
  // A changed folder is followed once the settings change.
  const std::string moved = (library.path() / "Другая мебель").string() + "/";
  // The old path no longer exists, so a hit under the new one cannot come from the earlier search.
  fs::rename(FurnitureFolder, moved);
  FurnitureFolder = moved;
  ASSERT_EQ(query<ISettingsChangedPlugin>(plugin.get())->settingsChanged(nullptr), S_OK);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Looked up afresh at every poll, so no item pointer is kept while the event loop runs and
        // a new search may replace the items.
        QTreeWidgetItem* group = finder->form()->group(K::ltFurniture);
        return group && !finder->form()->searching() && group->childCount() == 1 &&
               finder->form()->entryPath(group->child(0)) == moved + "Стулья/Стул.meb";
      },
      kPatience));
  query<INPlugin_finalize>(plugin.get())->finalize(application.get());
  // Finalizing has to take the plugin's window down while the application it was built with still
  // exists.
  EXPECT_EQ(finder->form(), nullptr);
  // Empties the slot again, so the registration does not outlast this test.
  BuiltinPluginFactory(TBuiltinPlugin::finder) = nullptr;
}

}  // namespace
}  // namespace quorix
