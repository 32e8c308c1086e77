// The price list as a picker: the property dialogs open it modally on a category of one kind and
// take the ID of the row current when the user chooses.
#pragma once

#include <QDialog>
#include <memory>

#include "prices/windows/prices_frm.h"

class QPushButton;

namespace quorix {

class TPricesModalForm : public TPricesForm {
 public:
  explicit TPricesModalForm(QWidget* parent = nullptr);
  ~TPricesModalForm() override;

  // TPartCategory's class shows only the parts sheet, TMaterialCategory's only the materials
  // sheet; none shows both.
  const TPriceCategoryClass* PriceClass() const noexcept { return _priceClass; }
  void setPriceClass(const TPriceCategoryClass* priceClass);

  QDialog* dialog() const { return _dialog.get(); }
  QPushButton* okButton() const { return _okButton; }
  // Shows the picker modally: QDialog::Accepted or Rejected.
  int exec();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<QDialog> _dialog;
  QPushButton* _okButton = nullptr;
  const TPriceCategoryClass* _priceClass = nullptr;
};

TPricesModalForm* GetPricesModalForm();

// Fills the property dialogs' price-picker slot with this picker.
void InstallPricePicker();

}  // namespace quorix
