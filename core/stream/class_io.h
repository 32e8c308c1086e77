// The versioned class stream: every project, element, selection, clipboard, undo, shape and price
// file. A stream is a 4-byte signature, a version object, then objects and interfaces, each named
// by its registered class or factory name and followed by the fields it writes itself. Objects
// decide from the stream's version which fields exist (core/versions.h).
//
// Byte format (little-endian, no length fields or padding of its own):
//   integer 4 (signed), byte 1, single 4, double 8, extended 10 (x87 80-bit), date-time 8 (OLE
//   date), GUID 16 (32-bit, two 16-bit, 8 bytes), wide string: integer n + n UTF-16 code units,
//   ANSI string: integer n + n bytes, references: integer table index or -1.
//   header:           signature, then the version object as an object record
//   object record:    class name (ANSI string), then the object's own data
//   interface record: factory name (ANSI string), then the interface's own data
//   shared interface: integer index into the shared table; a record follows when it is new
// Object and interface tables are numbered in order of completion (an object after its children);
// trailers and fix-ups follow the whole graph, in table order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/class_factory_registry.h"
#include "core/base/class_registry.h"
#include "core/base/code_page.h"
#include "core/base/exceptions.h"
#include "core/base/guid.h"
#include "core/base/interfaced_objects.h"
#include "core/base/interfaces.h"

namespace quorix {

struct IYield;
struct IClassReader;
struct IClassWriter;
class TStreamable;

// ---- Errors -------------------------------------------------------------------------------------

// Also a reference outside its table: a damaged stream.
class EClassIO : public Exception {
 public:
  using Exception::Exception;
};
// A file of the wrong kind or version; callers tell the user so, quoting the message.
class EWrongFile : public EClassIO {
 public:
  using EClassIO::EClassIO;
};
// The message names the signature read (printable, as the stream held it) and the one expected.
class EWrongSignature : public EWrongFile {
 public:
  using EWrongFile::EWrongFile;
};
// The message is the registered name of the version read, or says which name was read or why no
// version could be written.
class EWrongVersion : public EWrongFile {
 public:
  using EWrongFile::EWrongFile;
};

// Object and interface records nest no deeper than this, on writing as on reading, so that every
// stream written can be read and no stream, however damaged or hostile, exhausts the stack of a
// micro-thread's fiber. Deeper nesting raises EClassIO.
inline constexpr int MaxRecordNesting = 256;

// ---- Signatures ---------------------------------------------------------------------------------

// The four bytes in file order, read as text in the ANSI code page.
std::string SignatureText(TSignature signature);

inline constexpr TSignature ProjectSignature = MakeSignature("PSTS");    // projects, undo snapshots
inline constexpr TSignature SelectionSignature = MakeSignature("PSTO");  // elements, selections, clipboard
inline constexpr TSignature ShapeSignature = MakeSignature("PSTC");      // 2-D shape files
inline constexpr TSignature PriceSignature = MakeSignature("PSTP");      // price categories

// ---- Streamable classes -------------------------------------------------------------------------

// The class reference of a streamable class, with its virtual constructor.
class TStreamableClass : public TMetaClass {
 public:
  using TMetaClass::TMetaClass;

  // A new, empty instance; the caller owns it.
  virtual TStreamable* create() const = 0;
  // The class instantiated when this class's registered name is read.
  virtual const TStreamableClass& getInstanceClass() const { return *this; }
};

// The class reference of T, of the metaclass kind Meta.
template <class T, class Meta>
class TClassOf final : public Meta {
 public:
  using Meta::Meta;
  TStreamable* create() const override { return make<T>(); }
};

// A class name as a template argument.
template <std::size_t N>
struct TClassName {
  char text[N];
  consteval TClassName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// Gives Self its class reference, named Name, with Base's as parent; Meta is the kind of class
// reference (Base's unless Self adds class-level operations of its own):
//   class TGroup : public Streamable<TGroup, TEntity, "TGroup"> { ... };
template <class Self, class Base, TClassName Name, class Meta = typename Base::TMeta>
class Streamable : public Base {
 public:
  using Base::Base;
  using TMeta = Meta;

