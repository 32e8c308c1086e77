/*
 * Drives the library's open and save dialog against a temporary copy of the sample library. A test
 * picks a kind with setKind, which sets the tabs, texts, default extension and mode, and then
 * chooses a folder or types a name. getFileName joins the two, and OKButtonClick checks the
 * result, then closes the dialog, enters a folder or shows a message box, which TBoxes answers.
 * The base folders and library settings are globals, so the copy has to be in place before the
 * form is built and has to outlive it.
 */
#include "library/dialogs/lib_open_form.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "core/config/paths.h"
#include "editor/forms/form_slots.h"
#include "library/model/libitems.h"
#include "support/grab_for_review.h"
#include "support/library_list_waits.h"
#include "support/temp_folder.h"
#include "support/wait_for.h"
#include "ui/forms/create_form.h"
#include "ui/forms/mbox.h"
#include "ui/forms/nc_sync.h"
#include "ui/forms/vcl_forms_overlay.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
// Waits end as soon as their condition holds; the bound only matters on a loaded machine.
constexpr int kPatience = 30000;
using K = TLibraryTabKind;
using Kind = TLibOpenFormKind;

// A copy of the sample library the test may change, with the base folders pointing into it.
class TLibraryCopy {
 public:
  TLibraryCopy() {
    const fs::path source = fs::path(QUORIX_SAMPLE_LIBRARY);
    fs::copy(source, folder.path(), fs::copy_options::recursive);
    const fs::path library = folder.path() / "Библиотека";
    // The destructor restores by position, so both lists must keep the same order.
    saved = {FurnitureFolder, ElementsFolder, MaterialsFolder, VariaFolder, ProjectsFolder, TemplatesFolder};
    // The base folders end in a slash, since file names are appended to them directly.
    FurnitureFolder = (library / "Мебель").string() + "/";
    ElementsFolder = (library / "Элементы").string() + "/";
    MaterialsFolder = (library / "Материалы").string() + "/";
    VariaFolder = (library / "Другое").string() + "/";
    // Makes sure the folder of this tab exists; the call changes nothing when it is already there.
    fs::create_directories(VariaFolder);
    ProjectsFolder = (folder.path() / "Проекты").string() + "/";
    TemplatesFolder = (folder.path() / "Шаблоны").string() + "/";
  }
  // Points the globals back while the copy still exists; the folder member goes only after this
  // body.
  ~TLibraryCopy() {
    FurnitureFolder = saved[0];
    ElementsFolder = saved[1];
    MaterialsFolder = saved[2];
    VariaFolder = saved[3];
    ProjectsFolder = saved[4];
    TemplatesFolder = saved[5];
  }
  testing::TTempFolder folder;
  std::array<std::string, 6> saved;
};

// Records the boxes and gives the answer the test sets.
struct TBoxes {
  TBoxes() {
    // The answerer holds a pointer to this object, so a TBoxes must stay in place while installed.
    // Its destructor puts the previous answerer back.
    previous = SetMessageBoxAnswerer([this](const std::string& text, const std::string&, int flags) {
      texts.push_back(text);
      // The parameter hides the member of the same name, hence the this.
      this->flags.push_back(flags);
      return answer;
    });
  }
  ~TBoxes() { SetMessageBoxAnswerer(previous); }
  void clear() {
    texts.clear();
    flags.clear();
  }
  TMessageBoxAnswerer previous;
  std::vector<std::string> texts;
  std::vector<int> flags;
  // Read at each box, so a test can change the answer between two clicks.
  int answer = IDOK;
};

class LibOpenFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps the list from refreshing by itself, so a test that adds a folder refreshes explicitly.
    LibraryAutoRefresh = false;
    // The tab that the open and save kinds start on; it is set before the form is made.
    LibraryDefaultExportTab = K::ltVaria;
    // Made here and not earlier, because the library member must have redirected the base folders
    // first.
    form = std::make_unique<TLibOpenForm>();
  }
  void TearDown() override {
    // The dialog is destroyed while the library copy is still there, since fixture members go
    // after TearDown.
    form.reset();
    LibraryAutoRefresh = true;
  }
  // ASSERT_TRUE needs a function returning void. On failure it leaves this helper, not the test
  // that called it.
  void waitListed() { ASSERT_TRUE(testing::WaitListed(*form->listFrame(), kPatience)); }
  [[nodiscard]] bool select(const std::string& name) { return testing::SelectListed(*form, name, kPatience); }
  void type(const std::string& text) { form->NameEdit()->setText(QString::fromStdString(text)); }
  std::string shown() const { return form->NameEdit()->text().toStdString(); }

  TLibraryCopy library;
  std::unique_ptr<TLibOpenForm> form;
};

TEST_F(LibOpenFormTest, EveryKindSetsUpItsDialog) {
  struct Case {
    Kind kind;
    const char* caption;
    const char* ok;
    std::vector<std::string> tabs;
    K tab;
    const char* ext;
    TLibOpenFormMode mode;
  };
  const Case cases[] = {
      {Kind::loTemplate,
       "Выбрать шаблон",
       "Выбрать",
       {"Шаблоны"},
       K::ltTemplates,
       ".sto",
       TLibOpenFormMode::lmOpenMode},
      {Kind::loSelectMaterial,
       "Выбрать материал",
       "Выбрать",
       {"Материалы"},
       K::ltMaterials,
       ".jpg",
       TLibOpenFormMode::lmOpenMode},
      {Kind::loCloneMaterial,
       "Клонировать материал",
       "Сохранить",
       {"Материалы"},
       K::ltMaterials,
       ".jpg",
       TLibOpenFormMode::lmSaveMode},
      {Kind::loOpen,
       "Вставить из библиотеки",
       "Открыть",
       {"Мебель", "Элементы", "Другое"},
       K::ltVaria,
       ".meb",
       TLibOpenFormMode::lmOpenMode},
      {Kind::loSave,
       "Добавить в библиотеку",
       "Сохранить",
       {"Мебель", "Элементы", "Другое"},
       K::ltVaria,
       ".meb",
       TLibOpenFormMode::lmSaveMode},
  };
  EXPECT_EQ(form->caption().toStdString(), "");
  // One form goes through the kinds in turn, so each setKind must also replace what the previous
  // kind left behind.
  for (const Case& c : cases) {
    form->setKind(c.kind);
    EXPECT_EQ(form->caption().toStdString(), c.caption);
    EXPECT_EQ(form->OKButton()->text().toStdString(), c.ok);
    std::vector<std::string> tabs;
    for (int n = 0; n < form->TabControl()->count(); ++n)
      tabs.push_back(form->TabControl()->tabText(n).toStdString());
    EXPECT_EQ(tabs, c.tabs) << c.caption;
    // Open and save list this tab third, yet start on it, because SetUp made it the default.
    EXPECT_EQ(form->getDirTab(), c.tab) << c.caption;
    EXPECT_EQ(form->defaultExt(), c.ext);
    EXPECT_EQ(form->mode(), c.mode);
    EXPECT_EQ(form->getObjectType(), TabObjectType(c.tab));
  }
  // The template kind shows large icons; the others keep the size.
  form->setIconSize(TLibraryIconSize::is_32);
  // The size set just before is 32, so 80 afterwards comes from the template kind. Going on to the
  // open kind does not bring 32 back.
  form->setKind(Kind::loTemplate);
  EXPECT_EQ(form->getIconSize(), TLibraryIconSize::is_80);
  form->setKind(Kind::loOpen);
  EXPECT_EQ(form->getIconSize(), TLibraryIconSize::is_80);
  EXPECT_FALSE(form->pluginsEnabled());
  EXPECT_EQ(form->getViewKind(), TLibraryViewKind::vkIcon);
}

