/*
 * Turns a text and Windows-style flags into a message box and the clicked button back into an ID
 * answer. ShowMessageBox opens a modal scope, then asks the installed answerer or, when there is
 * none, ShowWindow, which runs the box that NewMessageBox builds. Without a QApplication the text
 * goes to stderr and the default button answers. The helpers each mask their own field out of the
 * flags, so buttons, icon and default button are chosen independently.
 */
#include "ui/forms/mbox.h"

#include <QApplication>
#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "ui/forms/modal_level.h"
#include "ui/forms/product_name.h"

namespace quorix {

namespace {

// The single slot for the answerer, shared by ShowMessageBox and SetMessageBoxAnswerer without a
// lock. An empty function in it means the window is used.
TMessageBoxAnswerer& Answerer() {
  static TMessageBoxAnswerer answerer;
  return answerer;
}

// A button set of the flags: its buttons in the order they stand (for the default button) and the
// one that Escape and the window's frame choose.
struct TButtonSet {
  int flags;
  std::vector<QMessageBox::StandardButton> order;
  QMessageBox::StandardButton escape;
};

constexpr int ButtonMask = 0xF;
constexpr int IconMask = 0xF0;
constexpr int DefaultButtonMask = 0xF00;

// MB_YESNO has no Cancel button, so Escape there answers IDNO, while MB_YESNOCANCEL gives
// IDCANCEL.
const TButtonSet ButtonSets[] = {
    {MB_OK, {QMessageBox::Ok}, QMessageBox::Ok},
    {MB_YESNOCANCEL, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Cancel},
    {MB_YESNO, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::No},
};

// Flags 0x124 give 0x124 & 0xF = 4, the Yes/No set; a value without a row, such as 1, throws.
const TButtonSet& ButtonSetOf(int flags) {
  for (const TButtonSet& set : ButtonSets)
    if (set.flags == (flags & ButtonMask)) return set;
  throw EConvertError("Message box buttons " + std::to_string(flags & ButtonMask) + " are not supported");
}

// The icon field is a number, not a set of bits: MB_ICONWARNING (0x30) equals error and question
// combined, so the masked value is compared whole.
QMessageBox::Icon IconOf(int flags) {
  switch (flags & IconMask) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONQUESTION:
      return QMessageBox::Question;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButton DefaultButtonOf(int flags) {
  const TButtonSet& set = ButtonSetOf(flags);
  // A one-button set has no second button, so MB_OK with MB_DEFBUTTON2 falls back to index 0. With
  // 0x124 the index is 1, which is No.
  const std::size_t index = (flags & DefaultButtonMask) == MB_DEFBUTTON2 ? 1 : 0;
  return set.order[index < set.order.size() ? index : 0];
}

int AnswerOf(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Ok:
      return IDOK;
    case QMessageBox::Yes:
      return IDYES;
    case QMessageBox::No:
      return IDNO;
    default:
      return IDCANCEL;
  }
}

int ShowWindow(const std::string& text, int flags) {
  // Without an application object a widget would end the process; the text still reaches the user.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // A string_view need not end in a null character, so its length is passed as the precision.
    std::fprintf(stderr, "%.*s: %s\n", int(ProductName.size()), ProductName.data(), text.c_str());
    return DefaultMessageBoxAnswer(flags);
  }
  const std::unique_ptr<QMessageBox> box = NewMessageBox(text, flags, QApplication::activeWindow());
  box->exec();
  // A box that ended without a recorded click counts as Escape.
  const auto chosen =
      box->clickedButton() ? box->standardButton(box->clickedButton()) : ButtonSetOf(flags).escape;
  return AnswerOf(chosen);
}

}  // namespace

std::string FormatText(std::string_view format, const std::vector<TFormatArgument>& arguments) {
  std::string text;
  text.reserve(format.size());
  std::size_t next = 0;
  // Builds the exception without throwing it, so each failing check below shares one text.
  const auto invalid = [&] {
    return EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      text += format[i];
      continue;
    }
    // Steps onto the character after the percent sign; a format that ends in a lone '%' has none
    // and raises.
    if (++i == format.size()) throw invalid();
    const char kind = format[i];
    if (kind == '%') {
      text += '%';
      continue;
    }
    // "%%" was handled above and takes no argument, so "%d of %s%%" with 3 and "x" uses two and
    // gives "3 of x%".
    if ((kind != 's' && kind != 'd') || next == arguments.size()) throw invalid();
    const TFormatArgument& argument = arguments[next++];
    if (kind == 's') {
      const auto* value = std::get_if<std::string_view>(&argument);
      if (!value) throw invalid();
      text += *value;
    } else {
      const auto* value = std::get_if<std::int64_t>(&argument);
      if (!value) throw invalid();
      // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the conversion
      // cannot run out of room.
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, *value).ptr;
      text.append(digits, end);
    }
  }
  return text;
}

int ShowMessageBox(const std::string& text, int flags) {
  // Opened before the answerer is looked up, so an unattended answer also runs at a raised modal
  // level, and a throw still lowers it.
  const TModalScope modal;
  if (const TMessageBoxAnswerer& answerer = Answerer())
    return answerer(text, std::string(ProductName), flags);
  return ShowWindow(text, flags);
}

int FormatMessageBox(std::string_view format, const std::vector<TFormatArgument>& arguments, int flags) {
  return ShowMessageBox(FormatText(format, arguments), flags);
}

int DefaultMessageBoxAnswer(int flags) {
  return AnswerOf(DefaultButtonOf(flags));
}

std::unique_ptr<QMessageBox> NewMessageBox(const std::string& text, int flags, QWidget* parent) {
  const TButtonSet& set = ButtonSetOf(flags);
  QMessageBox::StandardButtons buttons;
  for (const QMessageBox::StandardButton button : set.order) buttons |= button;
  auto box =
      std::make_unique<QMessageBox>(IconOf(flags), QString::fromUtf8(ProductName.data(), ProductName.size()),
                                    QString::fromStdString(text), buttons, parent);
  // On top and blocking the application whether or not flags say MB_TOPMOST and MB_TASKMODAL. The
  // modality first: setting it drops the window hints.
  box->setWindowModality(Qt::ApplicationModal);
  box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box->setDefaultButton(DefaultButtonOf(flags));
  box->setEscapeButton(set.escape);
  return box;
}

// Handing back the former answerer lets a caller put it back afterwards.
TMessageBoxAnswerer SetMessageBoxAnswerer(TMessageBoxAnswerer answerer) {
  return std::exchange(Answerer(), std::move(answerer));
}

}  // namespace quorix
