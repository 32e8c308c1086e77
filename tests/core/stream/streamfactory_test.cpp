/*
 * Drives the layered files of CStreamFactory in a scratch folder. Saving writes through the
 * factory at the front of a kind's list; opening offers the file to the factories in order until
 * one returns a stream. Those lists outlive a single test, so the fixture fills them before each
 * one and removes the factories afterwards. The tests then look at what reaches the disk:
 * signatures, backups, what is left after a failed save, and the errors a caller sees.
 */
#include "core/stream/streamfactory.h"

#include <sys/stat.h>

#include <functional>
#include <map>
#include <new>
#include <set>
#include <typeinfo>

#include "core/stream/streamfactory_attic.h"
#include "core/stream/streamfactory_blowfish_a.h"
#include "core/stream/streamfactory_des_a.h"
#include "core/stream/streamfactory_des_b.h"
#include "core/stream/streamfactory_presentation.h"
#include "core/stream/streams.h"
#include "core/stream/zlib_stream.h"
#include "platform/program_files.h"
#include "support/file_size_limit.h"
#include "support/stream_test_support.h"
#include "support/unprivileged.h"

namespace quorix {
namespace {

using namespace quorix::testing;

// These handles compare equal to the ones the start-up registers, which lets the tests state an
// expected factory list as a plain vector.
const CStreamFactoryClass Attic = StreamFactoryClass<CStreamFactory_Attic>();
// The presentation factory is the one that writes the zlib layer, whose files begin with PSTZ.
const CStreamFactoryClass Zlib = StreamFactoryClass<CStreamFactory_Presentation>();
const CStreamFactoryClass DesA = StreamFactoryClass<CStreamFactory_DES_A>();
const CStreamFactoryClass DesB = StreamFactoryClass<CStreamFactory_DES_B>();
const CStreamFactoryClass BlowfishA = StreamFactoryClass<CStreamFactory_BlowFish_A>();

// The registrations of the start-up, undone afterwards so that every test starts alike.
class StreamFactories : public ::testing::Test {
 protected:
  // Setting the test keys before each test also undoes the change of key reader made by the test
  // of the shipped keys.
  void SetUp() override {
    UseTestCipherKeys();
    RegisterStreamFactories();
  }
  // One test calls this by hand and the fixture then calls it again, so unregistering a factory
  // that is already gone must do no harm.
  void TearDown() override {
    for (const CStreamFactoryClass f : {Attic, Zlib, DesA, DesB, BlowfishA}) CStreamFactory::unregister(f);
  }

  // Writes a whole file through create_stream.
  static void Save(const std::string& file, const TBytes& data, bool backup = true) {
    // The stream is finished before it goes out of scope, so that a write error at the very end
    // can still reach the caller as an exception. The tests of failed saves depend on this.
    auto stream = CStreamFactory::create_stream(file, TStreamKind::skGeometry, backup);
    stream->writeBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    FinishStream(*stream);
  }
  // Takes the four bytes of a layer signature, or fewer if the file is shorter, so the range never
  // runs past its end.
  static TBytes Head(const std::string& file) {
    const TBytes bytes = ReadFileBytes(file);
    return TBytes(bytes.begin(), bytes.begin() + std::min<std::size_t>(4, bytes.size()));
  }
  static TBytes Load(const std::string& file) {
    auto stream = CStreamFactory::open_stream(file, TStreamKind::skGeometry);
    return ReadAll(*stream);
  }

