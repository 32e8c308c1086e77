/*
 * Checks the class-stream reader and writer against hand-written bytes and through round trips.
 * Small test classes are registered by name, stored as a name with its data, and recreated through
 * the registries. Objects and shared interfaces are numbered in separate tables, so later
 * references are plain indexes; links between objects wait for the trailers, which complete()
 * handles after the records. A load therefore repeats the order of the save: header, data,
 * complete(). Static live counters and the Journal, shared by the tests, show whether anything
 * leaked and in what order the late steps ran.
 */
#include "core/stream/class_io.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/runtime/micro_threads.h"
#include "core/stream/versions.h"
#include "support/class_stream_helpers.h"

namespace quorix {
namespace {

using classio_test::Bytes;
using classio_test::ExpectRaises;
using classio_test::Int;
using classio_test::TBytes;

// The trailers and fix-ups in the order they ran.
std::vector<std::string> Journal;

// An object with a value, children stored as object records and a link stored in its trailer.
class TNode : public Streamable<TNode, TStreamable, "TTestNode"> {
 public:
  // The other constructor delegates here, so an object raises the count once whichever way it is
  // made, and the destructor lowers it once.
  TNode() { ++live; }
  explicit TNode(std::int32_t v) : TNode() { value = v; }
  ~TNode() override { --live; }
  static inline int live = 0;

  std::int32_t value = 0;
  // These pointers own the children, so destroying a node destroys its whole subtree and lowers
  // `live` by that many.
  std::vector<TStreamablePtr<TNode>> children;
  // Does not own its target, which must belong to the same tree or otherwise outlive this node.
  TStreamable* link = nullptr;
  TStreamable* rootSeen = nullptr;
  std::uint32_t flagsSeen = 0;

  // Returns the new child, not this node, so chained calls go deeper: add(3).add(4) makes 4 a
  // grandchild.
  TNode& add(std::int32_t v) { return *children.emplace_back(new TNode(v)); }

  void read(IClassReader& reader) override {
    rootSeen = reader.getRoot();
    flagsSeen = reader.getFlags();
    value = reader.readInteger();
    // A child record takes at least the four bytes of its name length, and readCount raises a read
    // error for a count that the rest of the stream cannot hold, or a negative one, before the
    // loop starts.
    for (std::int32_t n = reader.readCount(4); n > 0; --n) children.push_back(reader.createObjectAs<TNode>());
  }
  void write(IClassWriter& writer) override {
    writer.writeInteger(value);
    writer.writeInteger(static_cast<std::int32_t>(children.size()));
    // The child records lie inside this node's own record, so the children are completed, and
    // numbered, before their parent.
    for (const auto& child : children) writer.writeVersionInfo(child.get());
  }
  void readTrailer(IClassReader& reader) override {
    Journal.push_back("trailer " + std::to_string(value));
    // By now the records have been read, so the index may name an object that came later in the
    // stream than this one. The order of the trailers must match the one used for writing.
    link = reader.readObjectRef();
  }
  void writeTrailer(IClassWriter& writer) override { writer.writeObjectRef(link); }
};

// An object kept only for old files: it stands down for a TNode once read.
class TOldNode : public Streamable<TOldNode, TStreamable, "TTestOldNode"> {
 public:
  std::int32_t value = 0;
  void read(IClassReader& reader) override { value = reader.readInteger(); }
  // The added 1000 makes the replacement recognisable: a stored 7 comes back as a TNode with 1007.
  TStreamable* getReplacement() override { return new TNode(value + 1000); }
};

// A class no registry knows.
class TUnregistered : public Streamable<TUnregistered, TStreamable, "TUnregistered"> {};

// A shared part stored as an interface record; it may hold another shared part in its data.
class CPart : public Implements<TSafeInterfacedObject, IStreamable, IStreamableEx, IFixable> {
 public:
  CPart() { ++live; }
  explicit CPart(std::int32_t v) : CPart() { value = v; }
  ~CPart() override { --live; }
  static inline int live = 0;

  std::int32_t value = 0;
  // A counted reference, so a part that holds itself forms a cycle which the test has to cut by
  // hand.
  IPtr<IInterface> inner;

  void read(IClassReader& reader) override {
    value = reader.readInteger();
    if (reader.readByte() != 0) inner = reader.readInterface();
  }
  void write(IClassWriter& writer) override {
    writer.writeInteger(value);
    // writeInterface raises an error for null, so a byte of its own records whether an interface
    // follows.
    writer.writeByte(inner ? 1 : 0);
    if (inner) writer.writeInterface(inner.get());
  }
  // Has to equal the name given to registerFactory, since the reader finds the factory by this
  // stored text.
  std::string getFactoryName() override { return "test.part"; }
  void afterRead(IClassReader&) override { Journal.push_back("fix " + std::to_string(value)); }
  // Leaves the same entry as afterRead, so a test that both saves and loads clears the Journal in
  // between to tell them apart.
  void afterWrite(IClassWriter&) override { Journal.push_back("fix " + std::to_string(value)); }
};

// The controller is ignored, as this part stands on its own and is counted by its own references.
IPtr<IInterface> NewPart(IInterface*) {
  return IPtr<IStreamableEx>(make<CPart>());
}

// A part aggregated in the object that reads it.
class CAggregatedPart : public Implements<TSafeAggregatedObject, IStreamable, IStreamableEx> {
 public:
  // Hands the controller to the aggregating base, which makes the part report the controller as
  // its outer identity.
  explicit CAggregatedPart(IInterface* controller) : Implements(controller) { ++live; }
  ~CAggregatedPart() override { --live; }
  static inline int live = 0;

