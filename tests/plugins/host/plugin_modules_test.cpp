/*
 * Loads prebuilt sample modules from a scratch folder and checks what the host makes of them. The
 * first test follows one good module through the global host: load, lookup, a call by name,
 * shutdown, unloading. The others drive CPluginModules directly and compare the list of failure
 * texts it returns. Plug-in objects run code that lives in the module, so each test lets go of
 * them before the module itself can be unloaded.
 */
#include "plugins/host/plugin_modules.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "automation/base/automated_object.h"
#include "core/base/exception_log.h"
#include "core/runtime/generators.h"
#include "plugins/host/plugin_host.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// A plug-ins folder of its own per test, removed afterwards.
class PluginModulesTest : public ::testing::Test {
 protected:
  PluginModulesTest() {
    // Process ID plus test name keeps parallel runs apart; the removal below clears what an
    // earlier run with the same ID may have left.
    folder = fs::temp_directory_path() / ("quorix-modules-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
  }
  ~PluginModulesTest() override {
    // Repeated here because a failed ASSERT leaves the test body before its own reset.
    SetPluginHost(nullptr);
    fs::remove_all(folder);
  }
  void copy(const std::string& module, const std::string& name) {
    // The mode becomes 0744 whatever the source file had. Only the owner may write, which the
    // loader accepts; the refusal test loosens it from there.
    fs::copy_file(fs::path(QUORIX_TEST_MODULES) / (module + ".plg"), folder / name);
    fs::permissions(folder / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  }
  std::string file(const std::string& name) const { return (folder / name).string(); }

  fs::path folder;
};

TEST_F(PluginModulesTest, ModuleIsFoundCalledByNameFinalisedAndClosed) {
  copy("sample_module_0", "sample.plg");
  std::vector<std::string> warnings;
  IPtr<IQuor_PluginHost> host = create_plugin_host(
      nullptr, folder.string(), [&](const std::string& text) { warnings.push_back(text); });
  SetPluginHost(host.get());
  host->registerBuiltins();
  EXPECT_TRUE(warnings.empty());
  // RTLD_NOLOAD maps nothing: it yields a handle only if the module is already resident, so a
  // non-null result proves the host loaded it. The handle adds a reference, which has to be closed
  // again or the last check could not see the module gone.
  void* loaded = ::dlopen(file("sample.plg").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(loaded, nullptr);
  const int* finalized = static_cast<const int*>(::dlsym(loaded, "quorix_sample_finalized"));
  ASSERT_NE(finalized, nullptr);
  ::dlclose(loaded);
  {
    // The block releases plugin and dispatch before shutdown, while the module's code is still
    // mapped.
    const IPtr<IPlugin> plugin = CPlugins<IPlugin>::getPlugin();
    ASSERT_TRUE(plugin);
    std::string name;
    EXPECT_EQ(plugin->getName(name), S_OK);
    EXPECT_EQ(name, "sample");
    const IPtr<IDispatch> dispatch = plugin.query<IDispatch>();
    ASSERT_TRUE(dispatch);
    const TVariant argument(std::int32_t{21});
    EXPECT_EQ(dispatch->invoke(dispatch->getIDsOfNames("Twice"), TInvokeKind::method, {&argument, 1}),
              TVariant(std::int32_t{42}));
  }
  const auto* quorHost = dynamic_cast<CQuor_PluginHost*>(host.get());
  ASSERT_EQ(quorHost->modules().modules().size(), 1u);
  EXPECT_EQ(quorHost->modules().modules()[0].version, "1.2");
  host->shutdown();
  // The counter lies inside the module, so it has to be read after shutdown but before the host is
  // dropped, which unmaps it.
  EXPECT_EQ(*finalized, 1);
  SetPluginHost(nullptr);
  host = nullptr;
  EXPECT_EQ(::dlopen(file("sample.plg").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(PluginModulesTest, RefusedModulesWarnAndOthersLoad) {
  // The failures are compared as an ordered list, and the letter prefixes fix that order.
  copy("sample_module_no_entry", "a_entry.plg");
  copy("sample_module_1", "b_abi.plg");
  copy("sample_module_2", "c_raises.plg");
  copy("sample_module_3", "d_nil.plg");
  copy("sample_module_4", "e_refused.plg");
  copy("sample_module_0", "f_good.plg");
  // Mode 0600 passes the permission check, so the refusal comes from the content.
  std::ofstream(folder / "g_text.plg") << "not a library\n";
  fs::permissions(folder / "g_text.plg", fs::perms::owner_read | fs::perms::owner_write);
  copy("sample_module_0", "h_writable.plg");
  ::chmod(file("h_writable.plg").c_str(), 0666);
  // 0764 differs from the accepted 0744 only in the group's write bit.
  copy("sample_module_0", "i_group.plg");
  ::chmod(file("i_group.plg").c_str(), 0764);
  // Another extension is passed over silently: no module and no warning.
  copy("sample_module_0", "j_other.txt");
  fs::create_symlink(fs::temp_directory_path(), folder / "k_outside.plg");

  SetExceptionLogging(false);
  const IPtr<IPluginHost> host = make<CPluginHost>();
  std::vector<std::string> failures;
  {
    CPluginModules modules;
    failures = modules.load(folder.string(), host.get());
    ASSERT_EQ(modules.modules().size(), 1u);
    EXPECT_EQ(modules.modules()[0].file, file("f_good.plg"));
    // The host outlives this block, so it must give up its plug-ins before modules is destroyed.
    host->removeAll();
  }
  SetExceptionLogging(true);
  const std::vector<std::string> expected = {
      "Модуль расширения a_entry.plg не загружен: нет точки входа",
      "Модуль расширения b_abi.plg не загружен: версия 7, требуется " + std::to_string(QUORIX_PLUGIN_ABI),
      "Модуль расширения c_raises.plg не загружен: ошибка при запуске: broken",
      "Модуль расширения d_nil.plg не загружен: не является модулем расширения",
      "Модуль расширения e_refused.plg не загружен: не является модулем расширения",
      "Модуль расширения g_text.plg не загружен: не является модулем расширения",
      "Модуль расширения h_writable.plg не загружен: небезопасные права доступа",
      "Модуль расширения i_group.plg не загружен: небезопасные права доступа",
      "Модуль расширения k_outside.plg не загружен: небезопасные права доступа",
  };
  EXPECT_EQ(failures, expected);
  EXPECT_EQ(PluginModulesWarning({"a", "b"}), "a\nb");
}

TEST_F(PluginModulesTest, MissingFolderLoadsNothing) {
  const IPtr<IPluginHost> host = make<CPluginHost>();
  CPluginModules modules;
  EXPECT_TRUE(modules.load(file("absent"), host.get()).empty());
  EXPECT_TRUE(modules.modules().empty());
}

}  // namespace
}  // namespace quorix
