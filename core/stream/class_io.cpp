#include "core/stream/class_io.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>

#include "core/base/list.h"
#include "core/runtime/micro_threads.h"
#include "core/stream/pointer_index.h"

namespace quorix {

// Values are copied to and from the stream as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the stream format is little-endian");
static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) >= 10,
              "extended values are x87 80-bit values");

constinit const TClassOf<TStreamable, TStreamableClass> TStreamable::classInfo{"TStreamable", nullptr};

void TStreamable::free() noexcept {
  const std::uint32_t before = _ref_count.fetch_or(kDestroyed, std::memory_order_acq_rel);
  if ((before & ~kDestroyed) == 0) destroy();
}

std::int32_t TStreamable::_AddRef() {
  _ref_count.fetch_add(1, std::memory_order_relaxed);
  return -1;
}

std::int32_t TStreamable::_Release() {
  if (_ref_count.fetch_sub(1, std::memory_order_acq_rel) - 1 == kDestroyed) destroy();
  return -1;
}

void TStreamable::destroy() noexcept {
  // References taken and dropped by the destructor must not start a second destruction.
  _ref_count.fetch_or(kDeleting, std::memory_order_relaxed);
  delete this;
}

void TStreamable::read(IClassReader&) {}
void TStreamable::write(IClassWriter&) {}
void TStreamable::readTrailer(IClassReader&) {}
void TStreamable::writeTrailer(IClassWriter&) {}
TStreamable* TStreamable::getReplacement() {
  return this;
}

IClassRegistry& GetStreamableRegistry() {
  static const IPtr<IClassRegistry> registry = make<CClassRegistry>(&TStreamable::classInfo);
  return *registry;
}

IClassFactoryRegistry& GetClassFactoryRegistry() {
  static const IPtr<IClassFactoryRegistry> registry = make<CClassFactoryRegistry>();
  return *registry;
}

namespace {

// One more level of nested object and interface records; where tells reading from writing.
class TNesting {
 public:
  TNesting(int& depth, const char* where) : _depth(depth) {
    if (_depth == MaxRecordNesting)
      throw EClassIO("Objects nest deeper than " + std::to_string(MaxRecordNesting) + " levels " + where);
    ++_depth;
  }
  ~TNesting() { --_depth; }
  TNesting(const TNesting&) = delete;
  TNesting& operator=(const TNesting&) = delete;

 private:
  int& _depth;
};

// The tables and settings both sides share; the reader and the writer answer their own interfaces.
class CClassFiler : public TSafeInterfacedObject, public virtual IClassFiler {
 public:
  CClassFiler(TStream& stream, const TVersionInfoClass* version, TSignature signature)
      : _stream(stream), _version(version), _signature(signature) {}

  TVersionInfo* getVersionInfo() override { return _versionInfo.get(); }
  TStreamable* getRoot() override { return _root; }
  std::uint32_t getFlags() override { return _flags; }
  void setRoot(TStreamable* root) override { _root = root; }
  void setFlags(std::uint32_t flags) override { _flags = flags; }
  std::int32_t addObject(TStreamable* obj) override { return _objectRefList.add(obj); }
  std::int32_t addInterface(IInterface* intf) override { return _interfaceRefList.add(intf); }
  std::int32_t addFixable(IFixable* intf) override { return _fixableList.add(intf); }

 protected:
  // The final pass over the tables as they stand when it starts. Before each object's trailer,
  // passOver says whether to leave it out, and it is called once more, with the table's size, when
  // the trailers are over; fixedUp, when given, gets the positions of the interfaces fixed up.
  // Interfaces for which fixable answers false are known not to be fixable and are not asked.
  template <class Filer, class PassOver, class Fixable = bool (*)(std::int32_t)>
  void completeWith(
      Filer& filer, void (TStreamable::*trailer)(Filer&), void (IFixable::*fixUp)(Filer&),
      PassOver&& passOver, std::vector<std::int32_t>* fixedUp = nullptr,
      Fixable&& fixable = [](std::int32_t) { return true; }) {
    const std::int32_t objects = _objectRefList.getCount();
    for (std::int32_t i = 0; i < objects; ++i) {
      if (!passOver(i)) (_objectRefList.getItem(i)->*trailer)(filer);
    }
    passOver(objects);
    for (std::int32_t i = 0, n = _interfaceRefList.getCount(); i < n; ++i) {
      if (!fixable(i)) continue;
      if (const IPtr<IFixable> intf = query<IFixable>(_interfaceRefList.getItem(i).get())) {
        if (fixedUp) fixedUp->push_back(i);
        (intf.get()->*fixUp)(filer);
      }
    }
    for (std::int32_t i = 0, n = _fixableList.getCount(); i < n; ++i)
      (_fixableList.getItem(i).get()->*fixUp)(filer);
  }

