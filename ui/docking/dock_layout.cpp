#include "ui/docking/dock_layout.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "core/base/save_file.h"

namespace quorix {

namespace {

constexpr char LayoutElement[] = "layout";

}  // namespace

QByteArray EncodeLayout(const QByteArray& state) {
  QByteArray text;
  QXmlStreamWriter writer(&text);
  writer.writeStartDocument();
  writer.writeTextElement(LayoutElement, QString::fromLatin1(state.toBase64()));
  writer.writeEndDocument();
  return text;
}

std::optional<QByteArray> DecodeLayout(const QByteArray& text) {
  QXmlStreamReader reader(text);
  if (!reader.readNextStartElement() || reader.name() != QLatin1String(LayoutElement)) return std::nullopt;
  const QString data = reader.readElementText();
  if (reader.hasError()) return std::nullopt;
  // Nothing may follow the one element.
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement() || reader.hasError()) return std::nullopt;
  }
  const auto decoded =
      QByteArray::fromBase64Encoding(data.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
  return decoded.decoded;
}

std::optional<QByteArray> ReadLayoutFile(const std::string& fileName) {
  QFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = file.read(MaxLayoutFileSize + 1);
  if (text.size() > MaxLayoutFileSize) return std::nullopt;
  return DecodeLayout(text);
}

void WriteLayoutFile(const std::string& fileName, const QByteArray& state) {
  const QByteArray text = EncodeLayout(state);
  TSaveFileStream stream(fileName);
  stream.write(text.constData(), text.size());
  stream.commit();
}

bool RestoreLayout(QMainWindow& window, const std::optional<QByteArray>& state) {
  return state && window.restoreState(*state);
}

}  // namespace quorix