  TScratchFolder folder;
};

TEST_F(StreamFactories, StartUpOrderAndReRegistration) {
  // This is the order in which the factories are tried. Attic has to stand last: it accepts a file
  // whatever its content, so a layer placed behind it would never be asked.
  const std::vector<CStreamFactoryClass> startUp = {BlowfishA, DesB, DesA, Zlib, Attic};
  for (const auto kind : {TStreamKind::skGeometry, TStreamKind::skShapes, TStreamKind::skPrices}) {
    EXPECT_EQ(CStreamFactory::getFactories(kind), startUp);
  }
  // No list at all (nullopt) differs from a list that has become empty: without a list the file is
  // opened plainly, with an empty one it is refused.
  for (const auto kind : {TStreamKind::skUndo, TStreamKind::skClipboard, TStreamKind::skTextures}) {
    EXPECT_EQ(CStreamFactory::getFactories(kind), std::nullopt);
  }
  // Registering a factory again moves it to the front instead of entering it twice, and only for
  // the kinds named: the geometry list stays as it was.
  CStreamFactory::register_(DesA, {TStreamKind::skShapes});
  EXPECT_EQ(CStreamFactory::getFactories(TStreamKind::skShapes),
            (std::vector<CStreamFactoryClass>{DesA, BlowfishA, DesB, Zlib, Attic}));
  EXPECT_EQ(CStreamFactory::getFactories(TStreamKind::skGeometry), startUp);
  // This call leaves Zlib in the list, so the fixture's TearDown has to name the five factories
  // itself.
  UnregisterStreamFactories();
  EXPECT_EQ(CStreamFactory::getFactories(TStreamKind::skGeometry), std::vector<CStreamFactoryClass>{Zlib});
}

TEST_F(StreamFactories, EachLayerOpensOnlyItsOwnFilesAndOpenStreamPeelsAnyOfThem) {
  const TBytes data = SampleData(9000);
  const std::vector<CStreamFactoryClass> writers = {Zlib, DesA, DesB, BlowfishA};
  for (const CStreamFactoryClass writer : writers) {
    const std::string file = folder / "file.sto";
    {
      // The second argument of newStream chooses writing (true) or opening (false). The enclosing
      // block ends the stream's life before the readers below open the same file.
      auto stream = writer->newStream(file, true, false);
      ASSERT_NE(stream, nullptr);
      stream->writeBuffer(data.data(), static_cast<std::int64_t>(data.size()));
      FinishStream(*stream);
    }
    for (const CStreamFactoryClass reader : writers) {
      // A null result means that the file is not this factory's own, and it is what sends
      // open_stream on to the next factory. With four writers and four readers, only the four
      // matching pairs may give a stream.
      EXPECT_EQ(reader->newStream(file, false, false) != nullptr, reader == writer);
    }
    EXPECT_EQ(Load(file), data);
  }
  const std::string plain = folder / "plain.sto";
  WriteFileBytes(plain, data);
  for (const CStreamFactoryClass reader : writers) EXPECT_EQ(reader->newStream(plain, false, false), nullptr);
  EXPECT_EQ(Load(plain), data);  // the plain factory, tried last, takes it unchanged
  EXPECT_EQ(Attic->newStream(plain, true, false), nullptr);  // and never writes
}

TEST_F(StreamFactories, NewFilesAreWrittenInTheFrontLayer) {
  const std::string file = folder / "a.sto";
  Save(file, Bytes("PSTS"));
  // BlowfishA is at the front here, so the file does not begin with the PSTS of its content. Once
  // Zlib has been moved to the front, the same save begins with PSTZ.
  EXPECT_EQ(Head(file), (TBytes{0x4D, 0x4B, 0x23, 0x2D}));
  CStreamFactory::register_(Zlib, {TStreamKind::skGeometry});
  Save(file, Bytes("PSTS"));
  EXPECT_EQ(Head(file), Bytes("PSTZ"));
}

TEST(BackupFileStream, BackupNames) {
  // The tilde goes before the extension, and only a dot in the last part of the path counts: in
  // "/p/x.d/readme" the dot belongs to the folder, so the result is "/p/x.d/readme.~". Of several
  // dots the last one decides, and a trailing dot is not doubled.
  const std::pair<std::string, std::string> cases[] = {
      {"a.sto", "a.~sto"},     {"/p/project.sto", "/p/project.~sto"}, {"readme", "readme.~"},
      {"readme.", "readme.~"}, {"/p/x.d/readme", "/p/x.d/readme.~"},  {"a.b.meb", "a.b.~meb"},
  };
  for (const auto& [name, backup] : cases) EXPECT_EQ(TBackupFileStream::BackupName(name), backup) << name;
}

TEST_F(StreamFactories, SavingWithBackupKeepsThePreviousVersionAndReplacesAnOlderBackup) {
  const std::string file = folder / "a.sto", backup = folder / "a.~sto";
  Save(file, Bytes("first"));
  EXPECT_FALSE(std::filesystem::exists(backup));  // nothing to keep yet
  // The raw bytes are kept for comparison because the backup has to be the earlier file itself,
  // still in its layer, and not a copy written anew.
  const TBytes firstOnDisk = ReadFileBytes(file);
  WriteFileBytes(backup, Bytes("an older backup"));
  Save(file, Bytes("second"));
  EXPECT_EQ(Load(file), Bytes("second"));
  EXPECT_EQ(ReadFileBytes(backup), firstOnDisk);
  EXPECT_EQ(Load(backup), Bytes("first"));
  Save(file, Bytes("third"), false);  // without backup the file is overwritten, the backup kept
  EXPECT_EQ(Load(file), Bytes("third"));
  EXPECT_EQ(Load(backup), Bytes("first"));
}

// Only the kinds whose files go through factories keep a backup; the others are written plainly,
// but as safely: a failed write leaves the previous file and nothing else behind.
TEST_F(StreamFactories, BackupsAreKeptOnlyForKindsWithFactories) {
  // One row for each kind. Every save below asks for a backup, and kept tells whether the kind
  // honours that request.
  struct Case {
    TStreamKind kind;
    const char* name;
    const char* backup;
    bool kept;
  };
  const Case cases[] = {
      {TStreamKind::skGeometry, "p.sto", "p.~sto", true},
      {TStreamKind::skShapes, "b.shp", "b.~shp", true},
      {TStreamKind::skPrices, "c.prc", "c.~prc", true},
      {TStreamKind::skUndo, "u.tmp", "u.~tmp", false},
      {TStreamKind::skClipboard, "k.tmp", "k.~tmp", false},
      {TStreamKind::skTextures, "t.bmp", "t.~bmp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder of its own for each kind keeps the files of one row out of the listing of the next.
    const std::string sub = folder / std::to_string(static_cast<int>(c.kind));
    std::filesystem::create_directory(sub);
    const std::string file = sub + "/" + c.name, backup = sub + "/" + c.backup;
    const auto save = [&](const TBytes& data) {
      auto stream = CStreamFactory::create_stream(file, c.kind, true);
      stream->writeBuffer(data.data(), static_cast<std::int64_t>(data.size()));
      FinishStream(*stream);
    };
    const auto load = [&](const std::string& name) {
      return ReadAll(*CStreamFactory::open_stream(name, c.kind));
    };
    // Lists everything in the folder, so the comparison with the expected set also catches a
    // temporary file left behind by a save.
    const auto names = [&] {
      std::set<std::string> found;
      for (const auto& entry : std::filesystem::directory_iterator(sub)) found.insert(entry.path().string());
      return found;
    };
    const std::set<std::string> expected =
        c.kept ? std::set<std::string>{file, backup} : std::set<std::string>{file};

    save(Bytes("first"));
    save(Bytes("second"));
    EXPECT_EQ(load(file), Bytes("second"));
    EXPECT_EQ(names(), expected);
    if (c.kept) {
      EXPECT_EQ(load(backup), Bytes("first"));
    }

    bool failed = false;
    try {
      // The limit ends with the try block, before the next kind is saved. The data is ten times
      // larger than the 20000 bytes allowed.
      const TFileSizeLimit limit(20000);
      save(SampleData(200000));
    } catch (const EWriteError&) {
      failed = true;
    }
    EXPECT_TRUE(failed);
    // The failed save must not have moved anything along: "second" is still under the file's name
    // and, where a backup is kept, "first" is still in it.
    EXPECT_EQ(load(file), Bytes("second"));
    EXPECT_EQ(names(), expected);
    if (c.kept) {
      EXPECT_EQ(load(backup), Bytes("first"));
    }
  }
}

TEST_F(StreamFactories, ABackupThatCannotBeMadeDoesNotStopTheSave) {
  const std::string file = folder / "a.sto", backup = folder / "a.~sto";
  Save(file, Bytes("first"));
  std::filesystem::create_directory(backup);  // a folder in the way of the backup
  // With a file inside, the folder cannot be cleared away by a plain remove, so the backup really
  // cannot be put there.
  WriteFileBytes(backup + "/inside", Bytes("x"));
  Save(file, Bytes("second"));
  EXPECT_EQ(Load(file), Bytes("second"));
  EXPECT_TRUE(std::filesystem::is_directory(backup));
}

TEST_F(StreamFactories, ASaveThatFailsHalfWayLeavesThePreviousVersionUnderItsNameAndIsReported) {
  const std::string file = folder / "a.sto", backup = folder / "a.~sto";
  const TBytes previous = SampleData(5000), next = SampleData(200000);
  Save(file, previous);
  // Two flags tell the outcomes apart: saved would show that Save returned normally, failed that
  // it threw EWriteError and not something else.
  bool saved = false, failed = false;
  try {
    const TFileSizeLimit limit(20000);  // the disk is full after 20000 bytes of any file
    Save(file, next);
    saved = true;
  } catch (const EWriteError&) {
    failed = true;
  }
  EXPECT_FALSE(saved);
  EXPECT_TRUE(failed);
  EXPECT_EQ(Load(file), previous);
  EXPECT_FALSE(std::filesystem::exists(backup));  // no backup of a save that never happened
  // A writer that gives up half-way (an exception of its own) saves nothing either.
  try {
    auto stream = CStreamFactory::create_stream(file, TStreamKind::skGeometry, true);
    stream->writeBuffer(next.data(), 1000);
    // FinishStream is not reached. The exception unwinds through the open stream, whose destructor
    // has to drop the 1000 bytes instead of putting them in place of the earlier file.
    throw EAbort("the writer failed");
  } catch (const EAbort&) {
  }
  EXPECT_EQ(Load(file), previous);
  EXPECT_FALSE(std::filesystem::exists(backup));
}

TEST_F(StreamFactories, MissingFilesKindsWithoutFactoriesAndNoFactoryLeft) {
  const std::string missing = folder / "missing.sto";
  // A kind with factories and one without must give the same message, so that a missing file is
  // not reported as one of unknown format.
  for (const auto kind : {TStreamKind::skGeometry, TStreamKind::skUndo}) {
    try {
      CStreamFactory::open_stream(missing, kind);
      FAIL();
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.getMessage(), "Cannot open file \"" + missing + "\". No such file or directory");
    }
  }
  const std::string undo = folder / "undo.tmp";
  WriteFileBytes(undo, Bytes("PSTZ"));  // plain, whatever it starts with
  // The dynamic type proves that no layer was put in between, although the content starts with the
  // zlib signature.
  EXPECT_NE(dynamic_cast<TFileStream*>(CStreamFactory::open_stream(undo, TStreamKind::skUndo).get()),
            nullptr);
  // Writing a kind without factories still goes through the stream that protects the previous
  // file, not through a bare file stream.
  auto clip = CStreamFactory::create_stream(folder / "clip.tmp", TStreamKind::skClipboard, true);
  EXPECT_NE(dynamic_cast<TSaveFileStream*>(clip.get()), nullptr);

  TearDown();  // every factory gone: the lists remain, empty
  WriteFileBytes(folder / "a.sto", Bytes("PSTS"));
  // An empty list does not fall back to plain opening, as a kind without a list does: with nobody
  // left to ask, the file is refused.
  try {
    CStreamFactory::open_stream(folder / "a.sto", TStreamKind::skGeometry);
    FAIL();
  } catch (const EInvalidStreamFactory& e) {
    EXPECT_EQ(e.getMessage(), "File \"" + folder / "a.sto" + "\" is of no known file format");
  }
}

// A factory that fails for want of memory: that is no answer about the file.
class CStreamFactory_OutOfMemory final : public CStreamFactory {
 public:
  std::unique_ptr<TStream> newStream(const std::string&, bool, bool) const override {
    throw std::bad_alloc();
  }
};

TEST_F(StreamFactories, OnlyAFileThatIsNotAFactorysOwnGoesToTheNextOneAndRealFailuresKeepTheirCause) {
  const std::string file = folder / "a.sto";
  Save(file, SampleData(3000));
  // Joins the dynamic type and the text of an exception, so a comparison fails if the cause was
  // wrapped in another class on its way. What is not derived from Exception passes through
  // uncaught.
  const auto messageOf = [](const std::function<void()>& step) {
    try {
      step();
    } catch (const Exception& e) {
      return std::string(typeid(e).name()) + ": " + e.getMessage();
    }
    return std::string("no error");
  };
  const auto expected = [](const Exception& e) {
    return std::string(typeid(e).name()) + ": " + e.getMessage();
  };

  // No permission, on reading and on saving.
  ::chmod(file.c_str(), 0600);
  // The superuser is not held back by permission bits, so these steps run without privileges; mode
  // 0600 leaves access to the owner alone.
  EXPECT_EQ(MessageAsUnprivileged([&] { Load(file); }),
            "Cannot open file \"" + file + "\". Permission denied");
  EXPECT_EQ(MessageAsUnprivileged([&] { Save(file, Bytes("x")); }),
            "Cannot create file \"" + file + "\". Permission denied");

  // A damaged zlib stream: the layer is the file's own, its data fails on reading.
  const std::string damaged = folder / "damaged.sto";
  // The length is given because the zero bytes would end a C string early: 4 for the signature, 4
  // for the word after it and 17 of text make 25. Since the signature matches, the search stops at
  // Zlib; going on to Attic would hand the damaged bytes to the caller as if they were content.
  WriteFileBytes(damaged, Bytes(std::string_view("PSTZ\0\0\0\0not a zlib stream", 25)));
  EXPECT_EQ(messageOf([&] { Load(damaged); }), expected(EZlibError("incorrect header check")));

  // Without the plain factory, a file that no layer recognises, or too short for a signature.
  CStreamFactory::unregister(Attic);
  const std::string foreign = folder / "foreign.sto", tiny = folder / "tiny.sto";
  WriteFileBytes(foreign, Bytes("ABCD and the rest of somebody else's file"));
  WriteFileBytes(tiny, Bytes("PS"));
  for (const std::string& name : {foreign, tiny}) {
    EXPECT_EQ(messageOf([&] { Load(name); }),
              expected(EInvalidStreamFactory("File \"" + name + "\" is of no known file format")))
        << name;
  }

  // A pipe under the name is refused, not waited on.
  const std::string pipe = folder / "pipe.sto";
  // Opening a pipe for reading normally blocks until something opens it for writing, so without
  // the refusal this test would hang rather than fail.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(messageOf([&] { Load(pipe); }),
            expected(EFOpenError("Cannot open file \"" + pipe + "\". It is not a regular file")));

