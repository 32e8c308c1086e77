/*
 * Exercises the automation objects through which other programs and plug-ins reach the
 * application: the application object, its settings, plug-in lists and host services. The fixture
 * puts a recording form around a real editor, and each log entry carries the render quality of
 * that moment, so the order of entries shows when a client's mode is lifted and put back. An
 * object from create_application_object has no such mode; a CQuor_Application enters it in
 * Initialize and leaves it when its last reference goes. Main form, editor host, makers and client
 * count are program-wide, so the tests must leave them as they were.
 */
#include "automation/application/application_object.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/host/main_form_intf.h"
#include "app/startup/quor_tools.h"
#include "core/base/named_object.h"
#include "core/config/config_impl.h"
#include "core/config/format_settings.h"
#include "core/runtime/papi_host.h"
#include "editor/partsed.h"
#include "support/log_capture.h"
#include "support/test_plugin_host.h"
#include "ui/forms/clr_sbox.h"

namespace quorix {
namespace {

// Records what the application asks of the main window; the render quality is the real editor's.
class TRecordingMainForm final : public Implements<TSafeUncountedObject, IMainForm, IMainCommands> {
 public:
  std::vector<std::string> log;
  // Makes an entry that starts with "cmd" throw after it is logged, so the log still shows the
  // failed command.
  bool failCommands = false;
  // Refuses enabling only. A client can thus enter its mode, which disables the window, but fails
  // on the way out.
  bool failEnabling = false;
  // Not owned. It must be set before the first note, which uses it unchecked.
  TPartsEditor* editor = nullptr;

  // Writes for example "cmd new q3" while the quality is rqTextures and "disable q0" while it is
  // rqWireframe. The entry is added before the throw.
  void note(const std::string& what) {
    IRenderSettings* settings = editor->getRenderSettings();
    log.push_back(what + " q" + std::to_string(settings->getQuality()));
    if (failCommands && what.starts_with("cmd")) throw Exception("the command failed");
  }

  TEditorMode acceptMode(TEditorMode mode) override { return mode; }
  void setMode(TEditorMode) override {}
  void setFlags(TEditorFlags) override {}
  bool canCloseProject() override { return true; }
  void setStatusTexts(const std::string&, const std::string&) override {}
  void clearStatusTexts() override {}
  void updateCommands(TValidCommands) override {}
  void recreateRenderer() override {}
  TPartsEditor* getEditor() override { return editor; }
  void setOrientation(TNViewOrientation) override {}
  void setAntialias(bool) override {}
  void setReflections(bool) override {}
  TStreamable* getProjectInfo() override { return nullptr; }
  void selectMaterial(const std::string&) override {}
  bool openFile(const std::string&) override { return false; }
  bool showLibraryDialog(const std::string& fileName, std::int32_t kind, std::int32_t tab) override {
    note("cmd library " + fileName + " " + std::to_string(kind) + " " + std::to_string(tab));
    return true;
  }
  void addToolbar(TToolbarRibbon*) override {}
  void addDocker(TDockerForm*) override {}
  void removeToolbar(TToolbarRibbon*) override {}
  void removeDocker(TDockerForm*) override {}
  // The form serves as its own command interface, so file commands land in the same log as
  // visibility and enabling.
  IPtr<IMainCommands> getCommands() override { return this; }
  bool getVisible() override { return visible; }
  // Counts as a command, so with failCommands it throws before the flag changes.
  void setVisible(bool value) override {
    note("cmd visible");
    visible = value;
  }
  bool getEnabled() override { return enabled; }
  // Logged without the "cmd" prefix, which keeps failCommands from hitting the enabling around a
  // failing command. When failEnabling throws, the flag is still false.
  void setEnabled(bool value) override {
    note(value ? "enable" : "disable");
    if (value && failEnabling) throw Exception("the window stays disabled");
    enabled = value;
  }
  QWidget* getHandle() override { return nullptr; }

  // The comma operator logs first and then answers true; if note throws, no answer is given.
  bool fileNew() override { return note("cmd new"), true; }
  bool fileOpen() override { return note("cmd open"), true; }
  bool fileSave() override { return note("cmd save"), true; }
  bool fileSaveAs() override { return note("cmd saveAs"), true; }
  bool viewCenter() override { return note("cmd center"), true; }

