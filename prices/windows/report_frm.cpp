/*
 * Computes four lists from a project container (cut list, elements, used materials, price
 * estimate) and shows each on its own tab, with printing, copying and saving. refill rebuilds
 * _lists from _project, and the output commands read _lists rather than the widgets, so they give
 * the order and options of the last fill. The price rows are raw pointers, partly to rows owned by
 * the project's TPriceInfo, so a change to those items has to be followed by fillPriceList.
 * Options, page setup and the chosen cut plug-in live in the shared ReportSettings and outlast the
 * form. The cut plug-in button works only when the form was filled from an editor.
 */
#include "prices/windows/report_frm.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "core/base/exception_log.h"
#include "core/runtime/generators.h"
#include "core/runtime/papi_plugins.h"
#include "editor/hooks/automation_slot.h"
#include "editor/partsed.h"
#include "prices/model/price_inf.h"
#include "prices/model/tarvello.h"
#include "prices/print/line_print.h"
#include "prices/print/page_setup.h"
#include "prices/windows/price_frm.h"
#include "scene/container/figures_container.h"
#include "ui/forms/create_form.h"

namespace quorix {

namespace {

TReportForm* gReportForm = nullptr;

// Takes the text as UTF-8, the encoding QString::fromStdString expects.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Draws the estimate's separator lines above the rows that carry them and highlighted rows in red.
class TPriceRowDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The flags come from Qt::UserRole of the very cell being painted, so showPriceList has to store
  // them in each column. The separator is drawn after the cell, since the cell's own background
  // would cover it, and the pieces along the top edges join into one line across the row.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto flags = static_cast<TPriceDataFlags>(index.data(Qt::UserRole).toInt());
    QStyleOptionViewItem shown = option;
    if (flags & pdfHighLight) shown.palette.setColor(QPalette::Text, Qt::red);
    QStyledItemDelegate::paint(painter, shown, index);
    if (flags & pdfSeparator) {
      painter->save();
      // pdfDoubleSeparator only selects the colour and draws nothing without pdfSeparator: both
      // flags give a black line, pdfSeparator alone a light grey one.
      painter->setPen((flags & pdfDoubleSeparator) ? QColor(Qt::black) : QColor(192, 192, 192));
      painter->drawLine(option.rect.left(), option.rect.top(), option.rect.right(), option.rect.top());
      painter->restore();
    }
  }
};

QPushButton* Button(const char* text, QWidget* parent, QBoxLayout* layout) {
  auto* button = new QPushButton(text, parent);
  layout->addWidget(button);
  return button;
}

}  // namespace

// One instance for the whole process, made on the first call. It is handed out by reference, so
// optionClicked and selectCutPlugin change the settings that the next form will read.
TReportSettings& ReportSettings() {
  static TReportSettings settings;
  return settings;
}