  std::int32_t value = 0;
  void read(IClassReader& reader) override { value = reader.readInteger(); }
  void write(IClassWriter& writer) override { writer.writeInteger(value); }
  std::string getFactoryName() override { return "test.aggregated"; }
};

IPtr<IInterface> NewAggregatedPart(IInterface* controller) {
  return IPtr<IStreamable>(make<CAggregatedPart>(controller));
}

// An interface that can only be stored inline in its owner's data.
class CInlineOnly : public Implements<TSafeInterfacedObject, IStreamable> {
 public:
  void read(IClassReader&) override {}
  void write(IClassWriter&) override {}
};

// Runs as the initialiser of a namespace-scope constant, so the names are known before main starts
// the tests. TUnregistered is left out, and the test of writer failures depends on that.
const bool Registered = [] {
  GetStreamableRegistry().registerClass(&TNode::classInfo);
  GetStreamableRegistry().registerClass(&TOldNode::classInfo);
  GetClassFactoryRegistry().registerFactory(NewPart, "test.part");
  GetClassFactoryRegistry().registerFactory(NewAggregatedPart, "test.aggregated");
  return true;
}();

// The interface must be implemented by a CPart, because the result of the cast is dereferenced
// without a check.
CPart& PartOf(const IPtr<IInterface>& intf) {
  return *dynamic_cast<CPart*>(ImplementingObject(intf.get()));
}

// A stand-in for the project container: the root of its stream, with the load and save calls of
// a project.
class TStandInContainer : public TNode {
 public:
  void saveToStream(TStream& stream, std::uint32_t flags) {
    const IPtr<IClassWriter> writer = CreateClassWriter(stream, FileWriteVersion, ProjectSignature);
    writer->setFlags(flags);
    writer->writeHeader();
    // The container writes its data directly and not as a record, so it gets no number and a
    // reference to it is stored as none.
    write(*writer);
    // Must come last: it appends the trailers, whose indexes are known only when the records have
    // been written.
    writer->complete();
  }
  void loadFromStream(TStream& stream, std::uint32_t flags, IYield* yield = nullptr) {
    const IPtr<IClassReader> reader =
        CreateClassReader(stream, &Version100::classInfo, ProjectSignature, yield);
    reader->setFlags(flags);
    // Root and flags are set before any object is read, because TNode::read copies both from the
    // reader.
    reader->setRoot(this);
    reader->readHeader();
    // The version is known only once the header has been read.
    versionText = AsVersion(reader->getVersionInfo())->getVersionStr();
    read(*reader);
    reader->complete();
  }
  std::string versionText;
};

class CCountingYield : public Implements<TSafeInterfacedObject, IYield> {
 public:
  int count = 0;
  bool yield(IYieldFrame*) override {
    ++count;
    return false;
  }
};

// Reads one object record inside a micro-thread, with the micro-thread's yield.
class CReadWork : public Implements<TSafeInterfacedObject, IExecutable> {
 public:
  explicit CReadWork(TBytes bytes) : _stream(std::move(bytes)) {}
  TStreamablePtr<TNode> result;
  bool done = false;
  void execute(IYield* yield) override {
    // The result is assigned after the whole record has been read, so an exception thrown out of a
    // yield leaves it null and `done` false.
    result = CreateClassReader(_stream, nullptr, ProjectSignature, yield)->createObjectAs<TNode>();
    done = true;
  }

