// The boxes through which the program tells the user something or asks a question. Every box has
// the product name as its caption, stays above all windows, blocks the whole application and counts
// as a modal state while it is up. The flags and answers keep their Windows values: callers, stored
// files and the unattended log speak them.
#pragma once

#include <QMessageBox>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorix {

// Buttons (the low four bits).
inline constexpr int MB_OK = 0x0;
inline constexpr int MB_YESNOCANCEL = 0x3;
inline constexpr int MB_YESNO = 0x4;
// Icons.
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
// The second button is the default one.
inline constexpr int MB_DEFBUTTON2 = 0x100;
// Every box is shown with these two.
inline constexpr int MB_TASKMODAL = 0x2000;
inline constexpr int MB_TOPMOST = 0x40000;

// The answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// An argument of a format: a text for "%s", an integer for "%d".
using TFormatArgument = std::variant<std::string_view, std::int64_t>;

// The format with its placeholders replaced in order: "%s" by a text, "%d" by an integer in
// decimal, "%%" by "%". A missing argument, an argument of the other kind or any other placeholder
// raises EConvertError; arguments left over are ignored. Arguments are inserted as they are, never
// read as formats themselves.
std::string FormatText(std::string_view format, const std::vector<TFormatArgument>& arguments);

// Shows the text in a box with the buttons and icon of flags and answers the button chosen.
int ShowMessageBox(const std::string& text, int flags);
// ShowMessageBox(FormatText(format, arguments), flags).
int FormatMessageBox(std::string_view format, const std::vector<TFormatArgument>& arguments, int flags);

// The answer of the default button of flags: what Enter chooses.
int DefaultMessageBoxAnswer(int flags);

// The window ShowMessageBox runs, not yet shown: caption, icon, buttons and default button by flags.
// Flags with a button set other than MB_OK, MB_YESNO and MB_YESNOCANCEL raise EConvertError.
std::unique_ptr<QMessageBox> NewMessageBox(const std::string& text, int flags, QWidget* parent = nullptr);

// Answers boxes in place of the window: it gets the text, the caption and the caller's flags, and
// what it returns is the box's answer. Tests and unattended runs install one; an empty one brings
// the window back. Returns the one installed before.
using TMessageBoxAnswerer =
    std::function<int(const std::string& text, const std::string& caption, int flags)>;
TMessageBoxAnswerer SetMessageBoxAnswerer(TMessageBoxAnswerer answerer);

}  // namespace quorix
