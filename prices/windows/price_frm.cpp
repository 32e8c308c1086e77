/*
 * Edits one estimate row in a modal dialog: fillControls shows the row, and readControls builds a
 * computed row from what the controls hold. Typing a quantity, price or VAT rate runs the same
 * readControls for the two read-only amounts, so the preview and the accepted row share one
 * calculation. fillControls has to come before readControls, because it remembers the rate that
 * stands in for an unreadable one.
 */
#include "prices/windows/price_frm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/base/sys_utils.h"
#include "prices/model/prices.h"
#include "ui/forms/create_form.h"

namespace quorix {

namespace {

TPriceForm* gPriceForm = nullptr;

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

}  // namespace

TPriceForm::TPriceForm(QWidget* parent) : TMultiMonitorForm(parent) {
  setWindowTitle("Стоимость-смета");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  _type = new QComboBox(this);
  // The position in each combo box is the enum value itself: fillControls selects by it and
  // readControls casts it back. Both boxes must therefore be filled in the order of their enums.
  for (const std::string_view name : PriceTypeNames) _type->addItem(Q(name));
  _measure = new QComboBox(this);
  for (const std::string_view name : MeasureNames) _measure->addItem(Q(Trim(name)));
  _name = new QLineEdit(this);
  _quantity = new QLineEdit(this);
  _price = new QLineEdit(this);
  _vat = new QLineEdit(this);
  _value = new QLineEdit(this);
  _vatValue = new QLineEdit(this);
  for (QLineEdit* shown : {_value, _vatValue}) {
    shown->setReadOnly(true);
    shown->setEnabled(false);
  }
  form->addRow("группа", _type);
  form->addRow("Наименование", _name);
  form->addRow("Количество", _quantity);
  form->addRow("Ед.изм.", _measure);
  form->addRow("Цена с НДС", _price);
  form->addRow("НДС, %", _vat);
  form->addRow("Значение", _value);
  form->addRow("НДС", _vatValue);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton("Отмена", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // textChanged also fires for setText, so fillControls sets off showAmounts while the controls
  // are still half filled.
  for (QLineEdit* typed : {_quantity, _price, _vat})
    connect(typed, &QLineEdit::textChanged, this, [this] { showAmounts(); });
}

void TPriceForm::fillControls(const TPriceData& row) {
  // Set first, because the setText calls below already reach readControls, which uses it.
  _rate = row.pdPriceVAT;
  _type->setCurrentIndex(row.pdType);
  _name->setText(QString::fromStdString(row.pdName.toUtf8()));
  _measure->setCurrentIndex(row.pdMeasure);
  _quantity->setText(QString::fromStdString(FloatToStrFixed(row.pdQuantity, 2, DecimalSeparator())));
  _price->setText(QString::fromStdString(FormatPrice(row.pdPrice)));
  _vat->setText(QString::fromStdString(FormatVATRate(row.pdPriceVAT)));
  // Needed although the edits signal changes: setText with an unchanged text signals nothing, and
  // the last values must be shown.
  showAmounts();
}

TPriceData TPriceForm::readControls(const TPriceData& source) const {
  // Starting from the source keeps the fields that have no control.
  TPriceData row = source;
  // A combo box without a selection answers -1, which becomes the first value.
  row.pdType = static_cast<TPriceType>(std::max(0, _type->currentIndex()));
  row.pdMeasure = static_cast<TMeasure>(std::max(0, _measure->currentIndex()));
  row.pdName = TRawString::utf8(_name->text().toStdString());
  row.pdQuantity = ParsePrice(_quantity->text().toStdString(), 0);
  row.pdPrice = ParsePrice(_price->text().toStdString(), 0);
  row.pdPriceVAT = ParseVATRate(_vat->text().toStdString(), _rate);
  CalcPriceData(row);
  return row;
}

void TPriceForm::showAmounts() {
  // A fresh row is enough here, since the amounts depend only on what the controls hold.
  TPriceData fresh;
  InitPriceData(fresh);
  fresh = readControls(fresh);
  _value->setText(QString::fromStdString(FormatPrice(PricesNetto ? fresh.pdNetto : fresh.pdBrutto)));
  _vatValue->setText(QString::fromStdString(FormatPrice(fresh.pdVAT)));
}

bool TPriceForm::editData(TPriceData& row) {
  fillControls(row);
  if (exec() != QDialog::Accepted) return false;
  // The caller's row is first written here, after OK.
  row = readControls(row);
  DefaultVATRate = row.pdPriceVAT;
  return true;
}

void TPriceForm::showEvent(QShowEvent* event) {
  TMultiMonitorForm::showEvent(event);
  // The form is reused, so the focus would otherwise stay where the last edit left it.
  _name->setFocus();
}

TPriceForm* GetPriceForm() {
  return CreateFormOnce(gPriceForm);
}

}  // namespace quorix