 private:
  TMemoryStream _stream;
};

// Runs the given calls on a new writer and returns the bytes. complete() is not called, so no
// trailers or fix-ups appear, and there is a header only if the caller writes one.
TBytes Written(auto write) {
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, ProjectSignature);
  write(*writer);
  return stream.getBytes();
}

// `expected` is the oldest version the header may name. The stream is passed by reference and
// stays with the caller, who keeps it alive as long as the reader is in use.
IPtr<IClassReader> ReaderOver(TMemoryStream& stream,
                              const TVersionInfoClass* expected = &Version100::classInfo,
                              IYield* yield = nullptr) {
  return CreateClassReader(stream, expected, ProjectSignature, yield);
}

// The signature, the length of the version name as a 32-bit number with the low byte first, then
// the name without a terminator: 4 + 4 + 10 = 18 bytes.
const TBytes Header615 = Bytes({"PSTS", {0x0A, 0, 0, 0}, "Version615"});

TEST(ClassStream, HeaderOfANewProject) {
  EXPECT_EQ(Written([](IClassWriter& writer) { writer.writeHeader(); }), Header615);
}

TEST(ClassStream, EveryPrimitive) {
  const TGUID guid = "{00112233-4455-6677-8899-AABBCCDDEEFF}"_guid;
  // The same bytes serve both directions. Reading starts from this array and not from the writer's
  // output, so a matching mistake in reader and writer cannot cancel out.
  const TBytes golden = Bytes({
      {0xFE, 0xFF, 0xFF, 0xFF},                                      // integer -2
      {0xAB},                                                        // byte
      {0x00, 0x00, 0xC0, 0x3F},                                      // single 1.5
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0},              // double -2
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0xC0},  // extended -3
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40},              // 1 January 1900, noon
      {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF},
      {0x04, 0, 0, 0, 0x16, 0x04, 0x78, 0x00, 0x3D, 0xD8, 0x00, 0xDE},  // wide "Жx" and U+1F600
      {0x02, 0, 0, 0, 'A', 'b'},                                        // ANSI string
      {0x01, 0, 0, 0, 0xB8},                                            // "ё" handed over as UTF-8
      {0x01, 0x02, 0x03},                                               // buffer
      {0xFF, 0xFF, 0xFF, 0xFF},                                         // object reference: none
      {0xFF, 0xFF, 0xFF, 0xFF},                                         // interface reference: none
  });
  const TBytes written = Written([&](IClassWriter& writer) {
    writer.writeInteger(-2);
    writer.writeByte(0xAB);
    writer.writeSingle(1.5f);
    writer.writeDouble(-2.0);
    writer.writeExtended(-3.0L);
    // Dates are days since 30 December 1899 with the time as the fraction, so 2.5 is noon on 1
    // January 1900, stored as a double.
    writer.writeDateTime(2.5);
    writer.writeGUID(guid);
    // The stored length counts UTF-16 units, not characters: U+1F600 needs the pair D83D DE00, so
    // these three characters are stored with length 4.
    writer.writeWideString("Жx\xF0\x9F\x98\x80");
    writer.writeString(TRawString::ansi("Ab"));
    // The two UTF-8 bytes are converted to one Windows-1251 byte, B8, and the length counts bytes
    // after that conversion. This is why the text reads back as an ANSI string and not in the form
    // it was given.
    writer.writeString(TRawString::utf8("ё"));
    writer.writeBuffer("\x01\x02\x03", 3);
    writer.writeObjectRef(nullptr);
    writer.writeInterfaceRef(nullptr);
  });
  EXPECT_EQ(written, golden);

  TMemoryStream stream(golden);
  const IPtr<IClassReader> reader = ReaderOver(stream);
  EXPECT_EQ(reader->readInteger(), -2);
  EXPECT_EQ(reader->readByte(), 0xAB);
  EXPECT_EQ(reader->readSingle(), 1.5f);
  EXPECT_EQ(reader->readDouble(), -2.0);
  EXPECT_EQ(reader->readExtended(), -3.0L);
  EXPECT_EQ(reader->readDateTime(), 2.5);
  EXPECT_EQ(reader->readGUID(), guid);
  EXPECT_EQ(reader->readWideString(), "Жx\xF0\x9F\x98\x80");
  EXPECT_EQ(reader->readString(), TRawString::ansi("Ab"));
  EXPECT_EQ(reader->readString(), TRawString::ansi("\xB8"));
  char buffer[3];
  reader->readBuffer(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "\x01\x02\x03");
  EXPECT_EQ(reader->readObjectRef(), nullptr);
  EXPECT_EQ(reader->readInterfaceRef(), nullptr);
  EXPECT_EQ(stream.remaining(), 0);
}

TEST(ClassStream, StringsOfLengthZeroOrLessReadAsEmpty) {
  // The lengths are 0, -1, the lowest 32-bit number, and 1. That the final "x" reads correctly
  // shows that an empty string takes up its four length bytes and nothing more.
  TMemoryStream stream(
      Bytes({{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0x80}, {1, 0, 0, 0, 'x'}}));
  const IPtr<IClassReader> reader = ReaderOver(stream);
  EXPECT_EQ(reader->readString().bytes, "");
  EXPECT_EQ(reader->readWideString(), "");
  EXPECT_EQ(reader->readString().bytes, "");
  EXPECT_EQ(reader->readString().bytes, "x");
}

TEST(ClassStream, SharedInterfaceWrittenTwice) {
  const IPtr<IInterface> part = IPtr<IStreamableEx>(make<CPart>(7));
  // Index 0 is the next free number at first, so it announces a new part and is followed by the
  // factory name and the data. The second time 0 is already known, and the index alone is stored.
  const TBytes golden = Bytes({{0, 0, 0, 0}, {9, 0, 0, 0}, "test.part", {7, 0, 0, 0}, {0}, {0, 0, 0, 0}});
  EXPECT_EQ(Written([&](IClassWriter& writer) {
              writer.writeInterface(part.get());
              writer.writeInterface(part.get());
            }),
            golden);

  TMemoryStream stream(golden);
  const IPtr<IClassReader> reader = ReaderOver(stream);
  const IPtr<IInterface> first = reader->readInterface();
  EXPECT_EQ(PartOf(first).value, 7);
  // Both reads must give the same object, not two parts with equal values.
  EXPECT_EQ(reader->readInterface(), first);
}

