/*
 * Exercises dockable forms against a fake main window that makes real docks and counts those
 * created and released. A key summed from a form's name and caption becomes the object name of its
 * dock, and the tests follow that key through caption changes and clashes, together with
 * visibility, the bound menu action and keyboard focus. The host registers itself in its
 * constructor, so it is declared before the forms and outlives them.
 */
#include "ui/docking/docker_base.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "docking_fixture.h"

namespace quorix {
namespace {

using testing::TFakeDockingHost;

// Formats the key as the braced text that the form tests below expect as the dock's object name.
QString KeyText(const std::string& name, const std::string& caption) {
  return QString::fromStdString(GUIDToString(MakeDockingKey(name, caption)));
}

TEST(DockingKey, SumsTheLowBytesOfNameAndCaptionIntoSixteenBytes) {
  EXPECT_EQ(KeyText("A", ""), "{00000041-0000-0000-0000-000000000000}");
  // Memory order: the first field is little-endian.
  EXPECT_EQ(KeyText("AB", "C"), "{00434241-0000-0000-0000-000000000000}");
  // The seventeenth character wraps onto byte 0: 'A' + 'B' = 0x83.
  EXPECT_EQ(KeyText("A234567890123456", "B"), "{34333283-3635-3837-3930-313233343536}");
  // Each character adds its UTF-16 low byte: U+00FF twice, and a Cyrillic letter (U+0416 -> 0x16).
  EXPECT_EQ(KeyText("\xC3\xBF\xC3\xBF", ""), "{0000FFFF-0000-0000-0000-000000000000}");
  EXPECT_EQ(KeyText("\xD0\x96", ""), "{00000016-0000-0000-0000-000000000000}");
  // The same pair gives the same key every time; an empty text a random one.
  EXPECT_EQ(KeyText("LibraryForm", "Библиотека"), KeyText("LibraryForm", "Библиотека"));
  // Two calls must differ: a plain sum of no characters would give the all-zero key both times,
  // and such windows could not be told apart.
  EXPECT_NE(KeyText("", ""), KeyText("", ""));
}

TEST(DockerForm, DocksIntoTheHostsDockAndFollowsItsCaption) {
  TFakeDockingHost host;
  {
    TDockerForm form("StructureForm", "Структура", true);
    ASSERT_NE(form.control(), nullptr);
    EXPECT_EQ(form.control()->widget(), &form);
    EXPECT_EQ(form.control()->windowTitle(), "Структура");
    EXPECT_EQ(form.control()->objectName(), KeyText("StructureForm", "Структура"));
    EXPECT_FALSE(form.docker_visible());
    form.set_docker_visible(true);
    EXPECT_TRUE(form.docker_visible());

    QAction action;
    form.set_menu_action(&action);
    EXPECT_EQ(action.text(), "Структура");
    EXPECT_EQ(action.toolTip(), "Структура");
    EXPECT_TRUE(action.statusTip().isEmpty());

    // The caption is half of the key's input, so changing it must renew the object name as well as
    // the action's text and the dock's title.
    form.setCaption("Проект");
    EXPECT_EQ(action.text(), "Проект");
    EXPECT_EQ(form.control()->windowTitle(), "Проект");
    EXPECT_EQ(form.control()->objectName(), KeyText("StructureForm", "Проект"));

    form.set_docker_visible(false);
    action.trigger();
    EXPECT_TRUE(form.docker_visible());
    // Unbound, the action no longer shows the window.
    form.set_menu_action(nullptr);
    form.set_docker_visible(false);
    action.trigger();
    EXPECT_FALSE(form.docker_visible());
  }
  // The inner block destroys the form while the host is still registered, so the release can be
  // counted here.
  EXPECT_EQ(host.released, 1);
}

TEST(DockerForm, SecondWindowWithTheSamePairGetsARandomKey) {
  TFakeDockingHost host;
  TDockerForm first("Form", "Окно", true);
  TDockerForm second("Form", "Окно", true);
  EXPECT_EQ(first.control()->objectName(), KeyText("Form", "Окно"));
  EXPECT_NE(second.control()->objectName(), first.control()->objectName());
  // The substitute must still be a well-formed GUID, not just some different text.
  EXPECT_TRUE(TGUID::parse(second.control()->objectName().toStdString()).has_value());
  // The first keeps its key when it updates again.
  first.updateDockingControl();
  // Here the form meets its own key already in use on its own dock; that must not count as a
  // clash, or each update would change the name.
  EXPECT_EQ(first.control()->objectName(), KeyText("Form", "Окно"));
}

TEST(DockerForm, AFormNotDesignedDockableKeepsItsFrame) {
  TFakeDockingHost host;
  TDockerForm form("Form", "Окно", false);
  EXPECT_EQ(form.control(), nullptr);
  EXPECT_EQ(host.created, 0);
  // Without a dock the form has to remain a top-level window.
  EXPECT_TRUE(form.isWindow());
}

TEST(DockerForm, CtrlAltTabWalksTheMainWindowsControls) {
  TFakeDockingHost host;
  auto* first = new QLineEdit(host.window.centralWidget());
  auto* second = new QLineEdit(host.window.centralWidget());
  first->setGeometry(0, 0, 50, 20);
  second->setGeometry(0, 30, 50, 20);
  TDockerForm form("Form", "Окно", true);
  auto* edit = new QLineEdit(&form);
  form.set_docker_visible(true);
  host.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
  QApplication::setActiveWindow(&host.window);
  first->setFocus();
  // The key goes straight to the docked form with sendEvent, while the focus that should move is
  // the main window's.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  QApplication::sendEvent(&form, &press);
  EXPECT_TRUE(press.isAccepted());
  EXPECT_NE(host.window.focusWidget(), first);
  // Remembered before the walk back, so that the landing place can be checked at the end.
  QWidget* moved = host.window.focusWidget();
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier);
  QApplication::sendEvent(&form, &back);
  EXPECT_EQ(host.window.focusWidget(), first);
  // Either stop is accepted, as the line edit inside the docked form belongs to the main window's
  // focus chain too.
  EXPECT_TRUE(moved == second || moved == edit);
}

}  // namespace
}  // namespace quorix
