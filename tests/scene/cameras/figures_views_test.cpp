/*
 * Checks a camera list in two ways: through the events it sends and through its stored bytes. A
 * recorder connected to the list turns each event into a short text; a test acts on the list,
 * takes the log and compares it, so order and number of events both count. The stream tests lay
 * records out by hand, read them into a list that already holds a camera, and write them back for
 * a byte comparison. Reading has two phases: the read fills the list silently, and the reader's
 * complete() then settles the current camera and sends the events.
 */
#include "scene/cameras/figures_views.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/events.h"
#include "core/stream/versions.h"
#include "support/class_stream_helpers.h"

namespace quorix {
namespace {

using Log = std::vector<std::string>;

// Accepts null, because currentChanged passes no previous view when the list had no current one;
// the log then shows "nil".
std::string NameOf(INView* view) {
  return view ? view->getName() : "nil";
}

// Connected to a list, it writes down every event the list sends.
class TRecorder final
    : public Implements<TSafeInterfacedObject, IViewListEvents, IViewChangeEvents, ICameraEvents> {
 public:
  // Disconnects first, so that the list is not left sending events to a destroyed recorder.
  ~TRecorder() override { DisconnectEventTarget(this); }

  void viewAdded(INViews*, std::int32_t index) override { log.push_back("added " + std::to_string(index)); }
  // The index is the one the view held before removal: taking the last of three views logs
  // "removed 2".
  void viewRemoved(INViews*, std::int32_t index) override {
    log.push_back("removed " + std::to_string(index));
  }
  void viewRenamed(INViews*, std::int32_t index) override {
    log.push_back("renamed " + std::to_string(index));
  }
  void viewsReset(INViews*) override { log.push_back("reset"); }
  void viewChanged(INView* view) override { log.push_back("changed " + NameOf(view)); }
  // Logs the camera that was current before, not the new one. Tests read the new one from the list
  // itself.
  void currentChanged(INCameras*, INView* previous) override { log.push_back("current " + NameOf(previous)); }

  Log log;
};

// A camera list with a recorder connected to it.
struct Recorded {
  // The list is complete before the recorder is connected, so the making of its first camera does
  // not appear in the log.
  explicit Recorded(IPtr<INViews> views = CreateCameras()) : list(std::move(views)) {
    ConnectEvents(list.get(), recorder.get());
  }
  // Hands over the log and leaves it empty, so each check sees just the events since the previous
  // take. Tests also call it without using the result, to drop events of their setup.
  Log take() { return std::exchange(rec().log, {}); }
  TRecorder& rec() { return *static_cast<TRecorder*>(recorder.get()); }
  IPtr<INCameras> cameras() const { return list.query<INCameras>(); }