// A shared part whose data writes another shared part for the first time, or itself: the reader
// numbers a new shared interface before its data, as the writer does.
TEST(ClassStream, SharedInterfaceInsideASharedInterfaceReadsBack) {
  const IPtr<IInterface> outer = IPtr<IStreamableEx>(make<CPart>(1));
  const IPtr<IInterface> inner = IPtr<IStreamableEx>(make<CPart>(2));
  PartOf(outer).inner = inner;
  // Makes the part's data contain its own index, which can be resolved only if the part is
  // numbered before its data is handled.
  PartOf(inner).inner = inner;  // refers to itself
  const TBytes golden = Bytes({{0, 0, 0, 0},
                               {9, 0, 0, 0},
                               "test.part",
                               {1, 0, 0, 0},
                               {1},  // outer, new
                               {1, 0, 0, 0},
                               {9, 0, 0, 0},
                               "test.part",
                               {2, 0, 0, 0},
                               {1},             // inner, new
                               {1, 0, 0, 0},    // inner itself
                               {1, 0, 0, 0}});  // inner again
  EXPECT_EQ(Written([&](IClassWriter& writer) {
              writer.writeInterface(outer.get());
              writer.writeInterface(inner.get());
            }),
            golden);
  // Cuts the part's reference to itself; otherwise its count would not reach zero and it would
  // outlive the test. The copy that is read back needs the same at the end.
  PartOf(inner).inner = nullptr;

  TMemoryStream stream(golden);
  const IPtr<IClassReader> reader = ReaderOver(stream);
  const IPtr<IInterface> outerRead = reader->readInterface();
  const IPtr<IInterface> innerRead = reader->readInterface();
  EXPECT_EQ(PartOf(outerRead).value, 1);
  // The reader met index 1 first inside the outer part's data, so the later top-level read of
  // index 1 must return that same object.
  EXPECT_EQ(PartOf(outerRead).inner, innerRead);
  EXPECT_EQ(PartOf(innerRead).value, 2);
  EXPECT_EQ(PartOf(innerRead).inner, innerRead);
  PartOf(innerRead).inner = nullptr;
}

TEST(ClassStream, OnlyInterfacesWithAFactoryNameAreStoredAsRecords) {
  // Implements IStreamable but not IStreamableEx, so it has no factory name from which a reader
  // could recreate it.
  const IPtr<IInterface> inlineOnly = IPtr<IStreamable>(make<CInlineOnly>());
  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, ProjectSignature);
  ExpectRaises<EClassIO>([&] { writer->writeInterface(inlineOnly.get()); },
                         "Interface without a factory name cannot be stored");
  ExpectRaises<EClassIO>([&] { writer->writeInterface(nullptr); },
                         "Interface without a factory name cannot be stored");
  ExpectRaises<EClassIO>([&] { writer->writeNewInterface(inlineOnly.get()); },
                         "Interface without a factory name cannot be stored");
  writer->writeNewInterface(nullptr);  // not streamable at all: nothing is written
  // Covers all four calls above: the three that raise do so before a byte has gone out.
  EXPECT_EQ(stream.getSize(), 0);
}

TEST(ClassStream, ProjectRoundTripWithNumberingTrailersAndFixUps) {
  TStandInContainer project;
  project.value = 1;
  TNode& a = project.add(10);
  TNode& b = project.add(20);
  TNode& c = a.add(11);
  c.link = &b;  // a later object: only a trailer can refer to it
  // A link back to an earlier object. Together with the forward link from c it shows that trailers
  // resolve in both directions.
  b.link = &a;
  const IPtr<IInterface> part = IPtr<IStreamableEx>(make<CPart>(5));

  TMemoryStream stream;
  {
    const IPtr<IClassWriter> writer = CreateClassWriter(stream, FileWriteVersion, ProjectSignature);
    writer->writeHeader();
    project.write(*writer);
    writer->writeInterface(part.get());
    writer->writeObjectRef(&c);
    // The container has no number, so this is stored as -1 and reads back as null, even though the
    // reader is told its root.
    writer->writeObjectRef(&project);  // never written as a record
    writer->writeInterfaceRef(part.get());
    // Clearing just before complete() leaves in the Journal only what that call adds. Writing a
    // trailer makes no entry, so the fix-up of the part stands alone.
    Journal.clear();
    writer->complete();
  }
  EXPECT_EQ(Journal, (std::vector<std::string>{"fix 5"}));
  // Version object 0, then completion order: c (1), a (2), b (3).
  const TBytes golden = Bytes({Header615,
                               {1, 0, 0, 0},
                               {2, 0, 0, 0},
                               {9, 0, 0, 0},
                               "TTestNode",
                               {10, 0, 0, 0},
                               {1, 0, 0, 0},
                               {9, 0, 0, 0},
                               "TTestNode",
                               {11, 0, 0, 0},
                               {0, 0, 0, 0},
                               {9, 0, 0, 0},
                               "TTestNode",
                               {20, 0, 0, 0},
                               {0, 0, 0, 0},
                               {0, 0, 0, 0},
                               {9, 0, 0, 0},
                               "test.part",
                               {5, 0, 0, 0},
                               {0},
                               {1, 0, 0, 0},
                               {0xFF, 0xFF, 0xFF, 0xFF},
                               {0, 0, 0, 0},
                               // trailers in object-table order: c, a, b
                               {3, 0, 0, 0},
                               {0xFF, 0xFF, 0xFF, 0xFF},
                               {2, 0, 0, 0}});
  // The last three numbers are the links: c points to b, which is 3; a has none, so -1; b points
  // to a, which is 2. The version object from the header holds 0, which is why the nodes start at
  // 1.
  EXPECT_EQ(stream.getBytes(), golden);

  stream.setPosition(0);
  TStandInContainer loaded;
  Journal.clear();
  {
    const IPtr<IClassReader> reader = ReaderOver(stream);
    reader->setRoot(&loaded);
    reader->setFlags(1);
    reader->readHeader();
    // From here the reads must mirror the writes above one for one, since the stream does not say
    // which kind of item comes next.
    loaded.read(*reader);
    EXPECT_EQ(PartOf(reader->readInterface()).value, 5);
    TNode& a2 = *loaded.children[0];
    EXPECT_EQ(reader->readObjectRef(), a2.children[0].get());
    EXPECT_EQ(reader->readObjectRef(), nullptr);
    EXPECT_EQ(PartOf(reader->readInterfaceRef()).value, 5);
    reader->complete();
    // Zero only after complete(), which consumes the trailers at the end of the stream.
    EXPECT_EQ(stream.remaining(), 0);
  }
  // All trailers run before the fix-up, in the order of the object table. The container's own
  // value 1 is missing because it was not read as a record.
  EXPECT_EQ(Journal, (std::vector<std::string>{"trailer 11", "trailer 10", "trailer 20", "fix 5"}));
  TNode& a2 = *loaded.children[0];
  TNode& b2 = *loaded.children[1];
  EXPECT_EQ(a2.children[0]->link, &b2);
  EXPECT_EQ(b2.link, &a2);
  // Nested nodes see the root and flags given to the reader, not their direct parent.
  EXPECT_EQ(a2.rootSeen, &loaded);
  EXPECT_EQ(a2.flagsSeen, 1u);
}

