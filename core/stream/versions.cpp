/*
 * Turns the version object of a stream into the set of encodings its numbers and texts are stored
 * in. StreamVersion finds the object, its calls pass on to the class reference, and the virtual
 * float and raw-string methods there choose the byte layout; the point, fixed and array helpers
 * are built on those, so they follow the version without overrides. The table of versions must
 * stay oldest first, because both the list of versions to write and the registration walk it from
 * the end.
 */
#include "core/stream/versions.h"

#include <array>
#include <atomic>

namespace quorix {

namespace {

// The whole chain, oldest first.
constexpr std::array<const TVersionClass*, 68> kVersions = {
    &Version100::classInfo, &Version101::classInfo, &Version102::classInfo,   &Version103::classInfo,
    &Version104::classInfo, &Version105::classInfo, &Version106::classInfo,   &Version107::classInfo,
    &Version108::classInfo, &Version109::classInfo, &Version110::classInfo,   &Version111::classInfo,
    &Version112::classInfo, &Version113::classInfo, &Version114::classInfo,   &Version115::classInfo,
    &Version116::classInfo, &Version117::classInfo, &Version118::classInfo,   &Version119::classInfo,
    &Version120::classInfo, &Version121::classInfo, &Version122::classInfo,   &Version123::classInfo,
    &Version124::classInfo, &Version125::classInfo, &Version126::classInfo,   &Version127::classInfo,
    &Version128::classInfo, &Version129::classInfo, &Version130::classInfo,   &Version131::classInfo,
    &Version320::classInfo, &Version321::classInfo, &Version322::classInfo,   &Version323::classInfo,
    &Version324::classInfo, &Version325::classInfo, &Version326::classInfo,   &Version327::classInfo,
    &Version328::classInfo, &Version329::classInfo, &Version344::classInfo,   &Version355::classInfo,
    &Version362::classInfo, &Version370::classInfo, &Version386::classInfo,   &Version387::classInfo,
    &Version400::classInfo, &Version419::classInfo, &Version419_b::classInfo, &Version419_c::classInfo,
    &Version430::classInfo, &Version433::classInfo, &Version435::classInfo,   &Version449::classInfo,
    &Version500::classInfo, &Version501::classInfo, &Version502::classInfo,   &Version530::classInfo,
    &Version540::classInfo, &Version550::classInfo, &Version551::classInfo,   &Version600::classInfo,
    &Version604::classInfo, &Version612::classInfo, &Version613::classInfo,   &Version615::classInfo,
};

// The value multiplied by 10000 and divided again, in extended precision: the fixed-value rounding.
double FixedValue(double value) {
  const long double scaled = static_cast<long double>(value) * 10000.0L;
  return static_cast<double>(scaled / 10000.0L);
}

}  // namespace

void TVersionClass::writeRawString(IClassWriter& writer, const TRawString& text) const {
  writer.writeString(text);  // which converts text held as UTF-8 to the code page
}

// The narrowing keeps about seven significant digits, so a value read back can differ slightly
// from the one written.
void TVersionClass::writeFloat(IClassWriter& writer, double value) const {
  writer.writeSingle(static_cast<float>(value));
}

// Goes through the virtual writeFloat, so a point takes 8 bytes up to Version112 and 16 from
// Version113. The order x, y must match readFloatPoint.
void TVersionClass::writeFloatPoint(IClassWriter& writer, const float2& point) const {
  writeFloat(writer, point.x);
  writeFloat(writer, point.y);
}

TRawString TVersionClass::readRawString(IClassReader& reader) const {
  return reader.readString();
}

double TVersionClass::readFloat(IClassReader& reader) const {
  return reader.readSingle();
}

float2 TVersionClass::readFloatPoint(IClassReader& reader) const {
  float2 point;
  point.x = readFloat(reader);
  point.y = readFloat(reader);
  return point;
}

// Must agree with what writeFloat and readFloat move in the same class; a class that overrides
// those has to override this too.
int TVersionClass::getFloatSize() const {
  return 4;
}

std::string TVersionClass::getVersionStr() const {
  constexpr std::string_view prefix = "Version";
  std::string_view digits = getClassName();
  if (digits.starts_with(prefix)) digits.remove_prefix(prefix.size());
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The dot after the first character splits major from minor, and an underscore becomes a
    // further dot: "419_b" gives "4.", then "4.19", then "4.19.b", while "500" gives "5.00".
    text += digits[i] == '_' ? '.' : digits[i];
    if (i == 0) text += '.';
  }
  return text;
}

void TVersionClass::writeFixed(IClassWriter& writer, double value) const {
  writeFloat(writer, FixedValue(value));
}

// Applies FixedValue again after reading, since the stored float may be a single that was narrowed
// on writing.
double TVersionClass::readFixed(IClassReader& reader) const {
  return FixedValue(readFloat(reader));
}

