/*
 * Tests the library list: how it scans a folder, loads pictures, sorts, selects, renames, deletes
 * and drags. Setters such as the directory or picture size schedule a scan that runs from the
 * event loop, so a test first checks what is scheduled, then waits until the list is idle and
 * reads the rows from its model. A recording listener stands in for the owning window and answers
 * the list's questions. Where files are added, removed or damaged, the test works in a temporary
 * folder instead of the sample library.
 */
#include "library/list/library_list_frame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <filesystem>

#include "core/base/events.h"
#include "support/grab_for_review.h"
#include "support/temp_folder.h"
#include "support/wait_for.h"
#include "ui/widgets/papi_drag.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;
const fs::path kLibrary = fs::path(QUORIX_SAMPLE_LIBRARY) / "Библиотека";

// Records what the list tells and answers what a window would.
class TListener final : public Implements<TSafeUncountedObject, ILibraryViewEvents> {
 public:
  void refresh(ILibraryView*) override { ++refreshes; }
  void listLoaded(ILibraryView*) override { ++loaded; }
  void itemSelected(ILibraryView*, TLibraryItem*) override {}
  // Borrowed from the list, so the tests read it right after the key that opened the item and
  // before another scan.
  void itemOpened(ILibraryView*, TLibraryItem* item) override { opened = item; }
  void itemRenamed(ILibraryView*, TLibraryItem*, bool&, std::string&) override {}
  bool dragStarting(ILibraryView*, QWidget*, std::unique_ptr<CDragObject>&) override { return true; }
  bool acceptsDrag(ILibraryView*, IDragObject*) override { return true; }
  bool filterItem(ILibraryView*, TLibraryItem*) override { return true; }
  // The key is recorded and left as it is, so the listener does not alter what the list does with
  // it.
  void keyPressed(ILibraryView*, std::uint16_t& key, Qt::KeyboardModifiers) override { keys.push_back(key); }

  int refreshes = 0;
  int loaded = 0;
  TLibraryItem* opened = nullptr;
  std::vector<std::uint16_t> keys;
};

bool Idle(const TLibraryListFrame& frame) {
  // Both are needed: right after a change the scan is scheduled but not running, so the running
  // stage alone would already look finished.
  return frame.getScanStage() == TScanStage::ssDone && frame.getScheduled() == TScanStage::ssDone;
}