  // Running out of memory is no answer about the file.
  const CStreamFactoryClass outOfMemory = StreamFactoryClass<CStreamFactory_OutOfMemory>();
  // The newest registration stands at the front, so Load asks this factory first. If its failure
  // were taken for a refusal, the next factories would open the file and nothing would be thrown.
  CStreamFactory::register_(outOfMemory, {TStreamKind::skGeometry});
  EXPECT_THROW(Load(file), std::bad_alloc);
  // TearDown does not list this factory, so it would otherwise stay registered for the tests that
  // follow.
  CStreamFactory::unregister(outOfMemory);
}

// The shipped key material is read from the configuration file beside the program: well formed,
// and our files round-trip through it.
TEST_F(StreamFactories, ShippedKeyMaterialRoundTrips) {
  const std::filesystem::path root = QUORIX_SOURCE_DIR;
  const std::filesystem::path program = folder / "program";
  std::filesystem::create_directories(program);
  // The configuration file is looked up under the name of the running program, here the test
  // program, so the shipped file is copied under that name.
  std::filesystem::copy_file(root / "resources" / "quorix.ini", program / (platform::ProgramName() + ".ini"));
  platform::SetProgramFolder(program.string());
  // From here on the keys come from that copy and no longer from the test keys of SetUp.
  SetCipherKeyReader(ReadShippedCipherKey);
  const TBytes data = SampleData(5000);
  for (const CStreamFactoryClass writer : {DesA, DesB, BlowfishA}) {
    const std::string file = folder / "shipped.sto";
    auto stream = writer->newStream(file, true, false);
    ASSERT_NE(stream, nullptr);
    stream->writeBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    FinishStream(*stream);
    stream.reset();
    EXPECT_EQ(Load(file), data);
  }
  platform::SetProgramFolder("");
}

}  // namespace
}  // namespace quorix
