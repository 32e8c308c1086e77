/*
 * Sends synthetic drag and drop events to a window and checks what its file drop handler passes to
 * the target. The fixture registers a recording target on a 200 by 100 window, and the
 * registration object keeps the handler in place until it is released. DragAndDrop plays an enter
 * and a drop, and the recorder keeps the resulting info objects for the test to inspect. The last
 * test skips the window and feeds raw URI lists straight to the path extraction.
 */
#include "ui/forms/fm_drag_drop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QUrl>
#include <string>
#include <vector>

namespace quorix {
namespace {

class CDropRecorder final : public Implements<TSafeInterfacedObject, IFMDragDropTarget> {
 public:
  std::vector<IPtr<IFMDragDropInfo>> drops;
  // Holds a reference to the info, because the tests read it after the drop event is gone.
  void filesDropped(IFMDragDropInfo* info) override { drops.emplace_back(info); }
};

// The caller owns the result and must keep it alive while events point to it.
QMimeData* UrlData(const QList<QUrl>& urls) {
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

// Sends a drag entering and a drop at the point; answers whether each was accepted.
std::pair<bool, bool> DragAndDrop(QWidget& window, const QMimeData& data, QPoint point) {
  QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Clearing the accepted flag first means that a true answer can come only from handling the
  // event.
  enter.ignore();
  QApplication::sendEvent(&window, &enter);
  QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  drop.ignore();
  QApplication::sendEvent(&window, &drop);
  return {enter.isAccepted(), drop.isAccepted()};
}

class FileDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(200, 100);
    registration = CreateFileDropHandler(target.get(), &window);
  }

  // Members die in reverse order: the registration goes first, while the window and the target it
  // connects still exist.
  IPtr<CDropRecorder> target{make<CDropRecorder>()};
  QWidget window;
  IPtr<IInterface> registration;
};

TEST_F(FileDrops, ADropOfLocalFilesGivesOneCallWithThePathsInOrder) {
  EXPECT_TRUE(window.acceptDrops());
  // The path is 309 characters long (5 + 300 + 4), to show that long names arrive uncut.
  const std::string longName = "/tmp/" + std::string(300, 'a') + ".sto";
  // The web address in second place is skipped, so four URLs give three paths and the rest keep
  // their order.
  std::unique_ptr<QMimeData> data(
      UrlData({QUrl::fromLocalFile("/проекты/кухня.sto"), QUrl("https://example.com/remote.sto"),
               QUrl::fromLocalFile(QString::fromStdString(longName)), QUrl::fromLocalFile("/tmp/b c.3ds")}));
  EXPECT_EQ(DragAndDrop(window, *data, {30, 40}), std::make_pair(true, true));
  ASSERT_EQ(target->drops.size(), 1u);
  IFMDragDropInfo* info = target->drops[0].get();
  EXPECT_EQ(info->getFiles(), (std::vector<std::string>{"/проекты/кухня.sto", longName, "/tmp/b c.3ds"}));
  EXPECT_EQ(info->getDropPoint(), (TPoint{30, 40}));
  EXPECT_TRUE(info->getInClientArea());
}

TEST_F(FileDrops, ADropOutsideTheWindowKeepsItsPoint) {
  std::unique_ptr<QMimeData> data(UrlData({QUrl::fromLocalFile("/tmp/a.sto")}));
  // Outside on both axes: x 250 is past the width of 200 and y -5 is above the top. The point is
  // reported unclamped.
  DragAndDrop(window, *data, {250, -5});
  ASSERT_EQ(target->drops.size(), 1u);
  EXPECT_FALSE(target->drops[0]->getInClientArea());
  EXPECT_EQ(target->drops[0]->getDropPoint(), (TPoint{250, -5}));
}

TEST_F(FileDrops, DragsWithoutLocalFilesAreLeftToTheWindow) {
  std::unique_ptr<QMimeData> remote(UrlData({QUrl("http://example.com/a.sto")}));
  std::unique_ptr<QMimeData> text(new QMimeData);
  // Text that looks like a path is still no file drop; the URLs decide.
  text->setText("/tmp/a.sto");
  for (const QMimeData* data : {remote.get(), text.get()}) {
    EXPECT_EQ(DragAndDrop(window, *data, {10, 10}), std::make_pair(false, false));
  }
  EXPECT_TRUE(target->drops.empty());
}

TEST_F(FileDrops, AfterTheReleaseDropsAreRefused) {
  // Dropping the last reference undoes the registration, including the accept flag and the
  // subclass record.
  registration = nullptr;
  EXPECT_FALSE(window.acceptDrops());
  EXPECT_EQ(FindSubclassRec(&window), nullptr);
  std::unique_ptr<QMimeData> data(UrlData({QUrl::fromLocalFile("/tmp/a.sto")}));
  EXPECT_EQ(DragAndDrop(window, *data, {10, 10}), std::make_pair(false, false));
  EXPECT_TRUE(target->drops.empty());
}

// Percent escapes are decoded as UTF-8, so %D0%B0 becomes the Cyrillic letter а. A file URL naming
// a server is left out, while localhost counts as this machine. Malformed or empty lists give no
// names and no exception.
TEST(DroppedFileNames, TakesTheLocalPathsOfAnyUriList) {
  const struct {
    const char* uriList;
    std::vector<std::string> names;
  } cases[] = {
      {"file:///tmp/a.sto\r\nfile:///tmp/b.sto\r\n", {"/tmp/a.sto", "/tmp/b.sto"}},
      {"# a comment\r\nfile:///tmp/%D0%B0.sto\r\n", {"/tmp/а.sto"}},
      {"http://example.com/a.sto\r\nftp://host/b\r\nsmb://host/share/c\r\n", {}},
      {"file://server/share/a.sto\r\nfile://localhost/tmp/b.sto\r\n", {"/tmp/b.sto"}},
      {"", {}},
      {"\r\n\r\n", {}},
      {"file://", {}},
      {"file:+//\r\nfile:a.sto\r\n", {}},
      {"not a url at all\r\n%%%\r\n\x01\x02", {}},
  };
  for (const auto& c : cases) {
    QMimeData data;
    data.setData("text/uri-list", QByteArray(c.uriList));
    EXPECT_EQ(DroppedFileNames(data), c.names) << c.uriList;
  }
  QByteArray many;
  // Numbers run from 0 to 9999, so the last name ends in f9999 when nothing is cut off.
  for (int i = 0; i < 10000; ++i) many += "file:///tmp/f" + QByteArray::number(i) + "\r\n";
  QMimeData data;
  data.setData("text/uri-list", many);
  const std::vector<std::string> names = DroppedFileNames(data);
  ASSERT_EQ(names.size(), 10000u);
  EXPECT_EQ(names.back(), "/tmp/f9999");
}

}  // namespace
}  // namespace quorix