// Nothing marks the length in the stream, so the reader must pass a span of the same size: three
// values are 12 bytes as singles and 24 as doubles. A wrong size shifts everything read
// afterwards.
void TVersionClass::writeFloats(IClassWriter& writer, std::span<const double> values) const {
  for (const double value : values) writeFloat(writer, value);
}

void TVersionClass::writeFixeds(IClassWriter& writer, std::span<const double> values) const {
  for (const double value : values) writeFixed(writer, value);
}

void TVersionClass::readFloats(IClassReader& reader, std::span<double> values) const {
  for (double& value : values) value = readFloat(reader);
}

void TVersionClass::readFixeds(IClassReader& reader, std::span<double> values) const {
  for (double& value : values) value = readFixed(reader);
}

void TVersion113Class::writeFloat(IClassWriter& writer, double value) const {
  writer.writeDouble(value);
}

double TVersion113Class::readFloat(IClassReader& reader) const {
  return reader.readDouble();
}

int TVersion113Class::getFloatSize() const {
  return 8;
}

void TVersion500Class::writeRawString(IClassWriter& writer, const TRawString& text) const {
  // The bytes as they are held: an ANSI string, however they are tagged.
  writer.writeInteger(static_cast<std::int32_t>(text.bytes.size()));
  // The length written before counts bytes, not characters, and the flag byte must come last,
  // where readRawString looks for it.
  writer.writeBuffer(text.bytes.data(), static_cast<std::int64_t>(text.bytes.size()));
  // An empty text counts as UTF-8 only where the system code page is UTF-8, which ours is not.
  writer.writeByte(text.isUtf8() && !text.bytes.empty() ? 1 : 0);
}

TRawString TVersion500Class::readRawString(IClassReader& reader) const {
  TRawString text = reader.readString();
  // The flag byte has to be consumed even when it is 0, or the next field would start one byte
  // early. Values other than 1 leave the code page as readString set it.
  if (reader.readByte() == 1) text.codePage = TCodePage::cpUtf8;
  return text;
}

Version100* AsVersion(TStreamable* obj) {
  if (!obj) return nullptr;
  // Objects ask for every object they read or write, and the class chain is long: remember the
  // last class found in it (the class references tell the chain as the C++ classes have it).
  static std::atomic<const TMetaClass*> lastVersionClass{nullptr};
  // Relaxed order is enough because the pointer is only compared with a class address. When
  // threads work with different versions they overwrite each other's entry, which costs a repeated
  // walk and not a wrong answer.
  const TMetaClass* cls = &obj->getClass();
  if (cls != lastVersionClass.load(std::memory_order_relaxed)) {
    // Throws before the store below, so a class outside the chain is never remembered and is
    // refused again on each call.
    if (!cls->inheritsFrom(Version100::classInfo)) throw EInvalidCast();
    lastVersionClass.store(cls, std::memory_order_relaxed);
  }
  return static_cast<Version100*>(obj);
}

// Two failures stay distinct: no version object raises EWrongVersion here, while an object of a
// foreign class raises EInvalidCast in AsVersion.
const Version100& StreamVersion(IClassFiler& filer) {
  const Version100* version = AsVersion(filer.getVersionInfo());
  if (!version) throw EWrongVersion("");
  return *version;
}

// Constant initialization gives it its value before dynamic initializers run, so they can already
// use it. It points to a static class object and owns nothing.
constinit const TVersionClass* FileWriteVersion = &Version615::classInfo;

std::vector<TFileVersion> ListFileVersions(bool all) {
  std::vector<TFileVersion> list;
  for (auto it = kVersions.rbegin(); it != kVersions.rend(); ++it) {
    list.push_back({(*it)->getVersionStr(), *it});
    // The test follows the push, so Version329 itself is still listed: 27 entries, or 30 with the
    // three older ones.
    if (*it == &Version329::classInfo) break;
  }
  if (all) {
    for (const TVersionClass* older : {static_cast<const TVersionClass*>(&Version326::classInfo),
                                       static_cast<const TVersionClass*>(&Version122::classInfo),
                                       static_cast<const TVersionClass*>(&Version116::classInfo)}) {
      list.push_back({older->getVersionStr(), older});
    }
  }
  return list;
}

void RegisterVersionClasses() {
  IClassRegistry& registry = GetStreamableRegistry();
  // Version100 is the root of the chain and is never named by a stream.
  for (auto it = kVersions.rbegin(); it + 1 != kVersions.rend(); ++it) registry.registerClass(*it);
}

std::string ReadUtf8Field(const TRawString& field) {
  return field.toUtf8();
}

bool WriteUtf8Field(TRawString& field, std::string_view text) {
  // Compares decoded texts, not bytes: a field holding the same text in another code page is left
  // as it is and counts as unchanged.
  if (field.toUtf8() == text) return false;
  field = TRawString::utf8(std::string(text));
  return true;
}

}  // namespace quorix