TReportForm::TReportForm(QWidget* parent) : TMultiMonitorForm(parent) {
  setWindowTitle(ReportFormCaption);
  setWindowFlags((windowFlags() | Qt::WindowMaximizeButtonHint) & ~Qt::WindowMinimizeButtonHint);
  setMinimumSize(620, 300);
  resize(774, 551);
  auto* layout = new QVBoxLayout(this);
  _pageControl = new QTabWidget(this);
  _pageControl->setUsesScrollButtons(false);
  layout->addWidget(_pageControl);

  // The pages come first because makeListPage also creates the check boxes, the discount spin box
  // and the cut tool bar that the rest of the constructor and the fill methods use.
  _pages[rlCutList] =
      makeListPage(rlCutList, {"Наименование", "Длина", "Ширина", "Толщина", "Количество", "материал"},
                   {0, 70, 70, 65, 60, 167});
  _pages[rlPartList] = makeListPage(rlPartList, {"Наименование", "Количество"}, {0, 75});
  _pages[rlUseList] = makeListPage(rlUseList, {"Наименование", "Количество", "Ед.изм."}, {0, 75, 60});
  _pages[rlPriceList] = makeListPage(rlPriceList,
                                     {"группа", "Наименование", "Количество", "Ед.изм.", "Цена с НДС",
                                      "Сумма без НДС", "НДС, %", "НДС", "Сумма с НДС"},
                                     {70, 0, 65, 50, 60, 60, 50, 55, 60});
  QTreeWidget* prices = _views[rlPriceList];
  prices->setItemDelegate(new TPriceRowDelegate(prices));
  _priceListPopupMenu = new QMenu(prices);
  _priceListPopupMenu->addAction("Добавить", this, [this] { insertPriceItem(); });
  _deletePriceItem = _priceListPopupMenu->addAction("Удалить", this, [this] { deletePriceItem(); });
  _priceListPopupMenu->addSeparator();
  _changePriceItem = _priceListPopupMenu->addAction("Изменить", this, [this] { changePriceItem(); });
  connect(_priceListPopupMenu, &QMenu::aboutToShow, this, [this] {
    const TPriceData* row = focusedPriceRow();
    _deletePriceItem->setEnabled(row && (row->pdFlags & pdfEditable));
    // A comment row can be changed but not deleted: changePriceItem opens the comments dialog for
    // it, while deletePriceItem accepts only pdfEditable rows.
    _changePriceItem->setEnabled(row && (row->pdFlags & (pdfEditable | pdfComment)));
  });
  prices->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(prices, &QWidget::customContextMenuRequested, this, [this, prices](const QPoint& at) {
    _priceListPopupMenu->popup(prices->viewport()->mapToGlobal(at));
  });
  // A double click on a row that is neither editable nor a comment does nothing, as
  // changePriceItem checks the flags itself.
  connect(prices, &QTreeWidget::itemDoubleClicked, this, [this] { changePriceItem(); });
  // Tabs are added in the order of TReportList, so a list's value is also its tab index; setFlags
  // and setCurrentIndex depend on that.
  for (int list = 0; list < ReportListCount; ++list)
    _pageControl->addTab(_pages[list], QString::fromUtf8(ReportListTexts[list].name.data(),
                                                         int(ReportListTexts[list].name.size())));

  auto* buttons = new QHBoxLayout;  // ReportBtnPanel
  connect(Button("Настройка страницы...", this, buttons), &QPushButton::clicked, this, [this] {
    QPrinter printer;
    ExecutePageSetup(ReportSettings().pageSetup, printer);
  });
  connect(Button("Печатать всё...", this, buttons), &QPushButton::clicked, this, [this] { printAll(); });
  connect(Button("Копировать всё", this, buttons), &QPushButton::clicked, this, [this] { copyAll(); });
  connect(Button("Сохранить всё...", this, buttons), &QPushButton::clicked, this, [this] { saveAll(); });
  buttons->addStretch();
  QPushButton* ok = Button("OK", this, buttons);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addLayout(buttons);

  const TReportSettings& settings = ReportSettings();
  // setChecked does not emit clicked, the signal the check boxes are connected to, so loading the
  // settings here starts no refill.
  _cutListShowGroup->setChecked(settings.options.cutListShowGroup);
  _cutListShowPaths->setChecked(settings.options.cutListShowPaths);
  _useListShowPaths->setChecked(settings.options.useListShowPaths);
  _useListShowPaths->setVisible(settings.useListMaterialNames);
  _lists.options = settings.options;
  // Has to follow the addTab loop, because setTabVisible needs the tabs to exist.
  setFlags(
      {TReportFlag::rfCutList, TReportFlag::rfPartList, TReportFlag::rfUseList, TReportFlag::rfPriceList});
  _pageControl->setCurrentIndex(rlCutList);
  ok->setFocus();
}

TReportForm::~TReportForm() {
  for (QTreeWidget* view : _views) view->clear();
  _estimate.clear();
}

