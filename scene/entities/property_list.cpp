/*
 * Keeps the entries of a property set as a vector sorted by ComparePropertyKeys, so that a key is
 * found by halving and each insertion goes through findPropertyKey's place. Each entry holds UTF-8
 * text for the callers and, when it came from a stream, the raw strings that write puts back as
 * they were. Two signals leave a set. A process-wide count rises when contents change, and the
 * owner is told through requestNotification, which waits while an update bracket is open. Reading
 * and setText raise the count but do not tell the owner.
 */
#include "scene/entities/property_list.h"

#include <algorithm>
#include <atomic>

#include "core/base/sys_utils.h"
#include "core/stream/versions.h"

namespace quorix {

namespace {

// Works on the unsigned byte because char may be signed, and bytes from 0x80 up would then sort
// below ASCII. 'q' (0x71) becomes 'Q' (0x51); the bytes of multi-byte UTF-8 characters pass
// unchanged.
std::uint8_t FoldAscii(char c) {
  const auto b = static_cast<std::uint8_t>(c);
  return b >= 'a' && b <= 'z' ? static_cast<std::uint8_t>(b - ('a' - 'A')) : b;
}

// Replaces every occurrence of what, left to right and without overlaps.
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with) {
  // The text put in is not searched again, since the search goes on behind the match in the
  // source. what must not be empty: an empty one is found at the same place each time and the loop
  // would not end.
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = 0;;) {
    const std::size_t found = text.find(what, at);
    if (found == std::string_view::npos) {
      result.append(text.substr(at));
      return result;
    }
    result.append(text.substr(at, found - at)).append(with);
    at = found + what.size();
  }
}

constexpr std::string_view CRLF = "\r\n";

}  // namespace