// Runs the event loop (and so the scans) until the list is idle.
bool WaitIdle(TLibraryListFrame& frame) {
  QElapsedTimer timer;
  timer.start();
  while (!Idle(frame)) {
    // Gives up after 20 seconds and returns false, so that a scan that hangs fails its test
    // instead of blocking the run.
    if (timer.elapsed() > 20000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

std::vector<std::string> Names(TLibraryListFrame& frame) {
  std::vector<std::string> names;
  // The names come in the order the model shows them, so comparing the result also checks the
  // sorting.
  for (int row = 0; row < frame.getModel().rowCount(); ++row)
    names.push_back(frame.getModel().entry(row)->item->getShortName());
  return names;
}

int RowOf(TLibraryListFrame& frame, const std::string& name) {
  const std::vector<std::string> names = Names(frame);
  const auto found = std::find(names.begin(), names.end(), name);
  // A missing name gives -1, which the wait for a new file uses to tell that it is not listed yet.
  return found == names.end() ? -1 : static_cast<int>(found - names.begin());
}

std::string Folder(const fs::path& path) {
  return path.string() + "/";
}

class LibraryList : public ::testing::Test {
 protected:
  LibraryList() {
    frame.resize(640, 480);
    ConnectEvents(static_cast<ILibraryView*>(&frame), &listener);
  }
  // Has to happen here: members are destroyed in reverse order, so the listener would otherwise be
  // gone while the frame still pointed at it.
  ~LibraryList() override { DisconnectEvents(static_cast<ILibraryView*>(&frame), &listener); }

  // A folder of sample elements under both letter cases, a cut copy, a FIFO and a folder named
  // like an element.
  std::string mixedFolder() {
    const fs::path chairs = kLibrary / "Мебель" / "Стулья";
    fs::copy_file(chairs / "Стул.meb", folder.path() / "chair.meb");
    fs::copy_file(chairs / "Табурет.meb", folder.path() / "STOOL.MEB");
    const std::uintmax_t size = fs::file_size(chairs / "Стул.meb");
    fs::copy_file(chairs / "Стул.meb", folder.path() / "cut.meb");
    // Half of the file remains, enough to be listed by its name but not to be read to the end.
    fs::resize_file(folder.path() / "cut.meb", size / 2);
    // Opening a pipe for reading waits for a writer, so the list has to recognise it without
    // opening it.
    EXPECT_EQ(mkfifo((folder.path() / "pipe.meb").c_str(), 0600), 0);
    fs::create_directories(folder.path() / "x.meb");
    return Folder(folder.path());
  }

  testing::TTempFolder folder;
  TLibraryListFrame frame;
  TListener listener;
};

TEST_F(LibraryList, ListsFoldersThenFilesInAnyLetterCaseAndLoadsEveryPicture) {
  frame.setDirectory(mixedFolder());
  // Setting the directory reads nothing yet; the full scan is merely due until the event loop
  // runs.
  EXPECT_EQ(frame.getScheduled(), TScanStage::ssFull);
  ASSERT_TRUE(WaitIdle(frame));
  // The letter case is ignored: in byte order the capital S would come before both lower-case
  // names. The pipe is absent although its extension fits.
  EXPECT_EQ(Names(frame), (std::vector<std::string>{"x.meb", "chair.meb", "cut.meb", "STOOL.MEB"}));
  EXPECT_TRUE(frame.getModel().entry(0)->item->isFolder()) << "a folder named like an element is a folder";
  EXPECT_EQ(listener.loaded, 1);
  // Every row has a picture of its own above index 0, the folder and the damaged file included.
  for (int row = 0; row < frame.getModel().rowCount(); ++row)
    EXPECT_GT(frame.getModel().entry(row)->imageIndex, 0) << row;
  const TLibraryListEntry* chair = frame.getModel().entry(RowOf(frame, "chair.meb"));
  EXPECT_EQ(chair->captions.size(), 6u) << "loaded: sizes, version and the size text";
  const TLibraryListEntry* cut = frame.getModel().entry(RowOf(frame, "cut.meb"));
  // A fresh image list of the same picture size draws the error placeholder once more, so that the
  // two images can be compared by content, since their indexes differ.
  TLibraryImageList placeholder(frame.getImages().getWidth(), frame.getImages().getHeight());
  EXPECT_EQ(frame.getImages().getImage(cut->imageIndex), placeholder.getImage(AddErrorImage(placeholder)))
      << "a damaged file shows the error placeholder";
}

TEST_F(LibraryList, APictureSizeChangeReloadsOnlyWhenNoFullScanIsDueAndTheSizeChanges) {
  frame.setDirectory(Folder(kLibrary / "Мебель" / "Кухня"));
  // Set before the first scan has run, so the picture size is picked up by the full scan that is
  // due anyway.
  frame.setIconSize(TLibraryIconSize::is_128);
  EXPECT_EQ(frame.getScheduled(), TScanStage::ssFull) << "the full scan stays, no update scan";
  ASSERT_TRUE(WaitIdle(frame));
  EXPECT_EQ(frame.getImages().getWidth(), 128);
  frame.setIconSize(TLibraryIconSize::is_64);
  // With the list idle, the new size needs new pictures but not a new reading of the folder, hence
  // the lighter update scan.
  EXPECT_EQ(frame.getScheduled(), TScanStage::ssUpdate);
  ASSERT_TRUE(WaitIdle(frame));
  frame.setViewKind(TLibraryViewKind::vkSmallIcon);
  ASSERT_TRUE(WaitIdle(frame));
  frame.setIconSize(TLibraryIconSize::is_80);
  EXPECT_EQ(frame.getScheduled(), TScanStage::ssDone) << "small icons stay 16 pixels";
  EXPECT_EQ(frame.getImages().getWidth(), 16);
}

TEST_F(LibraryList, AHighlightDuringAScanAppliesAtItsEndAndAStopSelectsTheFileAgain) {
  const std::string kitchen = Folder(kLibrary / "Мебель");
  frame.setDirectory(kitchen);
  // Requested before the entries exist, so the name has to be kept until the scan has ended.
  frame.highlight("Кухня");
  ASSERT_TRUE(WaitIdle(frame));
  EXPECT_EQ(frame.getSelectedItem(), nullptr) << "a folder is never highlighted";
  frame.setDirectory(Folder(kLibrary / "Мебель" / "Кухня"));
  // Written in another letter case than the file, which is matched all the same.
  frame.highlight("мойка.MEB");
  ASSERT_TRUE(WaitIdle(frame));
  ASSERT_NE(frame.getSelectedItem(), nullptr);
  EXPECT_EQ(frame.getSelectedItem()->getShortName(), "Мойка.meb");
  frame.refresh(true);
  // The refresh empties the selection at once; the name is remembered and selected again when the
  // scan is over.
  EXPECT_EQ(frame.getSelectedItem(), nullptr);
  ASSERT_TRUE(WaitIdle(frame));
  ASSERT_NE(frame.getSelectedItem(), nullptr);
  EXPECT_EQ(frame.getSelectedItem()->getShortName(), "Мойка.meb");
}

TEST_F(LibraryList, ATextureChangeRescansOnlyForAnUnlistedMaterialOfTheFolder) {
  frame.setObjectType(TObjectType::otMaterial);
  const std::string materials = Folder(kLibrary / "Материалы");
  frame.setDirectory(materials);
  ASSERT_TRUE(WaitIdle(frame));
  EXPECT_EQ(frame.getModel().rowCount(), 6);
  // A path outside the shown folder concerns no entry, so the list stays idle.
  frame.textureChanged("/somewhere/else/oak.bmp");
  EXPECT_EQ(frame.getScheduled(), TScanStage::ssDone);
  frame.textureChanged(materials + "Дуб.bmp");
  EXPECT_EQ(frame.getScheduled(), TScanStage::ssDone) << "a listed material is drawn again in place";
  // In the shown folder but not among its six entries, so drawing a row again cannot help and the
  // folder has to be read anew.
  frame.textureChanged(materials + "Новый.bmp");
  EXPECT_EQ(frame.getScheduled(), TScanStage::ssFull);
  ASSERT_TRUE(WaitIdle(frame));
}

TEST_F(LibraryList, ASecondClickOnTheSortColumnSortsDescendingWithFoldersFirst) {
  frame.setDirectory(Folder(kLibrary / "Мебель"));
  ASSERT_TRUE(WaitIdle(frame));
  fs::path tables = kLibrary / "Мебель" / "Столы";
  frame.setDirectory(Folder(tables));
  ASSERT_TRUE(WaitIdle(frame));
  EXPECT_EQ(Names(frame), (std::vector<std::string>{"Стол обеденный.meb", "Стол письменный.meb"}));
  // Column 0 is already the sort column, so choosing it again reverses the order; choosing another
  // column below starts ascending again.
  frame.setSortColumn(0);
  EXPECT_TRUE(frame.getSortReverse());
  EXPECT_EQ(Names(frame), (std::vector<std::string>{"Стол письменный.meb", "Стол обеденный.meb"}));
  frame.setSortColumn(1);
  EXPECT_FALSE(frame.getSortReverse());
  EXPECT_EQ(frame.getSortColumn(), 1);
  EXPECT_EQ(frame.getColumnCount(), 5);
  // Columns count from zero, so index 4 is the last of the five.
  EXPECT_EQ(frame.getColumnCaption(4), "Версия");
}

TEST_F(LibraryList, WithoutAListenerNoDragStartsNothingIsAcceptedAndAllShow) {
  DisconnectEvents(static_cast<ILibraryView*>(&frame), &listener);
  frame.setDirectory(Folder(kLibrary / "Элементы"));
  ASSERT_TRUE(WaitIdle(frame));
  EXPECT_EQ(frame.getModel().rowCount(), 4);
  for (int row = 0; row < frame.getModel().rowCount(); ++row)
    EXPECT_TRUE(frame.getModel().entry(row)->visible);
  TDragMimeData data(CreateModelDragObject(nullptr, "/x.meb"));
  EXPECT_FALSE(frame.acceptsDrag(&data));
  // Selects an item first, so that the missing drag object is due to the absent listener and not
  // to an empty selection.
  frame.highlight("Щит.meb");
  frame.startItemDrag(frame.getListView());
  EXPECT_EQ(frame.getPreparedDragObject(), nullptr);
  // Connected again to show that the same data is now accepted, and to match the disconnect in the
  // fixture's destructor.
  ConnectEvents(static_cast<ILibraryView*>(&frame), &listener);
  EXPECT_TRUE(frame.acceptsDrag(&data));
}

TEST_F(LibraryList, KeysOpenRescanAndReachTheListenerAndADragCarriesTheAbsolutePath) {
  const std::string elements = Folder(kLibrary / "Элементы");
  frame.setDirectory(elements);
  ASSERT_TRUE(WaitIdle(frame));
  frame.highlight("Полка.meb");
  QAbstractItemView* view = frame.getListView();
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_NE(listener.opened, nullptr);
  EXPECT_EQ(listener.opened->getFileName(), elements + "Полка.meb");
  QTest::keyClick(view, Qt::Key_Backspace);
  // 8 is the virtual key code of Backspace. It stands alone in the list, so the Return before it
  // opened the item without being reported as a key.
  EXPECT_EQ(listener.keys, std::vector<std::uint16_t>{8});
  QTest::keyClick(view, Qt::Key_F5);
  // The key just schedules the scan, which the following wait lets run.
  EXPECT_EQ(frame.getScheduled(), TScanStage::ssFull);
  ASSERT_TRUE(WaitIdle(frame));

  // The file is given by path and differs from the highlighted one, so the drag object follows the
  // argument and not the selection.
  frame.dragModel(elements + "Фасад.meb", nullptr);
  const IPtr<IModelDragObject> dragged = query<IModelDragObject>(frame.getPreparedDragObject());
  ASSERT_TRUE(dragged);
  EXPECT_EQ(dragged->getFileName(), elements + "Фасад.meb");
  EXPECT_EQ(frame.getPreparedDragObject()->getDragImage().size(), QSize(128, 128));
}

TEST_F(LibraryList, AWatchedFolderRescansAfterAChange) {
  frame.setNotify(true);
  frame.setDirectory(mixedFolder());
  ASSERT_TRUE(WaitIdle(frame));
  // Copied once the first scan is over, so the new row can come from the folder watch alone.
  fs::copy_file(kLibrary / "Элементы" / "Щит.meb", folder.path() / "board.meb");
  QElapsedTimer timer;
  timer.start();
  // Waiting for idle would end at once, because the list stays idle until the change is noticed;
  // so the loop waits for the row itself, at most 5 seconds.
  while (RowOf(frame, "board.meb") < 0 && timer.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_GE(RowOf(frame, "board.meb"), 0);
  // One load for the first scan and one for the change: the events of a single copy lead to one
  // rescan.
  EXPECT_EQ(listener.loaded, 2);
}

TEST_F(LibraryList, EveryViewKindShowsTheEntriesWithTheirCellSizes) {
  frame.setDirectory(Folder(kLibrary / "Мебель" / "Кухня"));
  frame.show();
  ASSERT_TRUE(WaitIdle(frame));
  struct TCase {
    TLibraryViewKind kind;
    const char* name;
    QSize cell;
  };
  // With 48-pixel pictures an icon cell is 91 by 91 and a tile 218 by 58. The default QSize is
  // invalid and marks the kinds whose cell size is not compared.
  for (const TCase& test : {TCase{TLibraryViewKind::vkIcon, "library_list_icons", QSize(48 + 43, 48 + 43)},
                            TCase{TLibraryViewKind::vkTiles, "library_list_tiles", QSize(48 + 170, 48 + 10)},
                            TCase{TLibraryViewKind::vkList, "library_list_list", QSize()},
                            TCase{TLibraryViewKind::vkReport, "library_list_report", QSize()}}) {
    SCOPED_TRACE(test.name);
    frame.setViewKind(test.kind);
    ASSERT_TRUE(WaitIdle(frame));
    QAbstractItemView* view = frame.getListView();
    // The view is fetched after the switch and its scan, since the kinds are shown by different
    // widgets.
    const QRect first = view->visualRect(frame.getModel().index(0, 0));
    EXPECT_FALSE(first.isEmpty());
    if (test.cell.isValid()) {
      EXPECT_EQ(first.size(), test.cell);
    }
    if (test.kind == TLibraryViewKind::vkList) {
      EXPECT_EQ(first.height(), 18);
    }
    testing::GrabForReview(frame, test.name);
  }
  // The cast relies on the report kind being the last case of the loop, which leaves the tree view
  // as the current one.
  EXPECT_EQ(static_cast<QTreeView*>(frame.getListView())->header()->count(), 5);
}

// HOME and XDG_DATA_HOME in the test's folder, so that a delete goes to a trash of its own.
class TTrashHere {
 public:
  // The initializers read the old values before the body overwrites them, so the destructor can
  // put them back.
  explicit TTrashHere(const fs::path& folder) : _home(qgetenv("HOME")), _data(qgetenv("XDG_DATA_HOME")) {
    qputenv("HOME", QByteArray::fromStdString(folder.string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((folder / "share").string()));
  }
  ~TTrashHere() {
    qputenv("HOME", _home);
    qputenv("XDG_DATA_HOME", _data);
  }

 private:
  QByteArray _home, _data;
};

TEST_F(LibraryList, DeleteAsksAndADeclinedDeleteKeepsTheEntry) {
  // Needs a name: a temporary would be destroyed at the end of this line and restore the real home
  // before the delete.
  const TTrashHere trash(folder.path());
  fs::copy_file(kLibrary / "Элементы" / "Щит.meb", folder.path() / "board.meb");
  frame.setDirectory(Folder(folder.path()));
  ASSERT_TRUE(WaitIdle(frame));
  frame.highlight("board.meb");
  std::vector<std::string> questions;
  // No comes first, so the file is still there for the yes: one row and no refresh after the first
  // round, no row and one refresh after the second.
  for (const bool yes : {false, true}) {
    LibraryConfirm = [&](const std::string& question) {
      questions.push_back(question);
      return yes;
    };
    frame.deleteSelected();
    EXPECT_EQ(frame.getModel().rowCount(), yes ? 0 : 1);
    EXPECT_EQ(fs::exists(folder.path() / "board.meb"), !yes);
    EXPECT_EQ(listener.refreshes, yes ? 1 : 0);
  }
  // The callback refers to locals of this test, so it is taken away before they go out of scope.
  LibraryConfirm = nullptr;
  // Both rounds ask once, with the same text.
  EXPECT_EQ(questions, (std::vector<std::string>(2, "Удалить шаблон board.meb ?")));
}

TEST_F(LibraryList, ANameThatIsNoUtf8ShowsReplacementCharactersAndRenamesByItsBytes) {
  // Neither byte can occur in valid UTF-8, while a Linux file name may hold any bytes but a slash
  // and a zero.
  const std::string odd = "\xC0\xFF.meb";
  fs::copy_file(kLibrary / "Элементы" / "Щит.meb", folder.path() / odd);
  frame.setDirectory(Folder(folder.path()));
  ASSERT_TRUE(WaitIdle(frame));
  ASSERT_EQ(frame.getModel().rowCount(), 1);
  TLibraryItem* item = frame.getModel().entry(0)->item;
  // The item keeps the raw bytes; the replacement characters checked below exist in the displayed
  // text alone, so the file can still be opened and renamed.
  EXPECT_EQ(item->getShortName(), odd);
  EXPECT_GT(frame.getModel().entry(0)->imageIndex, 0);
  EXPECT_EQ(frame.getModel().entry(0)->captions.size(), 6u) << "it opens";
  EXPECT_TRUE(frame.getModel().index(0, 0).data().toString().contains(QChar::ReplacementCharacter));
  // The new name is given without an extension; the file on disk keeps .meb.
  EXPECT_TRUE(item->setPureName("\xC1"));
  EXPECT_TRUE(fs::exists(folder.path() / "\xC1.meb"));
}

TEST_F(LibraryList, AnInPlaceEditEndsWithTabAndTheListenerDecides) {
  struct TRenamer final : public Implements<TSafeUncountedObject, ILibraryViewEvents> {
    void refresh(ILibraryView*) override {}
    void listLoaded(ILibraryView*) override {}
    void itemSelected(ILibraryView*, TLibraryItem*) override {}
    void itemOpened(ILibraryView*, TLibraryItem*) override {}
    void itemRenamed(ILibraryView*, TLibraryItem* item, bool& accept, std::string& text) override {
      // Kept before the rename, because the text is then overwritten with the name the list is to
      // display.
      typed = text;
      // The outcome of the rename on disk becomes the answer, so a rename that fails is not
      // accepted by the list.
      accept = item->setPureName(text);
      text = item->getDisplayName();
    }
    bool dragStarting(ILibraryView*, QWidget*, std::unique_ptr<CDragObject>&) override { return false; }
    bool acceptsDrag(ILibraryView*, IDragObject*) override { return false; }
    bool filterItem(ILibraryView*, TLibraryItem*) override { return true; }
    void keyPressed(ILibraryView*, std::uint16_t&, Qt::KeyboardModifiers) override {}
    std::string typed;
  } renamer;
  // The recording listener leaves itemRenamed empty, so it is swapped for one that carries out the
  // rename.
  DisconnectEvents(static_cast<ILibraryView*>(&frame), &listener);
  ConnectEvents(static_cast<ILibraryView*>(&frame), &renamer);
  for (const char* name : {"a.meb", "b.meb"})
    fs::copy_file(kLibrary / "Элементы" / "Щит.meb", folder.path() / name);
  frame.setViewKind(TLibraryViewKind::vkReport);
  frame.setDirectory(Folder(folder.path()));
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  ASSERT_TRUE(WaitIdle(frame));
  // Keyboard focus goes to the active window, and the editor is found below as the widget that has
  // the focus.
  ASSERT_TRUE(testing::ActivateWindow(&frame));
  frame.highlight("a.meb");
  frame.renameSelected();
  QWidget* editor = QApplication::focusWidget();
  ASSERT_TRUE(dynamic_cast<QLineEdit*>(editor)) << "the report view edits in one line";
  static_cast<QLineEdit*>(editor)->setText("c");
  // Tab closes the editor and commits its text, which calls the listener before the next line
  // runs.
  QTest::keyClick(editor, Qt::Key_Tab);
  EXPECT_EQ(renamer.typed, "c");
  EXPECT_TRUE(fs::exists(folder.path() / "c.meb"));
  // a.meb became c.meb and moved behind b.meb without another scan being awaited; the selection
  // moved along with it.
  EXPECT_EQ(Names(frame), (std::vector<std::string>{"b.meb", "c.meb"})) << "sorted again";
  ASSERT_NE(frame.getSelectedItem(), nullptr);
  EXPECT_EQ(frame.getSelectedItem()->getShortName(), "c.meb");
  // The renamer is a local and ends with this test, so the list must stop referring to it; the
  // fixture's destructor expects its own listener back.
  DisconnectEvents(static_cast<ILibraryView*>(&frame), &renamer);
  ConnectEvents(static_cast<ILibraryView*>(&frame), &listener);
}

}  // namespace
}  // namespace quorix