// Builds one tab's page and stores its view in _views[list]. The widths go with the heads by
// position: a positive width is set in pixels, and 0 makes the column stretch, so {0, 75} gives a
// name column that takes the free space beside a 75 pixel count.
QWidget* TReportForm::makeListPage(TReportList list, QStringList heads, std::initializer_list<int> widths) {
  auto* page = new QWidget(_pageControl);
  auto* layout = new QVBoxLayout(page);
  auto* view = new QTreeWidget(page);
  view->setRootIsDecorated(false);
  view->setUniformRowHeights(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setHeaderLabels(heads);
  int column = 0;
  for (const int width : widths) {
    if (width > 0)
      view->header()->resizeSection(column, width);
    else
      view->header()->setSectionResizeMode(column, QHeaderView::Stretch);
    ++column;
  }
  // A tree's header stretches its last column by default, which would override the width given for
  // it and compete with the column marked 0.
  view->header()->setStretchLastSection(false);
  _views[list] = view;
  layout->addWidget(view);

  auto* options = new QHBoxLayout;
  if (list == rlCutList) {
    _cutListShowGroup = new QCheckBox("Показать наименования групп", page);
    _cutListShowPaths = new QCheckBox("Показать путь к папке материалов", page);
    options->addWidget(_cutListShowGroup);
    options->addWidget(_cutListShowPaths);
    // The option is looked up in ReportSettings at the time of the click and passed by reference,
    // so optionClicked writes straight into the shared settings.
    connect(_cutListShowGroup, &QCheckBox::clicked, this,
            [this] { optionClicked(_cutListShowGroup, ReportSettings().options.cutListShowGroup); });
    connect(_cutListShowPaths, &QCheckBox::clicked, this,
            [this] { optionClicked(_cutListShowPaths, ReportSettings().options.cutListShowPaths); });
  }
  auto* buttons = new QHBoxLayout;
  connect(Button("Печать", page, buttons), &QPushButton::clicked, this, [this, list] { printDialog(list); });
  connect(Button("Копировать", page, buttons), &QPushButton::clicked, this, [this, list] { copyList(list); });
  connect(Button("Сохранить...", page, buttons), &QPushButton::clicked, this,
          [this, list] { saveDialog(list); });
  if (list == rlUseList) {
    _useListShowPaths = new QCheckBox("Показать путь к папке материалов", page);
    buttons->addWidget(_useListShowPaths);
    connect(_useListShowPaths, &QCheckBox::clicked, this,
            [this] { optionClicked(_useListShowPaths, ReportSettings().options.useListShowPaths); });
  }
  if (list == rlPriceList) {
    connect(Button("Примечание...", page, buttons), &QPushButton::clicked, this, [this] { editComments(); });
    buttons->addWidget(new QLabel("СКИДКА", page));
    _priceGiftSpin = new QSpinBox(page);
    _priceGiftSpin->setRange(-100, 100);
    buttons->addWidget(_priceGiftSpin);
    buttons->addWidget(new QLabel("%", page));
    connect(_priceGiftSpin, &QSpinBox::valueChanged, this, [this](int percent) {
      // The price info is fetched on each change because the project can be replaced while the
      // form lives. An unchanged percentage returns early and so does not mark the project's
      // prices as modified.
      auto* info = _project ? dynamic_cast<TPriceInfo*>(_project->getPriceInfo()) : nullptr;
      if (!info || info->getDiscount() == percent) return;
      info->setDiscount(percent);
      info->setModified(true);
      fillPriceList();
    });
  }
  buttons->addStretch();
  if (list == rlCutList) {
    _cutToolBar = new QWidget(page);
    auto* bar = new QHBoxLayout(_cutToolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    _cutButton = new QToolButton(_cutToolBar);
    _cutPopupMenu = new QMenu(_cutButton);
    bar->addWidget(_cutButton);
    connect(_cutButton, &QToolButton::clicked, this, [this] { executeCutPlugin(); });
    buttons->addWidget(_cutToolBar);
    // Stays hidden until rebuildCutMenu finds a plug-in with a readable caption.
    _cutToolBar->hide();
  }
  layout->addLayout(options);
  layout->addLayout(buttons);
  return page;
}

// Each tab index is cast to a TReportFlag, so the flags must keep the same numbering as
// TReportList. Only the tabs are hidden: the lists are still filled, and printAll, copyAll and
// saveAll still include them.
void TReportForm::setFlags(TReportFlags flags) {
  _flags = flags;
  for (int list = 0; list < ReportListCount; ++list)
    _pageControl->setTabVisible(list, flags.contains(static_cast<TReportFlag>(list)));
}

// The editor is stored last because fillWithProject resets _editor to null. A null editor gives a
// null project and therefore empty lists.
void TReportForm::fillWithEditor(TPartsEditor* editor) {
  fillWithProject(editor ? editor->getContainer() : nullptr);
  _editor = editor;
}

// Shows all four tabs again, so a caller that wants fewer has to call setFlags after this. With no
// editor set, the cut plug-in button has nothing to run on.
void TReportForm::fillWithProject(TContainer* project) {
  setFlags(
      {TReportFlag::rfCutList, TReportFlag::rfPartList, TReportFlag::rfUseList, TReportFlag::rfPriceList});
  _editor = nullptr;
  _project = project;
  refill();
}

// Goes through the same fill as the visible form, so the report gets the lists with the current
// options and sort orders; the form need not be shown.
void TReportForm::prepareReport(TPartsEditor* editor, IReportBuilder& report) {
  fillWithEditor(editor);
  CopyIntoReport(_lists, report);
}

// The options are copied into the fresh _lists before the fills, which read them from there. The
// old rows and estimate go even when there is no project, so nothing of the previous one stays on
// view.
void TReportForm::refill() {
  _lists = TReportLists();
  _lists.options = ReportSettings().options;
  for (QTreeWidget* view : _views) view->clear();
  _estimate.clear();
  if (_project) {
    fillCutList();
    fillUseList();
    fillElementList();
    fillPriceList();
  }
}

// Needs a project. The list is made and sorted again on each call because the sort also takes the
// options, so a clicked check box can change the order as well as the texts.
void TReportForm::fillCutList() {
  _lists.cutList = MakeCutList(*_project);
  SortCutList(_lists.cutList, _cutListOrder, _lists.options);
  QTreeWidget* view = _views[rlCutList];
  view->clear();
  for (const TCutListItem& item : _lists.cutList) {
    auto* row = new QTreeWidgetItem(
        view, {Q(CutListName(item, _lists.options)), Q(item.clLengthS), Q(item.clWidthS), Q(item.clDepthS),
               QString::number(item.clCount), Q(CutListMaterial(item, _lists.options))});
    for (int column = 1; column <= 4; ++column)
      row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
}

// Unlike the other fills this one does not clear its view: it relies on refill having done so, and
// a second call on its own would append the rows twice.
void TReportForm::fillElementList() {
  _lists.elementList = MakeElementList(*_project);
  SortElementList(_lists.elementList, _partListOrder);
  for (const TElementListItem& item : _lists.elementList) {
    auto* row = new QTreeWidgetItem(_views[rlPartList], {Q(item.caption), QString::number(item.count)});
    row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  }
}

// The rows are cut from the lines WriteUseList produces, with the same arguments as in listLines,
// so the view shows what copying and saving as text give. MakeUseList takes the options, hence a
// clicked path option needs the whole list made again.
void TReportForm::fillUseList() {
  _lists.useList = MakeUseList(*_project, _lists.options);
  SortUseList(_lists.useList, _useListOrder);
  QTreeWidget* view = _views[rlUseList];
  view->clear();
  TLines lines;
  WriteUseList(_lists.useList, lines, "", '\t', "");
  for (const std::string& line : lines) {
    const QStringList fields = Q(line).split('\t');
    // The piece unit's text starts with a TAB, which makes a fourth, empty-led field.
    auto* row =
        new QTreeWidgetItem(view, {fields.value(0), fields.value(1), fields.mid(2).join("").trimmed()});
    row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  }
}

// Needs a project; callers check that first. Base rows and the project's own rows are collected
// and sorted together before BuildPriceEstimate runs on them. The resulting pointers in
// _lists.priceList replace the old ones, which must not be used after _estimate.clear().
void TReportForm::fillPriceList() {
  TContainer* project = _project;
  auto* info = dynamic_cast<TPriceInfo*>(project->getPriceInfo());
  _estimate.clear();
  MakeBasePriceRows(*project, _estimate);
  if (info) {
    for (const auto& own : info->getItems()) _estimate.addOwnRow(own.get());
    // The spin box is limited to -100..100. Without the blocker a stored discount of 150 would be
    // clipped to 100, and the valueChanged handler would write 100 back, mark the prices modified
    // and enter this method again.
    const QSignalBlocker blocker(_priceGiftSpin);
    _priceGiftSpin->setValue(info->getDiscount());
  }
  _estimate.sort(_priceListOrder);
  _estimate.BuildPriceEstimate(info, project->getProjectInfo(), GetGiftMapper());
  _lists.priceList = _estimate.getRows();
  showPriceList();
}

// Adds one top-level item for each entry of _lists.priceList, in the same order; focusPriceRow
// uses the index in one as the index in the other.
void TReportForm::showPriceList() {
  QTreeWidget* view = _views[rlPriceList];
  view->clear();
  for (const TPriceData* row : _lists.priceList) {
    QStringList texts;
    // Generated rows carry sums only, so group, quantity, unit, price and VAT rate stay blank.
    // Both branches must give nine texts to match the header.
    if (row->pdFlags & pdfAutoCalc) {
      texts = {"",
               Q(row->pdName.toUtf8()),
               "",
               "",
               "",
               Q(FormatPrice(row->pdNetto)),
               "",
               Q(FormatPrice(row->pdVAT)),
               Q(FormatPrice(row->pdBrutto))};
    } else {
      texts = {Q(std::string(PriceGroupNames[row->pdType])),
               Q(row->pdName.toUtf8()),
               QString::number(row->pdQuantity, 'f', 2),
               Q(std::string(MeasureNames[row->pdMeasure])).trimmed(),
               Q(FormatPrice(row->pdPrice)),
               Q(FormatPrice(row->pdNetto)),
               Q(FormatVATRate(row->pdPriceVAT)),
               Q(FormatPrice(row->pdVAT)),
               Q(FormatPrice(row->pdBrutto))};
    }
    auto* item = new QTreeWidgetItem(view, texts);
    for (int column = 0; column < texts.size(); ++column)
      item->setData(column, Qt::UserRole, int(row->pdFlags));
    for (const int column : {2, 4, 5, 6, 7, 8})
      item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
}

TPriceInfo* TReportForm::priceInfo() const {
  return _project ? dynamic_cast<TPriceInfo*>(_project->getPriceInfo()) : nullptr;
}

TPriceData* TReportForm::focusedPriceRow() const {
  const QTreeWidgetItem* item = _views[rlPriceList]->currentItem();
  if (!item) return nullptr;
  const int index = item->data(0, Qt::UserRole + 1).toInt();
  return index >= 0 && index < static_cast<int>(_lists.priceList.size()) ? _lists.priceList[index] : nullptr;
}

// Finds the row by its address, since sorting decides where it ends up. A row that is not in the
// list leaves the current item as it was.
void TReportForm::focusPriceRow(const TPriceData* row) {
  QTreeWidget* view = _views[rlPriceList];
  for (int i = 0; i < static_cast<int>(_lists.priceList.size()); ++i) {
    if (_lists.priceList[i] != row) continue;
    view->setCurrentItem(view->topLevelItem(i));
    view->scrollToItem(view->topLevelItem(i));
  }
}

void TReportForm::insertPriceItem() {
  TPriceInfo* info = priceInfo();
  if (!info) return;
  auto row = std::make_unique<TPriceData>();
  InitPriceData(*row);
  row->pdPriceVAT = DefaultVATRate;
  // When the dialog is cancelled the new row is freed on return and the project stays unmodified.
  if (!GetPriceForm()->editData(*row)) return;
  // Set only after editing and as a plain assignment, so pdfEditable is the row's only flag when
  // it is stored. It is what lets the user change or delete the row later.
  row->pdFlags = pdfEditable;
  // Taken before the move: the object keeps its address when the unique_ptr passes to the items,
  // so the pointer still identifies the row after the rebuild.
  const TPriceData* added = row.get();
  info->getItems().push_back(std::move(row));
  fillPriceList();
  focusPriceRow(added);
  info->setModified(true);
}

void TReportForm::deletePriceItem() {
  TPriceInfo* info = priceInfo();
  const TPriceData* row = focusedPriceRow();
  if (!info || !row || !(row->pdFlags & pdfEditable)) return;
  // Erasing frees the row while _lists.priceList still points to it, so fillPriceList has to
  // follow before anything reads the list.
  std::erase_if(info->getItems(), [row](const std::unique_ptr<TPriceData>& own) { return own.get() == row; });
  fillPriceList();
  info->setModified(true);
}

// A comment row is passed to editComments, which rebuilds the estimate and sets the modified mark
// itself. An own row is edited in place and belongs to the price info, so its pointer can still be
// used to find it after fillPriceList.
void TReportForm::changePriceItem() {
  TPriceInfo* info = priceInfo();
  TPriceData* row = focusedPriceRow();
  if (!info || !row) return;
  if (row->pdFlags & pdfComment) {
    editComments();
  } else if ((row->pdFlags & pdfEditable) && GetPriceForm()->editData(*row)) {
    fillPriceList();
    focusPriceRow(row);
    info->setModified(true);
  }
}

// option refers to a field of ReportSettings, so it must be written before the options are copied
// to _lists. Only the list concerned is refilled: _useListShowPaths gives cut = false and rebuilds
// the use list, the other two boxes rebuild the cut list. Updates are off meanwhile so that the
// emptied view is not painted.
void TReportForm::optionClicked(QCheckBox* check, bool& option) {
  option = check->isChecked();
  _lists.options = ReportSettings().options;
  const bool cut = check != _useListShowPaths;
  QTreeWidget* view = _views[cut ? rlCutList : rlUseList];
  view->setUpdatesEnabled(false);
  view->clear();
  if (_project) cut ? fillCutList() : fillUseList();
  view->setUpdatesEnabled(true);
}

void TReportForm::editComments() {
  auto* info = _project ? dynamic_cast<TPriceInfo*>(_project->getPriceInfo()) : nullptr;
  if (!info) return;
  QDialog dialog(this);
  dialog.setWindowTitle(Q(std::string(ReportListTexts[rlPriceList].name)));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("Примечание", &dialog));
  auto* edit = new QLineEdit(&dialog);
  edit->setInputMask(Q(ReportSettings().commentsMask));
  edit->setText(Q(info->getComments()));
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  buttons->addButton("Отмена", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Cancel leaves the stored comments and the modified mark alone. Otherwise the estimate is
  // rebuilt, since BuildPriceEstimate takes its data from the price info.
  if (dialog.exec() != QDialog::Accepted) return;
  info->setComments(edit->text().toStdString());
  info->setModified(true);
  fillPriceList();
}

// CSV comes from DefaultLines; other output is one TAB-separated line per row. Nothing is
// recomputed here, so the lines match the last fill.
TLines TReportForm::listLines(TReportList list, bool csv) const {
  if (csv) return DefaultLines(_lists, list);
  TLines lines;
  switch (list) {
    case rlCutList:
      WriteCutList(_lists.cutList, _lists.options, lines, "", '\t', "");
      break;
    case rlPartList:
      WriteElementList(_lists.elementList, lines, "", '\t', "");
      break;
    case rlUseList:
      WriteUseList(_lists.useList, lines, "", '\t', "");
      break;
    case rlPriceList:
      WritePriceList(_lists.priceList, lines, "", '\t', "");
      break;
  }
  return lines;
}

void TReportForm::printList(TReportList list, QPrinter& printer) {
  printLists({list}, printer);
}

// Prints the lists as one document, each starting on a new page. It needs at least one list,
// because BeginDoc is called with the first and EndDoc in any case. The orientation comes from the
// page setup and is set on the line printer, not read from the print dialog.
void TReportForm::printLists(std::initializer_list<TReportList> lists, QPrinter& printer) {
  TQtLinePrinterDevice device(printer);
  TLinePrinter report(device);
  // The margins are handed over in this unit, so a psrMargins.Left of 1500 goes in as 15.0.
  report.setMeasureUnit(TMeasureUnit::muMillimeters);
  const TPageSetupRec& setup = ReportSettings().pageSetup;
  report.setOrientation(setup.psrLandscape ? TPrinterOrientation::poLandscape
                                           : TPrinterOrientation::poPortrait);
  // The page setup keeps hundredths of a millimetre.
  report.setMarginLeft(setup.psrMargins.Left / 100.0f);
  report.setMarginTop(setup.psrMargins.Top / 100.0f);
  report.setMarginRight(setup.psrMargins.Right / 100.0f);
  report.setMarginBottom(setup.psrMargins.Bottom / 100.0f);
  bool first = true;
  for (const TReportList list : lists) {
    const TReportListTexts& texts = ReportListTexts[list];
    report.setTitle(std::string(texts.name));
    std::string heads(texts.heads);
    // The heads may end with a line break, which does not belong in the header line: "A|B\r\n"
    // becomes "A|B".
    if (heads.ends_with("\r\n")) heads.resize(heads.size() - 2);
    report.setHeaderFormat(std::string(texts.codes));
    report.setHeader(heads);
    report.setTableFormat(std::string(texts.codes));
    TLines lines = listLines(list, false);
    if (list == rlPriceList) {
      // The printed estimate leads with the group, as its heads do.
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const TPriceData& row = *_lists.priceList[i];
        const bool generated = (row.pdFlags & pdfAutoCalc) != 0;
        lines[i] = (generated ? std::string() : std::string(PriceGroupNames[row.pdType])) + "\t" + lines[i];
      }
    }
    // The lines are written with TABs, but the columns go to the line printer separated by '|'.
    // This comes after the group is added so that its TAB is replaced too.
    for (std::string& line : lines) std::replace(line.begin(), line.end(), '\t', '|');
    report.setLines(std::move(lines));
    // The page header is written as a page begins, so each list's heads are set before its page.
    first ? report.BeginDoc() : void(report.NewPage());
    first = false;
    report.PrintLines(true);
  }
  report.EndDoc();
}

void TReportForm::printDialog(TReportList list) {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) printList(list, printer);
}

// One printer and one dialog serve all four lists, so they leave as a single print job.
void TReportForm::printAll() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  printLists({rlCutList, rlPartList, rlUseList, rlPriceList}, printer);
}

// TABs between fields and CRLF after each line let a spreadsheet paste the text into separate
// cells.
void TReportForm::copyList(TReportList list) {
  QString text;
  for (const std::string& line : listLines(list, false)) text += Q(line) + "\r\n";
  QApplication::clipboard()->setText(text);
}

// The lists follow one another directly, without headings or blank lines between them.
void TReportForm::copyAll() {
  QString text;
  for (int list = 0; list < ReportListCount; ++list)
    for (const std::string& line : listLines(static_cast<TReportList>(list), false)) text += Q(line) + "\r\n";
  QApplication::clipboard()->setText(text);
}

// The file name alone decides the format, and the test is case-sensitive: "a.csv" is written as
// CSV, "a.CSV" as TAB-separated text.
void TReportForm::saveList(TReportList list, const std::string& fileName) {
  SaveLinesToFile(listLines(list, fileName.ends_with(".csv")), fileName);
}

void TReportForm::saveDialog(TReportList list) {
  const TReportListTexts& texts = ReportListTexts[list];
  QFileDialog dialog(this, Q(std::string(texts.saveTitle)), Q(std::string(texts.name)) + ".txt",
                     ReportSaveFilter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("txt");
  // Keeps the default suffix in step with the chosen filter, because saveList goes by the suffix.
  // With the CSV filter a typed "list" becomes "list.csv" and is written as CSV; a suffix the user
  // types is kept.
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
    dialog.setDefaultSuffix(filter.contains("csv") ? "csv" : "txt");
  });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  try {
    saveList(list, dialog.selectedFiles().front().toStdString());
  } catch (const std::exception&) {
    HandleApplicationException(std::current_exception());
  }
}

