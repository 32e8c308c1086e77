// The class reader over damaged and hostile streams: a project header, a count, then that many
// object records of a few classes that use every kind of field the reader offers (strings of
// both kinds, version-dependent floats and texts, nested objects, shared, new and aggregated
// interfaces, references, trailers and fix-ups, a replaced class). Whatever the input, the read
// either completes or raises one of the system's exceptions, and nothing leaks.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/runtime/micro_threads.h"
#include "core/stream/class_io.h"
#include "core/stream/versions.h"

namespace quorix {
namespace {

// A shared part; it may hold another shared part, possibly one that holds it in turn.
class CFuzzPart : public Implements<TSafeInterfacedObject, IStreamable, IStreamableEx, IFixable> {
 public:
  CFuzzPart() { Live.insert(this); }
  ~CFuzzPart() override { Live.erase(this); }
  static inline std::set<CFuzzPart*> Live;

  std::int32_t value = 0;
  bool fixed = false;
  IPtr<IInterface> inner;

  void read(IClassReader& reader) override {
    value = reader.readInteger();
    if (reader.readByte() != 0) inner = reader.readInterface();
  }
  void write(IClassWriter&) override {}
  std::string getFactoryName() override { return "fuzz.part"; }
  void afterRead(IClassReader&) override { fixed = true; }
  void afterWrite(IClassWriter&) override {}

  // Drops every reference between parts, so that cycles read from the stream do not outlive it.
  static void BreakCycles() {
    std::vector<IPtr<IInterface>> inners;
    for (CFuzzPart* part : Live) inners.push_back(std::move(part->inner));
  }
};

// A part aggregated in the node that read it.
class CFuzzAggregate : public Implements<TSafeAggregatedObject, IStreamable, IStreamableEx> {
 public:
  using Implements::Implements;
  double value = 0;
  void read(IClassReader& reader) override { value = reader.readDouble(); }
  void write(IClassWriter&) override {}
  std::string getFactoryName() override { return "fuzz.aggregate"; }
};

IPtr<IInterface> NewPart(IInterface*) {
  return IPtr<IStreamable>(make<CFuzzPart>());
}
IPtr<IInterface> NewAggregate(IInterface* controller) {
  return IPtr<IStreamable>(make<CFuzzAggregate>(controller));
}

class TFuzzNode : public Streamable<TFuzzNode, TStreamable, "TFuzzNode"> {
 public:
  std::string name;
  TRawString text;
  double floats[3] = {};
  long double extended = 0;
  TGUID guid;
  IPtr<IInterface> shared;
  IPtr<IInterface> aggregate;  // its own face: the node keeps it alive
  std::vector<TStreamablePtr<TStreamable>> children;
  // References among the objects of a stream are not counted: a counted one to its own aggregated
  // part would keep the node alive for ever.
  IInterface* interfaceRef = nullptr;
  TStreamable* objectRef = nullptr;
  TStreamable* link = nullptr;

  void read(IClassReader& reader) override {
    const std::uint8_t fields = reader.readByte();
    Version100* version = AsVersion(reader.getVersionInfo());
    if (fields & 0x01) name = reader.readWideString();
    if (fields & 0x02) text = version ? version->readRawString(reader) : reader.readString();
    if ((fields & 0x04) && version) version->readFixeds(reader, floats);
    if (fields & 0x08) {
      shared = reader.readInterface();
      if (const IPtr<IFixable> fixable = query<IFixable>(shared.get())) reader.addFixable(fixable.get());
    }
    if (fields & 0x10)
      aggregate = GetInnerIdentity(reader.readNewInterface(static_cast<IInterface*>(this)).get());
    if (fields & 0x20) {
      extended = reader.readExtended();
      guid = reader.readGUID();
      reader.readDateTime();
    }
    if (fields & 0x40) {
      for (std::int32_t n = reader.readCount(4); n > 0; --n) children.push_back(reader.createObject());
    }
    if (fields & 0x80) {
      objectRef = reader.readObjectRef();
      interfaceRef = reader.readInterfaceRef().get();
    }
  }
  void readTrailer(IClassReader& reader) override { link = reader.readObjectRef(); }
};

// Kept for old streams: stands down for a node once read.
class TFuzzOldNode : public Streamable<TFuzzOldNode, TStreamable, "TFuzzOldNode"> {
 public:
  TStreamable* getReplacement() override { return new TFuzzNode(); }
};

// A yield that stops the read part-way, as a stop request does.
class CStoppingYield : public Implements<TSafeInterfacedObject, IYield> {
 public:
  explicit CStoppingYield(int stopAt) : _stopAt(stopAt) {}
  bool yield(IYieldFrame*) override {
    if (++_count == _stopAt) throw EStopMicroThread();
    return false;
  }

 private:
  int _stopAt;
  int _count = 0;
};

const bool Registered = [] {
  GetStreamableRegistry().registerClass(&TFuzzNode::classInfo);
  GetStreamableRegistry().registerClass(&TFuzzOldNode::classInfo);
  GetClassFactoryRegistry().registerFactory(NewPart, "fuzz.part");
  GetClassFactoryRegistry().registerFactory(NewAggregate, "fuzz.aggregate");
  return true;
}();

}  // namespace
}  // namespace quorix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorix;
  static const bool registered = (RegisterVersionClasses(), true);
  (void)registered;
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  std::vector<TStreamablePtr<TStreamable>> objects;
  // Odd-sized inputs are stopped by their yield somewhere along the way.
  const IPtr<IYield> yield = make<CStoppingYield>(size % 2 ? static_cast<int>(1 + size % 509) : 0);
  try {
    const IPtr<IClassReader> reader =
        CreateClassReader(stream, &Version100::classInfo, ProjectSignature, yield.get());
    reader->readHeader();
    for (std::int32_t n = reader->readCount(4); n > 0; --n) objects.push_back(reader->createObject());
    reader->complete();
  } catch (const Exception&) {
  }
  objects.clear();
  CFuzzPart::BreakCycles();
  return 0;
}
