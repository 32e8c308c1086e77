// The choice of the price list when the prices folder holds several: a list of its sub-folders that
// cannot be dismissed without choosing one.
#pragma once

#include <string>
#include <vector>

#include "ui/forms/vcl_forms_multimonitor.h"

class QListWidget;
class QPushButton;

namespace quorix {

inline constexpr const char* kSelectPricesCaption = "Выбор прайс-листа";
inline constexpr const char* kSelectPricesChoose = "Выбрать";

class TSelectPricesForm : public TMultiMonitorForm {
 public:
  TSelectPricesForm();

  QListWidget* listBox() const { return ListBox; }
  QPushButton* okButton() const { return OKButton; }
  bool canClose() const { return _canClose; }

  // The chosen item closes the window with OK.
  void choose();
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QListWidget* ListBox;
  QPushButton* OKButton;
  bool _canClose = false;
};

TSelectPricesForm* GetSelectPricesForm();

// The sub-folders of folder (hidden ones included), sorted ignoring case by Unicode simple case
// folding, equal names kept; none when the folder cannot be listed.
std::vector<std::string> ListPriceListFolders(const std::string& folder);
// The item to select first: the one equal to last ignoring case, else 0.
int PriceListSelection(const std::vector<std::string>& names, const std::string& last);
// The folder to load the price tables from, ending with "/": the folder itself, or the sub-folder
// the user picks when it has any (the choice becomes [general] lastpricelist). An unattended run
// takes the sub-folder the window would select first.
std::string SelectPriceListFolder(const std::string& folder);

}  // namespace quorix