  static const TClassOf<Self, Meta> classInfo;
  const Meta& getClass() const override { return classInfo; }
};

template <class Self, class Base, TClassName Name, class Meta>
constinit const TClassOf<Self, Meta> Streamable<Self, Base, Name, Meta>::classInfo{Name.text,
                                                                                   &Base::classInfo};

// Base of every object stored as an object record. It is not reference counted: its owner destroys
// it with free(). It answers IInterface and the interfaces its class names; references taken on it
// are counted so that an object destroyed while references remain lives on until the last one goes.
class TStreamable : public TSafeBaseObject {
 public:
  using TMeta = TStreamableClass;
  static const TClassOf<TStreamable, TStreamableClass> classInfo;

  TStreamable() = default;

  // The owner's destruction: at once, or when the last interface reference goes.
  void free() noexcept override;

  std::int32_t _AddRef() override;
  std::int32_t _Release() override;

  virtual const TStreamableClass& getClass() const { return classInfo; }

  // The object's own fields; the base stores nothing.
  virtual void read(IClassReader& reader);
  virtual void write(IClassWriter& writer);
  // Called for every object of a stream, in table order, after the whole graph.
  virtual void readTrailer(IClassReader& reader);
  virtual void writeTrailer(IClassWriter& writer);
  // The object that stands for this one once it has been read: this object, or a new one, in which
  // case the reader destroys this one.
  virtual TStreamable* getReplacement();

 private:
  // Interface references in the low bits; set when the owner destroyed the object.
  static constexpr std::uint32_t kDestroyed = 0x8000'0000u;
  // Set while the object is being deleted.
  static constexpr std::uint32_t kDeleting = 0x4000'0000u;

  void destroy() noexcept;

  std::atomic<std::uint32_t> _ref_count{0};
};

// Destroys a streamable object the way its owner must.
struct TStreamableFree {
  void operator()(TStreamable* obj) const noexcept { obj->free(); }
};
// An owned streamable object.
template <class T>
using TStreamablePtr = std::unique_ptr<T, TStreamableFree>;
// A new streamable object in its owner's hands, freed as its owner must when the pointer goes.
template <class T, class... Args>
requires std::is_base_of_v<TStreamable, T> TStreamablePtr<T> MakeOwned(Args&&... args) {
  return TStreamablePtr<T>(make<T>(std::forward<Args>(args)...));
}

// ---- Interfaces ---------------------------------------------------------------------------------

// An object that reads and writes its own data (inline in its owner's data, or as a record).
struct IStreamable : virtual IInterface {
  static constexpr TGUID iid = "{6E2BC766-D66E-49EC-9AB9-619366F36B44}"_guid;
  virtual void read(IClassReader& reader) = 0;
  virtual void write(IClassWriter& writer) = 0;
};

// An object stored as an interface record: it names its factory in the class factory registry.
// It answers IStreamable too (list both).
struct IStreamableEx : virtual IStreamable {
  static constexpr TGUID iid = "{3EDDE24C-CAB1-4BBA-ACB0-CA11CAC2378E}"_guid;
  virtual std::string getFactoryName() = 0;
};

// Told once in the final pass, after the whole stream has been read or written.
struct IFixable : virtual IStreamable {
  static constexpr TGUID iid = "{7CF88FA2-6CE2-4E4A-99C5-40959C3BA77C}"_guid;
  virtual void afterRead(IClassReader& reader) = 0;
  virtual void afterWrite(IClassWriter& writer) = 0;
};

// The class reference of the version classes (core/versions.h).
class TVersionInfoClass : public TStreamableClass {
 public:
  using TStreamableClass::TStreamableClass;
};

// Base of the version classes: a version object has no data, so in a stream it is its class name.
class TVersionInfo : public Streamable<TVersionInfo, TStreamable, "TVersionInfo", TVersionInfoClass> {};

// The flag of an undo snapshot: it keeps what files leave out (hidden property keys, tags).
inline constexpr std::uint32_t UndoSnapshotFlag = 1;

struct IClassFiler : virtual IInterface {
  static constexpr TGUID iid = "{84A76E42-A645-488E-AA1D-FBAF65E89C73}"_guid;

