// File-format versions: one class per version of the stored format, each derived from the one
// before, so that "the stream is at least of version N" is a test of the version object's class.
// The version classes also carry the encodings that changed between versions: floats are singles
// up to Version112 and doubles from Version113; 8-bit strings carry a UTF-8 flag byte from
// Version500.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/code_page.h"
#include "core/geometry/math_vector.h"
#include "core/stream/class_io.h"

namespace quorix {

// The class reference of Version100 and its descendants, with the encodings of the version.
class TVersionClass : public TVersionInfoClass {
 public:
  using TVersionInfoClass::TVersionInfoClass;

  // An 8-bit text in the version's form.
  virtual void writeRawString(IClassWriter& writer, const TRawString& text) const;
  virtual void writeFloat(IClassWriter& writer, double value) const;
  virtual void writeFloatPoint(IClassWriter& writer, const float2& point) const;
  virtual TRawString readRawString(IClassReader& reader) const;
  virtual double readFloat(IClassReader& reader) const;
  virtual float2 readFloatPoint(IClassReader& reader) const;
  // The bytes a float takes in this version.
  virtual int getFloatSize() const;
  // "6.15" for Version615, "4.19.b" for Version419_b.
  virtual std::string getVersionStr() const;

  // A fixed value is stored as a float.
  void writeFixed(IClassWriter& writer, double value) const;
  double readFixed(IClassReader& reader) const;
  // Arrays without a count: the caller knows it.
  void writeFloats(IClassWriter& writer, std::span<const double> values) const;
  void writeFixeds(IClassWriter& writer, std::span<const double> values) const;
  void readFloats(IClassReader& reader, std::span<double> values) const;
  void readFixeds(IClassReader& reader, std::span<double> values) const;
};

// Floats as doubles.
class TVersion113Class : public TVersionClass {
 public:
  using TVersionClass::TVersionClass;
  void writeFloat(IClassWriter& writer, double value) const override;
  double readFloat(IClassReader& reader) const override;
  int getFloatSize() const override;
};

// 8-bit texts as they are held, followed by a byte: 1 for UTF-8, 0 for the ANSI code page.
class TVersion500Class : public TVersion113Class {
 public:
  using TVersion113Class::TVersion113Class;
  void writeRawString(IClassWriter& writer, const TRawString& text) const override;
  TRawString readRawString(IClassReader& reader) const override;
};

// The root of the version chain; it cannot be named by a stream. The operations of the class are
// also those of its objects.
class Version100 : public Streamable<Version100, TVersionInfo, "Version100", TVersionClass> {
 public:
  void writeRawString(IClassWriter& writer, const TRawString& text) const {
    getClass().writeRawString(writer, text);
  }
  void writeFloat(IClassWriter& writer, double value) const { getClass().writeFloat(writer, value); }
  void writeFloatPoint(IClassWriter& writer, const float2& point) const {
    getClass().writeFloatPoint(writer, point);
  }
  TRawString readRawString(IClassReader& reader) const { return getClass().readRawString(reader); }
  double readFloat(IClassReader& reader) const { return getClass().readFloat(reader); }
  float2 readFloatPoint(IClassReader& reader) const { return getClass().readFloatPoint(reader); }
  int getFloatSize() const { return getClass().getFloatSize(); }
  std::string getVersionStr() const { return getClass().getVersionStr(); }
  void writeFixed(IClassWriter& writer, double value) const { getClass().writeFixed(writer, value); }
  double readFixed(IClassReader& reader) const { return getClass().readFixed(reader); }
  void writeFloats(IClassWriter& writer, std::span<const double> values) const {
    getClass().writeFloats(writer, values);
  }
  void writeFixeds(IClassWriter& writer, std::span<const double> values) const {
    getClass().writeFixeds(writer, values);
  }
  void readFloats(IClassReader& reader, std::span<double> values) const {
    getClass().readFloats(reader, values);
  }
  void readFixeds(IClassReader& reader, std::span<double> values) const {
    getClass().readFixeds(reader, values);
  }
};

class Version101 : public Streamable<Version101, Version100, "Version101"> {};
class Version102 : public Streamable<Version102, Version101, "Version102"> {};
class Version103 : public Streamable<Version103, Version102, "Version103"> {};
class Version104 : public Streamable<Version104, Version103, "Version104"> {};
class Version105 : public Streamable<Version105, Version104, "Version105"> {};
class Version106 : public Streamable<Version106, Version105, "Version106"> {};
class Version107 : public Streamable<Version107, Version106, "Version107"> {};
class Version108 : public Streamable<Version108, Version107, "Version108"> {};
class Version109 : public Streamable<Version109, Version108, "Version109"> {};
class Version110 : public Streamable<Version110, Version109, "Version110"> {};
class Version111 : public Streamable<Version111, Version110, "Version111"> {};
class Version112 : public Streamable<Version112, Version111, "Version112"> {};
class Version113 : public Streamable<Version113, Version112, "Version113", TVersion113Class> {};
class Version114 : public Streamable<Version114, Version113, "Version114"> {};
class Version115 : public Streamable<Version115, Version114, "Version115"> {};
class Version116 : public Streamable<Version116, Version115, "Version116"> {};
class Version117 : public Streamable<Version117, Version116, "Version117"> {};
class Version118 : public Streamable<Version118, Version117, "Version118"> {};
class Version119 : public Streamable<Version119, Version118, "Version119"> {};
class Version120 : public Streamable<Version120, Version119, "Version120"> {};
class Version121 : public Streamable<Version121, Version120, "Version121"> {};
class Version122 : public Streamable<Version122, Version121, "Version122"> {};
class Version123 : public Streamable<Version123, Version122, "Version123"> {};
class Version124 : public Streamable<Version124, Version123, "Version124"> {};
class Version125 : public Streamable<Version125, Version124, "Version125"> {};
class Version126 : public Streamable<Version126, Version125, "Version126"> {};
class Version127 : public Streamable<Version127, Version126, "Version127"> {};
class Version128 : public Streamable<Version128, Version127, "Version128"> {};
class Version129 : public Streamable<Version129, Version128, "Version129"> {};
class Version130 : public Streamable<Version130, Version129, "Version130"> {};
class Version131 : public Streamable<Version131, Version130, "Version131"> {};
class Version320 : public Streamable<Version320, Version131, "Version320"> {};
class Version321 : public Streamable<Version321, Version320, "Version321"> {};
class Version322 : public Streamable<Version322, Version321, "Version322"> {};
class Version323 : public Streamable<Version323, Version322, "Version323"> {};
class Version324 : public Streamable<Version324, Version323, "Version324"> {};
class Version325 : public Streamable<Version325, Version324, "Version325"> {};
class Version326 : public Streamable<Version326, Version325, "Version326"> {};
class Version327 : public Streamable<Version327, Version326, "Version327"> {};
class Version328 : public Streamable<Version328, Version327, "Version328"> {};
class Version329 : public Streamable<Version329, Version328, "Version329"> {};
class Version344 : public Streamable<Version344, Version329, "Version344"> {};
class Version355 : public Streamable<Version355, Version344, "Version355"> {};
class Version362 : public Streamable<Version362, Version355, "Version362"> {};
class Version370 : public Streamable<Version370, Version362, "Version370"> {};
class Version386 : public Streamable<Version386, Version370, "Version386"> {};
class Version387 : public Streamable<Version387, Version386, "Version387"> {};
class Version400 : public Streamable<Version400, Version387, "Version400"> {};
class Version419 : public Streamable<Version419, Version400, "Version419"> {};
class Version419_b : public Streamable<Version419_b, Version419, "Version419_b"> {};
class Version419_c : public Streamable<Version419_c, Version419_b, "Version419_c"> {};
class Version430 : public Streamable<Version430, Version419_c, "Version430"> {};
class Version433 : public Streamable<Version433, Version430, "Version433"> {};
class Version435 : public Streamable<Version435, Version433, "Version435"> {};
class Version449 : public Streamable<Version449, Version435, "Version449"> {};
class Version500 : public Streamable<Version500, Version449, "Version500", TVersion500Class> {};
class Version501 : public Streamable<Version501, Version500, "Version501"> {};
class Version502 : public Streamable<Version502, Version501, "Version502"> {};
class Version530 : public Streamable<Version530, Version502, "Version530"> {};
class Version540 : public Streamable<Version540, Version530, "Version540"> {};
class Version550 : public Streamable<Version550, Version540, "Version550"> {};
class Version551 : public Streamable<Version551, Version550, "Version551"> {};
class Version600 : public Streamable<Version600, Version551, "Version600"> {};
class Version604 : public Streamable<Version604, Version600, "Version604"> {};
class Version612 : public Streamable<Version612, Version604, "Version612"> {};
class Version613 : public Streamable<Version613, Version612, "Version613"> {};
class Version615 : public Streamable<Version615, Version613, "Version615"> {};

// Whether the version object is of version V or newer; false without one (a stream without header).
template <class V>
bool IsAtLeast(const TVersionInfo* version) {
  if (!version) return false;
  // Objects ask once per gated field, and a walk up the chain from a new version is some sixty
  // steps: each V keeps its last answer, tagged in the low bit beside the class asked about.
  static std::atomic<std::uintptr_t> last{0};
  const TMetaClass& cls = version->getClass();
  const auto key = reinterpret_cast<std::uintptr_t>(&cls);
  static_assert(alignof(TMetaClass) > 1, "the low bit of a class address is free");
  if (const std::uintptr_t known = last.load(std::memory_order_relaxed); (known & ~std::uintptr_t{1}) == key)
    return (known & 1) != 0;
  const bool answer = cls.inheritsFrom(V::classInfo);
  last.store(key | static_cast<std::uintptr_t>(answer), std::memory_order_relaxed);
  return answer;
}
template <class V>
bool IsAtLeast(IClassFiler& filer) {
  return IsAtLeast<V>(filer.getVersionInfo());
}

// The version object as a Version100; nullptr stays nullptr, any other class raises EInvalidCast.
Version100* AsVersion(TStreamable* obj);

// The stream's version object as a Version100; a stream without one raises EWrongVersion.
const Version100& StreamVersion(IClassFiler& filer);

// The version projects, selections, shapes and prices are written in; initially Version615.
extern const TVersionClass* FileWriteVersion;

// A version the user can choose to write in.
struct TFileVersion {
  std::string text;  // its version text
  const TVersionClass* version;
};
// Version615 back to Version329, newest first; with all, then Version326, Version122, Version116.
std::vector<TFileVersion> ListFileVersions(bool all);

// Registers Version615 down to Version101 in the streamable-class registry under their class names.
// Start-up calls it (again does nothing).
void RegisterVersionClasses();

// The text of an 8-bit field, decoded by its code page.
std::string ReadUtf8Field(const TRawString& field);
// Stores the text in the field as UTF-8 when it differs from the field's decoded text; answers
// whether it did.
bool WriteUtf8Field(TRawString& field, std::string_view text);

}  // namespace quorix