  TStream& _stream;
  const TVersionInfoClass* _version;
  TSignature _signature;
  TStreamablePtr<TVersionInfo> _versionInfo;
  CClassList<TStreamable> _objectRefList;
  CInterfaceList<IInterface> _interfaceRefList;
  CInterfaceList<IInterface> _sharedInterfaces;
  CInterfaceList<IFixable> _fixableList;
  TStreamable* _root = nullptr;
  std::uint32_t _flags = 0;
};

// Bytes read from a stream, quoted for a message: printable, and bounded however long they are.
std::string Quoted(std::string_view bytes) {
  constexpr std::size_t kShown = 64;
  std::string text = "\"";
  for (const char c : bytes.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      text += AnsiToUtf8(std::string_view(&c, 1));
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr char kDigits[] = "0123456789ABCDEF";
      text += {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 15]};
    } else {
      text += c;
    }
  }
  if (bytes.size() > kShown) text += "...";
  return text + "\"";
}

// The streamable class registered under the name read (in the ANSI code page); EClassNotFound when
// there is none.
const TStreamableClass& StreamableClass(const std::string& ansiName) {
  try {
    const TMetaClass* cls = GetStreamableRegistry().getClass(AnsiToUtf8(ansiName));
    if (const auto* streamable = dynamic_cast<const TStreamableClass*>(cls)) return *streamable;
  } catch (const EClassNotFound&) {
    // Told below, with the name as the stream holds it.
  }
  throw EClassNotFound("Unknown class " + Quoted(ansiName) + " in the stream");
}

bool IsVersionInfo(TStreamable& obj) {
  return dynamic_cast<TVersionInfo*>(&obj) != nullptr;
}

class CClassReader final : public Implements<CClassFiler, IClassReader> {
 public:
  CClassReader(TStream& stream, const TVersionInfoClass* expected, TSignature signature, IYield* yield)
      : Implements(stream, expected, signature), _yield(yield) {}

  void readBuffer(void* buffer, std::int64_t count) override {
    take(buffer, count);
    if (_yield) _yield->yield(nullptr);
  }

  IPtr<IInterface> readNewInterface(IInterface* controller) override {
    return readInterfaceRecord(controller, mark(), -1);
  }

  void readObject(TStreamablePtr<TStreamable>& obj) override {
    obj.reset();
    obj = createObject(nullptr);
  }

  TStreamablePtr<TStreamable> createObject(TObjectCheck check) override {
    const TMarks marks = mark();
    return readObjectRecord(readClass(), check, marks);
  }

  TStreamable* readObjectAgain(TStreamable& again, TObjectCheck check) override {
    const TMarks marks = mark();
    const TStreamableClass& cls = readClass();
    if (&cls.getInstanceClass() != &again.getClass().getInstanceClass())
      throw EClassIO("The stream holds a " + std::string(cls.getClassName()) + " where a " +
                     std::string(again.getClass().getClassName()) + " is read again");
    const TNesting nesting(_nesting, "in the stream");
    try {
      again.read(*this);
      if (check && !check(again)) throw EInvalidCast();
      if (_yield) _yield->yield(nullptr);
    } catch (...) {
      rollback(marks);
      throw;
    }
    addObject(&again);
    return &again;
  }

  IPtr<IInterface> readInterface() override {
    const std::int32_t index = readInteger();
    const std::int32_t count = _sharedInterfaces.getCount();
    if (index >= 0 && index < count) return _sharedInterfaces.getItem(index);
    if (index != count) {
      throw EWrongVersion("Invalid shared interface index " + std::to_string(index) + " in the stream");
    }
    // The writer numbers a shared interface before its data; so does the reader, so that shared
    // interfaces met inside that data get the same positions on both sides.
    const TMarks marks = mark();
    _sharedInterfaces.add(nullptr);
    return readInterfaceRecord(nullptr, marks, index);
  }

  IPtr<IInterface> readInterfaceRef() override {
    const std::int32_t index = readReference(_interfaceRefList.getCount());
    return index < 0 ? nullptr : _interfaceRefList.getItem(index);
  }