TEST(ClassStream, StandInContainerLoadsWhatItSaved) {
  TStandInContainer project;
  project.add(3).add(4);
  TMemoryStream stream;
  project.saveToStream(stream, 0);
  stream.setPosition(0);
  TStandInContainer loaded;
  loaded.loadFromStream(stream, 0);
  EXPECT_EQ(loaded.versionText, "6.15");
  ASSERT_EQ(loaded.children.size(), 1u);
  // Value 4 sits two levels down, so this also checks that nesting survived the save and load.
  EXPECT_EQ(loaded.children[0]->children[0]->value, 4);
}

TEST(ClassStream, AReplacedObjectIsNumberedAsItsReplacement) {
  // An old record holding 7, then a reference to index 0. There is no header here, so the first
  // object read takes that number.
  const TBytes bytes = Bytes({{12, 0, 0, 0}, "TTestOldNode", {7, 0, 0, 0}, {0, 0, 0, 0}});
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = ReaderOver(stream);
  const int before = TNode::live;
  const TStreamablePtr<TNode> node = reader->createObjectAs<TNode>();
  EXPECT_EQ(node->value, 1007);
  EXPECT_EQ(TNode::live, before + 1);
  // The table has to hold the replacement and not the object that stood down, or links in old
  // files would lead to the wrong object.
  EXPECT_EQ(reader->readObjectRef(), node.get());
}

// Reading each stream fails: the exception class and its message.
TEST(ClassStream, FailureTable) {
  // Takes the length from the name itself, so these headers are well formed and fail, if at all,
  // because of the version they name.
  const auto header = [](const char* version) {
    return Bytes({"PSTS", {static_cast<int>(std::string_view(version).size()), 0, 0, 0}, version});
  };
  const auto readHeader = [](const TBytes& bytes, const TVersionInfoClass* expected) {
    TMemoryStream stream(bytes);
    ReaderOver(stream, expected)->readHeader();
  };
  const auto readObject = [](const TBytes& bytes) {
    TMemoryStream stream(bytes);
    ReaderOver(stream)->createObject();
  };
  ExpectRaises<EWrongSignature>(
      [&] {
        readHeader(Bytes({"PSTO", {10, 0, 0, 0}, "Version615"}), nullptr);
      },
      "Signature \"PSTO\" found where \"PSTS\" was expected");
  // What was found is shown printable and bounded.
  ExpectRaises<EWrongSignature>(
      [&] {
        // The space is shown as it is, 0x09 and 0x00 become escapes, and 0xC4 is shown as its
        // Windows-1251 letter.
        readHeader(Bytes({{0x20, 0x09, 0xC4, 0x00}}), nullptr);
      },
      "Signature \" \\x09Д\\x00\" found where \"PSTS\" was expected");
  ExpectRaises<EWrongVersion>([&] { readHeader(header("Version999"), nullptr); },
                              "Unknown stream version \"Version999\"");
  ExpectRaises<EClassNotFound>(
      [&] {
        // A name of 100 letters is cut to its first 64 and three dots in the message, so the
        // length of a damaged name does not carry over into it.
        const std::string name(100, 'A');
        readObject(Bytes({{100, 0, 0, 0}, std::string_view(name)}));
      },
      "Unknown class \"" + std::string(64, 'A') + "...\" in the stream");
  ExpectRaises<EWrongVersion>(
      [&] {
        // The eight zero bytes are the node's value and child count, so the record itself is
        // complete. It is refused because a TTestNode is not a version.
        readHeader(Bytes({header("TTestNode"), {0, 0, 0, 0, 0, 0, 0, 0}}), nullptr);
      },
      "TTestNode");
  ExpectRaises<EWrongVersion>([&] { readHeader(header("Version449"), &Version500::classInfo); },
                              "Version449");
  // The expected version is a lower bound that includes itself: Version500 passes against
  // Version500, and Version101 against Version100, while Version449 above does not reach 500.
  readHeader(header("Version500"), &Version500::classInfo);
  readHeader(header("Version101"), &Version100::classInfo);
  ExpectRaises<EReadError>(
      [&] {
        // The length promises ten bytes but only eight follow, so this is a short read and not an
        // unknown version.
        readHeader(Bytes({"PSTS", {10, 0, 0, 0}, "Version6"}), nullptr);
      },
      "Stream read error");
  ExpectRaises<EClassNotFound>(
      [&] {
        readObject(Bytes({{6, 0, 0, 0}, "TGroup"}));
      },
      "Unknown class \"TGroup\" in the stream");
  ExpectRaises<EClassNotFound>(
      [&] {
        readObject(Bytes({{0, 0, 0, 0}}));
      },
      "Unknown class \"\" in the stream");
  ExpectRaises<EClassFactoryNotFound>(
      [&] {
        TMemoryStream stream(Bytes({{4, 0, 0, 0}, "view"}));
        // readNewInterface starts at the factory name, without the shared index that readInterface
        // expects in front of it.
        ReaderOver(stream)->readNewInterface(nullptr);
      },
      "Unknown interface factory \"view\" in the stream");
  ExpectRaises<EWrongVersion>(
      [&] {
        // With an empty table an index may only be 0, announcing a new part. Skipping ahead to 1
        // would leave a gap in the numbering.
        TMemoryStream stream(Bytes({{1, 0, 0, 0}}));  // the next shared index is 0
        ReaderOver(stream)->readInterface();
      },
      "Invalid shared interface index 1 in the stream");
  ExpectRaises<EReadError>(
      [&] {
        // The node's value needs four bytes and two are left, so the failure comes from inside
        // TNode::read.
        readObject(Bytes({{9, 0, 0, 0}, "TTestNode", {1, 0}}));
      },
      "Stream read error");
}

