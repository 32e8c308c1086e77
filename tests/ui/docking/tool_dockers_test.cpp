/*
 * Checks the docker that hosts a foreign widget, given by window handle, inside a bordered panel,
 * and the plug-in form built on top of it. Clients go in through set_client_handle, which
 * reparents them to the panel; when replaced or when the docker dies, they move to a hidden
 * parking form instead of being deleted. The fixture supplies the main window and installs the
 * tool dockers around each test.
 */
#include "ui/docking/tool_dockers.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "docking_fixture.h"
#include "support/fake_dockers.h"
#include "ui/docking/papi_forms_docker.h"
#include "ui/docking/window_handles.h"

namespace quorix {
namespace {

using testing::TFakeDockingHost;

class ToolDockerTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallToolDockers(); }
  void TearDown() override { UninstallToolDockers(); }
  // As a member, the host is registered before SetUp installs the dockers and unregistered only
  // after TearDown has removed them.
  TFakeDockingHost host;
};

TEST_F(ToolDockerTest, AClientOf300By200GivesAClientAreaOf304By204) {
  TToolDocker docker;
  ASSERT_NE(docker.control(), nullptr);
  auto* client = new QWidget;
  client->resize(300, 200);
  docker.set_client_handle(GetWindowHandle(client));
  // The panel keeps a border of 2 on each side: 300 + 2 + 2 = 304 and 200 + 2 + 2 = 204.
  EXPECT_EQ(docker.size(), QSize(304, 204));
  EXPECT_EQ(client->parentWidget(), docker.panel());
  EXPECT_EQ(client->geometry(), QRect(2, 2, 300, 200));
  EXPECT_EQ(docker.client_handle(), GetWindowHandle(client));
  EXPECT_EQ(FindWindowHandle(docker.site_handle()), docker.panel());
  // Shown, the panel keeps the client filling it less the border.
  host.window.show();
  docker.set_docker_visible(true);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.window));
  docker.resize(400, 250);
  // The same border taken off the new size: 400 - 4 = 396 and 250 - 4 = 246.
  EXPECT_EQ(client->geometry(), QRect(2, 2, 396, 246));
}

TEST_F(ToolDockerTest, AClientTakenAwayOrOutlivingItsPanelIsParkedHiddenAndAlive) {
  // QPointer turns null when its widget is deleted, so the checks on it below prove that the
  // client is still alive.
  QPointer<QWidget> first = new QWidget;
  QPointer<QWidget> second = new QWidget;
  {
    TToolDocker docker;
    docker.set_client_handle(GetWindowHandle(first));
    docker.set_client_handle(GetWindowHandle(second));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), GetParkingForm());
    EXPECT_TRUE(first->isHidden());
    // Brings the parked client back, so that the docker's destructor meets it as the current
    // client.
    docker.set_client_handle(GetWindowHandle(first));
  }
  ASSERT_TRUE(first);
  EXPECT_EQ(first->parentWidget(), GetParkingForm());
  EXPECT_TRUE(first->isHidden());
  delete second;
}

TEST_F(ToolDockerTest, AnUnknownHandleDoesNothing) {
  TToolDocker docker;
  auto* client = new QWidget;
  docker.set_client_handle(GetWindowHandle(client));
  // A handle that was valid once: its widget is deleted on the next line, so the lookup must
  // notice that and not return a dangling pointer.
  const TWindowHandle gone = GetWindowHandle(new QWidget);
  delete FindWindowHandle(gone);
  for (const TWindowHandle unknown : {gone, TWindowHandle{0x7FFFFFFF}}) {
    EXPECT_EQ(FindWindowHandle(unknown), nullptr);
    docker.set_client_handle(unknown);
    EXPECT_EQ(docker.panel()->client(), client);
  }
}

TEST_F(ToolDockerTest, FindToolDockerWalksUpFromTheHostedWindow) {
  TToolDocker docker;
  auto* client = new QWidget;
  auto* inner = new QWidget(client);
  docker.set_client_handle(GetWindowHandle(client));
  EXPECT_EQ(FindToolDocker(inner), &docker);
  EXPECT_EQ(FindToolDocker(FindWindowHandle(docker.site_handle())), &docker);
  QWidget alone;
  // A widget with no docker among its parents ends the walk with null.
  EXPECT_EQ(FindToolDocker(&alone), nullptr);
}

using TTestApplication = test::TFakeDockingApplication;

TEST_F(ToolDockerTest, APluginFormLivesInItsDockerAndSyncsItsCaption) {
  IPtr<TTestApplication> application = make<TTestApplication>();
  auto* form = new TDockableForm(application.get());
  // The form made its own docker through the application, which keeps it reachable as the last one
  // created.
  TToolDocker& docker = application->last->form;
  EXPECT_EQ(docker.panel()->client(), form);
  EXPECT_EQ(form->nproject(), nullptr);
  form->setWindowTitle("Поиск");
  EXPECT_EQ(docker.caption(), "Поиск");
  form->show();
  EXPECT_TRUE(form->visible());
  form->hide();
  EXPECT_FALSE(form->visible());
  delete form;
  // Deleting the form from outside must clear the panel's client, or the panel would keep a
  // dangling pointer.
  EXPECT_EQ(docker.panel()->client(), nullptr);
}

}  // namespace
}  // namespace quorix