  TStreamable* readObjectRef() override {
    const std::int32_t index = readReference(_objectRefList.getCount());
    return index < 0 ? nullptr : _objectRefList.getItem(index);
  }

  std::string readWideString() override {
    const std::int32_t length = readInteger();
    if (length <= 0) return {};
    takeText(_units, length);
    return Utf16ToUtf8(_units);
  }

  TRawString readString() override {
    TRawString text;
    readAnsi(text.bytes);
    return text;
  }

  std::int32_t readInteger() override { return takeValue<std::int32_t>(); }
  std::uint8_t readByte() override { return takeValue<std::uint8_t>(); }
  float readSingle() override { return takeValue<float>(); }
  double readDouble() override { return takeValue<double>(); }
  double readDateTime() override { return takeValue<double>(); }

  long double readExtended() override {
    unsigned char bytes[sizeof(long double)] = {};
    take(bytes, 10);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }

  TGUID readGUID() override {
    unsigned char bytes[16];
    take(bytes, sizeof bytes);
    TGUID guid;
    std::memcpy(&guid.D1, bytes, 4);
    std::memcpy(&guid.D2, bytes + 4, 2);
    std::memcpy(&guid.D3, bytes + 6, 2);
    std::memcpy(guid.D4, bytes + 8, 8);
    return guid;
  }

  void readHeader() override {
    const auto signature = takeValue<TSignature>();
    if (signature != _signature) {
      const char found[4] = {static_cast<char>(signature & 0xFF), static_cast<char>(signature >> 8 & 0xFF),
                             static_cast<char>(signature >> 16 & 0xFF), static_cast<char>(signature >> 24)};
      throw EWrongSignature("Signature " + Quoted(std::string_view(found, 4)) + " found where \"" +
                            SignatureText(_signature) + "\" was expected");
    }
    const TMarks marks = mark();
    const TStreamableClass* cls = nullptr;
    try {
      cls = &readClass();
    } catch (const EClassNotFound&) {
      throw EWrongVersion("Unknown stream version " + Quoted(_name));
    }
    if (!cls->inheritsFrom(TVersionInfo::classInfo))
      throw EWrongVersion(GetStreamableRegistry().getName(cls));
    _versionInfo.reset();
    _versionInfo.reset(static_cast<TVersionInfo*>(readObjectRecord(*cls, IsVersionInfo, marks).release()));
    if (_version && !_versionInfo->getClass().inheritsFrom(*_version)) {
      throw EWrongVersion(GetStreamableRegistry().getName(&_versionInfo->getClass()));
    }
  }

  std::int32_t readCount(std::int64_t itemSize) override {
    const std::int32_t count = readInteger();
    if (count < 0 || count > _stream.available() / std::max<std::int64_t>(itemSize, 1)) throw EReadError();
    return count;
  }

  void complete() override {
    completeWith<IClassReader>(*this, &TStreamable::readTrailer, &IFixable::afterRead,
                               [](std::int32_t) { return false; });
  }

  void passRecord(std::int64_t size, std::int32_t interfaces) override {
    // The table grows at least twice over, however many records pass.
    const std::int32_t count = _interfaceRefList.getCount();
    if (count + interfaces > _interfaceRefList.getCapacity())
      _interfaceRefList.reserve(std::max(count + interfaces, 2 * _interfaceRefList.getCapacity()));
    for (std::int32_t i = 0; i < interfaces; ++i) _interfaceRefList.add(nullptr);
    _stream.seek(size, TSeekOrigin::soCurrent);
  }

  void completePassing(const std::function<std::int64_t(std::int32_t)>& passOver) override {
    // Trailers passed one after the other cost one seek.
    std::int64_t passing = 0;
    const std::int32_t objects = _objectRefList.getCount();
    completeWith<IClassReader>(*this, &TStreamable::readTrailer, &IFixable::afterRead, [&](std::int32_t i) {
      const std::int64_t count = i < objects ? passOver(i) : -1;
      if (count >= 0) {
        passing += count;
        return true;
      }
      if (passing > 0) _stream.seek(passing, TSeekOrigin::soCurrent);
      passing = 0;
      return false;
    });
  }

 private:
  // The table sizes before an item, restored when the item fails: nothing of a failed item stays.
  struct TMarks {
    std::int32_t objects;
    std::int32_t interfaces;
    std::int32_t shared;
    std::int32_t fixables;
  };

