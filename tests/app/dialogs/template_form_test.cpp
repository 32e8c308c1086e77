/*
 * Checks the shared template window and the function that asks for a new project's template.
 * ChooseProjectTemplate blocks in the modal window, so each answer is queued with a zero timer
 * before the call. It returns the full path of the chosen file, or nothing on Cancel.
 */
#include "app/dialogs/template_form.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "core/config/paths.h"
#include "support/grab_for_review.h"
#include "ui/forms/vcl_forms_overlay.h"

namespace quorix {
namespace {

TEST(TemplateFormTest, TheLibraryDialogFixedToTemplates) {
  TTemplateForm* form = GetTemplateForm();
  EXPECT_EQ(form, GetTemplateForm());
  EXPECT_EQ(form->getKind(), TLibOpenFormKind::loTemplate);
  EXPECT_EQ(form->windowTitle().toStdString(), LibOpenFormKindRow(TLibOpenFormKind::loTemplate).caption);
}

TEST(TemplateFormTest, ANewProjectTakesTheChosenTemplate) {
  std::filesystem::create_directories(TemplatesFolder);
  const std::string kitchen = TemplatesFolder + "Кухня.sto";
  std::ofstream(kitchen, std::ios::binary) << "PSTS";
  TTemplateForm* form = GetTemplateForm();
  // Leaves a name from an earlier use, which opening the window must clear.
  form->setFileName(kitchen);
  // Starts non-empty, so the later check fails if the handler never ran.
  QString cleared = "not shown";
  QTimer::singleShot(0, form, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    cleared = form->NameEdit()->text();
    // Just the bare name is entered; the folder and the .sto extension are added to reach the
    // expected path.
    form->NameEdit()->setText("Кухня");
    testing::GrabForReview(*form, "template_form");
    form->OKButton()->click();
  });
  EXPECT_EQ(ChooseProjectTemplate(), kitchen);
  EXPECT_TRUE(cleared.isEmpty());
  QTimer::singleShot(0, form, [&] { form->CancelButton()->click(); });
  EXPECT_EQ(ChooseProjectTemplate(), std::nullopt);
  std::filesystem::remove(kitchen);
}

}  // namespace
}  // namespace quorix
