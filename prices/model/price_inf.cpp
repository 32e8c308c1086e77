/*
 * Moves a project's own price rows, comment and discount between memory and the project stream,
 * and gives the comment out as UTF-8 text. Reading starts by resetting the object, so a stream
 * older than Version362 leaves it empty; writing skips the same streams. Both methods go through
 * the fields in one fixed order, so a change to one needs the same change in the other.
 */
#include "prices/model/price_inf.h"

#include "core/stream/versions.h"

namespace quorix {

std::string TPriceInfo::getComments() const {
  return ReadUtf8Field(_comments);
}

void TPriceInfo::setComments(std::string_view text) {
  WriteUtf8Field(_comments, text);
}

namespace {

// Type, name length, measure, quantity, price, rate.
constexpr std::int64_t kMinStoredRow = 4 + 4 + 4 + 8 + 4 + 4;

}  // namespace

void TPriceInfo::read(IClassReader& reader) {
  TStreamable::read(reader);
  _comments = TRawString::utf8("");
  _discount = 0;
  _items.clear();
  if (!IsAtLeast<Version362>(reader)) return;
  const Version100& version = *AsVersion(reader.getVersionInfo());
  _comments = version.readRawString(reader);
  _discount = reader.readInteger();
  // A row with an empty name takes 28 bytes, the least size per row that readCount is given.
  const std::int32_t count = reader.readCount(kMinStoredRow);
  _items.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    auto row = std::make_unique<TPriceData>();
    InitPriceData(*row);
    row->pdFlags = pdfEditable;
    // Only the low byte of the stored integer is used, and one past ptNone (3) falls back to it: 9
    // gives ptNone.
    const auto type = static_cast<std::uint8_t>(reader.readInteger());
    row->pdType = type <= ptNone ? static_cast<TPriceType>(type) : ptNone;
    row->pdName = version.readRawString(reader);
    const auto measure = static_cast<std::uint8_t>(reader.readInteger());
    row->pdMeasure = measure < MeasureCount ? static_cast<TMeasure>(measure) : maCount;
    row->pdQuantity = reader.readDouble();
    row->pdPrice = reader.readSingle();
    row->pdPriceVAT = reader.readSingle();
    // The amounts follow from quantity, price and rate, so this waits until the last of them is
    // read.
    CalcPriceData(*row);
    _items.push_back(std::move(row));
  }
}

void TPriceInfo::write(IClassWriter& writer) {
  TStreamable::write(writer);
  if (!IsAtLeast<Version362>(writer)) return;
  const Version100& version = *AsVersion(writer.getVersionInfo());
  version.writeRawString(writer, _comments);
  writer.writeInteger(_discount);
  writer.writeInteger(static_cast<std::int32_t>(_items.size()));
  for (const std::unique_ptr<TPriceData>& row : _items) {
    writer.writeInteger(row->pdType);
    version.writeRawString(writer, row->pdName);
    writer.writeInteger(row->pdMeasure);
    writer.writeDouble(row->pdQuantity);
    writer.writeSingle(row->pdPrice);
    writer.writeSingle(row->pdPriceVAT);
  }
}

void RegisterPriceInfoClasses() {
  GetStreamableRegistry().registerClass(&TPriceInfo::classInfo);
}

}  // namespace quorix
