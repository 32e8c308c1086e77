/*
 * Exercises two registries, one from names to metaclasses and one from names to factory functions.
 * Each test makes its own instance, so nothing registered in one test is seen by another. Refusals
 * are checked by exception type together with the text handed to ExpectRaises. The classes are not
 * instantiated and the factories are not called: only their addresses are compared.
 */
#include "core/base/class_registry.h"

#include <gtest/gtest.h>

#include "core/base/class_factory_registry.h"
#include "core/stream/class_io.h"
#include "support/class_stream_helpers.h"

namespace quorix {
namespace {

using classio_test::ExpectRaises;

// The registered name "TGroup" differs from the C++ name, so the lookups below prove that the
// metaclass name is the one used.
class TGroupLike : public Streamable<TGroupLike, TStreamable, "TGroup"> {};
class TOtherGroup : public Streamable<TOtherGroup, TStreamable, "TOtherGroup"> {};
// It has no parent class, so a registry based on TStreamable refuses it while one made with a null
// base takes it.
constinit const TMetaClass NotStreamable{"TNotStreamable", nullptr};

TEST(ClassRegistry, RegistersByOwnOrGivenNameAndRejectsClashes) {
  const IPtr<IClassRegistry> registry = make<CClassRegistry>(&TStreamable::classInfo);
  registry->registerClass(&TGroupLike::classInfo);
  registry->registerClass(&TGroupLike::classInfo);  // harmless
  EXPECT_EQ(registry->getClass("TGroup"), &TGroupLike::classInfo);
  EXPECT_EQ(registry->getName(&TGroupLike::classInfo), "TGroup");

  // TOtherGroup has the right base, so only the name already held by another class can cause this
  // refusal.
  ExpectRaises<EDuplicatedClassName>([&] { registry->registerClass(&TOtherGroup::classInfo, "TGroup"); },
                                     "TGroup");
  ExpectRaises<EWrongClassBase>([&] { registry->registerClass(&NotStreamable, "Plain"); }, "Plain");
  // Names are matched with their case: "tgroup" does not find "TGroup".
  ExpectRaises<EClassNotFound>([&] { registry->getClass("tgroup"); }, "tgroup");
  ExpectRaises<EClassNotFound>([&] { registry->getName(&TOtherGroup::classInfo); }, "TOtherGroup");
  EXPECT_FALSE(registry->contains(&TOtherGroup::classInfo));
}

TEST(ClassRegistry, AClassUnderSeveralNames) {
  const IPtr<IClassRegistry> registry = make<CClassRegistry>(nullptr);
  registry->registerClass(&TOtherGroup::classInfo, "A");
  registry->registerClass(&TOtherGroup::classInfo, "B");
  registry->registerClass(&NotStreamable);  // no base class: anything goes
  // The first entry in the registry's order, which keeps the greatest name first.
  EXPECT_EQ(registry->getName(&TOtherGroup::classInfo), "B");
  // Unregistering goes by class, not by name, so "A" and "B" both disappear in this one call.
  registry->unregister(&TOtherGroup::classInfo);
  EXPECT_FALSE(registry->contains(&TOtherGroup::classInfo));
  EXPECT_TRUE(registry->contains(&NotStreamable));
  registry->unregister(&TOtherGroup::classInfo);  // nothing left to remove
}

IPtr<IInterface> FactoryA(IInterface*) {
  return nullptr;
}
IPtr<IInterface> FactoryB(IInterface*) {
  return nullptr;
}

TEST(ClassFactoryRegistry, RegistersRemovesAndReportsNames) {
  const IPtr<IClassFactoryRegistry> registry = make<CClassFactoryRegistry>();
  registry->registerFactory(FactoryA, "view");
  registry->registerFactory(FactoryA, "view");
  registry->registerFactory(FactoryA, "TMesh");
  EXPECT_EQ(registry->getFactory("view"), &FactoryA);
  ExpectRaises<EDuplicatedClassFactoryName>([&] { registry->registerFactory(FactoryB, "view"); }, "view");
  // FactoryA was entered as "view" and as "TMesh"; one call removes both, which is why the lookup
  // of "TMesh" fails below.
  registry->unregister(FactoryA);
  EXPECT_FALSE(registry->contains(FactoryA));
  ExpectRaises<EClassFactoryNotFound>([&] { registry->getFactory("TMesh"); }, "TMesh");
}

}  // namespace
}  // namespace quorix
