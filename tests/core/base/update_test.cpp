/*
 * Drives the update lock and the two reentrance guards through small fake objects and checks who
 * is told what, and when. TSubject aggregates a lock and hands it out for IUpdateLock, TRecorder
 * is connected to it as a target, and the fixture joins the two for each test. A change goes from
 * NotifyChanged to the subject's lock; between BeginUpdateLock and EndUpdateLock its flags are
 * collected, and the outermost end passes them on once. Begin and end must be paired, since an
 * open bracket holds later reports back.
 */
#include "core/base/update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/events.h"
#include "core/base/interfaced_objects.h"

namespace quorix {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct ISubject : virtual IInterface {
  static constexpr TGUID iid = "{5E4D3C2B-1A09-4F8E-9D7C-6B5A49382716}"_guid;
};

// An object that batches its changes through an update lock. With own_events it also hears its
// own notifications.
class TSubject : public Implements<TSafeInterfacedObject, ISubject, IChangeEvents> {
 public:
  struct Heard {
    IInterface* sender;
    std::uint32_t flags;
    friend bool operator==(const Heard&, const Heard&) = default;
  };

  // The lock is created with this object as its outer, given by the ISubject face, so the lock can
  // answer queries for the whole.
  TSubject() : _lock(CreateUpdateLock(static_cast<ISubject*>(this))) {}
  ~TSubject() override { DisconnectEventSource(static_cast<ISubject*>(this)); }

  void changed(IInterface* sender, std::uint32_t flags) override { heard.push_back({sender, flags}); }

  IInterface* lock() const { return _lock.get(); }

  bool own_events = false;
  std::vector<Heard> heard;

 protected:
  bool getInterface(const TGUID& iid, void** obj) override {
    if (iid == IUpdateLock::iid) return _lock->QueryInterface(iid, obj) == S_OK;
    // The class implements IChangeEvents in either case; refusing the query is what keeps the
    // subject from hearing itself while own_events is false.
    if (iid == IChangeEvents::iid && !own_events) return false;
    return Implements::getInterface(iid, obj);
  }

 private:
  IPtr<IInterface> _lock;
};

// A connected target that records what it is told.
class TRecorder : public Implements<TSafeInterfacedObject, IChangeEvents> {
 public:
  ~TRecorder() override { DisconnectEventTarget(static_cast<IChangeEvents*>(this)); }
  void changed(IInterface* sender, std::uint32_t flags) override {
    senders.push_back(sender);
    flags_told.push_back(flags);
    if (onChanged) onChanged();
  }

  std::vector<IInterface*> senders;
  std::vector<std::uint32_t> flags_told;
  std::function<void()> onChanged;
};

class UpdateLock : public ::testing::Test {
 protected:
  UpdateLock() {
    ConnectEvents(subjectFace(), static_cast<IChangeEvents*>(recorder.get()), "subject -> recorder");
  }

  ISubject* subjectFace() const { return subject.get(); }
  IInterface* identity() const { return GetInnerIdentity(subjectFace()).get(); }

