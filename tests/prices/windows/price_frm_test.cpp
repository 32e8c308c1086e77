// The estimate row's dialog: live amounts, reading back, and the sheet's commands through it.
#include "prices/windows/price_frm.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "core/base/sys_utils.h"
#include "core/config/format_settings.h"
#include "prices/model/price_inf.h"
#include "prices/model/prices.h"
#include "prices/windows/report_frm.h"
#include "scene/container/figures_container.h"
#include "support/grab_for_review.h"

namespace quorix {
namespace {

// Saves and restores three process-wide settings. The VAT rate is among them because accepting the
// dialog changes it.
class PriceFormTest : public ::testing::Test {
 protected:
  PriceFormTest() : _separator(DecimalSeparator()), _netto(PricesNetto), _rate(DefaultVATRate) {
    SetDecimalSeparator('.');
    // Typed prices are gross here, so 2 times 12.5 shows as 25.00 whatever the VAT rate.
    PricesNetto = false;
  }
  ~PriceFormTest() override {
    SetDecimalSeparator(_separator);
    PricesNetto = _netto;
    DefaultVATRate = _rate;
  }
  // Types the row's texts into the dialog once it shows, then chooses OK.
  static void typeAndAccept(TPriceForm* form, const char* name, const char* quantity, const char* price) {
    QTimer::singleShot(0, form, [=] {
      form->nameEdit()->setText(name);
      form->quantityEdit()->setText(quantity);
      form->priceEdit()->setText(price);
      form->accept();
    });
  }

 private:
  char _separator;
  bool _netto;
  float _rate;
};

TEST_F(PriceFormTest, AmountsFollowTheTypingAndOkReadsTheRowBack) {
  TPriceForm form;
  TPriceData row;
  InitPriceData(row);
  row.pdPriceVAT = 20;
  form.fillControls(row);
  form.quantityEdit()->setText("2");
  form.priceEdit()->setText("12.5");
  EXPECT_EQ(form.valueEdit()->text(), "25.00") << "the gross amount";
  // readControls works from the row passed in and returns the result, leaving that row untouched.
  EXPECT_EQ(form.vatValueEdit()->text().toStdString(), FormatPrice(form.readControls(row).pdVAT));
  form.vatEdit()->setText("abc");
  EXPECT_FLOAT_EQ(form.readControls(row).pdPriceVAT, 20) << "an unreadable rate keeps the row's";

  // editData blocks until the dialog closes, so the typing and the accept are queued beforehand.
  QTimer::singleShot(0, &form, [&] {
    form.nameEdit()->setText("Доставка");
    form.quantityEdit()->setText("1");
    form.priceEdit()->setText("300");
    form.vatEdit()->setText("10");
    // The box's index is used directly as the row type, so its entries must stand in the order of
    // TPriceType.
    form.typeComboBox()->setCurrentIndex(ptMount);
    testing::GrabForReview(form, "price_form");
    form.accept();
  });
  ASSERT_TRUE(form.editData(row));
  EXPECT_EQ(row.pdName.toUtf8(), "Доставка");
  EXPECT_EQ(row.pdType, ptMount);
  EXPECT_FLOAT_EQ(row.pdBrutto, 300);
  EXPECT_FLOAT_EQ(DefaultVATRate, 10) << "the rate entered last";
  // After a reject, editData reports false and the row keeps its name.
  QTimer::singleShot(0, &form, [&] { form.reject(); });
  const TPriceData before = row;
  EXPECT_FALSE(form.editData(row));
  EXPECT_EQ(row.pdName, before.pdName);
}

TEST_F(PriceFormTest, TheSheetAddsAndDeletesTheProjectsOwnRows) {
  CreateDefaultFormatSettings();
  TContainer* project = make<TContainer>(false);
  auto* info = static_cast<TPriceInfo*>(project->getPriceInfo());
  {
    TReportForm form;
    form.fillWithProject(project);
    // The command opens the shared dialog from GetPriceForm, so that instance is the one to
    // prepare.
    typeAndAccept(GetPriceForm(), "Монтаж", "3", "100");
    form.insertPriceItem();
    ASSERT_EQ(info->getItems().size(), 1u);
    EXPECT_EQ(info->getItems()[0]->pdFlags, pdfEditable);
    EXPECT_TRUE(info->getModified());
    const TPriceData* focused = form.focusedPriceRow();
    // The sheet shows the project's own row object, not a copy, so the pointers must be equal.
    ASSERT_EQ(focused, info->getItems()[0].get()) << "the new row is focused";
    EXPECT_FLOAT_EQ(form.lists().priceList.back()->pdBrutto, 0) << "the closing blank";
    bool totalSeen = false;
    for (const TPriceData* row : form.lists().priceList)
      if (row->pdName.toUtf8() == "ИТОГО") totalSeen = row->pdBrutto == 300;
    EXPECT_TRUE(totalSeen) << "the estimate was rebuilt";
    // Removes the focused row, which is the one just added. The nine rows left are those of an
    // empty estimate.
    form.deletePriceItem();
    EXPECT_TRUE(info->getItems().empty());
    EXPECT_EQ(form.lists().priceList.size(), 9u);
  }
  // The shared dialog is deleted by hand, while the format settings still exist.
  delete GetPriceForm();
  project->free();
  ReleaseDefaultFormatSettings();
}

}  // namespace
}  // namespace quorix
