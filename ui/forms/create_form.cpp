/*
 * Weak pointers to the forms made on demand are kept in two lists. Adopt enters a new form and
 * ties its destruction to the caller's clearing function. FreeOnDemandForms later empties the
 * lists, and forms destroyed earlier by others do no harm there, as their pointers have become
 * null.
 */
#include "ui/forms/create_form.h"

#include <QGuiApplication>
#include <QPointer>
#include <utility>
#include <vector>

namespace quorix {

namespace {

// The owner of the forms made on demand: a QWidget cannot have the application as its parent.
struct TFormOwner {
  std::vector<QPointer<QWidget>> application;
  std::vector<QPointer<QWidget>> others;
  QPointer<QWidget> mainForm;
};

TFormOwner& Owner() {
  static TFormOwner owner;
  return owner;
}

void FreeNewestFirst(std::vector<QPointer<QWidget>>& forms) {
  while (!forms.empty()) {
    // Taken off the list before the delete, so a destructor that adopts another form finds the
    // list consistent, and the loop frees that form too.
    const QPointer<QWidget> form = forms.back();
    forms.pop_back();
    delete form.data();
  }
}

}  // namespace

namespace create_form_detail {

THourGlass::THourGlass() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

THourGlass::~THourGlass() {
  QGuiApplication::restoreOverrideCursor();
}

void Adopt(QWidget* form, std::function<void()> clear, bool application) {
  QObject::connect(form, &QObject::destroyed, [clear = std::move(clear)] { clear(); });
  TFormOwner& owner = Owner();
  (application ? owner.application : owner.others).emplace_back(form);
  if (application && !owner.mainForm) owner.mainForm = form;
}

}  // namespace create_form_detail

QWidget* ApplicationMainForm() {
  return Owner().mainForm.data();
}

void FreeOnDemandForms() {
  TFormOwner& owner = Owner();
  FreeNewestFirst(owner.application);
  FreeNewestFirst(owner.others);
}

}  // namespace quorix