TEST_F(LibOpenFormTest, FileNameComposesAndSplitsNames) {
  form->setKind(Kind::loSave);
  form->setDirTab(K::ltFurniture);
  const std::string list = form->libraryView()->getDirectory();
  ASSERT_EQ(list, FurnitureFolder);
  struct Typed {
    const char* text;
    std::string fileName;
  };
  // An empty text gives an empty name, not the bare folder. An extension that is not accepted
  // counts as part of the name, so a.txt becomes a.txt.meb.
  const Typed typed[] = {
      {"", ""},
      {"name", list + "name.meb"},
      {"X.MEB", list + "X.MEB"},  // an accepted extension in any case gets no second one
      {"a.sto", list + "a.sto"},  // another accepted extension is kept
      {"a.txt", list + "a.txt.meb"},
  };
  for (const Typed& t : typed) {
    type(t.text);
    EXPECT_EQ(form->getFileName(), t.fileName) << t.text;
  }

  // A path in the elements folder selects that tab and folder; the default extension is not shown.
  form->setFileName(ElementsFolder + "Полка.MEB");
  EXPECT_EQ(form->getDirTab(), K::ltElements);
  EXPECT_EQ(shown(), "Полка");
  // The typed .MEB was dropped from the field as the default extension, so the composed name ends
  // in the standard .meb.
  EXPECT_EQ(form->getFileName(), ElementsFolder + "Полка.meb");
  form->setFileName(FurnitureFolder + "Стулья/Стул.meb");
  EXPECT_EQ(form->getDirTab(), K::ltFurniture);
  // The combo box gives the folder relative to the base folder of the tab, with a closing slash.
  EXPECT_EQ(form->DirectoryComboBox()->getDirectory(), "Стулья/");
  // The base folders compare ignoring case.
  std::string upper = ElementsFolder;
  // The folder name is Cyrillic, so a comparison that folds only Latin letters would fail here.
  upper.replace(upper.find("Элементы"), std::string("Элементы").size(), "ЭЛЕМЕНТЫ");
  form->setFileName(upper + "Щит.meb");
  EXPECT_EQ(form->getDirTab(), K::ltElements);
  // A path outside every base folder changes only the name.
  form->setFileName("/elsewhere/deep/Чужой.meb");
  EXPECT_EQ(form->getDirTab(), K::ltElements);
  EXPECT_EQ(form->DirectoryComboBox()->getDirectory(), "");
  EXPECT_EQ(shown(), "Чужой");
  // Not the default extension of this kind, so it stays visible; if it were hidden, composing the
  // name would add .meb instead.
  form->setFileName("Другой.sto");
  EXPECT_EQ(shown(), "Другой.sto");
  form->setFileName("");
  EXPECT_EQ(shown(), "");

  // Material names are relative to the materials folder.
  form->setKind(Kind::loCloneMaterial);
  type("Дуб2");
  // For materials the result leaves out the base folder but still gets the default extension. An
  // accepted one such as .PNG is kept as typed.
  EXPECT_EQ(form->getFileName(), "Дуб2.jpg");
  type("Плитка.PNG");
  EXPECT_EQ(form->getFileName(), "Плитка.PNG");
  fs::create_directories(MaterialsFolder + "Дерево");
  form->DirectoryComboBox()->refresh();  // as the folder watch would
  form->setFileName("Дерево/Ясень.jpg");
  EXPECT_EQ(form->DirectoryComboBox()->getDirectory(), "Дерево/");
  EXPECT_EQ(shown(), "Ясень");
  EXPECT_EQ(form->getFileName(), "Дерево/Ясень.jpg");
}

