// The dialog of one row of the estimate: its group, name, quantity, unit, price and VAT rate, with
// its net or gross amount and its VAT computed as the user types.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <string_view>

#include "prices/model/price_data.h"
#include "ui/forms/vcl_forms_multimonitor.h"

namespace quorix {

// The groups the dialog offers, one per TPriceType in order.
inline constexpr std::string_view PriceTypeNames[4] = {"материал", "элемент", "Сборка", ""};

class TPriceForm : public TMultiMonitorForm {
 public:
  explicit TPriceForm(QWidget* parent = nullptr);

  // Shows the row modally; OK reads the controls back into it, computes it, makes its rate the
  // default rate and answers true. Cancel leaves it as it was.
  bool editData(TPriceData& row);

  // The controls from the row, and a row from the controls over the given one (computed).
  void fillControls(const TPriceData& row);
  TPriceData readControls(const TPriceData& row) const;

  QComboBox* typeComboBox() const { return _type; }
  QComboBox* measureComboBox() const { return _measure; }
  QLineEdit* nameEdit() const { return _name; }
  QLineEdit* quantityEdit() const { return _quantity; }
  QLineEdit* priceEdit() const { return _price; }
  QLineEdit* vatEdit() const { return _vat; }
  QLineEdit* valueEdit() const { return _value; }
  QLineEdit* vatValueEdit() const { return _vatValue; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // "Значение" and "НДС" of a fresh row read from the controls.
  void showAmounts();

  QComboBox* _type = nullptr;
  QComboBox* _measure = nullptr;
  QLineEdit* _name = nullptr;
  QLineEdit* _quantity = nullptr;
  QLineEdit* _price = nullptr;
  QLineEdit* _vat = nullptr;
  QLineEdit* _value = nullptr;
  QLineEdit* _vatValue = nullptr;
  float _rate = 0;  // the edited row's rate, kept where the typed one does not read
};

TPriceForm* GetPriceForm();

}  // namespace quorix