void TReportForm::saveAll() {
  const QString folder =
      QFileDialog::getExistingDirectory(this, Q(std::string(ReportListTexts[rlCutList].saveTitle)));
  if (folder.isEmpty()) return;
  try {
    // The try block surrounds the whole loop, so the first failure ends the saving; files already
    // written stay and the remaining lists are not attempted.
    for (int list = 0; list < ReportListCount; ++list) {
      const auto which = static_cast<TReportList>(list);
      saveList(which, folder.toStdString() + "/" + std::string(ReportListTexts[list].name) + ".txt");
    }
  } catch (const std::exception&) {
    HandleApplicationException(std::current_exception());
  }
}

// The menu is rebuilt at each show, so it follows the plug-ins registered by then.
void TReportForm::showEvent(QShowEvent* event) {
  rebuildCutMenu();
  TMultiMonitorForm::showEvent(event);
}

namespace {

// A failed call becomes an exception through OleCheck; both callers catch it, so a plug-in without
// a caption cannot break the form.
std::string CaptionOf(ICutPlugin& plugin) {
  std::string caption;
  OleCheck(plugin.getCaption(caption));
  return caption;
}

// The index is a position among all plug-ins, including those whose caption failed. Past the end,
// for instance when fewer plug-ins are left than when the menu was built, the result is null.
IPtr<ICutPlugin> CutPluginAt(int index) {
  int i = 0;
  for (const IPtr<ICutPlugin>& plugin : CPlugins<ICutPlugin>::plugins())
    if (i++ == index) return plugin;
  return nullptr;
}

}  // namespace