  // The version object of the header; nullptr while no header has been read or written.
  virtual TVersionInfo* getVersionInfo() = 0;
  // A root object and flags that the caller of a load or save hands to every object of the stream.
  virtual TStreamable* getRoot() = 0;
  virtual std::uint32_t getFlags() = 0;
  virtual void setRoot(TStreamable* root) = 0;
  virtual void setFlags(std::uint32_t flags) = 0;
  // Append to the object table, the interface table, the list of interfaces fixed up at the end.
  virtual std::int32_t addObject(TStreamable* obj) = 0;
  virtual std::int32_t addInterface(IInterface* intf) = 0;
  virtual std::int32_t addFixable(IFixable* intf) = 0;
  // The final pass: every trailer in object-table order, then the fix-ups. Called once, after the
  // root object.
  virtual void complete() = 0;
};

// Accepts or rejects the object just read (see IClassReader::createObjectAs).
using TObjectCheck = bool (*)(TStreamable& obj);

struct IClassReader : virtual IClassFiler {
  static constexpr TGUID iid = "{022CE94A-A3AB-4DDC-ACDF-AEA9C16A102E}"_guid;

  // Exactly count bytes, or the stream's read error.
  virtual void readBuffer(void* buffer, std::int64_t count) = 0;
  // An interface record; controller: the owner the new object belongs to, or nullptr.
  virtual IPtr<IInterface> readNewInterface(IInterface* controller) = 0;
  // Destroys the object the variable holds, then reads an object record into it (nullptr when the
  // read fails).
  virtual void readObject(TStreamablePtr<TStreamable>& obj) = 0;
  // An object record. With a check, an object it rejects is destroyed and EInvalidCast raised.
  virtual TStreamablePtr<TStreamable> createObject(TObjectCheck check = nullptr) = 0;
  // An object record read into again when the record names again's class: again reads itself
  // once more, enters the table and is answered, and the caller, which keeps owning it, must have
  // made it fit to read like a new object (its class must not replace its objects). A record of
  // another class raises EClassIO. A failure leaves again half read.
  virtual TStreamable* readObjectAgain(TStreamable& again, TObjectCheck check = nullptr) = 0;
  // A shared interface: the one read before under the same index, or a new record.
  virtual IPtr<IInterface> readInterface() = 0;
  // An interface or object completed earlier in the stream; nullptr for -1.
  virtual IPtr<IInterface> readInterfaceRef() = 0;
  virtual TStreamable* readObjectRef() = 0;
  virtual std::string readWideString() = 0;
  // ANSI text; tagged as such.
  virtual TRawString readString() = 0;
  virtual std::int32_t readInteger() = 0;
  virtual std::uint8_t readByte() = 0;
  virtual float readSingle() = 0;
  virtual double readDouble() = 0;
  virtual long double readExtended() = 0;
  // An OLE Automation date: days since 30 December 1899, the fraction being the time of day.
  virtual double readDateTime() = 0;
  virtual TGUID readGUID() = 0;
  // The signature and the version object.
  virtual void readHeader() = 0;
  // Passes over a record of size bytes that the caller does not read: it puts the record's objects
  // into the table itself (addObject); its interfaces get empty places, which must never be
  // referred to.
  virtual void passRecord(std::int64_t size, std::int32_t interfaces) = 0;
  // complete, leaving out the trailers of the objects for which passOver, given an object's
  // position in the table, answers how many bytes to pass over instead (or -1 to read it). Where
  // the stream stands is known to passOver only before an object whose predecessor was read.
  virtual void completePassing(const std::function<std::int64_t(std::int32_t)>& passOver) = 0;
  // An integer count of items that take at least itemSize bytes each. A negative count, or more
  // items than the rest of the stream can hold, raises the stream's read error.
  virtual std::int32_t readCount(std::int64_t itemSize) = 0;