  // A value: memory streams hand it over inline; the yield comes per record, not per value.
  void take(void* buffer, std::int64_t count) { _stream.readBuffer(buffer, count); }

  template <class T>
  [[gnu::always_inline]] T takeValue() {
    T value;
    _stream.readBuffer(&value, sizeof value);
    return value;
  }

  void readAnsi(std::string& bytes) {
    const std::int32_t length = readInteger();
    bytes.clear();
    if (length > 0) takeText(bytes, length);
  }

  // Reads length characters into text. A long text grows as its bytes arrive, so a stored length
  // that a layer cannot back costs no more memory than the bytes really there.
  template <class S>
  void takeText(S& text, std::int64_t length) {
    constexpr auto unit = static_cast<std::int64_t>(sizeof(typename S::value_type));
    if (length > _stream.available() / unit) throw EReadError();
    constexpr std::int64_t Step = 1 << 20;
    text.clear();
    for (std::int64_t done = 0; done < length;) {
      const std::int64_t n = std::min(length - done, Step);
      text.resize(static_cast<std::size_t>(done + n));
      take(text.data() + done, n * unit);
      if (n == Step && _yield) _yield->yield(nullptr);
      done += n;
    }
  }

  // The class named by an object record. Every record names one, so the classes found are kept.
  const TStreamableClass& readClass() {
    readAnsi(_name);
    if (const auto found = _classes.find(_name); found != _classes.end()) return *found->second;
    const TStreamableClass& cls = StreamableClass(_name);
    _classes.emplace(_name, &cls);
    return cls;
  }

  // A table index below count, or -1 for none; anything else is a damaged stream.
  std::int32_t readReference(std::int32_t count) {
    const std::int32_t index = readInteger();
    if (index < -1 || index >= count)
      throw EClassIO("Invalid reference " + std::to_string(index) + " in the stream");
    return index;
  }

  TMarks mark() {
    return {_objectRefList.getCount(), _interfaceRefList.getCount(), _sharedInterfaces.getCount(),
            _fixableList.getCount()};
  }

  template <class List>
  static void TruncateTo(List& list, std::int32_t count) {
    while (list.getCount() > count) list.deleteAt(list.getCount() - 1);
  }

  void rollback(const TMarks& marks) {
    TruncateTo(_objectRefList, marks.objects);
    TruncateTo(_interfaceRefList, marks.interfaces);
    TruncateTo(_sharedInterfaces, marks.shared);
    TruncateTo(_fixableList, marks.fixables);
  }

  TStreamablePtr<TStreamable> readObjectRecord(const TStreamableClass& cls, TObjectCheck check,
                                               const TMarks& marks) {
    const TNesting nesting(_nesting, "in the stream");
    TStreamablePtr<TStreamable> obj;
    try {
      obj.reset(cls.getInstanceClass().create());
      obj->read(*this);
      if (TStreamable* replacement = obj->getReplacement(); replacement != obj.get()) obj.reset(replacement);
      if (check && !check(*obj)) throw EInvalidCast();
      if (_yield) _yield->yield(nullptr);
    } catch (...) {
      rollback(marks);
      throw;
    }
    addObject(obj.get());
    return obj;
  }

  // sharedSlot: the position reserved in the shared table, or -1.
  IPtr<IInterface> readInterfaceRecord(IInterface* controller, const TMarks& marks, std::int32_t sharedSlot) {
    IPtr<IInterface> intf;
    try {
      const TClassFactoryFunc factory = factoryOf(readString());
      const TNesting nesting(_nesting, "in the stream");
      intf = factory(controller);
      if (sharedSlot >= 0) _sharedInterfaces.setItem(sharedSlot, intf);
      if (const IPtr<IStreamable> streamable = query<IStreamable>(intf.get())) streamable->read(*this);
      if (_yield) _yield->yield(nullptr);
    } catch (...) {
      rollback(marks);
      if (intf) {
        // A part aggregated in, or contained by, its controller is counted by nobody until the
        // controller takes its own face; taking and dropping that face destroys the half-read part.
        const IPtr<IInterface> own = GetInnerIdentity(intf.get());
        intf = nullptr;
      }
      throw;
    }
    addInterface(intf.get());
    return intf;
  }

  static TClassFactoryFunc factoryOf(const TRawString& name) {
    try {
      return GetClassFactoryRegistry().getFactory(name.toUtf8());
    } catch (const EClassFactoryNotFound&) {
      throw EClassFactoryNotFound("Unknown interface factory " + Quoted(name.bytes) + " in the stream");
    }
  }

