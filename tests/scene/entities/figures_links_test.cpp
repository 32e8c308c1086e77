/*
 * Checks named links between entities: how a name is set, re-pointed and cleared, how the target
 * counts the names that lead to it, what the change hooks are told, and which links survive
 * deletion, storing and copying. A test builds named blocks in a project through Blocks, changes
 * links through getLinks(), then reads the result back as name lists, back-link counts or the log
 * of TLinkHooks. The hook tests install the host before adding plug-ins to it, and the automation
 * factory is a global that the test using it resets.
 */
#include "scene/entities/figures_links.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/stream/versions.h"
#include "scene/entities/figures.h"
#include "support/class_stream_helpers.h"
#include "support/log_capture.h"
#include "support/scene_doubles.h"
#include "support/test_plugin_host.h"

namespace quorix {
namespace {

using classio_test::Bytes;
using classio_test::TBytes;
using scene_test::TBlock;
using scene_test::TProjectHolder;
using test::THostInstalled;

// Records every link hook call as "entity-name: what name".
class TLinkHooks final : public Implements<TSafeInterfacedObject, IDeleteLinkHook, INHook_after_link_deleted,
                                           IChangeLinkHook, INHook_after_link_changed> {
 public:
  // Called with the automation object made for the entity. A null wrapper is written into the log,
  // so a comparison with the plain text fails if the object is missing.
  void execute(IInterface* wrapper, std::string_view name) override {
    log.push_back("automation " + std::string(name) + (wrapper ? "" : " without object"));
  }
  void execute(INEntity* entity, std::string_view name) override {
    auto* object = dynamic_cast<TEntity*>(ImplementingObject(entity));
    log.push_back(object->getName() + ": " + std::string(name));
    // Runs after the entry is made, so entries of links the reaction itself sets come later in the
    // log.
    if (reaction) reaction(*object, name);
  }

  std::vector<std::string> log;
  std::function<void(TEntity&, std::string_view)> reaction;
};

// A plug-in of one hook that fails on the link "fail".
class TChangeOnly final : public Implements<TSafeInterfacedObject, INHook_after_link_changed> {
 public:
  void execute(INEntity*, std::string_view name) override {
    ++calls;
    if (name == "fail") throw Exception("a faulty plug-in");
  }
  int calls = 0;
};

// What the automation layer would make for an entity.
class TAutomationObject final : public Implements<TSafeInterfacedObject, IOuterIdentity> {};

// Number of link names of from that lead to owner. A target keeps one record per linking entity
// with a count, so no record and a count of 0 look the same here.
std::int32_t BackLinks(TEntity* owner, TEntity* from) {
  const auto& links = static_cast<CEntityLinks&>(*owner->getLinks()).getBackLinks();
  for (const TBackLink& link : links._items) {
    if (link._entity == from) return link._references;
  }
  return 0;
}

std::vector<std::string> Names(TEntity* entity) {
  std::vector<std::string> names;
  for (std::int32_t i = 0; i < entity->getLinks()->getCount(); ++i)
    names.push_back(entity->getLinks()->getName(i));
  return names;
}

struct Blocks {
  TProjectHolder project;
  TBlock* add(const char* name) {
    TBlock* block = project->add(make<TBlock>());
    block->setName(name);
    return block;
  }
};

TEST(EntityLinks, BackLinksCountTheNamesAndLinksComeAndGoOnce) {
  THostInstalled installed;
  const IPtr<TLinkHooks> hooks = make<TLinkHooks>();
  // Added through one of its interfaces; the entity hook is called all the same, as the expected
  // log shows.
  installed.host->add(static_cast<IChangeLinkHook*>(hooks.get()));
  Blocks s;
  TBlock* a = s.add("A");
  TBlock* b = s.add("B");
  TBlock* c = s.add("C");
  IEntityLinks* links = a->getLinks();

  links->setLink("a", b);
  links->setLink("b", b);
  links->setLink("b", b);  // the same target: nothing
  EXPECT_EQ(BackLinks(b, a), 2);
  links->setLink("a", nullptr);
  EXPECT_EQ(BackLinks(b, a), 1);
  links->setLink("b", c);  // re-pointed: the back-link moves
  EXPECT_EQ(BackLinks(b, a), 0);
  // BackLinks returns 0 in either case, so this looks at the list itself: at zero the record goes.
  EXPECT_TRUE(static_cast<CEntityLinks&>(*b->getLinks()).getBackLinks()._items.empty());
  EXPECT_EQ(BackLinks(c, a), 1);
  // Clearing a name that is not there is no error and leaves no entry in the log.
  links->setLink("missing", nullptr);
  links->setLink("B", b);  // names are case-sensitive
  EXPECT_EQ(links->getLink("b"), c);
  EXPECT_EQ(links->getLink("B"), b);
  // Without an automation layer the hooks that take its objects are not called.
  EXPECT_EQ(hooks->log, (std::vector<std::string>{"A: a", "A: b", "A: a", "A: b", "A: B"}));
}

TEST(EntityLinks, NamesAreListedAndStoredInDescendingOrder) {
  Blocks s;
  TBlock* a = s.add("A");
  TBlock* b = s.add("B");
  // Set in an order neither rising nor falling, so the result shows sorting and not the order of
  // setting.
  for (const char* name : {"a", "c", "b"}) a->getLinks()->setLink(name, b);
  EXPECT_EQ(Names(a), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_THROW(a->getLinks()->getName(3), ELinkIndex);
  EXPECT_THROW(a->getLinks()->getName(-1), ELinkIndex);

  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, SelectionSignature);
  writer->writeHeader();
  writer->addObject(b);  // b is object 1, after the version object
  query<IStreamable>(a->getLinks())->write(*writer);
  const auto wide = [](char c) { return TBytes{std::uint8_t(c), 0}; };
  // After the header comes the number of links, 3, then for each link the length of its name in
  // characters, the name and the index of its target, here 1.
  EXPECT_EQ(stream.getBytes(), Bytes({"PSTO",
                                      {10, 0, 0, 0},
                                      "Version615",
                                      {3, 0, 0, 0},  //
                                      {1, 0, 0, 0},
                                      wide('c'),
                                      {1, 0, 0, 0},  //
                                      {1, 0, 0, 0},
                                      wide('b'),
                                      {1, 0, 0, 0},  //
                                      {1, 0, 0, 0},
                                      wide('a'),
                                      {1, 0, 0, 0}}));
}

TEST(EntityLinks, DeletingATargetRemovesTheLinksToItAndTellsEachHolderOnce) {
  THostInstalled installed;
  const IPtr<TLinkHooks> hooks = make<TLinkHooks>();
  installed.host->add(static_cast<IChangeLinkHook*>(hooks.get()));
  // With a factory set, the hooks taking automation objects are called as well, which doubles the
  // entries per link.
  EntityWrapperFactory = [](TEntity*) { return IPtr<IInterface>(make<TAutomationObject>()); };
  Blocks s;
  TBlock* a = s.add("A");
  TBlock* b = s.add("B");
  TBlock* c = s.add("C");
  a->getLinks()->setLink("glue", b);
  c->getLinks()->setLink("x", b);
  c->getLinks()->setLink("y", b);
  b->getLinks()->setLink("back", a);
  hooks->log.clear();
  b->free();
  // A global: left set, it would add automation entries to the logs of other tests.
  EntityWrapperFactory = nullptr;
  EXPECT_EQ(a->getLinks()->getCount(), 0);
  EXPECT_EQ(c->getLinks()->getCount(), 0);
  // b has been destroyed by now and serves as an address to compare, nothing more.
  EXPECT_EQ(BackLinks(a, b), 0);
  // B's own link first; then the holders, in the order of their addresses, each link of theirs once.
  const std::vector<std::string> fromA = {"automation glue", "A: glue"};
  // y comes before x, following the descending order in which names are kept.
  const std::vector<std::string> fromC = {"automation y", "C: y", "automation x", "C: x"};
  std::vector<std::string> expected = {"automation back", "B: back"};
  // std::less orders unrelated pointers consistently, which the plain operator does not promise.
  const bool aFirst = std::less<TEntity*>()(a, c);
  for (const auto* part : {aFirst ? &fromA : &fromC, aFirst ? &fromC : &fromA})
    expected.insert(expected.end(), part->begin(), part->end());
  EXPECT_EQ(hooks->log, expected);
}

TEST(EntityLinks, HooksAreGuardedAndCannotChangeTheLinkBeingChanged) {
  THostInstalled installed;
  // Added first, so an exception that got through would keep the second plug-in from being told.
  const IPtr<TChangeOnly> faulty = make<TChangeOnly>();
  const IPtr<TLinkHooks> hooks = make<TLinkHooks>();
  installed.host->add(static_cast<INHook_after_link_changed*>(faulty.get()));
  installed.host->add(static_cast<IChangeLinkHook*>(hooks.get()));
  Blocks s;
  TBlock* a = s.add("A");
  TBlock* b = s.add("B");
  TBlock* c = s.add("C");
  // Works inside the hook call for the change to x. The nested change to also calls the hooks
  // again, and the test of the name ends the recursion there.
  hooks->reaction = [&](TEntity& entity, std::string_view name) {
    if (name != "x") return;
    entity.getLinks()->setLink("x", c);     // the name under way: ignored
    entity.getLinks()->setLink("also", c);  // another name: made
  };
  const testing::TLogCapture log;
  a->getLinks()->setLink("fail", b);  // the first plug-in raises; the second is still told
  EXPECT_NE(log.text().find("a faulty plug-in"), std::string::npos);
  a->getLinks()->setLink("x", b);
  // One call each for fail, x and also; the ignored nested change of x makes none.
  EXPECT_EQ(faulty->calls, 3);
  EXPECT_EQ(a->getLinks()->getLink("x"), b);
  EXPECT_EQ(a->getLinks()->getLink("also"), c);
  EXPECT_EQ(hooks->log, (std::vector<std::string>{"A: fail", "A: x", "A: also"}));
}

TEST(EntityLinks, ThePluginFaceCountsOnTheEntityAndTakesOnlyEntitiesOfTheSystem) {
  Blocks s;
  TBlock* a = s.add("A");
  TBlock* b = s.add("B");
  {
    // The inner block ends the life of the plug-in pointers, so the count can be seen falling back
    // to 0.
    const IPtr<INEntityLinks> plugin = query<INEntityLinks>(a->getLinks());
    ASSERT_TRUE(plugin);
    EXPECT_EQ(a->getReferences(), 1);
    plugin->setLink("glue", b->getNEntity());
    EXPECT_EQ(plugin->getLink("glue").get(), b->getNEntity());
    EXPECT_EQ(plugin->getLink("none"), nullptr);
    const IPtr<INEntity> foreign = make<scene_test::TForeignEntity<>>();
    EXPECT_THROW(plugin->setLink("bad", foreign.get()), EInvalidCast);
    plugin->setLink("glue", nullptr);
    // Also shows that the refused link left no entry behind.
    EXPECT_EQ(plugin->getCount(), 0);
  }
  EXPECT_EQ(a->getReferences(), 0);
}

// A stream holding part of a project keeps the links inside that part only, as copy and paste do.
TEST(EntityLinks, CopiesKeepTheLinksAmongThemselves) {
  Blocks s;
  TBlock* a = s.add("A");
  TBlock* b = s.add("B");
  TBlock* c = s.add("C");
  // A ring of a and b plus one link out to c, which is not stored below.
  a->getLinks()->setLink("glue", b);
  a->getLinks()->setLink("side", c);
  b->getLinks()->setLink("back", a);

  TMemoryStream stream;
  const IPtr<IClassWriter> writer = CreateClassWriter(stream, &Version615::classInfo, SelectionSignature);
  writer->writeHeader();
  writer->writeVersionInfo(a);
  writer->writeVersionInfo(b);
  writer->complete();

  TProjectHolder paste;
  stream.setPosition(0);
  const IPtr<IClassReader> reader = CreateClassReader(stream, &Version100::classInfo, SelectionSignature);
  reader->setRoot(paste.project);
  reader->readHeader();
  TEntity* a2 = ReadEntityInto(*reader, paste.project);
  TEntity* b2 = ReadEntityInto(*reader, paste.project);
  // a2 and b2 refer to each other, so the one read first names an object not yet read; the links
  // are looked at after complete().
  reader->complete();
  EXPECT_EQ(Names(a2), std::vector<std::string>{"glue"});
  EXPECT_EQ(a2->getLinks()->getLink("glue"), b2);
  EXPECT_EQ(b2->getLinks()->getLink("back"), a2);
  EXPECT_EQ(BackLinks(b2, a2), 1);
  EXPECT_EQ(Names(a), (std::vector<std::string>{"side", "glue"}));  // the originals keep theirs
  EXPECT_EQ(BackLinks(b, a2), 0);

  // A stream of a version before links has none; one whose target is no entity is refused.
  const TBytes old = Bytes({"PSTO", {10, 0, 0, 0}, "Version501"});
  TMemoryStream oldStream(old);
  const IPtr<IClassReader> oldReader =
      CreateClassReader(oldStream, &Version100::classInfo, SelectionSignature);
  // The stream ends with the header, so readTrailer has to take nothing from it, and a2 keeps the
  // link it already has.
  oldReader->readHeader();
  a2->readTrailer(*oldReader);
  EXPECT_EQ(a2->getLinks()->getCount(), 1);
  const TBytes bad =
      Bytes({"PSTO", {10, 0, 0, 0}, "Version615", {1, 0, 0, 0}, {1, 0, 0, 0}, {'z', 0}, {0, 0, 0, 0}});
  TMemoryStream badStream(bad);
  const IPtr<IClassReader> badReader =
      CreateClassReader(badStream, &Version100::classInfo, SelectionSignature);
  badReader->readHeader();
  EXPECT_THROW(a2->readTrailer(*badReader), EInvalidCast);  // object 0 is the version object
}

}  // namespace
}  // namespace quorix
