/*
 * Tests a pool that finds equal data by value but keeps its members by identity. Members lie in
 * descending pointer order and are not reference counted, so whoever owns a member must remove it
 * before its last reference goes. A search passes over the candidate itself and falls back to it
 * when no other member is equal.
 */
#include "scene/shapes/borg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace quorix {
namespace {

// A pooled datum that is nothing but a number, and counts how often it was compared.
class TNumber : public Implements<TSafeInterfacedObject, IBorg> {
 public:
  explicit TNumber(int value) : _value(value) {}
  bool equals(IBorg* other) override {
    ++compared;
    return static_cast<TNumber*>(ImplementingObject(other))->_value == _value;
  }
  int compared = 0;

 private:
  int _value;
};

TEST(BorgList, KeepsDescendingIdentitiesAndRemovesOnlyMembers) {
  std::vector<IPtr<IBorg>> items;
  for (int i = 0; i < 9; ++i) items.emplace_back(make<TNumber>(i));
  const IPtr<CBorgList> pool(make<CBorgList>());
  // The mixed order makes insertions fall at the front, at the back and in between.
  for (const int i : {4, 0, 8, 2, 6, 1, 7, 3, 5}) pool->add(items[i].get());

  std::vector<IBorg*> expected;
  for (const IPtr<IBorg>& item : items) expected.push_back(item.get());
  std::sort(expected.begin(), expected.end(), std::greater<>());
  EXPECT_EQ(pool->getMembers(), expected);

  // The stranger equals items[0] by value, so an unchanged size shows that removal goes by
  // pointer.
  const IPtr<IBorg> stranger(make<TNumber>(0));
  pool->remove(stranger.get());
  EXPECT_EQ(pool->getMembers().size(), 9u);
  pool->remove(items[3].get());
  // Removing a member that has already left does nothing.
  pool->remove(items[3].get());
  expected.erase(std::find(expected.begin(), expected.end(), items[3].get()));
  EXPECT_EQ(pool->getMembers(), expected);
}

TEST(BorgList, FindSkipsTheCandidateAndAnswersTheFirstEqualMember) {
  const IPtr<IBorgList> pool = CreateBorgList();
  const IPtr<IBorg> candidate(make<TNumber>(7));
  pool->add(candidate.get());
  EXPECT_EQ(pool->find_in_borg(candidate.get()), candidate);
  // A count of 0 proves that the candidate was skipped before any comparison, not compared with
  // itself.
  EXPECT_EQ(static_cast<TNumber*>(ImplementingObject(candidate.get()))->compared, 0);

  const IPtr<IBorg> other(make<TNumber>(3));
  const IPtr<IBorg> twin(make<TNumber>(7));
  pool->add(other.get());
  pool->add(twin.get());
  EXPECT_EQ(pool->find_in_borg(candidate.get()), twin);
  EXPECT_EQ(pool->find_in_borg(twin.get()), candidate);
}

TEST(BorgList, NeverKeepsAMemberAlive) {
  const IPtr<IBorgList> pool = CreateBorgList();
  IBorg* member = make<TNumber>(1);
  {
    const IPtr<IBorg> held(member);
    pool->add(member);
    // The only reference is the one held by the local pointer, so add took none.
    EXPECT_EQ(static_cast<TNumber*>(ImplementingObject(member))->getRefCount(), 1);
    pool->remove(member);
  }
  // The member is gone; the pool holds nothing that refers to it (ASan would see a stale read).
  const IPtr<IBorg> next(make<TNumber>(1));
  EXPECT_EQ(pool->find_in_borg(next.get()), next);
}

}  // namespace
}  // namespace quorix
