/*
 * Checks the Qt side of the desktop layer: key numbers and key state, screen size, renaming,
 * moving files to the trash and drawing an outline. Keys are simulated by sending events through
 * the application, and file tests work in temporary folders. For the trash tests the environment
 * is redirected for the length of the test, so that the user's real trash is left alone.
 */
#include "platform/qt/desktop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace quorix::platform {
namespace {

// The receiver is a plain object that does nothing with keys, so the key state must be picked up
// as the event passes through the application. sendEvent delivers before it returns, which lets
// both objects live on the stack.
void SendKey(QEvent::Type type, Qt::Key key, bool autoRepeat = false) {
  QObject receiver;
  QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
  QCoreApplication::sendEvent(&receiver, &event);
}

// Letters and digits have their ASCII codes, so C is 67 and 7 is 55. A key without a number, such
// as é, gives 0.
TEST(QtDesktop, KeyNumbersOfQtKeys) {
  const struct {
    int qt;
    std::int32_t vk;
  } cases[] = {{Qt::Key_C, 67},         {Qt::Key_7, 55},     {Qt::Key_F8, 119},      {Qt::Key_Left, VK_LEFT},
               {Qt::Key_Down, VK_DOWN}, {Qt::Key_Enter, 13}, {Qt::Key_Alt, VK_MENU}, {Qt::Key_PageDown, 34},
               {Qt::Key_Delete, 46},    {Qt::Key_Shift, 16}, {Qt::Key_Eacute, 0}};
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyFromQtKey(c.qt), c.vk) << c.qt;
}

TEST(QtDesktop, KeyStateFollowsPressAndReleaseAndClearsOnDeactivation) {
  EXPECT_FALSE(IsKeyDown(67));
  SendKey(QEvent::KeyPress, Qt::Key_C);
  EXPECT_TRUE(IsKeyDown(67));
  EXPECT_FALSE(IsKeyDown(68));
  SendKey(QEvent::KeyRelease, Qt::Key_C, true);  // the window system's repeat: still held
  EXPECT_TRUE(IsKeyDown(67));
  SendKey(QEvent::KeyRelease, Qt::Key_C);
  EXPECT_FALSE(IsKeyDown(67));

  // No release follows this press. A key let go while another application is active is never
  // reported here, so losing activation has to clear the state.
  SendKey(QEvent::KeyPress, Qt::Key_C);
  QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &inactive);
  EXPECT_FALSE(IsKeyDown(67));
}

TEST(QtDesktop, ScreenSizeIsThePrimaryScreensInDevicePixels) {
  const QSize size = GetScreenSize();
  EXPECT_GT(size.width(), 0);
  EXPECT_GT(size.height(), 0);
}

// A name already taken and a missing source are both refused. After the first refusal b.sto must
// still hold its own text, and a.sto must still be there for the second attempt.
TEST(QtDesktop, RenamingNeverReplacesAFile) {
  testing::TTempFolder folder;
  const std::string a = folder.write("a.sto", "a"), b = folder.write("b.sto", "b");
  EXPECT_FALSE(ShellRenameFile(a, b));
  EXPECT_EQ(folder.read(folder.file("b.sto")), "b");
  EXPECT_TRUE(ShellRenameFile(a, folder.file("c.sto")));
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_EQ(folder.read(folder.file("c.sto")), "a");
  EXPECT_FALSE(ShellRenameFile(folder.file("missing.sto"), folder.file("d.sto")));
}

// Points the desktop's trash at a folder of the test: the user's home and data folders.
class TTrashFolder {
 public:
  // The initialisers read the old values before the body overwrites them; the destructor needs
  // them to put the environment back.
  TTrashFolder(const std::filesystem::path& home, const std::filesystem::path& data)
      : _home(Read("HOME")), _data(Read("XDG_DATA_HOME")) {
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
  ~TTrashFolder() {
    Restore("HOME", _home);
    Restore("XDG_DATA_HOME", _data);
  }

 private:
  // The optional tells a variable that was unset from one that was set to empty, so Restore can
  // unset the first and set the second.
  static std::optional<std::string> Read(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }

  std::optional<std::string> _home, _data;
};

TEST(QtDesktop, DeletingMovesTheFileIntoTheTrash) {
  testing::TTempFolder folder;
  // Declared after the folder, the guard is destroyed first, so the environment is restored before
  // the folder goes.
  const TTrashFolder trash(folder.path(), folder.path() / "share");
  const std::string file = folder.write("old plan.sto", "plan");
  EXPECT_TRUE(ShellDeleteFile(file));
  EXPECT_FALSE(std::filesystem::exists(file));
  // The trash keeps the file under files and a description of the same name, ending in .trashinfo,
  // under info.
  EXPECT_EQ(folder.read(folder.file("share/Trash/files/old plan.sto")), "plan");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "share/Trash/info/old plan.sto.trashinfo"));
  EXPECT_FALSE(ShellDeleteFile(file));
}

TEST(QtDesktop, DeletingWithoutATrashKeepsTheFile) {
  testing::TTempFolder folder;
  // The data folder is a file, so no trash can be made in it.
  const std::string blocker = folder.write("share", "");
  const TTrashFolder trash(folder.path(), blocker);
  const std::string file = folder.write("plan.sto", "plan");
  // With nowhere to move the file, the call must fail rather than delete it for good.
  EXPECT_FALSE(ShellDeleteFile(file));
  EXPECT_EQ(folder.read(folder.file("plan.sto")), "plan");
}

TEST(QtDesktop, SolidRectOutlinesTheGrownRectangleAndKeepsThePen) {
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // The pen and brush differ from the outline's red, so the checks after drawing show that both
  // were put back.
  painter.setPen(QPen(Qt::green, 3));
  painter.setBrush(Qt::blue);
  // Pixels 10..19 across, 10..14 down; grown by 1, then by 2 left, 3 up, 4 right and 5 down.
  DrawSolidRect(painter, QRect(10, 10, 10, 5), QMargins(2, 3, 4, 5), Qt::red);
  EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
  EXPECT_EQ(painter.brush().color(), QColor(Qt::blue));
  painter.end();
  const QRgb red = QColor(Qt::red).rgb(), white = QColor(Qt::white).rgb();
  // Left is 10 - 1 - 2 = 7 and top 10 - 1 - 3 = 6; right is 19 + 1 + 4 = 24 and bottom 14 + 1 + 5
  // = 20. These are the pixels of the outline itself, and the white checks look one pixel beyond
  // them.
  const int left = 7, top = 6, right = 24, bottom = 20;
  EXPECT_EQ(image.pixel(left, top), red);
  EXPECT_EQ(image.pixel(right, bottom), red);
  EXPECT_EQ(image.pixel(left, bottom), red);
  EXPECT_EQ(image.pixel(15, top), red);
  EXPECT_EQ(image.pixel(left - 1, top), white);
  EXPECT_EQ(image.pixel(right + 1, bottom), white);
  EXPECT_EQ(image.pixel(right, bottom + 1), white);
  EXPECT_EQ(image.pixel(15, 12), white);  // no fill
}

}  // namespace
}  // namespace quorix::platform
