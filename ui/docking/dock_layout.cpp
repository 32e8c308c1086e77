/*
 * Packs a main window's saved state into a small XML text and unpacks it again, to and from a
 * file. Writing stores the state as base64 beside its digest; reading refuses a text at the first
 * check it fails and hands back the state only when the digest computed from the decoded bytes
 * equals the stored one. Failures on the reading side come back as an empty optional, which
 * RestoreLayout accepts and answers with false.
 */
#include "ui/docking/dock_layout.h"

#include <QCryptographicHash>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "core/base/save_file.h"

namespace quorix {

namespace {

constexpr char LayoutElement[] = "layout";
constexpr char DigestAttribute[] = "sha256";

// Qt's restoreState trusts the state it is given (a changed byte can crash it), so a state is
// restored only when it is the one that was written.
QString Digest(const QByteArray& state) {
  return QString::fromLatin1(QCryptographicHash::hash(state, QCryptographicHash::Sha256).toHex());
}

}  // namespace

QByteArray EncodeLayout(const QByteArray& state) {
  QByteArray text;
  QXmlStreamWriter writer(&text);
  writer.writeStartDocument();
  writer.writeStartElement(LayoutElement);
  writer.writeAttribute(DigestAttribute, Digest(state));
  writer.writeCharacters(QString::fromLatin1(state.toBase64()));
  writer.writeEndElement();
  writer.writeEndDocument();
  return text;
}

std::optional<QByteArray> DecodeLayout(const QByteArray& text) {
  QXmlStreamReader reader(text);
  if (!reader.readNextStartElement() || reader.name() != QLatin1String(LayoutElement)) return std::nullopt;
  // The attributes must be read first, since readElementText moves the reader on to the end tag. A
  // child element inside makes that call set the error checked below.
  const QString digest = reader.attributes().value(DigestAttribute).toString();
  const QString data = reader.readElementText();
  if (reader.hasError()) return std::nullopt;
  // Nothing may follow the one element.
  while (!reader.atEnd()) {
    // Reading on to the end also brings up errors in the tail, such as a cut-off or second root;
    // comments and white space pass.
    reader.readNext();
    if (reader.isStartElement() || reader.hasError()) return std::nullopt;
  }
  const auto decoded =
      QByteArray::fromBase64Encoding(data.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  // An empty state is refused even with a matching digest, so what EncodeLayout writes for an
  // empty state does not decode.
  if (!decoded || decoded.decoded.isEmpty() || Digest(decoded.decoded) != digest) return std::nullopt;
  return decoded.decoded;
}

std::optional<QByteArray> ReadLayoutFile(const std::string& fileName) {
  QFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // The one extra byte tells a full file from one too large: 1048576 bytes are accepted, while
  // 1048577 read means there is too much.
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
