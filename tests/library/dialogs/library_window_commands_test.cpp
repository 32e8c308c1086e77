/*
 * Drives the library window's clone and update commands through their dialogs, against a throwaway
 * copy of the sample library. The fixture points the global base folders into that copy and
 * connects the commands to a fresh window. A test selects an entry, queues a zero-delay timer that
 * fills in and confirms the dialog, runs the command and then compares bytes on disk. The timer
 * has to be queued before the command, which comes back after the dialog has closed.
 */
#include "library/dialogs/library_window_commands.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "core/config/paths.h"
#include "library/dialogs/lib_open_form.h"
#include "library/dialogs/update_library_form.h"
#include "library/model/libitems.h"
#include "support/library_list_waits.h"
#include "support/temp_folder.h"
#include "ui/forms/create_form.h"
#include "ui/forms/mbox.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
// Waits end as soon as their condition holds; the bound only matters on a loaded machine.
constexpr int kPatience = 30000;
using K = TLibraryTabKind;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LibraryWindowCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(QUORIX_SAMPLE_LIBRARY) / "Библиотека", folder.path(), fs::copy_options::recursive);
    // The base folders are process-wide, so they are saved before being redirected; TearDown puts
    // them back by index, 0 for furniture and 1 for materials.
    saved = {FurnitureFolder, MaterialsFolder};
    // The closing slash matters: the tests append relative names straight to the folder.
    FurnitureFolder = (folder.path() / "Мебель").string() + "/";
    MaterialsFolder = (folder.path() / "Материалы").string() + "/";
    LibraryAutoRefresh = false;
    form = std::make_unique<TThreadForm>();
    ConnectLibraryWindowCommands(*form);
  }
  void TearDown() override {
    // The window goes first, while the folders it was showing are still the configured ones.
    form.reset();
    FreeOnDemandForms();
    LibraryAutoRefresh = true;
    FurnitureFolder = saved[0];
    MaterialsFolder = saved[1];
  }
  [[nodiscard]] bool select(const std::string& name) { return testing::SelectListed(*form, name, kPatience); }

  testing::TTempFolder folder;
  std::array<std::string, 2> saved;
  std::unique_ptr<TThreadForm> form;
};

TEST_F(LibraryWindowCommandsTest, CloneCopiesTheMaterialUnderTheNewName) {
  form->setDirTab(K::ltMaterials);
  ASSERT_TRUE(select("Дуб.bmp"));
  // Runs inside the dialog's own event loop; with the form as context, it is dropped if the form
  // dies first.
  QTimer::singleShot(0, form.get(), [] {
    TMaterialForm* dialog = GetMaterialForm(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->NameEdit()->text().toStdString(), "Дуб.bmp");
    dialog->NameEdit()->setText("Дуб копия");
    dialog->OKButtonClick();
  });
  form->action("CloneItem")->trigger();
  // The copy keeps the source's extension, not the dialog's default one.
  EXPECT_EQ(Bytes(MaterialsFolder + "Дуб копия.bmp"), Bytes(MaterialsFolder + "Дуб.bmp"));
  EXPECT_FALSE(fs::exists(MaterialsFolder + "Дуб копия.jpg"));

  // Over an existing file the copy fails and changes nothing, even when the user agreed.
  const std::string before = Bytes(MaterialsFolder + "Плитка.bmp");
  // Answers yes to whatever is asked, so a refused overwrite question cannot be the reason why the
  // target stays unchanged.
  const auto previous =
      SetMessageBoxAnswerer([](const std::string&, const std::string&, int) { return IDYES; });
  QTimer::singleShot(0, form.get(), [] {
    TMaterialForm* dialog = GetMaterialForm(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->NameEdit()->setText("Плитка.bmp");
    dialog->OKButtonClick();
  });
  CloneItemClick(*form);
  SetMessageBoxAnswerer(previous);
  EXPECT_EQ(Bytes(MaterialsFolder + "Плитка.bmp"), before);
}

TEST_F(LibraryWindowCommandsTest, UpdateRunsOnTheSelectedFolder) {
  const std::string chair = FurnitureFolder + "Стулья/Стул.meb";
  const std::string table = FurnitureFolder + "Столы/Стол письменный.meb";
  ASSERT_TRUE(select("Стулья"));
  QTimer::singleShot(0, form.get(), [] {
    TUpdateLibraryForm* dialog = GetUpdateLibraryForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->DirectoryEdit()->text().toStdString(), "Мебель/Стулья/");
    // The last entry of the list is expected to be Version329, the name looked for in the chair's
    // bytes below.
    dialog->VersionComboBox()->setCurrentIndex(dialog->VersionComboBox()->count() - 1);
    dialog->OKButton()->click();
  });
  // A file in a sibling folder, read beforehand, shows that the update stayed inside the selected
  // one.
  const std::string tableBefore = Bytes(table);
  form->action("UpdateItem")->trigger();
  EXPECT_NE(Bytes(chair).find("Version329"), std::string::npos);
  EXPECT_EQ(Bytes(table), tableBefore);
}

}  // namespace
}  // namespace quorix