void TReportForm::rebuildCutMenu() {
  _cutPopupMenu->clear();
  int i = 0;
  for (const IPtr<ICutPlugin>& plugin : CPlugins<ICutPlugin>::plugins()) {
    // Counted before the caption is read, so a failing plug-in still uses up its number. If the
    // second of three fails, the entries carry 0 and 2, which are the positions CutPluginAt
    // expects.
    const int index = i++;
    try {
      QAction* entry = _cutPopupMenu->addAction(Q(CaptionOf(*plugin)));
      entry->setData(index);
      connect(entry, &QAction::triggered, this, [this, index] { selectCutPlugin(index); });
    } catch (const std::exception&) {
      // A plug-in that fails has no entry.
    }
  }
  const QList<QAction*> entries = _cutPopupMenu->actions();
  // The first entry is the fallback when the remembered caption is not found. The choice is
  // remembered by caption because positions can change between runs; with equal captions the first
  // one wins.
  int selected = entries.isEmpty() ? -1 : entries.front()->data().toInt();
  for (QAction* entry : entries) {
    if (entry->text() == Q(ReportSettings().cutPlugIn)) {
      selected = entry->data().toInt();
      break;
    }
  }
  // Also stores the caption, so a remembered plug-in that is no longer present is replaced in the
  // settings by the fallback.
  if (selected >= 0) selectCutPlugin(selected);
  _cutToolBar->setVisible(!entries.isEmpty());
  // With a single plug-in there is nothing to choose, so the button gets no menu and only runs it.
  _cutButton->setMenu(entries.size() > 1 ? _cutPopupMenu : nullptr);
  _cutButton->setPopupMode(entries.size() > 1 ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

// The index is kept even when the caption cannot be read; the button and the remembered name are
// then blank, but executeCutPlugin still addresses this plug-in.
void TReportForm::selectCutPlugin(int index) {
  _cutPlugInIndex = index;
  std::string caption;
  try {
    if (const IPtr<ICutPlugin> plugin = CutPluginAt(index)) caption = CaptionOf(*plugin);
  } catch (const std::exception&) {
    caption.clear();
  }
  ReportSettings().cutPlugIn = caption;
  _cutButton->setText(Q("  " + caption + "  "));
}

void TReportForm::executeCutPlugin() {
  try {
    const IPtr<ICutPlugin> plugin = CutPluginAt(_cutPlugInIndex);
    // The plug-in receives the project object of the editor, so after fillWithProject alone, which
    // leaves _editor null, a click does nothing.
    if (plugin && _editor) OleCheck(plugin->execute(ProjectObjectOf(_editor).get()));
  } catch (const std::exception&) {
    // A cut plug-in's failure is its own business.
  }
}

TReportForm* GetReportForm() {
  return CreateFormOnce(gReportForm);
}

}  // namespace quorix