  bool visible = true;
  bool enabled = true;
};

// Gives each test an enabled, visible form and an editor at rqTextures, the state that a client
// must bring back when it leaves.
class ApplicationObjectTest : public ::testing::Test {
 protected:
  // The members exist before this body runs, so the editor can be handed to the form, and that
  // happens before the form is installed.
  ApplicationObjectTest() {
    form.editor = editor.get();
    SetEditorHost(&form);
    SetMainForm(&form);
    editor->getRenderSettings()->setQuality(rqTextures);
  }
  // Runs before the members are destroyed, so the program-wide pointers do not outlive the form.
  // Emptying the makers drops lambdas that refer to a test's local variables.
  ~ApplicationObjectTest() override {
    SetMainForm(nullptr);
    SetEditorHost(nullptr);
    ApplicationMakers() = {};
  }

  // Every user-interface command once, in order.
  static void runCommands(IApplication* application) {
    bool answer = false;
    EXPECT_EQ(application->newProject(), S_OK);
    EXPECT_EQ(application->openProject(), S_OK);
    EXPECT_EQ(application->saveProject(), S_OK);
    EXPECT_EQ(application->saveProjectAs(), S_OK);
    EXPECT_EQ(application->centerView(), S_OK);
    EXPECT_EQ(application->browseLibrary("a.meb", 5, 4, answer), S_OK);
    EXPECT_TRUE(answer);
    EXPECT_EQ(application->setVisible(false), S_OK);
    // Reset after browseLibrary set it, so the true below must come from canClose. That call adds
    // no log entry, which is why eight calls leave seven entries.
    answer = false;
    EXPECT_EQ(application->canClose(answer), S_OK);
    EXPECT_TRUE(answer);
  }