TEST(ClassStream, WriterFailures) {
  TMemoryStream stream;
  ExpectRaises<EWrongVersion>([&] { CreateClassWriter(stream, nullptr, ProjectSignature)->writeHeader(); },
                              "No registered stream version to write");
  // Version100 serves as a lower bound for reading, but it cannot be written.
  ExpectRaises<EWrongVersion>(
      [&] { CreateClassWriter(stream, &Version100::classInfo, ProjectSignature)->writeHeader(); },
      "No registered stream version to write");
  TUnregistered obj;
  // The writer checks the registry too, so it refuses an object that a reader could not create
  // again by name.
  ExpectRaises<EClassNotFound>(
      [&] { CreateClassWriter(stream, &Version615::classInfo, ProjectSignature)->writeVersionInfo(&obj); },
      "TUnregistered");
}

// A damaged count, length or index fails with the stream's read error before anything is
// allocated or looked up.
TEST(ClassStream, HostileCountsLengthsAndIndexes) {
  // The wide length shows why the check matters before any arithmetic: 0x40000000 units of two
  // bytes are 2^31 bytes, one more than a signed 32-bit number can hold. The child count is 65536
  // with nothing behind it.
  const TBytes cases[] = {
      Bytes({{0xFF, 0xFF, 0xFF, 0x7F}, "abc"}),                                    // ANSI length
      Bytes({{0x00, 0x00, 0x00, 0x40}, "abcd"}),                                   // wide length
      Bytes({{9, 0, 0, 0}, "TTestNode", {1, 0, 0, 0}, {0x00, 0x00, 0x01, 0x00}}),  // child count
      Bytes({{9, 0, 0, 0}, "TTestNode", {1, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}}),  // negative count
  };
  // Paired with the cases by position, so a new case needs its reading call at the same index.
  const std::function<void(IClassReader&)> reads[] = {
      [](IClassReader& r) { r.readString(); },
      [](IClassReader& r) { r.readWideString(); },
      [](IClassReader& r) { r.createObject(); },
      [](IClassReader& r) { r.createObject(); },
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    TMemoryStream stream(cases[i]);
    const IPtr<IClassReader> reader = ReaderOver(stream);
    ExpectRaises<EReadError>([&] { reads[i](*reader); }, "Stream read error");
  }
  // A reference outside its table is a damaged stream of the class-stream family.
  TMemoryStream object(Bytes({{0, 0, 0, 0}})), intf(Bytes({{0xFE, 0xFF, 0xFF, 0xFF}}));
  // Index 0 is out of range while the table is empty. For the second stream, only -1 means none,
  // so -2 is an error and not a null reference.
  ExpectRaises<EClassIO>([&] { ReaderOver(object)->readObjectRef(); }, "Invalid reference 0 in the stream");
  ExpectRaises<EClassIO>([&] { ReaderOver(intf)->readInterfaceRef(); }, "Invalid reference -2 in the stream");
  // An absolute count and not a difference, so it relies on earlier tests having destroyed all
  // their nodes.
  EXPECT_EQ(TNode::live, 0);
}

