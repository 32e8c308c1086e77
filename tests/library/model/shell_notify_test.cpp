/*
 * Checks a folder watch that reports changes through a callback run by the Qt event loop. A
 * typical test starts the watch, pumps events briefly so that it can settle, changes files, and
 * pumps again while a counter records the calls. Changes close together are merged into one call
 * after a quiet time, and dropping the returned interface ends the watch. A QCoreApplication must
 * already exist, with the tests running on its thread.
 */
#include "library/model/shell_notify.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_folder.h"

namespace quorix {
namespace {

using testing::TTempFolder;

// The sum of the notify bits 1, 2, 4 and 16; the bit for size changes, 8, is left out.
constexpr std::uint32_t kListFilter = 23;  // file names, folder names, attributes, last write

// Runs the event loop for the time given.
void Pump(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The callback holds a pointer to its counter, so the counter must outlive the watch. The tests
// declare it first, which destroys it last.
struct TCounter {
  int calls = 0;
  bool onMainThread = true;
  TChangeNotifyEvent event() {
    return [this] {
      ++calls;
      // Once false this stays false, so a single call on another thread is enough to fail the
      // check.
      onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    };
  }
};

// Pumps until the counter has calls or a second has passed, then a little more for stragglers.
int CallsAfter(TCounter& counter) {
  QElapsedTimer timer;
  timer.start();
  while (counter.calls == 0 && timer.elapsed() < 1000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // The extra wait catches a second call, which would break the tests that expect exactly one.
  // When no call is expected, the full second passes first.
  Pump(250);
  return counter.calls;
}

void Touch(const std::filesystem::path& file) {
  // The temporary stream closes at the end of the statement. Creating and writing the file are
  // separate changes, yet they must give one callback.
  std::ofstream(file) << "x";
}

TEST(WatchFolder, ANewFileGivesOneCallbackOnTheMainThreadAndATrailingSlashIsDropped) {
  for (const bool trailingSlash : {false, true}) {
    SCOPED_TRACE(trailingSlash);
    const TTempFolder folder;
    TCounter counter;
    const std::string path = folder.path().string() + (trailingSlash ? "/" : "");
    const IPtr<IInterface> watch = WatchFolder(path, false, kListFilter, counter.event());
    Pump(50);
    Touch(folder.path() / "chair.meb");
    EXPECT_EQ(CallsAfter(counter), 1);
    EXPECT_TRUE(counter.onMainThread);
  }
}

TEST(WatchFolder, ABurstOfChangesGivesOneCallback) {
  const TTempFolder folder;
  TCounter counter;
  const IPtr<IInterface> watch = WatchFolder(folder.path().string(), false, kListFilter, counter.event());
  Pump(50);
  for (int i = 0; i < 50; ++i) Touch(folder.path() / ("element" + std::to_string(i) + ".meb"));
  EXPECT_EQ(CallsAfter(counter), 1);
}

TEST(WatchFolder, OnlyARecursiveWatchSeesSubFoldersAlsoOnesMadeLater) {
  struct TCase {
    bool recursive;
    bool madeLater;
    int calls;
  };
  for (const TCase& test : {TCase{false, false, 0}, TCase{true, false, 1}, TCase{true, true, 1}}) {
    SCOPED_TRACE(::testing::Message() << test.recursive << test.madeLater);
    const TTempFolder folder;
    if (!test.madeLater) std::filesystem::create_directories(folder.path() / "sub");
    TCounter counter;
    const IPtr<IInterface> watch =
        WatchFolder(folder.path().string(), test.recursive, FILE_NOTIFY_CHANGE_FILE_NAME, counter.event());
    Pump(50);
    if (test.madeLater) {
      // Making a folder is no file-name change; the file made in it afterwards is.
      std::filesystem::create_directories(folder.path() / "sub");
      // This wait shows that the new folder causes no call, and gives the watch time to take it in
      // before a file appears inside.
      Pump(300);
      ASSERT_EQ(counter.calls, 0);
    }
    Touch(folder.path() / "sub" / "bed.meb");
    EXPECT_EQ(CallsAfter(counter), test.calls);
  }
}

TEST(WatchFolder, ReleasingAnIdleWatchReturnsPromptly) {
  const TTempFolder folder;
  TCounter counter;
  IPtr<IInterface> watch = WatchFolder(folder.path().string(), true, kListFilter, counter.event());
  Pump(50);
  const auto start = std::chrono::steady_clock::now();
  // Dropping the last reference shuts the watch down within this assignment, so the time measured
  // is that of the shutdown.
  watch = nullptr;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

TEST(WatchFolder, NoCallbackRunsAfterReleaseEvenWithOnePending) {
  const TTempFolder folder;
  TCounter counter;
  IPtr<IInterface> watch = WatchFolder(folder.path().string(), false, kListFilter, counter.event());
  Pump(50);
  Touch(folder.path() / "desk.meb");
  // The quiet time passes without the event loop running, so the call is queued but not run.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Release has to cancel the call already queued; otherwise the pump below would deliver it.
  watch = nullptr;
  Pump(200);
  EXPECT_EQ(counter.calls, 0);
}

TEST(WatchFolder, AMissingFolderNeverCallsBack) {
  const TTempFolder folder;
  TCounter counter;
  const IPtr<IInterface> watch =
      WatchFolder((folder.path() / "missing").string(), true, kListFilter, counter.event());
  Pump(50);
  // The folder appears only after the watch was requested, and the watch does not pick it up late.
  std::filesystem::create_directories(folder.path() / "missing");
  Touch(folder.path() / "missing" / "wardrobe.meb");
  Pump(300);
  EXPECT_EQ(counter.calls, 0);
}

}  // namespace
}  // namespace quorix