  TRecordingMainForm form;
  // Declared before the editor, which is built on it. Members go in reverse order, so the editor
  // is destroyed while its box still exists.
  std::unique_ptr<TClearScrollbox> box = std::make_unique<TClearScrollbox>();
  std::unique_ptr<TPartsEditor> editor = std::make_unique<TPartsEditor>(box.get());
};

TEST_F(ApplicationObjectTest, TheInternalObjectRunsCommandsWithoutTouchingQualityOrEnabling) {
  const IPtr<IApplication> application = create_application_object();
  runCommands(application.get());
  EXPECT_EQ(form.log,
            (std::vector<std::string>{"cmd new q3", "cmd open q3", "cmd save q3", "cmd saveAs q3",
                                      "cmd center q3", "cmd library a.meb 5 4 q3", "cmd visible q3"}));
  EXPECT_FALSE(form.visible);
  // The count covers clients that went through Initialize; the internal object does not raise it.
  EXPECT_EQ(CQuor_Application::ClientCount(), 0);
}

TEST_F(ApplicationObjectTest, AClientLiftsItsModeAroundEveryCommandAFailingOneToo) {
  {
    const IPtr<CQuor_Application> client = make<CQuor_Application>(false);
    // The mode begins here and not at construction: a client that is made and dropped without this
    // call leaves the form untouched.
    client->Initialize();
    EXPECT_EQ(CQuor_Application::ClientCount(), 1);
    EXPECT_EQ(editor->getRenderSettings()->getQuality(), rqWireframe);
    EXPECT_FALSE(form.enabled);
    // Drops the entry that Initialize made when it disabled the window, so the next comparison
    // sees one command only.
    form.log.clear();

    EXPECT_EQ(client->newProject(), S_OK);
    // Quality rises before the window is enabled and falls before it is disabled, hence q3 on
    // "enable" and q0 on "disable".
    EXPECT_EQ(form.log, (std::vector<std::string>{"enable q3", "cmd new q3", "disable q0"}));
    form.log.clear();

    form.failCommands = true;
    // The form's exception reaches the caller as a status, and the mode is put back all the same.
    // Otherwise one failed command would leave the window enabled at full quality for the rest of
    // the client's life.
    EXPECT_EQ(client->centerView(), E_UNEXPECTED);
    EXPECT_EQ(form.log, (std::vector<std::string>{"enable q3", "cmd center q3", "disable q0"}));
    bool answer = true;
    // The answer goes in as true, so the false below shows that a failing call still writes its
    // output.
    EXPECT_EQ(client->browseLibrary("b", 1, 2, answer), E_UNEXPECTED);
    EXPECT_FALSE(answer);
    EXPECT_FALSE(form.enabled);
    EXPECT_EQ(editor->getRenderSettings()->getQuality(), rqWireframe);
    // Reading is no command: the mode stays.
    form.log.clear();
    bool visible = false;
    EXPECT_EQ(client->getVisible(visible), S_OK);
    EXPECT_TRUE(form.log.empty());
  }
  // The block has released the last reference. That alone ends the mode, without a separate
  // closing call.
  EXPECT_EQ(CQuor_Application::ClientCount(), 0);
  EXPECT_TRUE(form.enabled);
  EXPECT_EQ(editor->getRenderSettings()->getQuality(), rqTextures);
}

TEST_F(ApplicationObjectTest, AClientThatCannotRestoreTheWindowLogsItAndStillLeaves) {
  // Must be in place before the client goes: the failure arises during the release, which has no
  // status to return, so the log is where it shows.
  const testing::TLogCapture log;
  // One never initialised has nothing to leave.
  IPtr<CQuor_Application>(make<CQuor_Application>(false)) = nullptr;
  EXPECT_TRUE(form.log.empty());
  form.failEnabling = true;
  {
    const IPtr<CQuor_Application> client = make<CQuor_Application>(false);
    client->Initialize();
  }
  // The count falls even though enabling failed. If it did not, the next client would wait in
  // Initialize for one that no longer exists.
  EXPECT_EQ(CQuor_Application::ClientCount(), 0);
  EXPECT_NE(log.text().find("the window stays disabled"), std::string::npos);
}

TEST_F(ApplicationObjectTest, ASecondClientWaitsForTheFirstToGo) {
  IPtr<CQuor_Application> first = make<CQuor_Application>(false);
  first->Initialize();
  bool firstGone = false;
  // Runs from the event loop, so the first client can go only if the second one's Initialize
  // handles events while it waits.
  QTimer::singleShot(0, [&] {
    first = nullptr;
    firstGone = true;
  });
  const IPtr<CQuor_Application> second = make<CQuor_Application>(false);
  second->Initialize();
  EXPECT_TRUE(firstGone);
  // One and not two, because the first had left before the second entered. Its leaving enabled the
  // window, and the second disabled it again.
  EXPECT_EQ(CQuor_Application::ClientCount(), 1);
  EXPECT_FALSE(form.enabled);
}

TEST_F(ApplicationObjectTest, AnswersItsInterfacesWithOneTableAndTheLocaleAsAPart) {
  const IPtr<IApplication> application = create_application_object();
  for (const TGUID& iid : {IApplication::iid, IApplication1::iid, IHostServices::iid, IHostServices2::iid,
                           IHostServices3::iid, ILocale::iid, INamedValue::iid, IDispatch::iid})
    EXPECT_TRUE(Supports(application.get(), iid));
  EXPECT_FALSE(Supports(application.get(), IApplication2::iid));

  // The locale is a part with its own name and value, reached by a query on the application. A
  // query for INamedValue leads to the same name.
  const IPtr<ILocale> locale = query<ILocale>(application.get());
  EXPECT_EQ(locale->getName(), "locale");
  EXPECT_EQ(locale->getValue(), GetLanguageCode());
  EXPECT_EQ(query<INamedValue>(application.get())->getName(), "locale");
  // The part answers for the whole.
  EXPECT_EQ(query<IApplication>(locale.get()), application);
}

TEST_F(ApplicationObjectTest, HostServicesAreMadeOnceAndSettingsAndPluginListsAnew) {
  const IPtr<IApplication> application = create_application_object();
  const IPtr<IHostServices3> a = query<IHostServices3>(application.get());
  const IPtr<IHostServices3> b = query<IHostServices3>(application.get());
  // Asserted because the lines below dereference these services.
  ASSERT_TRUE(a && a->getDispatcher() && a->getNCSync() && a->getUI());
  EXPECT_EQ(a->getDispatcher(), b->getDispatcher());
  EXPECT_EQ(a->getNCSync(), b->getNCSync());
  EXPECT_EQ(a->getUI(), b->getUI());
  EXPECT_EQ(a->getFormatSettings(), InputFormatSettings);
  EXPECT_FALSE(Supports(a->getUI().get(), INUI1::iid));

  IPtr<ISettings> settings1, settings2;
  IPtr<IPluginList> list1, list2;
  EXPECT_EQ(application->getSettings(settings1), S_OK);
  EXPECT_EQ(application->getSettings(settings2), S_OK);
  EXPECT_EQ(application->getPluginList(list1), S_OK);
  EXPECT_EQ(application->getPluginList(list2), S_OK);
  ASSERT_TRUE(settings1 && list1);
  // Separate settings objects still agree with each other, since the values they show are
  // program-wide folder variables.
  EXPECT_NE(settings1, settings2);
  EXPECT_NE(list1, list2);
}

TEST_F(ApplicationObjectTest, ProjectObjectsRegistryKeyAndTheMakersOfOtherAreas) {
  const IPtr<IApplication> application = create_application_object();
  IPtr<IInterface> object;
  // Hands out the editor's own container, so the comparison is by identity.
  EXPECT_EQ(application->getProjectObject(object), S_OK);
  EXPECT_EQ(object, IPtr<IInterface>(static_cast<IInterface*>(editor->getContainer())));

  std::string key = "stale";
  EXPECT_EQ(application->getRegistryKey(key), S_OK);
  EXPECT_EQ(key, GetConfigurationKey(""));

  // Without their makers the project, user interface and price lists are not available.
  object = application;
  IPtr<IUserInterface> ui;
  EXPECT_EQ(application->getProject(object), E_NOTIMPL);
  // The variable held the application before the call. A failing getter clears its output, so a
  // caller that overlooks the status does not go on with an old object.
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(application->getUserInterface(ui), E_NOTIMPL);
  EXPECT_EQ(application->getPriceLists(object), E_NOTIMPL);

  TPartsEditor* asked = nullptr;
  // The maker receives the main form's editor, and its result is handed out unchanged. The
  // application serves here merely as an object whose identity is easy to compare.
  ApplicationMakers().project = [&](TPartsEditor* of) {
    asked = of;
    return IPtr<IInterface>(application);
  };
  EXPECT_EQ(application->getProject(object), S_OK);
  EXPECT_EQ(asked, editor.get());
  EXPECT_EQ(object, IPtr<IInterface>(application));

  // Without a main window nothing of it is reached.
  SetMainForm(nullptr);
  bool visible = true;
  EXPECT_EQ(application->getVisible(visible), E_UNEXPECTED);
  EXPECT_FALSE(visible);
  EXPECT_EQ(application->newProject(), E_UNEXPECTED);
  // The project from the maker is still in the variable, so the null below shows that this failure
  // clears it too.
  EXPECT_EQ(application->getProjectObject(object), E_UNEXPECTED);
  EXPECT_EQ(object, nullptr);
}

TEST_F(ApplicationObjectTest, ByNameEqualsTheTypedCall) {
  const IPtr<IApplication> application = create_application_object();
  const IPtr<IDispatch> dispatch = query<IDispatch>(application.get());
  std::string key;
  ASSERT_EQ(application->getRegistryKey(key), S_OK);
  // Names are found whatever their case, as "registrykey" and "BROWSELIBRARY" show. What the typed
  // call writes to its output parameter comes back as the result.
  EXPECT_EQ(dispatch->invoke(dispatch->getIDsOfNames("registrykey"), TInvokeKind::propertyGet, {}),
            TVariant(key));

  const TDispID visible = dispatch->getIDsOfNames("Visible");
  const TVariant hidden[] = {TVariant(false)};
  dispatch->invoke(visible, TInvokeKind::propertyPut, hidden);
  EXPECT_FALSE(form.visible);
  EXPECT_EQ(dispatch->invoke(visible, TInvokeKind::propertyGet, {}), TVariant(false));

  // Only the inputs are passed, in the order of the typed call: file, kind, tab. The answer
  // parameter is left out and becomes the returned true.
  const TVariant browse[] = {TVariant("a.meb"), TVariant(std::int32_t{2}), TVariant(std::int32_t{0})};
  EXPECT_EQ(dispatch->invoke(dispatch->getIDsOfNames("BROWSELIBRARY"), TInvokeKind::method, browse),
            TVariant(true));
  EXPECT_EQ(form.log.back(), "cmd library a.meb 2 0 q3");

  // A failure of the typed call comes out with its status.
  try {
    // A variant result has no room for a status, so the E_NOTIMPL of the typed getter travels in
    // an exception.
    dispatch->invoke(dispatch->getIDsOfNames("PriceLists"), TInvokeKind::propertyGet, {});
    ADD_FAILURE() << "no maker, no price lists";
  } catch (const EAutomationError& error) {
    EXPECT_EQ(error.getStatus(), E_NOTIMPL);
  }
}

// A plug-in of the older protocol when it has a name, else of the newer one; one may describe itself.
class TNamedPlugin final : public Implements<TSafeInterfacedObject, IPlugin, INPlugin, IPluginDescription> {
 public:
  explicit TNamedPlugin(std::string name) : _name(std::move(name)) {}
  HRESULT getName(std::string& name) override {
    name = _name;
    return S_OK;
  }
  HRESULT getInfo(std::int32_t index, std::string& text) override {
    // Leaves the text as it was, so an empty text after this failure must come from the caller's
    // side.
    if (index < 0) return E_INVALIDARG;
    text = _name + " " + std::to_string(index);
    return S_OK;
  }