TEST(ClassStream, NestingIsBoundedAlikeOnWritingAndReading) {
  TNode root;
  TNode* node = &root;
  // The root is the first level and the loop adds MaxRecordNesting - 1 more, which gives exactly
  // the deepest chain allowed. Reading and writing both recurse once per level, so the limit also
  // bounds the use of the stack.
  for (int depth = 1; depth < MaxRecordNesting; ++depth) node = &node->add(depth);
  const TBytes deepest = Written([&](IClassWriter& writer) { writer.writeVersionInfo(&root); });
  TMemoryStream ok(deepest);
  EXPECT_EQ(ReaderOver(ok)->createObjectAs<TNode>()->value, 0);

  // What could not be read back is not written.
  node->add(MaxRecordNesting);
  const std::string limit = std::to_string(MaxRecordNesting);
  ExpectRaises<EClassIO>([&] { Written([&](IClassWriter& writer) { writer.writeVersionInfo(&root); }); },
                         "Objects nest deeper than " + limit + " levels to be stored");
  // A stream one level deeper, as a damaged or hostile file may hold.
  TBytes tooDeep;
  // Runs from 0 up to and including MaxRecordNesting, so it makes one record more than may be
  // nested.
  for (int depth = 0; depth <= MaxRecordNesting; ++depth) {
    // A record ends with its child count and the child follows at once, so joining the records end
    // to end nests them. Only the last one has a count of 0.
    const TBytes record = Bytes({Int(9), "TTestNode", Int(depth), Int(depth < MaxRecordNesting ? 1 : 0)});
    tooDeep.insert(tooDeep.end(), record.begin(), record.end());
  }
  TMemoryStream stream(tooDeep);
  const int before = TNode::live;
  ExpectRaises<EClassIO>([&] { ReaderOver(stream)->createObject(); },
                         "Objects nest deeper than " + limit + " levels in the stream");
  // The failure happens at the innermost level, and the half-read nodes around it must all be
  // destroyed as the exception passes through them.
  EXPECT_EQ(TNode::live, before);
}

// An object whose read fails is destroyed with everything it had read; the tables forget it.
TEST(ClassStream, AFailedObjectReadLeavesNoHalfObject) {
  TNode node(1);
  // Four nodes in all: 1 holds 2 and 4, and 2 holds 3.
  node.add(2).add(3);
  node.add(4);
  const TBytes whole = Written([&](IClassWriter& writer) {
    writer.writeVersionInfo(&node);
    writer.writeInterface(IPtr<IStreamableEx>(make<CPart>(9)).get());
  });
  const int nodesBefore = TNode::live;
  const int partsBefore = CPart::live;
  // Tries every shorter length, from an empty stream to one missing its last byte, so the cut
  // falls in each field of the nodes and of the part.
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    TMemoryStream stream(TBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    const IPtr<IClassReader> reader = ReaderOver(stream);
    // Starts out holding an unrelated node, so that the check on `live` also covers what the
    // variable held before the read.
    TStreamablePtr<TStreamable> held = MakeOwned<TNode>(99);
    try {
      reader->readObject(held);
      reader->readInterface();
      ADD_FAILURE() << "a cut stream read completely";
    } catch (const EReadError&) {
    }
    // Nothing of the failed item is left in the tables: the next object gets the next number.
    EXPECT_EQ(reader->addObject(&node), held ? 4 : 0) << "cut at " << cut;  // the node and its descendants
    // A shared interface is numbered before its data, so after a failure its number has to be
    // taken back for this to be 0.
    EXPECT_EQ(reader->addInterface(nullptr), 0) << "cut at " << cut;
    held.reset();
    EXPECT_EQ(TNode::live, nodesBefore) << "cut at " << cut;
    EXPECT_EQ(CPart::live, partsBefore) << "cut at " << cut;
  }
}

// The part is counted by its controller only once the controller takes it: a part whose read
// fails is destroyed by the reader.
TEST(ClassStream, AFailedAggregatedPartIsDestroyed) {
  TNode owner;
  const IInterface* controller = static_cast<IInterface*>(&owner);
  const TBytes whole = Bytes({{15, 0, 0, 0}, "test.aggregated", {7, 0, 0, 0}});
  {
    TMemoryStream stream(whole);
    // The owner is passed on to the factory as the controller. Nothing has taken charge of the
    // part yet, so keeping it alive is up to the caller.
    IPtr<IInterface> part = ReaderOver(stream)->readNewInterface(&owner);
    EXPECT_EQ(GetOuterIdentity(part.get()).get(), controller);
    const IPtr<IInterface> own = GetInnerIdentity(part.get());  // the controller keeps it alive
    // Dropping the outer reference does not end the part, because `own` still holds it by its
    // inner identity until the block closes.
    part = nullptr;
    EXPECT_EQ(CAggregatedPart::live, 1);
  }
  EXPECT_EQ(CAggregatedPart::live, 0);
  // One byte short, so the factory has already created the part when reading its value fails.
  TMemoryStream cut(TBytes(whole.begin(), whole.end() - 1));
  EXPECT_THROW(ReaderOver(cut)->readNewInterface(&owner), EReadError);
  EXPECT_EQ(CAggregatedPart::live, 0);
}