  IPtr<IYield> _yield;
  int _nesting = 0;
  std::string _name;      // the last class name read
  std::u16string _units;  // the last wide string read
  std::unordered_map<std::string, const TStreamableClass*> _classes;
};

class CClassWriter final : public Implements<CClassFiler, IClassWriter> {
  static constexpr char kNoVersionToWrite[] = "No registered stream version to write";

 public:
  CClassWriter(TStream& stream, const TVersionInfoClass* version, TSignature signature)
      : Implements(stream, version, signature) {}

  std::int32_t addObject(TStreamable* obj) override {
    const std::int32_t index = CClassFiler::addObject(obj);
    _objectIndex.add(IdentityOf(obj), index);
    if (_layout) _layout->objects.push_back(obj);
    return index;
  }

  std::int32_t addFixable(IFixable* intf) override {
    ++_contextual;
    return CClassFiler::addFixable(intf);
  }

  std::int32_t addInterface(IInterface* intf) override { return addInterface(intf, IdentityOf(intf)); }

  void writeBuffer(const void* buffer, std::int64_t count) override { put(buffer, count); }

  void writeNewInterface(IInterface* intf) override {
    record([&] {
      const IPtr<IStreamable> streamable = query<IStreamable>(intf);
      if (!streamable) return;
      const IPtr<IStreamableEx> record = query<IStreamableEx>(intf);
      if (!record) throw EClassIO("Interface without a factory name cannot be stored");
      const TNesting nesting(_nesting, "to be stored");
      writeString(TRawString::utf8(record->getFactoryName()));
      streamable->write(*this);
      addInterface(intf);
    });
  }

  void writeVersionInfo(TStreamable* obj) override {
    TRecordSpan* span = nullptr;
    std::int64_t contextual = _contextual;
    if (_layout && _nesting == 0) {
      span = &_layout->spans.emplace_back();
      span->start = position();
      span->objectsBegin = _objectRefList.getCount();
      span->interfacesBegin = _interfaceRefList.getCount();
    }
    const TKeptRecord* kept = span && _layout->keptRecord ? _layout->keptRecord(obj) : nullptr;
    record([&] {
      if (kept) {
        put(kept->bytes.data(), std::int64_t(kept->bytes.size()));
        for (TStreamable* object : kept->objects) addObject(object);
        // A standalone record's interfaces were not fixed up, so they are not fixable.
        for (std::size_t i = 0; i < kept->interfaces.size(); ++i) {
          const auto index = std::size_t(addInterface(kept->interfaces[i], kept->identities[i]));
          if (_unfixable.size() <= index) _unfixable.resize(index + 1);
          _unfixable[index] = true;
        }
        _layout->keptObjects += std::int64_t(kept->objects.size());
        return;
      }
      const TNesting nesting(_nesting, "to be stored");
      writeAnsi(classNameOf(obj->getClass()));
      obj->write(*this);
      addObject(obj);
    });
    if (span) {
      span->size = position() - span->start;
      span->objects = _objectRefList.getCount() - span->objectsBegin;
      span->interfaces = _interfaceRefList.getCount() - span->interfacesBegin;
      span->standalone = _contextual == contextual;
    }
  }

  void writeInterface(IInterface* intf) override {
    ++_contextual;
    if (const std::int32_t found = _sharedIndex.find(intf); found >= 0) {
      writeInteger(found);
      return;
    }
    // A new index is always followed by a record on reading: an interface that cannot write one
    // would make the stream unreadable.
    if (!Supports(intf, IStreamable::iid) || !Supports(intf, IStreamableEx::iid)) {
      throw EClassIO("Interface without a factory name cannot be stored");
    }
    record([&] {
      const std::int32_t index = _sharedInterfaces.add(intf);
      _sharedIndex.add(intf, index);
      writeInteger(index);
      writeNewInterface(intf);
    });
  }

  void writeInterfaceRef(IInterface* intf) override {
    ++_contextual;
    const std::int32_t index = _interfaceIndex.find(IdentityOf(intf));
    if (_layout && index >= 0) noteInterfaceReference(index);
    writeInteger(index);
  }
  void writeObjectRef(TStreamable* obj) override {
    ++_contextual;
    writeInteger(_objectIndex.find(IdentityOf(obj)));
  }