 private:
  std::string _name;
};

// Answers IPlugin but not IPluginDescription, for the case where an info has no description to
// pass on.
class TUndescribedPlugin final : public Implements<TSafeInterfacedObject, IPlugin> {
 public:
  HRESULT getName(std::string& name) override {
    name = "plain";
    return S_OK;
  }
};

// Answers INPlugin alone, so the plug-in list must pass over it.
class TNewerPlugin final : public Implements<TSafeInterfacedObject, INPlugin> {};

TEST(PluginListTest, CountsTheRegisteredPluginsThatAnswerIPlugin) {
  // The plug-in list draws on the installed host; with none installed it is empty.
  const test::THostInstalled installed;
  // The built-ins' pattern: 19 plug-ins, the 1st, 4th, 7th, 13th and 17th of the older protocol.
  for (int row = 1; row <= 19; ++row) {
    const bool older = row == 1 || row == 4 || row == 7 || row == 13 || row == 17;
    // The casts give both branches one type. TNamedPlugin answers INPlugin as well, so the list
    // has to choose by the presence of IPlugin and not by the absence of INPlugin.
    installed.host->add(older ? static_cast<IInterface*>(make<TNamedPlugin>("p" + std::to_string(row)))
                              : static_cast<IInterface*>(make<TNewerPlugin>()));
  }
  const IPtr<IPluginList> list = make<CPluginList>();
  std::int32_t count = 0;
  EXPECT_EQ(list->count(count), S_OK);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(query<IVariantList>(list.get())->getCount(), 5);

  IPtr<IPluginInfo> info;
  // Valid indexes run from 0 to 4. Outside them the call succeeds with a null info, so callers
  // must test the pointer and not the status.
  EXPECT_EQ(list->item(count, info), S_OK);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(list->item(-1, info), S_OK);
  EXPECT_EQ(info, nullptr);

  std::vector<std::string> names;
  for (std::int32_t i = 0; i < count; ++i) {
    ASSERT_EQ(list->item(i, info), S_OK);
    std::string name;
    EXPECT_EQ(info->getName(name), S_OK);
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"p1", "p4", "p7", "p13", "p17"}));

