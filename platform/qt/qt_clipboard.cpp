/*
 * Carries named byte blocks over Qt's clipboard by wrapping each format name in a MIME-like type
 * on the way in and unwrapping it when listing. Reading treats a missing application object or
 * missing data as nothing there, while writing throws.
 */
#include "platform/qt/qt_clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringList>
#include <stdexcept>

namespace quorix::platform {

namespace {

constexpr std::string_view MimePrefix = "application/x-qt-windows-mime;value=\"";
constexpr std::string_view MimeSuffix = "\"";

QClipboard* Clipboard() {
  return qGuiApp ? QGuiApplication::clipboard() : nullptr;
}

QString MimeType(std::string_view format) {
  return QString::fromStdString(ClipboardMimeType(format));
}

// The registered name inside a MIME-like type; other types stand for themselves.
std::string FormatName(const QString& mimeType) {
  std::string name = mimeType.toStdString();
  // The strict size test leaves at least one character for the name. For "Foo" the type has 41
  // characters: 37 of prefix and 1 of suffix leave 3.
  if (name.size() > MimePrefix.size() + MimeSuffix.size() && name.starts_with(MimePrefix) &&
      name.ends_with(MimeSuffix))
    return name.substr(MimePrefix.size(), name.size() - MimePrefix.size() - MimeSuffix.size());
  return name;
}

}  // namespace

std::string ClipboardMimeType(std::string_view format) {
  std::string type(MimePrefix);
  type += format;
  type += MimeSuffix;
  return type;
}

std::vector<std::string> TQtClipboard::formats() {
  std::vector<std::string> names;
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data) return names;
  for (const QString& type : data->formats()) names.push_back(FormatName(type));
  return names;
}

std::optional<std::vector<std::uint8_t>> TQtClipboard::getBytes(std::string_view format) {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  const QString type = MimeType(format);
  // An absent format gives nullopt, whereas a format present without bytes gives an empty vector.
  if (!data || !data->hasFormat(type)) return std::nullopt;
  const QByteArray bytes = data->data(type);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void TQtClipboard::setBytes(std::string_view format, std::vector<std::uint8_t> bytes) {
  QClipboard* clipboard = Clipboard();
  if (!clipboard) throw std::runtime_error("The clipboard needs the application object");
  const QString type = MimeType(format);
  auto* data = new QMimeData;
  // QByteArray copies the bytes here, so the vector may go when the method returns.
  data->setData(
      type, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  // The clipboard takes the data over and drops what it held.
  clipboard->setMimeData(data);
  // setMimeData returns no result, so looking for the format afterwards is how a refusal is
  // noticed.
  const QMimeData* held = clipboard->mimeData();
  if (!held || !held->hasFormat(type)) throw std::runtime_error("The clipboard refused the data");
}

}  // namespace quorix::platform