TEST_F(LibOpenFormTest, AcceptanceAsksRefusesAndCloses) {
  TBoxes boxes;
  form->setKind(Kind::loSave);
  form->setDirTab(K::ltFurniture);
  form->DirectoryComboBox()->setDirectory("Стулья/");
  // The dialog is shown without a modal loop, so its visibility tells whether a click accepted the
  // name.
  form->show();
  // Saving over an existing file asks; No keeps the dialog open, Yes closes it with OK.
  type("Стул");
  boxes.answer = IDNO;
  form->OKButtonClick();
  ASSERT_EQ(boxes.texts.size(), 1u);
  // The question names the file with the extension that was added, not the text as typed.
  EXPECT_EQ(boxes.texts[0], FormatText(kFileExistsText, {"Стул.meb"}));
  EXPECT_EQ(boxes.flags[0], MB_YESNO | MB_ICONWARNING);
  EXPECT_TRUE(form->isVisible());
  boxes.answer = IDYES;
  form->OKButtonClick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->modalResult(), mrOk);
  // A new name closes without asking.
  boxes.clear();
  type("Новый стул");
  form->OKButtonClick();
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_EQ(form->getFileName(), FurnitureFolder + "Стулья/Новый стул.meb");

  // Names that are no plain file names are refused with the invalid-name box.
  for (const char* bad : {"a?b", "../x", "a/b", "a\\b", "..", "."}) {
    boxes.clear();
    // Shown again for each name, since the accepted name before the loop closed the dialog.
    form->show();
    type(bad);
    form->OKButtonClick();
    ASSERT_EQ(boxes.texts.size(), 1u) << bad;
    EXPECT_EQ(boxes.texts[0], kInvalidFileName) << bad;
    EXPECT_TRUE(form->isVisible()) << bad;
  }
  // Nor does a name given to the acceptance leave the tab's folder.
  boxes.clear();
  // The last part is a plain file name, but the path climbs out of the furniture folder into the
  // elements one, so it is refused as well.
  form->openItem(FurnitureFolder + "../Элементы/Полка.meb");
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], kInvalidFileName);
  EXPECT_TRUE(form->isVisible());

  // Opening a missing file says so and stays open.
  form->setKind(Kind::loOpen);
  boxes.clear();
  type("Нет такого");
  form->OKButtonClick();
  ASSERT_EQ(boxes.texts.size(), 1u);
  // The typed name had no extension; the message shows the one that was looked for.
  EXPECT_EQ(boxes.texts[0], "Файл не найден: Нет такого.meb");
  EXPECT_EQ(boxes.flags[0], MB_OK | MB_ICONWARNING);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(LibOpenFormTest, EmptyNameEntersTheSelectedFolder) {
  TBoxes boxes;
  form->setKind(Kind::loOpen);
  form->setDirTab(K::ltFurniture);
  ASSERT_TRUE(select("Столы"));
  // A selected folder does not go into the name field. With the field empty, OK enters that folder
  // instead of accepting a name.
  EXPECT_EQ(shown(), "");
  form->OKButtonClick();
  EXPECT_EQ(form->DirectoryComboBox()->getDirectory(), "Столы/");
  EXPECT_TRUE(boxes.texts.empty());
  // Selecting a file takes its name; opening it accepts it.
  ASSERT_TRUE(select("Стол письменный.meb"));
  EXPECT_EQ(shown(), "Стол письменный");
  form->OKButtonClick();
  // The folder entered before is now part of the composed name.
  EXPECT_EQ(form->getFileName(), FurnitureFolder + "Столы/Стол письменный.meb");
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(LibOpenFormTest, OpenAndSaveRememberTheirTab) {
  // Takes any question the dialog may ask, so that no real box stops the test.
  TBoxes boxes;
  form->setKind(Kind::loOpen);
  EXPECT_EQ(form->getDirTab(), K::ltVaria);
  form->setDirTab(K::ltElements);
  type("Щит");
  form->OKButtonClick();
  // Accepting the name is what stores the tab; the save kind then starts on the one stored by the
  // open kind.
  EXPECT_EQ(form->lastLibTab(), K::ltElements);
  form->setKind(Kind::loSave);
  EXPECT_EQ(form->getDirTab(), K::ltElements);
  form->setDirTab(K::ltFurniture);
  type("Новый");
  form->OKButtonClick();
  // The template kind has a single tab of its own. Passing through it must not replace the
  // remembered furniture tab.
  form->setKind(Kind::loTemplate);
  form->setKind(Kind::loOpen);
  EXPECT_EQ(form->getDirTab(), K::ltFurniture);
  // A remembered tab the kind does not show gives way to its first one.
  LibraryDefaultExportTab = K::ltMaterials;
  TLibOpenForm other;
  other.setKind(Kind::loOpen);
  EXPECT_EQ(other.getDirTab(), K::ltFurniture);
}

TEST_F(LibOpenFormTest, ShownModallyUntilOk) {
  TBoxes boxes;
  form->setKind(Kind::loOpen);
  form->setFileName(ElementsFolder + "Фасад.meb");
  bool registered = false;
  // Queued before ShowModal, which does not return until the dialog closes; the lambda runs inside
  // its event loop. The form is the context object, so the call is dropped if the form is
  // destroyed first.
  QTimer::singleShot(0, form.get(), [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    waitListed();
    ASSERT_TRUE(testing::ActivateWindow(form.get()));
    // Taken while the dialog is open, because its entry is gone from the list again after closing.
    registered = std::any_of(NCSyncWindows().begin(), NCSyncWindows().end(),
                             [&](const TNCSyncRec& rec) { return rec.ncWnd == form.get(); });
    // Focus is reported only for an active window, which is why the window is activated above.
    EXPECT_EQ(QApplication::focusWidget(), form->NameEdit());
    testing::GrabForReview(*form, "library_open_dialog");
    QTest::mouseClick(form->OKButton(), Qt::LeftButton);
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_TRUE(registered);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(std::none_of(NCSyncWindows().begin(), NCSyncWindows().end(),
                           [&](const TNCSyncRec& rec) { return rec.ncWnd == form.get(); }));
  EXPECT_EQ(form->getFileName(), ElementsFolder + "Фасад.meb");
  // Cancel leaves the name as typed.
  QTimer::singleShot(0, form.get(), [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->NameEdit()->setText("Набранное");
    QTest::mouseClick(form->CancelButton(), Qt::LeftButton);
  });
  EXPECT_EQ(form->ShowModal(), mrCancel);
  // Cancelling changes the result code but does not bring the earlier name back.
  EXPECT_EQ(shown(), "Набранное");
  EXPECT_GE(form->minimumWidth(), 458);
}

TEST_F(LibOpenFormTest, MaterialDialogFillsThePickerSlot) {
  RegisterLibraryDialogs();
  ASSERT_TRUE(EditorFormSlots().selectMaterial);
  // Argument 1 gives the dialog for cloning a material and 0 the one for selecting.
  EXPECT_EQ(GetMaterialForm(1)->getKind(), Kind::loCloneMaterial);
  TMaterialForm* material = GetMaterialForm(0);
  EXPECT_EQ(material->getKind(), Kind::loSelectMaterial);
  // Repeated calls return the same form, so the calls queued below act on the dialog that the slot
  // opens.
  EXPECT_EQ(GetMaterialForm(0), material);
  QTimer::singleShot(0, material, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(material));
    // The slot was given a name with .jpg, the default extension, which the field hides; the
    // returned name has it again.
    EXPECT_EQ(material->NameEdit()->text().toStdString(), "Орех");
    testing::GrabForReview(*material, "library_material_dialog");
    material->OKButtonClick();
  });
  EXPECT_EQ(EditorFormSlots().selectMaterial("Орех.jpg"), std::optional<std::string>("Орех.jpg"));
  QTimer::singleShot(0, material, [&] { material->CancelButton()->click(); });
  // Cancelling gives no value at all, not the name that was passed in.
  EXPECT_EQ(EditorFormSlots().selectMaterial("Дуб.bmp"), std::nullopt);
  EXPECT_EQ(GetLibOpenForm(), GetLibOpenForm());
  // These dialogs are kept between calls, so they are freed here, before the fixture removes the
  // library copy.
  FreeOnDemandForms();
  // The slot is shared too and is emptied, so that later tests do not find this dialog in it.
  EditorFormSlots().selectMaterial = nullptr;
}

}  // namespace
}  // namespace quorix