  // The enumerator delivers the same infos.
  IPtr<IInterface> enumerator;
  EXPECT_EQ(list->_NewEnum(enumerator), S_OK);
  // One slot more than there are infos: Next cannot fill all six, so it answers S_FALSE with 5
  // fetched, and items[4] is the last one filled.
  TVariant items[6];
  std::uint32_t fetched = 0;
  EXPECT_EQ(query<IEnumVARIANT>(enumerator.get())->Next(6, items, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 5u);
  std::string last;
  items[4].as<IPtr<IPluginInfo>>()->getName(last);
  EXPECT_EQ(last, "p17");
}

TEST(PluginListTest, WithoutAHostTheListIsEmpty) {
  const IPtr<IPluginList> list = make<CPluginList>();
  // Starts at -1 so that the zero must have been written by the call.
  std::int32_t count = -1;
  IPtr<IPluginInfo> info;
  EXPECT_EQ(list->count(count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(list->item(0, info), S_OK);
  EXPECT_EQ(info, nullptr);
}

TEST(PluginInfoTest, HandsOutThePluginItselfAndItsDescription) {
  const IPtr<IPlugin> plugin = make<TNamedPlugin>("Finder");
  const IPtr<IPluginInfo> info = make<CPluginInfo>(plugin);
  // The query gives the plug-in's own pointer, not a wrapper around it.
  EXPECT_EQ(query<IPlugin>(info.get()), plugin);
  IPtr<IInterface> object;
  EXPECT_EQ(info->getPluginObject(object), S_OK);
  EXPECT_EQ(object, IPtr<IInterface>(plugin));

  std::string name, viaPlugin, text = "stale";
  EXPECT_EQ(info->getName(name), S_OK);
  EXPECT_EQ(query<IPlugin>(info.get())->getName(viaPlugin), S_OK);
  EXPECT_EQ(name, viaPlugin);
  EXPECT_EQ(info->getInfo(2, text), S_OK);
  EXPECT_EQ(text, "Finder 2");
  // The plug-in's failure status comes back as the info's.
  EXPECT_EQ(info->getInfo(-1, text), E_INVALIDARG);
  // The text still held "Finder 2" and the plug-in did not touch it, so the info itself clears it
  // on failure.
  EXPECT_EQ(text, "");

  // A missing description is no error: any of these indexes gives S_OK and an empty text.
  const IPtr<IPluginInfo> plain = make<CPluginInfo>(IPtr<IPlugin>(make<TUndescribedPlugin>()));
  for (std::int32_t index : {0, 1, 7}) {
    text = "stale";
    EXPECT_EQ(plain->getInfo(index, text), S_OK);
    EXPECT_EQ(text, "");
  }
  const IPtr<IDispatch> dispatch = query<IDispatch>(plain.get());
  EXPECT_EQ(dispatch->invoke(dispatch->getIDsOfNames("name"), TInvokeKind::propertyGet, {}),
            TVariant("plain"));
}

// A target that hears nothing in particular.
class TTarget final : public Implements<TSafeInterfacedObject, INamedObject> {
 public:
  std::string getName() override { return "target"; }
  std::string getCaption() override { return {}; }
};

TEST_F(ApplicationObjectTest, TheDispatcherIsTheProgramsEventRegistry) {
  const IPtr<IEventDispatcher> dispatcher =
      query<IHostServices>(create_application_object().get())->getDispatcher();
  const IPtr<INamedObject> source = make<TTarget>(), target = make<TTarget>();
  dispatcher->connect(source.get(), target.get());
  // Connecting through one side and disconnecting through the other succeeds only if both work on
  // the same registry.
  EXPECT_TRUE(DisconnectEvents(source.get(), target.get()));
  ConnectEvents(source.get(), target.get());
  EXPECT_TRUE(dispatcher->disconnect(source.get(), target.get()));
  // The pair is already gone, and false tells the caller that there was nothing to remove.
  EXPECT_FALSE(dispatcher->disconnect(source.get(), target.get()));
  EXPECT_TRUE(dispatcher->addListener(INamedObject::iid, target.get()));
  void* heard = nullptr;
  EXPECT_TRUE(dispatcher->getTargets(INamedObject::iid, source.get())->next(&heard));
  // The enumerator hands over a raw pointer with a reference that the caller owns. Adopting it
  // adds no second one, which would keep the target alive for good.
  EXPECT_EQ(IPtr<INamedObject>::adopt(static_cast<INamedObject*>(heard)), target);
  EXPECT_TRUE(RemoveEventListener(INamedObject::iid, target.get()));
  EXPECT_FALSE(dispatcher->removeListener(INamedObject::iid, target.get()));
}

TEST_F(ApplicationObjectTest, TheUserInterfaceServiceRefusesWhatIsNoEntityOrMaterial) {
  const IPtr<INUI> ui = make<CUI>();
  // Null is accepted here but refused by editMaterial, so callers cannot treat the two alike.
  EXPECT_NO_THROW(ui->showEntityProperties(nullptr));
  const IPtr<IInterface> plugin = make<TUndescribedPlugin>();
  EXPECT_THROW(ui->showEntityProperties(plugin.get()), EInvalidCast);
  EXPECT_THROW(ui->editMaterial(plugin.get()), EInvalidCast);
  EXPECT_THROW(ui->editMaterial(nullptr), EInvalidCast);
}

}  // namespace
}  // namespace quorix
