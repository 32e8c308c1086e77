/*
 * Puts the price list form inside a QDialog that the form itself owns and runs it as a modal
 * chooser. The caller sets the class, then the current category, then calls exec, and after
 * acceptance reads the ID back from the current row. InstallPricePicker wraps that sequence in the
 * selectPrice slot and asks GetPricesModalForm for the form on each request.
 */
#include "prices/windows/prices_modal_frm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/forms/form_slots.h"
#include "ui/forms/create_form.h"

namespace quorix {

namespace {

TPricesModalForm* gPricesModalForm = nullptr;

}  // namespace

TPricesModalForm::TPricesModalForm(QWidget* parent)
    : TPricesForm(nullptr, false), _dialog(std::make_unique<QDialog>(parent)) {
  _dialog->setWindowTitle(PricesFormCaption);
  auto* layout = new QVBoxLayout(_dialog.get());
  layout->addWidget(this);
  auto* buttons = new QHBoxLayout;  // Panel2 > Panel3
  buttons->addStretch();
  _okButton = new QPushButton("Выбрать", _dialog.get());
  _okButton->setDefault(true);
  auto* cancel = new QPushButton("Отмена", _dialog.get());
  QObject::connect(_okButton, &QPushButton::clicked, _dialog.get(), &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, _dialog.get(), &QDialog::reject);
  buttons->addWidget(_okButton);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  for (TBetterDrawGrid* grid : {partGrid(), materialGrid()}) {
    // A double click chooses; the editor opens by typing or F2.
    grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // While a cell is being edited, a double click leaves the dialog open.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this, grid] {
      if (!grid->editing()) _dialog->accept();
    });
  }
  _dialog->installEventFilter(this);
  _dialog->resize(420, 320);
}

// The layout made this form a child of the dialog it owns, so it must detach before _dialog is
// destroyed, or the dialog would delete the form a second time.
TPricesModalForm::~TPricesModalForm() {
  _dialog->removeEventFilter(this);
  setParent(nullptr);
}

// A null class differs from both class infos, so both sheets show and the parts sheet is current;
// the material class makes parts false and opens index 1.
void TPricesModalForm::setPriceClass(const TPriceCategoryClass* priceClass) {
  _priceClass = priceClass;
  const bool parts = priceClass != &TMaterialCategory::classInfo;
  const bool materials = priceClass != &TPartCategory::classInfo;
  pageControl()->setTabVisible(0, parts);
  pageControl()->setTabVisible(1, materials);
  pageControl()->setCurrentIndex(parts ? 0 : 1);
}

int TPricesModalForm::exec() {
  return _dialog->exec();
}

bool TPricesModalForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        key->modifiers() & Qt::ControlModifier) {
      _dialog->accept();
      return true;
    }
  }
  return TPricesForm::eventFilter(watched, event);
}

TPricesModalForm* GetPricesModalForm() {
  return CreateFormOnce(gPricesModalForm);
}

void InstallPricePicker() {
  EditorFormSlots().selectPrice = [](TPriceKind kind, std::int32_t id) -> std::optional<std::int32_t> {
    TPricesModalForm* form = GetPricesModalForm();
    const bool parts = kind == TPriceKind::pkParts;
    form->setPriceClass(parts ? &TPartCategory::classInfo : &TMaterialCategory::classInfo);
    parts ? form->setPartCategoryID(id) : form->setMaterialCategoryID(id);
    // Cancel gives nullopt, which differs from an accepted -1, the ID when no row is current.
    if (form->exec() != QDialog::Accepted) return std::nullopt;
    return parts ? form->partCategoryID() : form->materialCategoryID();
  };
}

}  // namespace quorix
