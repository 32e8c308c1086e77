#include "editor/lights/lights_plugin.h"

#include <gtest/gtest.h>

#include <QTest>
#include <iostream>

#include "editor/editor_fixture.h"
#include "support/fake_dockers.h"
#include "support/grab_for_review.h"
#include "ui/docking/tool_dockers.h"
#include "ui/docking/window_handles.h"

namespace quorix {
namespace {

using TTestApplication = test::TFakeDockingApplication;

TEST(LightsPlugin, AnswersItsProtocolAndFinalisingFirstDoesNothing) {
  const IPtr<IInterface> plugin = create_lights_plugin();
  for (const TGUID& iid : {ILightsDockerHook::iid, IDockerHook::iid, INPlugin_finalize::iid,
                           INPlugin_initialize::iid, INPlugin::iid}) {
    EXPECT_TRUE(Supports(plugin.get(), iid));
  }
  const IPtr<TTestApplication> application = make<TTestApplication>();
  // This plugin was never initialised, so there is no window to free and the call must simply
  // return.
  EXPECT_NO_THROW(query<INPlugin_finalize>(plugin.get())->finalize(application.get()));
}

using LightsPluginWindow = editor_test::TEditorTest;

TEST_F(LightsPluginWindow, OpensTheWindowInItsDockerOverTheEditorAndFreesItWhenFinalised) {
  const IPtr<IInterface> plugin = create_lights_plugin();
  const IPtr<TTestApplication> application = make<TTestApplication>();
  query<INPlugin_initialize>(plugin.get())->initialize(application.get());
  ASSERT_NE(application->last, nullptr);
  TToolDocker& docker = application->last->form;
  IPtr<IDocker> given;
  ASSERT_EQ(query<IDockerHook>(plugin.get())->getDocker(given), S_OK);
  // The hook must hand out the very docker the application made, compared through the same
  // interface type.
  EXPECT_EQ(given.get(), static_cast<IDocker*>(application->last.get()));
  EXPECT_EQ(docker.caption(), QString::fromUtf8(TLightsForm::Caption));
  auto* form = dynamic_cast<TLightsForm*>(docker.panel()->client());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->LightListFrame->parentWidget(), form);
  // The test never passes the editor to the form, so the list has to find it by itself.
  EXPECT_EQ(form->LightListFrame->editor(), editor.get()) << "taken from the main window";

  docker.resize(360, 480);
  docker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&docker));
  // Fills the list from the project; the count below is of top-level rows only.
  editor->update(true, true);
  EXPECT_EQ(form->LightListFrame->model()->rowCount(), 2) << "effects and lights";
  std::cout << testing::GrabForReview(docker, "lights_form") << "\n";

  EXPECT_NO_THROW(query<INPlugin_finalize>(plugin.get())->finalize(application.get()));
  // The docker outlives its client. The form is gone by now, so the pointer taken above must not
  // be used any more.
  EXPECT_EQ(docker.panel()->client(), nullptr);
}

}  // namespace
}  // namespace quorix
