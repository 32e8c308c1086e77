// The reports window: the project's cut list, element list, material use list and price estimate
// on four sheets; each list prints, copies and saves as delimited text, and cut plug-ins run on the
// project from the cut list's sheet.
#pragma once

#include <QCheckBox>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/types.h"
#include "prices/report/report_builder.h"
#include "prices/report/report_lists.h"
#include "render/data/print_preview_intf.h"
#include "ui/forms/vcl_forms_multimonitor.h"

class QPrinter;

namespace quorix {

class TPartsEditor;
class TLinePrinter;
class TContainer;
class TPriceInfo;

inline constexpr const char* ReportFormCaption = "Отчёты";
inline constexpr const char* ReportSaveFilter = "Текстовые файлы (*.txt);;Файлы CSV (*.csv)";

enum class TReportFlag : std::uint8_t { rfCutList, rfPartList, rfUseList, rfPriceList };
using TReportFlags = TEnumSet<TReportFlag, std::uint8_t>;

// The window's settings (section report): the list options, whether the use list's option shows,
// the caption of the cut plug-in chosen last, the comment's input mask and the page setup.
struct TReportSettings {
  TReportOptions options;
  bool useListMaterialNames = false;
  std::string cutPlugIn;
  std::string commentsMask;
  TPageSetupRec pageSetup{false, {1000, 1000, 1000, 1000}};
};
TReportSettings& ReportSettings();

class TReportForm : public TMultiMonitorForm {
 public:
  explicit TReportForm(QWidget* parent = nullptr);
  ~TReportForm() override;

  TReportFlags flags() const noexcept { return _flags; }
  // Shows exactly the sheets of the flags.
  void setFlags(TReportFlags flags);

  // Binds the window to the editor and refills the four lists from its project.
  void fillWithEditor(TPartsEditor* editor);
  // The same for a project without editor (cut plug-ins then get none).
  void fillWithProject(TContainer* project);
  // Refills, then copies every row into the report.
  void prepareReport(TPartsEditor* editor, IReportBuilder& report);

  const TReportLists& lists() const noexcept { return _lists; }
  // The list's lines: TAB-separated without quotes, or as defaultSave writes them.
  TLines listLines(TReportList list, bool csv) const;
  // The sheet's commands.
  void printList(TReportList list, QPrinter& printer);
  // One document, each list from a new page.
  void printLists(std::initializer_list<TReportList> lists, QPrinter& printer);
  void copyList(TReportList list);
  // A name ending in ".csv" gets the quoted form, any other TAB-separated lines.
  void saveList(TReportList list, const std::string& fileName);
  void copyAll();

  // The estimate sheet's commands on the focused row: add a row of the project's own, delete one,
  // change one (or the comment on the comment row).
  void insertPriceItem();
  void deletePriceItem();
  void changePriceItem();
  QMenu* priceListPopupMenu() const { return _priceListPopupMenu; }
  // The row of the focused estimate item, or none.
  TPriceData* focusedPriceRow() const;

  // The cut plug-ins' menu, rebuilt as the window shows.
  void rebuildCutMenu();
  void selectCutPlugin(int index);
  int cutPlugInIndex() const noexcept { return _cutPlugInIndex; }
  QToolButton* cutButton() const { return _cutButton; }
  QWidget* cutToolBar() const { return _cutToolBar; }
  QMenu* cutPopupMenu() const { return _cutPopupMenu; }

  QTabWidget* pageControl() const { return _pageControl; }
  QTreeWidget* listView(TReportList list) const { return _views[list]; }
  QCheckBox* cutListShowGroupCheck() const { return _cutListShowGroup; }
  QCheckBox* cutListShowPathsCheck() const { return _cutListShowPaths; }
  QCheckBox* useListShowPathsCheck() const { return _useListShowPaths; }
  QSpinBox* priceGiftSpin() const { return _priceGiftSpin; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* makeListPage(TReportList list, QStringList heads, std::initializer_list<int> widths);
  void refill();
  void fillCutList();
  void fillElementList();
  void fillUseList();
  void fillPriceList();
  void showPriceList();
  void focusPriceRow(const TPriceData* row);
  TPriceInfo* priceInfo() const;
  void optionClicked(QCheckBox* check, bool& option);
  void editComments();
  void printDialog(TReportList list);
  void saveDialog(TReportList list);
  void printAll();
  void saveAll();
  void executeCutPlugin();

  TReportLists _lists;
  TPriceEstimate _estimate;
  TSortOrder _cutListOrder, _partListOrder, _useListOrder, _priceListOrder;
  TPartsEditor* _editor = nullptr;
  TContainer* _project = nullptr;
  TReportFlags _flags;
  int _cutPlugInIndex = -1;

  QTabWidget* _pageControl = nullptr;
  QWidget* _pages[ReportListCount] = {};
  QTreeWidget* _views[ReportListCount] = {};
  QCheckBox* _cutListShowGroup = nullptr;
  QCheckBox* _cutListShowPaths = nullptr;
  QCheckBox* _useListShowPaths = nullptr;
  QSpinBox* _priceGiftSpin = nullptr;
  QWidget* _cutToolBar = nullptr;
  QToolButton* _cutButton = nullptr;
  QMenu* _cutPopupMenu = nullptr;
  QMenu* _priceListPopupMenu = nullptr;
  QAction* _deletePriceItem = nullptr;
  QAction* _changePriceItem = nullptr;
};

TReportForm* GetReportForm();

}  // namespace quorix