TEST(ClassStream, ReadObjectDestroysWhatTheVariableHeld) {
  TMemoryStream stream(Bytes({{6, 0, 0, 0}, "TGroup"}));
  const int before = TNode::live;
  TStreamablePtr<TStreamable> held = MakeOwned<TNode>(1);
  EXPECT_THROW(ReaderOver(stream)->readObject(held), EClassNotFound);
  // The old node is destroyed even though the read fails, so the caller is left with null and not
  // with the previous object.
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(TNode::live, before);
}

TEST(ClassStream, AnObjectOfAnotherClassIsRejected) {
  const TBytes bytes = Written([](IClassWriter& writer) {
    // A version object is registered and can be read like any other, so the refusal comes from the
    // requested type and not from the lookup.
    TStreamablePtr<TStreamable> version(Version615::classInfo.create());
    writer.writeVersionInfo(version.get());
  });
  TMemoryStream stream(bytes);
  const IPtr<IClassReader> reader = ReaderOver(stream);
  ExpectRaises<EInvalidCast>([&] { reader->createObjectAs<TNode>(); }, "Invalid class typecast");
  // Number 0 is free again, so the refused object was taken out of the table.
  EXPECT_EQ(reader->addObject(nullptr), 0);
}

TEST(ClassStream, ReaderYieldsAfterEveryItem) {
  TNode node(1);
  node.add(2);
  const TBytes bytes = Written([&](IClassWriter& writer) { writer.writeVersionInfo(&node); });
  const IPtr<CCountingYield> yield = make<CCountingYield>();
  {
    TMemoryStream stream(bytes);
    ReaderOver(stream, nullptr, yield.get())->createObject();
  }
  // Once per completed node, not per value read.
  EXPECT_EQ(yield->count, 2);
}

// A micro-thread whose budget is 0 switches at every yield (one per node); a stop request raises
// the stop exception at its next yield, which unwinds the read and leaves nothing behind.
TEST(ClassStream, ReadsInAMicroThreadAndStopsCleanly) {
  TNode node(1);
  TNode* tip = &node;
  // Each node becomes the child of the one before, which gives a single chain 20 deep.
  for (std::int32_t value = 2; value <= 20; ++value) tip = &tip->add(value);
  const TBytes bytes = Written([&](IClassWriter& writer) { writer.writeVersionInfo(&node); });
  const IPtr<IMicroThreadQueue> queue = GetMicroThreadQueue();
  {
    const IPtr<CReadWork> work = make<CReadWork>(bytes);
    const IPtr<IMicroThread> thread = CreateMicroThread(work.get(), "read", 0, false);
    int steps = 0;
    // The limit of 100 steps ends the loop even if the micro-thread does not finish, and the
    // assertion below then reports it.
    while (!work->done && steps < 100) {
      queue->step();
      ++steps;
    }
    ASSERT_TRUE(work->done);
    // Twenty nodes yield 20 times, so finishing in a few steps would mean that the thread was not
    // giving way.
    EXPECT_GT(steps, 10);
    EXPECT_EQ(work->result->children[0]->children[0]->value, 3);
  }
  const int before = TNode::live;
  // A new work object is needed, since the first one's stream has been read to its end.
  const IPtr<CReadWork> work = make<CReadWork>(bytes);
  IPtr<IMicroThread> thread = CreateMicroThread(work.get(), "read", 0, false);
  for (int step = 0; step < 8; ++step) queue->step();
  // Nodes yield as they are completed, the deepest first, so the whole chain already exists at the
  // first yield. After 8 steps some of the outer nodes are still half read.
  EXPECT_GT(TNode::live, before);  // part-way through
  // Gives up the only handle kept here, which stops the thread in the middle of its read; the
  // checks below follow at once, without another step of the queue.
  thread = nullptr;
  EXPECT_FALSE(work->done);
  EXPECT_EQ(work->result, nullptr);
  EXPECT_EQ(TNode::live, before);
}

TEST(ClassStream, AnObjectDestroyedWhileReferencedLivesUntilTheLastReference) {
  const int before = TNode::live;
  auto* node = new TNode(1);
  // Taken before free(), which then puts off the destruction until this reference goes. A plain
  // pointer would not keep the node alive.
  IPtr<IInterface> reference(static_cast<IInterface*>(node));
  node->free();
  EXPECT_EQ(TNode::live, before + 1);
  reference = nullptr;
  EXPECT_EQ(TNode::live, before);
}

TEST(ClassStream, ReferencesTakenByADestructorDoNotDestroyTwice) {
  // Static because a local class cannot use the automatic variables of the function around it.
  static int destructions = 0;
  class TSelfReferencing : public TStreamable {
   public:
    ~TSelfReferencing() override {
      // Takes the count up and back down to zero inside the destructor, which must not start a
      // second destruction.
      IPtr<IInterface> self(static_cast<IInterface*>(this));  // a listener taking and dropping one
      ++destructions;
    }
  };
  // Set again on each run, since a static keeps its value when the test is repeated in one
  // process.
  destructions = 0;
  (new TSelfReferencing)->free();
  EXPECT_EQ(destructions, 1);
  auto* held = new TSelfReferencing;
  IPtr<IInterface> reference(static_cast<IInterface*>(held));
  held->free();
  reference = nullptr;
  // One from the object freed without references above, and one from this object, destroyed when
  // its last reference was dropped.
  EXPECT_EQ(destructions, 2);
}

}  // namespace
}  // namespace quorix