std::int32_t ComparePropertyKeys(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t x = FoldAscii(a[i]);
    const std::uint8_t y = FoldAscii(b[i]);
    if (x == y) continue;
    // UTF-8 orders by code point; UTF-16 puts the characters beyond U+FFFF (lead bytes F0..F4,
    // surrogate pairs) before U+E000..U+FFFF (lead bytes EE, EF).
    const bool x_high = x >= 0xEE && x <= 0xEF, y_high = y >= 0xEE && y <= 0xEF;
    const bool x_beyond = x >= 0xF0 && x <= 0xF4, y_beyond = y >= 0xF0 && y <= 0xF4;
    // U+FF01 (bytes EF BC 81) against U+1F600 (F0 9F 98 80): the bytes say less, but in UTF-16
    // FF01 stands against the surrogate D83D, so the answer is 1. Continuation bytes (80..BF) lie
    // outside both ranges and fall through to the plain comparison.
    if (x_high && y_beyond) return 1;
    if (x_beyond && y_high) return -1;
    return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool IsHiddenPropertyKey(std::string_view key) {
  return key.starts_with("__");
}

// After this a line of getText holds one bare "=", the separator, and CRLF stands only at line
// ends; setText splits on both. "a=b" becomes "a@EQ;b".
std::string EscapePropertyText(std::string_view text) {
  return ReplaceAll(ReplaceAll(text, "=", "@EQ;"), CRLF, "@BR;");
}

std::string UnescapePropertyText(std::string_view text) {
  return ReplaceAll(ReplaceAll(text, "@BR;", CRLF), "@EQ;", "=");
}

namespace {

// Relaxed order is enough for a count that is just compared with an earlier value; it does not
// publish the contents of a set to other threads.
std::atomic<std::uint64_t> PropertySetChangeCount{0};

void CountPropertySetChange() noexcept {
  PropertySetChangeCount.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

std::uint64_t PropertySetChanges() noexcept {
  return PropertySetChangeCount.load(std::memory_order_relaxed);
}

CPropertySet::CPropertySet(IInterface* controller) : Implements(controller) {}

CPropertySet::CPropertySet(std::vector<TPropertyRec> entries)
    : Implements(nullptr), _properties(std::move(entries)) {}

void CPropertySet::read(IClassReader& reader) {
  const Version100& version = StreamVersion(reader);
  const std::int32_t count = reader.readCount(8);  // a key and a value take 4 bytes each at least
  // The entries are gathered here first, so an exception while reading leaves the set as it was.
  std::vector<TPropertyRec> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    TPropertyRec entry;
    entry.storedKey = version.readRawString(reader);
    entry.storedValue = version.readRawString(reader);
    entry.propertyKey = entry.storedKey->toUtf8();
    entry.propertyValue = entry.storedValue->toUtf8();
    entries.push_back(std::move(entry));
  }
  // Stored sets are in key order; one that is not (damaged, or written elsewhere) is put in order
  // rather than left to the search by halving.
  _properties.clear();
  // Appends while the keys strictly rise. Any other key goes through placeEntry, where a later
  // equal key replaces the earlier one: B, A, b ends as A, b.
  for (TPropertyRec& entry : entries) {
    if (_properties.empty() || ComparePropertyKeys(_properties.back().propertyKey, entry.propertyKey) < 0) {
      _properties.push_back(std::move(entry));
    } else {
      placeEntry(std::move(entry));
    }
  }
  CountPropertySetChange();
}

void CPropertySet::write(IClassWriter& writer) {
  const Version100& version = StreamVersion(writer);
  // Undo snapshots take the hidden keys along so that undoing restores them too.
  const bool all = (writer.getFlags() & UndoSnapshotFlag) != 0;
  const auto written = [all](const TPropertyRec& entry) {
    return all || !IsHiddenPropertyKey(entry.propertyKey);
  };
  // The count comes from the same test as the loop below. If the two differed, read would take too
  // few or too many strings from the stream.
  writer.writeInteger(
      static_cast<std::int32_t>(std::count_if(_properties.begin(), _properties.end(), written)));
  for (const TPropertyRec& entry : _properties) {
    if (!written(entry)) continue;
    version.writeRawString(writer, entry.storedKey ? *entry.storedKey : TRawString::utf8(entry.propertyKey));
    version.writeRawString(writer,
                           entry.storedValue ? *entry.storedValue : TRawString::utf8(entry.propertyValue));
  }
}

std::string CPropertySet::getFactoryName() {
  return std::string(PropertySetFactoryName);
}

// Keys before lo are less than key, and those from hi on are not. With A, C, E and key D: mid 1
// (C) moves lo to 2, mid 2 (E) moves hi to 2, so index is 2 and the result false. A key above all
// others gives index equal to the size, which insert accepts.
bool CPropertySet::findPropertyKey(std::string_view key, std::size_t& index) const {
  std::size_t lo = 0, hi = _properties.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (ComparePropertyKeys(_properties[mid].propertyKey, key) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  index = lo;
  return lo < _properties.size() && ComparePropertyKeys(_properties[lo].propertyKey, key) == 0;
}

void CPropertySet::placeEntry(TPropertyRec entry) {
  std::size_t index;
  if (findPropertyKey(entry.propertyKey, index)) {
    // Replaces the whole record, with the spelling of the key and its raw strings, whereas
    // setValue on a present key keeps the old spelling.
    _properties[index] = std::move(entry);
  } else {
    _properties.insert(_properties.begin() + static_cast<std::ptrdiff_t>(index), std::move(entry));
  }
}

std::string CPropertySet::getValue(std::string_view key) {
  std::size_t index;
  return findPropertyKey(key, index) ? _properties[index].propertyValue : std::string();
}

void CPropertySet::setValue(std::string_view key, std::string_view value) {
  if (key.empty()) return;
  std::size_t index;
  const bool found = findPropertyKey(key, index);
  if (value.empty()) {
    if (!found) return;
    _properties.erase(_properties.begin() + static_cast<std::ptrdiff_t>(index));
    CountPropertySetChange();
  } else if (found) {
    TPropertyRec& entry = _properties[index];
    // An equal value keeps its stored bytes and leaves the count alone, but still reaches the
    // notification below.
    if (entry.propertyValue != value) {
      entry.propertyValue = value;
      // Without this reset write would put out the raw string of the old value.
      entry.storedValue.reset();
      CountPropertySetChange();
    }
  } else {
    _properties.insert(_properties.begin() + static_cast<std::ptrdiff_t>(index),
                       TPropertyRec{std::string(key), std::string(value), {}, {}});
    CountPropertySetChange();
  }
  requestNotification();
}

std::string CPropertySet::getKey(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= _properties.size()) {
    throw Exception("Property index out of bounds (" + std::to_string(index) + ")");
  }
  return _properties[static_cast<std::size_t>(index)].propertyKey;
}

std::int32_t CPropertySet::getCount() {
  return static_cast<std::int32_t>(_properties.size());
}

std::string CPropertySet::getText() {
  std::string text;
  for (const TPropertyRec& entry : _properties) {
    text.append(EscapePropertyText(entry.propertyKey))
        .append("=")
        .append(EscapePropertyText(entry.propertyValue));
    text.append(CRLF);
  }
  return text;
}

void CPropertySet::setText(std::string_view text) {
  _properties.clear();
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(CRLF, at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // After a last line without CRLF this lies beyond the end of the text, which ends the loop.
    at = end + CRLF.size();
    const std::size_t equals = line.find('=');
    // Lines without "=", empty ones among them, and lines with more than one are skipped.
    // Unescaping waits until after the split, so "a@EQ;b=1" gives the key "a=b" with the value
    // "1".
    if (equals == std::string_view::npos || line.find('=', equals + 1) != std::string_view::npos) continue;
    placeEntry(TPropertyRec{
        UnescapePropertyText(line.substr(0, equals)), UnescapePropertyText(line.substr(equals + 1)), {}, {}});
  }
  CountPropertySetChange();
}

void CPropertySet::clear() {
  // Asked before the entries go. The owner is told even when the set was already empty.
  if (!_properties.empty()) CountPropertySetChange();
  _properties.clear();
  requestNotification();
}

void CPropertySet::beginUpdate() {
  _lock.lock();
}

void CPropertySet::endUpdate() {
  if (_lock.unlock() && _changed) {
    // Reset before the owner is told, because the owner may change the set again, in a bracket of
    // its own, while it handles the call.
    _changed = false;
    notify();
  }
}

IPtr<IPropertySet> CPropertySet::clone() {
  // Copies hidden keys and raw strings as well, so the copy writes the same bytes.
  return make<CPropertySet>(_properties);
}

long double CPropertySet::getFloat(std::string_view key, long double def) {
  // The first "." and the first "," both stand for the decimal point: a text holding two is no number.
  return StoredTextToFloat(getValue(key)).value_or(def);
}

void CPropertySet::setFloat(std::string_view key, long double value) {
  setValue(key, FloatToStr(value, '.'));
}

TSingleRGB CPropertySet::getColor(std::string_view key, const TSingleRGB& def) {
  const std::string k(key);
  return TSingleRGB{static_cast<float>(getFloat(k + ".red", def.r)),
                    static_cast<float>(getFloat(k + ".green", def.g)),
                    static_cast<float>(getFloat(k + ".blue", def.b))};
}

// Outside a bracket the owner is told three times, once for each channel; callers that want one
// call open a bracket around it.
void CPropertySet::setColor(std::string_view key, const TSingleRGB& color) {
  const std::string k(key);
  setFloat(k + ".red", color.r);
  setFloat(k + ".green", color.g);
  setFloat(k + ".blue", color.b);
}

void CPropertySet::requestNotification() {
  if (_lock.locked()) {
    _changed = true;
  } else {
    notify();
  }
}

void CPropertySet::notify() {
  // The controller is asked anew at each change; one that does not offer IPropertyEvents is passed
  // over.
  if (const IPtr<IPropertyEvents> events = query<IPropertyEvents>(getController().get())) {
    events->propertiesChanged(this);
  }
}

IPtr<IInterface> CreatePropertySet(IInterface* controller) {
  IPropertySet* set = make<CPropertySet>(controller);
  return IPtr<IInterface>(query<IInnerIdentity>(set));
}

IPtr<IInterface> PropertySetFactory(IInterface* controller) {
  return CreatePropertySet(controller);
}

void RegisterPropertySetFactory() {
  GetClassFactoryRegistry().registerFactory(PropertySetFactory, PropertySetFactoryName);
}

}  // namespace quorix