  void writeWideString(std::string_view text) override {
    Utf8ToUtf16(text, _units);
    writeInteger(lengthOf(_units.size()));
    put(_units.data(), 2 * static_cast<std::int64_t>(_units.size()));
  }

  void writeString(const TRawString& text) override {
    if (text.isUtf8()) {
      writeAnsi(Utf8ToAnsi(text.bytes));
    } else {
      writeAnsi(text.bytes);
    }
  }

  void writeInteger(std::int32_t value) override { put(&value, sizeof value); }
  void writeByte(std::uint8_t value) override { put(&value, sizeof value); }
  void writeSingle(float value) override { put(&value, sizeof value); }
  void writeDouble(double value) override { put(&value, sizeof value); }
  void writeDateTime(double value) override { put(&value, sizeof value); }

  void writeExtended(long double value) override {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof value);
    put(bytes, 10);
  }

  void writeGUID(const TGUID& value) override {
    unsigned char bytes[16];
    std::memcpy(bytes, &value.D1, 4);
    std::memcpy(bytes + 4, &value.D2, 2);
    std::memcpy(bytes + 6, &value.D3, 2);
    std::memcpy(bytes + 8, value.D4, 8);
    put(bytes, sizeof bytes);
  }

  void writeHeader() override {
    record([&] {
      put(&_signature, sizeof _signature);
      if (!_version || !GetStreamableRegistry().contains(_version)) throw EWrongVersion(kNoVersionToWrite);
      TStreamablePtr<TStreamable> obj(_version->create());
      auto* versionInfo = dynamic_cast<TVersionInfo*>(obj.get());
      if (!versionInfo) throw EWrongVersion(kNoVersionToWrite);
      obj.release();
      _versionInfo.reset(versionInfo);
      writeVersionInfo(versionInfo);
    });
  }

  void complete() override {
    std::vector<std::int32_t> fixedUp;
    record([&] {
      completeWith<IClassWriter>(
          *this, &TStreamable::writeTrailer, &IFixable::afterWrite,
          [&](std::int32_t) {
            if (_layout) noteTrailer();
            return false;
          },
          _layout ? &fixedUp : nullptr,
          [&](std::int32_t i) { return std::size_t(i) >= _unfixable.size() || !_unfixable[std::size_t(i)]; });
    });
    if (!_layout) return;
    for (std::size_t i = 0; i + 1 < _trailerMarks.size(); ++i)
      _layout->trailerStandalone.push_back(_trailerMarks[i + 1] == _trailerMarks[i]);
    _trailerMarks.clear();
    for (const std::int32_t index : fixedUp) {
      if (TRecordSpan* span = spanOfInterface(index)) span->standalone = false;
    }
  }

  void recordLayout(TRecordLayout* layout) override {
    _layout = layout;
    _layoutOrigin = _layout ? _stream.getPosition() + _used : 0;
  }

 private:
  std::int32_t addInterface(IInterface* intf, const void* identity) {
    const std::int32_t index = CClassFiler::addInterface(intf);
    _interfaceIndex.add(identity, index);
    if (_layout) {
      _layout->interfaces.push_back(intf);
      _layout->interfaceIdentities.push_back(identity);
    }
    return index;
  }

  // Where a trailer begins (or the last one ends), and what made bytes depend on earlier ones so far.
  void noteTrailer() {
    _layout->trailers.push_back(position());
    _trailerMarks.push_back(_contextual);
  }

  // Where the next byte goes, counted from where the layout began.
  std::int64_t position() { return _stream.getPosition() + _used - _layoutOrigin; }

  // The span whose interfaces include the position, or nullptr.
  TRecordSpan* spanOfInterface(std::int32_t index) {
    std::vector<TRecordSpan>& spans = _layout->spans;
    auto found =
        std::upper_bound(spans.begin(), spans.end(), index,
                         [](std::int32_t i, const TRecordSpan& span) { return i < span.interfacesBegin; });
    if (found == spans.begin()) return nullptr;
    --found;
    return index < found->interfacesBegin + found->interfaces ? &*found : nullptr;
  }

  void noteInterfaceReference(std::int32_t index) {
    if (spanOfInterface(index)) _layout->refersIntoSpans = true;
  }

  // What the tables are keyed by, so that a reference written through any face of an object, an
  // aggregated part's included, finds the record of that object.
  static const void* IdentityOf(TStreamable* obj) { return obj; }
  static const void* IdentityOf(IInterface* intf) { return GetInnerIdentity(intf).get(); }

  // Inside records the bytes gather in the buffer and go to the stream in blocks; once the
  // outermost record is over the stream holds everything written, as it does after each value
  // written outside one.
  static constexpr std::int64_t kBufferSize = 64 * 1024;

  template <class Write>
  void record(Write&& write) {
    ++_depth;
    try {
      write();
    } catch (...) {
      if (--_depth == 0) flushAfterFailure();
      throw;
    }
    if (--_depth == 0) flush();
  }

  // Inline, so that a value of a fixed size is copied without a call.
  [[gnu::always_inline]] void put(const void* buffer, std::int64_t count) {
    if (count == 0) return;  // an empty value may come without a buffer
    if (_depth > 0 && count <= kBufferSize - _used) {
      std::memcpy(_buffer.get() + _used, buffer, static_cast<std::size_t>(count));
      _used += count;
      return;
    }
    putThrough(buffer, count);
  }

  // Outside records, or when the buffer is full.
  void putThrough(const void* buffer, std::int64_t count) {
    if (count <= kBufferSize - _used) {
      std::memcpy(_buffer.get() + _used, buffer, static_cast<std::size_t>(count));
      _used += count;
    } else {
      flush();
      if (count < kBufferSize) {
        std::memcpy(_buffer.get(), buffer, static_cast<std::size_t>(count));
        _used = count;
      } else {
        _stream.writeBuffer(buffer, count);
      }
    }
    if (_depth == 0) flush();
  }

  void flush() {
    if (_used == 0) return;
    const std::int64_t used = _used;
    _used = 0;
    _stream.writeBuffer(_buffer.get(), used);
  }

  // The bytes of a record that failed still go where they went unbuffered; the first error is
  // the one that counts.
  void flushAfterFailure() noexcept {
    try {
      flush();
    } catch (...) {
      _used = 0;
    }
  }

  // A length the format can hold.
  static std::int32_t lengthOf(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) throw EWriteError();
    return static_cast<std::int32_t>(size);
  }

  // The registered name of the class, in the code page of the stream. Every record names one, so
  // the names found are kept.
  const std::string& classNameOf(const TMetaClass& cls) {
    if (const auto found = _classNames.find(&cls); found != _classNames.end()) return found->second;
    return _classNames.emplace(&cls, Utf8ToAnsi(GetStreamableRegistry().getName(&cls))).first->second;
  }

  void writeAnsi(std::string_view bytes) {
    writeInteger(lengthOf(bytes.size()));
    put(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }

  std::unique_ptr<std::uint8_t[]> _buffer{new std::uint8_t[kBufferSize]};
  std::int64_t _used = 0;
  int _depth = 0;    // records open, for the buffer
  int _nesting = 0;  // object and interface records open, as the reader counts them
  // Identity lookups of what has been written: the first position of each item.
  TPointerIndex _objectIndex;
  TPointerIndex _interfaceIndex;
  TPointerIndex _sharedIndex;
  std::unordered_map<const TMetaClass*, std::string> _classNames;
  std::u16string _units;  // the last wide string, converted
  TRecordLayout* _layout = nullptr;
  std::int64_t _layoutOrigin = 0;
  std::vector<std::int64_t> _trailerMarks;  // _contextual where each trailer began
  // References, shared interfaces and fix-ups written so far: what makes bytes depend on earlier
  // ones.
  std::int64_t _contextual = 0;
  // The interfaces of copied records, by table index, which complete does not ask for IFixable.
  std::vector<bool> _unfixable;
};

}  // namespace

std::string SignatureText(TSignature signature) {
  const char bytes[4] = {static_cast<char>(signature & 0xFF), static_cast<char>(signature >> 8 & 0xFF),
                         static_cast<char>(signature >> 16 & 0xFF),
                         static_cast<char>(signature >> 24 & 0xFF)};
  return AnsiToUtf8(std::string_view(bytes, 4));
}

IPtr<IClassReader> CreateClassReader(TStream& stream, const TVersionInfoClass* expected, TSignature signature,
                                     IYield* yield) {
  return make<CClassReader>(stream, expected, signature, yield);
}

IPtr<IClassWriter> CreateClassWriter(TStream& stream, const TVersionInfoClass* version,
                                     TSignature signature) {
  return make<CClassWriter>(stream, version, signature);
}

}  // namespace quorix
