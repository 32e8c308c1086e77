// Windows made on first use. An accessor per window keeps the window in a variable of its own unit
// and asks CreateFormOnce for it: the first call makes the window (under the wait cursor), every later
// one returns it. The forms made here belong to this unit until FreeOnDemandForms, which start-up
// calls before the application object goes. The caller's variable must outlive its form (a
// namespace-scope variable does); it is emptied when the form is destroyed, by whoever.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <type_traits>

namespace quorix {

namespace create_form_detail {

// Shows the wait cursor from construction to destruction.
class THourGlass {
 public:
  THourGlass();
  ~THourGlass();
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;
};

// The form joins the on-demand forms; clear empties the caller's variable when the form goes.
void Adopt(QWidget* form, std::function<void()> clear, bool application);

template <class F>
F* Create(F*& reference, bool application) {
  if (!reference) {
    const THourGlass hourGlass;
    // A constructor that raises leaves the variable empty, so that the next call tries again.
    auto form = std::make_unique<F>();
    Adopt(
        form.get(), [&reference] { reference = nullptr; }, application);
    reference = form.release();
  }
  return reference;
}

}  // namespace create_form_detail

// The form in reference, made now when reference is empty.
template <class F>
requires std::is_base_of_v<QWidget, F> F* CreateFormOnce(F*& reference) {
  return create_form_detail::Create(reference, false);
}

// As CreateFormOnce; the first form made this way becomes the application's main form. Start-up
// makes the main window through it.
template <class F>
requires std::is_base_of_v<QWidget, F> F* CreateApplicationForm(F*& reference) {
  return create_form_detail::Create(reference, true);
}

// The application's main form while it exists, else nullptr.
QWidget* ApplicationMainForm();

// Destroys every form made by the two routines that still exists: the application's forms first
// (the main window's teardown may still use the tool windows), then the others, newest first.
void FreeOnDemandForms();

}  // namespace quorix