  IPtr<INViews> list;
  // Declared after the list, so it is released before the list is, and its disconnecting finds the
  // list still there.
  IPtr<IViewListEvents> recorder = make<TRecorder>();
};

Log Names(INViews& list) {
  Log names;
  for (const IPtr<INView>& view : list.getEnumerator()) names.push_back(view->getName());
  return names;
}

// The reference points into the view's own state: writing through it changes the view, and the
// caller must hold the view for as long as it uses the reference.
TViewInfo& Info(INView* view) {
  return *QueryViewEx(view)->getViewInfo();
}

TEST(Cameras, ANewListHoldsCameraOneAsCurrent) {
  const IPtr<INCameras> cameras = CreateCameras();
  EXPECT_EQ(Names(*cameras), Log{"Камера 1"});
  EXPECT_EQ(cameras->getCurrentIndex(), 0);
  EXPECT_EQ(cameras->getCurrent(), cameras->getItem(0));
  // With one camera, 0 is the sole valid index; the values on either side of it must both raise.
  EXPECT_THROW(cameras->getItem(1), ERangeError);
  EXPECT_THROW(cameras->getItem(-1), ERangeError);
}

TEST(Cameras, AddingAfterTheCurrentCopiesItsViewAndBecomesCurrent) {
  Recorded r;
  const IPtr<INView> first = r.cameras()->getCurrent();
  Info(first.get()).setSize({320, 200});
  Info(first.get()).setBox({0, 0, 0, 20000, 10000, 5000});
  Info(first.get()).observer->set_angle_y(30);
  r.take();

  // The template stands at index 0, so the copy goes to index 1. The second event names the first
  // camera because that one was current until now.
  const IPtr<INView> second = r.cameras()->add(first.get());
  EXPECT_EQ(r.take(), (Log{"added 1", "current Камера 1"}));
  EXPECT_EQ(Names(*r.list), (Log{"Камера 1", "Камера 2"}));
  EXPECT_EQ(r.cameras()->getCurrent(), second);
  EXPECT_EQ(Info(second.get()).getSize(), (TPoint{320, 200}));
  EXPECT_EQ(Info(second.get()).getBox(), (TBox{0, 0, 0, 20000, 10000, 5000}));
  EXPECT_EQ(Info(second.get()).observer->get_angle_y(), 30);
  // The copy is its own view, with its matrices built.
  EXPECT_NE(&Info(second.get()), &Info(first.get()));
  // The width in the scale part equals the copied 320, so the copy was updated after its size was
  // set, not just filled with fields.
  EXPECT_EQ(Info(second.get()).scale->XSize, 320);

  // Without a template, or with one not in the list, the new camera goes first.
  const IPtr<INView> stranger = CreateCameras()->getCurrent();
  // The stranger belongs to a list that is already gone and cannot be found here. The new camera
  // therefore takes index 0, and its number 3 comes from the two cameras present.
  r.cameras()->add(stranger.get());
  EXPECT_EQ(r.take(), (Log{"added 0", "current Камера 2"}));
  EXPECT_EQ(Names(*r.list), (Log{"Камера 3", "Камера 1", "Камера 2"}));
}

// Three cameras "Камера 1" to "Камера 3", one of them current, then one removed.
TEST(Cameras, RemovingMakesTheCameraNowAtThatIndexCurrent) {
  struct Case {
    const char* what;
    int current;
    int removed;  // -1: a view of another list
    Log names;
    std::string nowCurrent;
    Log events;
  };
  // The index is limited to the new end: with three cameras, removing index 2 leaves nothing
  // there, so "Камера 2" at index 1 becomes current, even if the first one was current before.
  // Removing index 1 while the last is current moves that camera down to index 1; it is already
  // current, so no "current" event follows.
  const Case cases[] = {
      {"the current first", 0, 0, {"Камера 2", "Камера 3"}, "Камера 2", {"removed 0", "current Камера 1"}},
      {"another at the end", 0, 2, {"Камера 1", "Камера 2"}, "Камера 2", {"removed 2", "current Камера 1"}},
      {"one before the current", 2, 1, {"Камера 1", "Камера 3"}, "Камера 3", {"removed 1"}},
      {"the current last", 2, 2, {"Камера 1", "Камера 2"}, "Камера 2", {"removed 2", "current Камера 3"}},
      {"a stranger", 1, -1, {"Камера 1", "Камера 2", "Камера 3"}, "Камера 2", {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Recorded r;
    // Each added camera becomes current, so passing the current one as template twice appends and
    // gives the order 1, 2, 3.
    r.cameras()->add(r.cameras()->getCurrent().get());
    r.cameras()->add(r.cameras()->getCurrent().get());
    r.cameras()->setCurrent(r.list->getItem(test.current).get());
    r.take();

    const IPtr<INView> stranger = CreateCameras()->getCurrent();
    r.list->remove(test.removed < 0 ? stranger.get() : r.list->getItem(test.removed).get());
    EXPECT_EQ(r.take(), test.events);
    EXPECT_EQ(Names(*r.list), test.names);
    EXPECT_EQ(NameOf(r.cameras()->getCurrent().get()), test.nowCurrent);
  }
}

TEST(Cameras, RemovingTheLastCameraMakesANewOne) {
  Recorded r;
  // Holding the removed camera keeps its address in use, so the later comparison cannot mistake a
  // new camera at the same address for the old one.
  const IPtr<INView> only = r.cameras()->getCurrent();
  r.list->remove(only.get());
  // The replacement is added before the change of current is told, and the name in the last event
  // is that of the removed camera.
  EXPECT_EQ(r.take(), (Log{"removed 0", "added 0", "current Камера 1"}));
  ASSERT_EQ(r.list->getCount(), 1);
  EXPECT_NE(r.cameras()->getCurrent(), only);
  EXPECT_EQ(r.cameras()->getCurrent(), r.list->getItem(0));
}

TEST(Cameras, ANewNameTakesTheFirstFreeNumberFromTheCount) {
  const IPtr<INCameras> cameras = CreateCameras();
  cameras->add(cameras->getCurrent().get());
  cameras->add(cameras->getCurrent().get());
  // Leaves "Камера 1" and "Камера 3". The search starts above the count and goes upward, so the
  // freed number 2 is not used again.
  cameras->remove(cameras->getItem(1).get());
  // Two left: 3 is taken, so 4.
  EXPECT_EQ(cameras->add(cameras->getCurrent().get())->getName(), "Камера 4");
}

TEST(Cameras, ClearingLeavesOneNewCurrentCamera) {
  Recorded r;
  r.cameras()->add(nullptr);
  // Without a template the added camera went to the front and became current, so this is "Камера
  // 2", the name the event after clearing must show.
  const IPtr<INView> old = r.cameras()->getCurrent();
  r.take();
  r.list->clear();
  // Clearing sends one "reset" in place of a "removed" for each camera. The numbering then starts
  // again at 1, as the list was empty when the new camera got its name.
  EXPECT_EQ(r.take(), (Log{"reset", "added 0", "current Камера 2"}));
  EXPECT_EQ(Names(*r.list), Log{"Камера 1"});
  EXPECT_NE(r.cameras()->getCurrent(), old);
}

TEST(Cameras, RenamingToTheSameNameIsSilent) {
  Recorded r;
  r.cameras()->add(nullptr);
  r.take();
  const IPtr<INView> second = r.list->getItem(1);
  // Setting an equal name must not send an event; the comparison respects case, so the spelling
  // with a small first letter below is a real change.
  second->setName(second->getName());
  EXPECT_EQ(r.take(), Log{});
  second->setName("камера 1");  // differs in case only
  EXPECT_EQ(r.take(), Log{"renamed 1"});
  EXPECT_EQ(second->getName(), "камера 1");
}

TEST(Cameras, OnlyTheCurrentCamerasChangesAreForwarded) {
  Recorded r;
  r.cameras()->add(nullptr);  // "Камера 2", first and current
  r.take();
  // The camera at index 1 is "Камера 1", pushed back by the one added in front of it. It is not
  // current, so its change stays unheard.
  query<INCamera>(r.list->getItem(1).get())->setFocus(1.5);
  EXPECT_EQ(r.take(), Log{});
  query<INCamera>(r.list->getItem(0).get())->setFocus(1.5);
  EXPECT_EQ(r.take(), Log{"changed Камера 2"});

  // A plain list forwards every view's changes.
  const IPtr<INViews> views = make<CViews>();
  Recorded plain(views);
  // Both go to the front, so index 1 ends up holding the view added first, "Камера 1".
  views->add(nullptr);
  views->add(nullptr);
  plain.take();
  query<INCamera>(views->getItem(1).get())->setFocus(2);
  EXPECT_EQ(plain.take(), Log{"changed Камера 1"});
}

TEST(Cameras, ABracketGivesOneChange) {
  Recorded r;
  const IPtr<INCamera> camera = r.cameras()->getCurrent().query<INCamera>();
  r.take();
  // While the list's bracket is open, changes of its camera are only noted. Closing the nested
  // bracket sends nothing, because the outer one still holds the change back; closing the outer
  // one sends a single event for all three settings.
  BeginStructureUpdate(r.list.get());
  camera->setFocus(1.2);
  camera->setOrigin({1, 2, 3});
  BeginStructureUpdate(camera.get());  // the view's own bracket nests inside
  camera->setDirection({10, 20, 0});
  EndStructureUpdate(camera.get());
  EXPECT_EQ(r.take(), Log{});
  EndStructureUpdate(r.list.get());
  EXPECT_EQ(r.take(), Log{"changed Камера 1"});
  // Nothing pending: nothing sent.
  BeginStructureUpdate(r.list.get());
  EndStructureUpdate(r.list.get());
  EXPECT_EQ(r.take(), Log{});
}

TEST(Camera, EachOperationActsOnTheViewState) {
  const IPtr<INView> view = CreateCameras()->getCurrent();
  const IPtr<INCamera> camera = view.query<INCamera>();
  TViewInfo& info = Info(view.get());
  info.setSize({200, 100});
  info.setBox({0, 0, 0, 20000, 20000, 20000});  // the eye may go 8.66 from the origin

  camera->setOrigin({0.5, 1, 1.5});
  EXPECT_EQ(camera->getOrigin(), (float3{0.5, 1, 1.5}));
  EXPECT_EQ(info.getOrigin().w, 0);
  camera->setDirection({20, 45, 0});
  EXPECT_EQ(camera->getDirection(), (float3{20, 45, 0}));
  // 5 lies within the limit of 8.66, so the distance is taken unchanged.
  camera->setDistance(5);
  EXPECT_EQ(camera->getDistance(), 5);
  const float3 eye = camera->getLocation();
  // Moving the eye carries the origin along by the same step: x goes from 0.5 to 1.5. The eye's
  // place is calculated, hence the comparison with a rounding tolerance.
  camera->setLocation({eye.x + 1, eye.y, eye.z});
  EXPECT_DOUBLE_EQ(camera->getOrigin().x, 1.5);
  camera->setFocus(1);
  EXPECT_EQ(camera->getFocus(), 1);

  const float2 rect = camera->getProjectionRect();
  EXPECT_DOUBLE_EQ(rect.x, info.projection->Umax - info.projection->Umin);
  EXPECT_DOUBLE_EQ(rect.y, info.projection->Vmax - info.projection->Vmin);
  EXPECT_DOUBLE_EQ(camera->getFocal(), info.projection->PRP.z / rect.y);

  // Parallel views keep their direction and distance.
  camera->setOrientation(voPlan);
  EXPECT_EQ(camera->getOrientation(), voPlan);
  // Taken after the switch to the plan, so the comparison below covers setDistance alone and not
  // what the switch itself may do.
  const double distance = info.observer->getDistance();
  camera->setDirection({0, 10, 0});
  camera->setDistance(2);
  EXPECT_EQ(camera->getDirection(), (float3{90, 0, 0}));
  EXPECT_EQ(info.observer->getDistance(), distance);
}

// ---- The stored form, laid out by hand ------------------------------------------------------------

using classio_test::Bytes;
using classio_test::Dbl;
using classio_test::Int;
using classio_test::TBytes;
using classio_test::TChunk;
using classio_test::Vec;

// "Камера n" as a wide string: its length, then UTF-16 code units.
TChunk CameraName(int n) {
  // The length counts code units, not bytes: seven for the word and its space, one for the digit,
  // 16 bytes in all. Each unit is little-endian, so U+041A is stored as 1A 04. Adding n to 0x30
  // gives a digit just for 0 to 9.
  return Bytes(
      {Int(8),
       {0x1A, 0x04, 0x30, 0x04, 0x3C, 0x04, 0x35, 0x04, 0x40, 0x04, 0x30, 0x04, 0x20, 0, 0x30 + n, 0}});
}

// A "view" record of a perspective view of 200 x 100 pixels whose stored maximum scale is the one
// an update computes (2.5 / 100), so that it reads and writes back to the same bytes.
TChunk ViewRecord(int n, bool threeAngles, double turn) {
  // clang-format off
  return Bytes({Int(4), "view",
                CameraName(n),
                Int(9), "TViewInfo",
                Int(200), Int(100),                                              // size
                {0},                                                             // auto scale
                Dbl(0), Dbl(0), Dbl(0), Dbl(20000), Dbl(10000), Dbl(5000),       // box
                Vec(1, 0.5, 0.25, 1),                                            // origin
                Dbl(0.5), Dbl(0.25), Dbl(0.025),                                 // zoom, last, maximum scale
                Dbl(0.8),                                                        // focus
                Dbl(6), Dbl(2.5),                                                // page extent, half diagonal
                Int(96),                                                         // resolution
                Vec(0, 0, 1, 0),                                                 // light
                Int(9), "TObserver",
                threeAngles ? Bytes({Dbl(10), Dbl(turn), Dbl(0)}) : Bytes({Int(10), Int(int(turn))}),
                Vec(1, 0.5, 0.25, 1),                                            // observer origin
                {voCustom},
                Dbl(7)});                                                        // distance
  // clang-format on
}

// After the header come the number of views, the views, and last the index of the current camera,
// here 1 for the second.
const TBytes At615 =
    Bytes({"PSTS", Int(10), "Version615", Int(2), ViewRecord(1, true, 30), ViewRecord(2, true, 200), Int(1)});
// The older form differs in two places: the observer stores two whole-number angles where the
// newer one has three doubles, and no current index follows the views.
const TBytes At530 =
    Bytes({"PSTS", Int(10), "Version530", Int(2), ViewRecord(1, false, 30), ViewRecord(2, false, 200)});

class CamerasStream : public ::testing::Test {
 protected:
  // Runs before each test, so the factory that the last test takes away is registered again
  // whatever the order of the tests.
  void SetUp() override { RegisterViewFactory(); }

  // Reads the list from the bytes into r; complete: run the fix-up pass afterwards.
  static void Read(Recorded& r, const TBytes& bytes, bool complete = true) {
    TMemoryStream stream(bytes);
    const IPtr<IClassReader> reader = CreateClassReader(stream, nullptr, ProjectSignature);
    // The header must be read first: it names the version, on which the angles' form and the
    // presence of the current index depend.
    reader->readHeader();
    r.list.query<IStreamable>()->read(*reader);
    // The list must consume every byte. A read that raises leaves before this check and before the
    // fix-up.
    EXPECT_EQ(stream.remaining(), 0);
    if (complete) reader->complete();
  }

  // Writes in the form of the version given, so one list can be compared with records of different
  // ages.
  static TBytes Write(INViews& list, const TVersionInfoClass& version) {
    TMemoryStream stream;
    const IPtr<IClassWriter> writer = CreateClassWriter(stream, &version, ProjectSignature);
    writer->writeHeader();
    query<IStreamable>(&list)->write(*writer);
    writer->complete();
    return stream.getBytes();
  }
};

TEST_F(CamerasStream, TwoCamerasAtVersion615ReadAndWriteByteForByte) {
  Recorded r;
  r.take();
  Read(r, At615, false);
  EXPECT_EQ(r.take(), Log{});  // nothing is told before the fix-up
  EXPECT_EQ(Names(*r.list), (Log{"Камера 1", "Камера 2"}));
  // The stored index applies as soon as the read ends, before any fix-up; just the telling waits
  // for it.
  EXPECT_EQ(r.cameras()->getCurrentIndex(), 1);
  const TViewInfo& second = Info(r.list->getItem(1).get());
  EXPECT_EQ(second.getSize(), (TPoint{200, 100}));
  EXPECT_EQ(second.observer->get_angle_y(), 200);
  EXPECT_EQ(second.scale->XSize, 200);  // read views are updated
  EXPECT_EQ(Write(*r.list, Version615::classInfo), At615);

  // The views read are hooked to the list.
  query<INCamera>(r.list->getItem(1).get())->setFocus(1);
  EXPECT_EQ(r.take(), Log{"changed Камера 2"});
}

TEST_F(CamerasStream, BeforeVersion540TheFixUpMakesTheFirstCameraCurrent) {
  Recorded r;
  r.take();
  TMemoryStream stream(At530);
  const IPtr<IClassReader> reader = CreateClassReader(stream, nullptr, ProjectSignature);
  reader->readHeader();
  r.list.query<IStreamable>()->read(*reader);
  // The camera the list started with is gone and this version stores no index, so between read and
  // fix-up there is no current camera.
  EXPECT_EQ(r.cameras()->getCurrent(), nullptr);
  reader->complete();
  EXPECT_EQ(r.take(), (Log{"reset", "current nil"}));
  EXPECT_EQ(r.cameras()->getCurrentIndex(), 0);
  EXPECT_EQ(Write(*r.list, Version530::classInfo), At530);
}

TEST_F(CamerasStream, DamagedListsAreMendedOrRefused) {
  // A current index outside the list counts as none.
  TBytes badIndex = At615;
  // The index is the last four bytes, little-endian. Changing its lowest byte turns 1 into 7,
  // beyond the two cameras read.
  badIndex[badIndex.size() - 4] = 7;
  Recorded outside;
  outside.take();
  Read(outside, badIndex);
  EXPECT_EQ(outside.take(), (Log{"reset", "current nil"}));
  EXPECT_EQ(outside.cameras()->getCurrentIndex(), 0);

  // An empty list gets a camera.
  Recorded empty;
  empty.take();
  // No views and -1 for no current one. The fix-up tells of the reset first and then adds the
  // camera the list must have.
  Read(empty, Bytes({"PSTS", Int(10), "Version615", Int(0), Int(-1)}));
  EXPECT_EQ(empty.take(), (Log{"reset", "added 0", "current nil"}));
  EXPECT_EQ(Names(*empty.list), Log{"Камера 1"});
  EXPECT_EQ(empty.cameras()->getCurrentIndex(), 0);

  // A count the stream cannot hold is refused before anything is made.
  Recorded huge;
  // Three views are announced but one whole record follows. Not even that one is kept, and the
  // camera the list started with is gone too, hence the count of 0.
  EXPECT_THROW(Read(huge, Bytes({"PSTS", Int(10), "Version615", Int(3), ViewRecord(1, true, 0)})),
               EReadError);
  EXPECT_EQ(huge.list->getCount(), 0);

  // A cut view: the views read before it stay.
  Recorded cut;
  // The last 20 bytes are the four of the current index and 16 of the second view, so reading
  // stops inside that view's observer.
  const TBytes truncated(At615.begin(), At615.end() - 20);
  EXPECT_THROW(Read(cut, truncated), EReadError);
  EXPECT_EQ(Names(*cut.list), Log{"Камера 1"});
}

TEST_F(CamerasStream, TheViewFactoryComesAndGoes) {
  UnregisterViewFactory();
  Recorded r;
  // The count is fine here; reading fails at the name "view" in the first record, for which no
  // factory is registered.
  EXPECT_THROW(Read(r, At615), EClassFactoryNotFound);
  RegisterViewFactory();
  const IPtr<INView> view = ViewFactory(nullptr).query<INView>();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->getName(), "");
  // This is the name each hand-made view record begins with, so a view written under it finds its
  // factory again when read.
  EXPECT_EQ(view.query<IStreamableEx>()->getFactoryName(), "view");
}

}  // namespace
}  // namespace quorix