  // An object record of class T (or a descendant); any other raises EInvalidCast.
  template <class T>
  TStreamablePtr<T> createObjectAs() {
    TStreamablePtr<TStreamable> obj =
        createObject([](TStreamable& o) { return dynamic_cast<T*>(&o) != nullptr; });
    return TStreamablePtr<T>(dynamic_cast<T*>(obj.release()));
  }
  template <class T>
  void readObject(TStreamablePtr<T>& obj) {
    obj.reset();
    obj = createObjectAs<T>();
  }
};

// Where a writer put the object records written outside any other record (the header's version
// object among them), so that a reader may take a record whose bytes it already holds from the
// object it read them into before.
struct TRecordSpan {
  std::int64_t start = 0;  // offset from where the writer began
  std::int64_t size = 0;
  // The entries the record added to the object and interface tables: from ...Begin, so many.
  std::int32_t objectsBegin = 0;
  std::int32_t objects = 0;
  std::int32_t interfacesBegin = 0;
  std::int32_t interfaces = 0;
  // Its bytes say nothing about what came before it: no references, no shared interfaces and no
  // fix-ups inside, and none of its interfaces is fixed up at the end.
  bool standalone = true;
};
// A standalone record written before and still the object's, as its writer's caller kept it: its
// bytes and the object and interface table entries it adds, in order.
struct TKeptRecord {
  std::span<const std::uint8_t> bytes;
  std::span<TStreamable* const> objects;
  std::span<IInterface* const> interfaces;
  std::span<const void* const> identities;  // the interfaces' inner identities
};
struct TRecordLayout {
  std::vector<TRecordSpan> spans;
  // The object and interface tables as written, for checks of the spans' entries right after
  // writing and for keeping their records.
  std::vector<TStreamable*> objects;
  std::vector<IInterface*> interfaces;
  std::vector<const void*> interfaceIdentities;
  // Asked before each outermost object record: the record kept for the object, which is then
  // copied instead of written (its span counts as standalone), or nullptr to write it.
  std::function<const TKeptRecord*(TStreamable*)> keptRecord;
  // The objects whose records were copied.
  std::int64_t keptObjects = 0;
  // An interface reference written anywhere points at an interface of a span.
  bool refersIntoSpans = false;
  // Where each object's trailer begins, in table order, and where the last one ends; and whether
  // each says nothing about what came before it (no references, no shared interfaces inside).
  std::vector<std::int64_t> trailers;
  std::vector<bool> trailerStandalone;
};

struct IClassWriter : virtual IClassFiler {
  static constexpr TGUID iid = "{661419F6-6BC6-4956-A043-64C5CA00E57D}"_guid;

  virtual void writeBuffer(const void* buffer, std::int64_t count) = 0;
  // An interface record; nothing when the interface is not streamable.
  virtual void writeNewInterface(IInterface* intf) = 0;
  // An object record: the header's version object or any other streamable object.
  virtual void writeVersionInfo(TStreamable* obj) = 0;
  // A shared interface: its index, followed by its record the first time.
  virtual void writeInterface(IInterface* intf) = 0;
  // The position of an interface or object written earlier, or -1.
  virtual void writeInterfaceRef(IInterface* intf) = 0;
  virtual void writeObjectRef(TStreamable* obj) = 0;
  // UTF-8 text stored as UTF-16.
  virtual void writeWideString(std::string_view text) = 0;
  // 8-bit text; text tagged UTF-8 is converted to the ANSI code page.
  virtual void writeString(const TRawString& text) = 0;
  virtual void writeInteger(std::int32_t value) = 0;
  virtual void writeByte(std::uint8_t value) = 0;
  virtual void writeSingle(float value) = 0;
  virtual void writeDouble(double value) = 0;
  virtual void writeExtended(long double value) = 0;
  virtual void writeDateTime(double value) = 0;
  virtual void writeGUID(const TGUID& value) = 0;
  // The signature and the version object of the writer's version class.
  virtual void writeHeader() = 0;
  // Records from now on where the outermost object records go (see TRecordLayout); nullptr stops.
  virtual void recordLayout(TRecordLayout* layout) = 0;
};

// ---- Creation and the registries ----------------------------------------------------------------

// A reader over the stream (not owned); nothing is read yet. expected: the oldest version class
// accepted in the header, or nullptr for any; yield: called after every object and interface record,
// every buffer and every long text read, or nullptr.
IPtr<IClassReader> CreateClassReader(TStream& stream, const TVersionInfoClass* expected, TSignature signature,
                                     IYield* yield = nullptr);
// A writer over the stream (not owned); nothing is written yet. Writers never yield.
IPtr<IClassWriter> CreateClassWriter(TStream& stream, const TVersionInfoClass* version, TSignature signature);

// The process-wide registry of streamable classes (base class TStreamable), created on first use.
IClassRegistry& GetStreamableRegistry();
// The process-wide registry of class factories, created on first use.
IClassFactoryRegistry& GetClassFactoryRegistry();

}  // namespace quorix