  IPtr<TSubject> subject = make<TSubject>();
  IPtr<TRecorder> recorder = make<TRecorder>();
};

TEST_F(UpdateLock, NestedBracketsReportOnceWhenTheOuterOneCloses) {
  BeginUpdateLock(subjectFace());
  BeginUpdateLock(subjectFace());
  NotifyChanged(subjectFace(), 4);
  NotifyChanged(subjectFace(), 4);
  EndUpdateLock(subjectFace());
  EXPECT_THAT(recorder->flags_told, IsEmpty());
  EndUpdateLock(subjectFace());
  EXPECT_THAT(recorder->flags_told, ElementsAre(4u));
  EXPECT_THAT(recorder->senders, ElementsAre(identity()));

  BeginUpdateLock(subjectFace());  // nothing changed: nothing told
  EndUpdateLock(subjectFace());
  NotifyChanged(subjectFace());  // outside any bracket: told at once
  EXPECT_THAT(recorder->flags_told, ElementsAre(4u, 0u));
}

TEST_F(UpdateLock, FlagsAreMergedAndMaskedByTheBrackets) {
  struct Step {
    char op;  // b: begin with the mask, c: changed with the flags, e: end
    std::uint32_t value;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::uint32_t> told;
  };
  // A batch tells the OR of its flags, ANDed with every mask given: masks 3 and 6 leave 2, so a
  // change of 7 is told as 2. A mask whose bracket saw no change waits for the next change, so the
  // first 3 is told as 1 and the following 3 in full.
  const std::vector<Case> cases = {
      {"mask 3 lets both through", {{'b', 3}, {'c', 1}, {'c', 2}, {'e', 0}}, {3}},
      {"mask 1 keeps one", {{'b', 1}, {'c', 1}, {'c', 2}, {'e', 0}}, {1}},
      {"nested masks narrow", {{'b', 3}, {'b', 6}, {'c', 7}, {'e', 0}, {'e', 0}}, {2}},
      {"a bracket without change keeps its mask", {{'b', 1}, {'e', 0}, {'c', 3}, {'c', 3}}, {1, 3}},
      {"each batch starts afresh", {{'b', ~0u}, {'c', 1}, {'e', 0}, {'b', ~0u}, {'c', 2}, {'e', 0}}, {1, 2}},
  };
  for (const Case& c : cases) {
    // One subject serves all cases, so each has to close its brackets and use up its mask before
    // the next starts.
    recorder->flags_told.clear();
    for (const Step& s : c.steps) {
      if (s.op == 'b') BeginUpdateLock(subjectFace(), s.value);
      if (s.op == 'c') NotifyChanged(subjectFace(), s.value);
      if (s.op == 'e') EndUpdateLock(subjectFace());
    }
    EXPECT_EQ(recorder->flags_told, c.told) << c.what;
  }
}

TEST_F(UpdateLock, TheWholeHearsFirstFromTheLockThenTargetsFromTheWhole) {
  subject->own_events = true;
  NotifyChanged(subjectFace(), 2);
  EXPECT_THAT(subject->heard, ElementsAre(TSubject::Heard{subject->lock(), 2}));
  EXPECT_THAT(recorder->senders, ElementsAre(identity()));
}

TEST_F(UpdateLock, FoundThroughAnyFaceOfTheWholeAndAnsweringForTheWhole) {
  const IPtr<IUpdateLock> face = query<IUpdateLock>(subjectFace());
  ASSERT_TRUE(face);
  // The outward face of the lock is the whole; its own IInterface is the lock alone.
  EXPECT_EQ(GetOuterIdentity(face.get()).get(), identity());
  EXPECT_EQ(query<IInterface>(face.get()).get(), identity());
  EXPECT_EQ(GetInnerIdentity(face.get()).get(), subject->lock());
  EXPECT_NE(subject->lock(), identity());

  const std::int32_t before = subject->getRefCount();
  const IPtr<IUpdateLock> second = query<IUpdateLock>(face.get());
  EXPECT_EQ(subject->getRefCount(), before + 1);  // references to the lock keep the whole alive

  BeginUpdateLock(face.get());
  // Begin, change and end each come in through a different face and still meet at one lock.
  NotifyChanged(static_cast<IChangeEvents*>(subject.get()), 1);
  EndUpdateLock(static_cast<IInterface*>(subjectFace()));
  EXPECT_THAT(recorder->flags_told, ElementsAre(1u));
}

TEST_F(UpdateLock, ChangesReportedByAHandlerStartABatchOfTheirOwn) {
  recorder->onChanged = [this] {
    recorder->onChanged = nullptr;
    NotifyChanged(subjectFace(), 2);
  };
  // The handler reports 2 while the batch of mask 1 is being told. Had that mask still applied, 1
  // & 2 would leave 0; the full 2 shows that the batch was reset before its targets were called.
  BeginUpdateLock(subjectFace(), 1);
  NotifyChanged(subjectFace(), 1);
  EndUpdateLock(subjectFace());
  EXPECT_THAT(recorder->flags_told, ElementsAre(1u, 2u));
}

TEST_F(UpdateLock, ObjectsWithoutALockAreLeftAlone) {
  const IPtr<TRecorder> plain = make<TRecorder>();
  ConnectEvents(static_cast<IChangeEvents*>(plain.get()), static_cast<IChangeEvents*>(recorder.get()));
  BeginUpdateLock(static_cast<IChangeEvents*>(plain.get()));
  NotifyChanged(static_cast<IChangeEvents*>(plain.get()));
  EndUpdateLock(static_cast<IChangeEvents*>(plain.get()));
  NotifyChanged(nullptr);
  EXPECT_THAT(recorder->flags_told, IsEmpty());
  // TRecorder disconnects itself only as a target, so its role as a source has to be ended here.
  DisconnectEventSource(static_cast<IChangeEvents*>(plain.get()));
}

TEST(ReentranceGuards, SimpleLockCountsBracketsAndBinaryLockGuardsOnce) {
  TSimpleLock simple;
  // lock is true only for the first bracket and unlock only for the one that brings the count back
  // to zero.
  EXPECT_TRUE(simple.lock());
  EXPECT_FALSE(simple.lock());
  EXPECT_FALSE(simple.unlock());
  EXPECT_TRUE(simple.locked());
  EXPECT_TRUE(simple.unlock());
  EXPECT_FALSE(simple.locked());

  TBinaryLock binary;
  int runs = 0;
  std::function<void(int)> guarded = [&](int depth) {
    // Only the guard that took the lock releases it. The inner call gets a false guard and
    // returns, so runs stays 1; the outer guard releases during the unwinding from the throw.
    TBinaryLock::TGuard guard(binary);
    if (!guard) return;
    ++runs;
    if (depth == 0) guarded(1);  // re-entered: skipped, and leaves the lock set
    EXPECT_TRUE(binary.locked());
    if (depth == 0) throw Exception("work failed");
  };
  EXPECT_THROW(guarded(0), Exception);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(binary.locked());
}

}  // namespace
}  // namespace quorix
