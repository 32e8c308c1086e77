// The reports window: its lists from a project, options, copy, save, print, the cut plug-ins' menu.
#include "prices/windows/report_frm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPrinter>
#include <QTest>

#include "core/config/format_settings.h"
#include "core/runtime/papi_plugins.h"
#include "prices/model/price_inf.h"
#include "prices/print/pdf_tools.h"
#include "scene/container/figures_container.h"
#include "scene/parts/parts_flat.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "support/test_plugin_host.h"

namespace quorix {
namespace {

// A cut plug-in with just enough to be listed. Its name and caption are the same string, so one
// text serves for the button and for the remembered setting; execute() succeeds without doing
// anything.
class TCutPlugin final : public Implements<TSafeInterfacedObject, ICutPlugin> {
 public:
  explicit TCutPlugin(std::string caption) : _caption(std::move(caption)) {}
  HRESULT getName(std::string& name) override {
    name = _caption;
    return S_OK;
  }
  HRESULT getCaption(std::string& text) override {
    text = _caption;
    return S_OK;
  }
  HRESULT execute(IInterface*) override { return S_OK; }

 private:
  std::string _caption;
};

// The project holds one group "A", marked for the part list, with three boards of one size. Two
// are called "8.4" and one "Дно", so the cut list can merge the first two but not the third. The
// settings are shared and are reset for each test.
class ReportFormTest : public ::testing::Test {
 protected:
  ReportFormTest() {
    CreateDefaultFormatSettings();
    ReportSettings() = TReportSettings();
    TGroup* group = make<TGroup>();
    group->setName("A");
    group->setPartList(true);
    project->add(group);
    for (const char* name : {"8.4", "8.4", "Дно"}) {
      auto* board = static_cast<TFlatShape*>(TFlatShape::classInfo.createAt(0, 0, 0, TFace::Front));
      board->setOwner(project);
      board->setParent(group);
      // The lists show a tenth of these units: 6000, 4000 and 160 appear as 600, 400 and 16.
      board->fitToBox(TBox{0, 0, 0, 4000, 6000, 160});
      board->setName(name);
    }
  }
  ~ReportFormTest() override {
    // The fixture holds the project by a plain pointer, so it has to free it by hand.
    project->free();
    ReleaseDefaultFormatSettings();
  }

  // Made by a member initialiser, so it already exists when the constructor's body adds the group
  // to it.
  TContainer* project = make<TContainer>(false);
};

TEST_F(ReportFormTest, ListsOptionsAndCopies) {
  TReportForm form;
  form.fillWithProject(project);
  QTreeWidget* cut = form.listView(rlCutList);
  // Three boards give two rows; column 4 of the first one carries the count of 2.
  ASSERT_EQ(cut->topLevelItemCount(), 2);
  EXPECT_EQ(cut->topLevelItem(0)->text(0), "8.4");
  EXPECT_EQ(cut->topLevelItem(0)->text(4), "2") << "equal boards merged";
  form.cutListShowGroupCheck()->click();
  EXPECT_TRUE(ReportSettings().options.cutListShowGroup) << "the option is stored";
  // The row is fetched again after the click rather than kept from before, as changing the option
  // may rebuild the items.
  EXPECT_EQ(form.listView(rlCutList)->topLevelItem(0)->text(0), "A.8.4");
  form.copyList(rlCutList);
  // Every field ends with a tab, including the last. The fields after 600 and 400 are empty, so
  // the copied line has more columns than the visible row, where the count is in column 4.
  EXPECT_EQ(QApplication::clipboard()->text().split("\r\n").front(), "A.8.4\t600\t\t400\t\t16\t2\t");
  EXPECT_EQ(form.listView(rlPriceList)->topLevelItemCount(), 9) << "the empty estimate";

  // The spin box writes through to the project's price info and refills the estimate: 9 rows plus
  // two blanks, the discount and the amount to pay make 13.
  form.priceGiftSpin()->setValue(10);
  auto* info = static_cast<TPriceInfo*>(project->getPriceInfo());
  EXPECT_EQ(info->getDiscount(), 10);
  EXPECT_EQ(form.listView(rlPriceList)->topLevelItemCount(), 13)
      << "a discount row and the amount to pay, each after a blank";

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.size(), QSize(774, 551));
  testing::GrabForReview(form, "report_form");
  // The list constant also serves as the index of its page.
  form.pageControl()->setCurrentIndex(rlPriceList);
  testing::GrabForReview(form, "report_form_prices");
}

TEST_F(ReportFormTest, SavesTextOrCsvAndPrintsTheCutList) {
  TReportForm form;
  form.fillWithProject(project);
  testing::TTempFolder folder;
  // The file's extension chooses the format: .txt gives fields separated by tabs, .csv gives
  // quoted fields separated by commas. Both end a line with CR LF.
  form.saveList(rlPartList, folder.file("e.txt"));
  EXPECT_EQ(testing::TTempFolder::read(folder.file("e.txt")), "A\t1\r\n");
  form.saveList(rlPartList, folder.file("e.csv"));
  EXPECT_EQ(testing::TTempFolder::read(folder.file("e.csv")), "\"A\",\"1\"\r\n");

  QPrinter printer(QPrinter::HighResolution);
  // Printing to a PDF file needs no printer, and its text can be read back to look for column
  // headings, a board's name and a size.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(folder.file("cut.pdf")));
  form.printList(rlCutList, printer);
  const std::string text = testing::PdfText(folder.file("cut.pdf"));
  EXPECT_NE(text.find("Наименование"), std::string::npos) << text;
  EXPECT_NE(text.find("Материал"), std::string::npos) << text;
  EXPECT_NE(text.find("Дно"), std::string::npos) << text;
  EXPECT_NE(text.find("600"), std::string::npos) << text;
}

TEST_F(ReportFormTest, CutPluginsMakeTheToolBar) {
  test::THostInstalled installed;
  TReportForm form;
  form.rebuildCutMenu();
  EXPECT_TRUE(form.cutToolBar()->isHidden()) << "no cut plug-in";
  // The cast hands the host the plug-in through its ICutPlugin base.
  installed.host->add(static_cast<ICutPlugin*>(make<TCutPlugin>("Раскрой")));
  form.rebuildCutMenu();
  EXPECT_FALSE(form.cutToolBar()->isHidden());
  EXPECT_EQ(form.cutButton()->text(), "  Раскрой  ");
  EXPECT_EQ(form.cutButton()->menu(), nullptr) << "one plug-in: a plain button";
  installed.host->add(static_cast<ICutPlugin*>(make<TCutPlugin>("Второй")));
  // The setting remembers a plug-in by caption, not by position. "Второй" was added second, so the
  // rebuild selects index 1, and with two plug-ins the button gets the menu.
  ReportSettings().cutPlugIn = "Второй";
  form.rebuildCutMenu();
  EXPECT_EQ(form.cutPlugInIndex(), 1);
  EXPECT_EQ(form.cutButton()->menu(), form.cutPopupMenu());
  ReportSettings().cutPlugIn = "gone";
  form.rebuildCutMenu();
  EXPECT_EQ(form.cutPlugInIndex(), 0) << "a remembered caption that is gone";
  // Falling back to index 0 also rewrites the setting, so the caption that is gone is not looked
  // for again.
  EXPECT_EQ(ReportSettings().cutPlugIn, "Раскрой");
}

}  // namespace
}  // namespace quorix
