/*
 * Checks a settings store that is addressed like the Windows registry but kept in ini files. The
 * third part of a key path names the file, deeper parts become section names, and the root key
 * selects the system's or the user's folder. Loading a configuration applies the system's file and
 * then the user's, while saving touches the user's file only. The debug switches read the same
 * store, asking the user's scope first.
 */
#include "core/config/registry.h"

#include <gtest/gtest.h>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/debug_switches.h"
#include "platform/program_files.h"
#include "platform/registry_folders.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

// The store's folders are global, so each test redirects them into its own temporary folder.
// TearDown resets them while that folder still exists, since members are destroyed later.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetRegistryFolders(folder.file("etc"), folder.file("home")); }
  void TearDown() override { platform::SetRegistryFolders("", ""); }

  testing::TTempFolder folder;
};

TEST_F(SettingsStore, SystemValuesFirstThenTheUsersSavedToTheUsersOnly) {
  const std::string machine = folder.write("etc/Orvek/quorix.ini", "[general]\na=1\nb=1\n");
  folder.write("home/Orvek/quorix.ini", "[General]\nB=2\n");
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t c = 7;
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  configuration->bind(&a, "general", "a", TVariableKind::varInteger);
  configuration->bind(&b, "general", "b", TVariableKind::varInteger);
  // Neither file has a value for c, so loading leaves its initial 7 alone.
  configuration->bind(&c, "general", "c", TVariableKind::varInteger);
  LoadConfigurationFromRegistry(configuration.get(), "quorix");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);  // the user's value wins
  EXPECT_EQ(c, 7);

  SaveConfigurationToRegistry(configuration.get(), "quorix");
  EXPECT_EQ(testing::TTempFolder::read(machine), "[general]\na=1\nb=1\n");
  TMemIniFile user(folder.file("home/Orvek/quorix.ini"));
  // Saving stores each bound variable, also a, whose value came from the system's file. B keeps
  // its spelling and place, and the new keys follow it.
  EXPECT_EQ(user.readSectionValues("general"), (std::vector<std::string>{"B=2", "a=1", "c=7"}));

  DeleteConfigurationFromRegistry("quorix");
  EXPECT_FALSE(std::filesystem::exists(folder.file("home/Orvek/quorix.ini")));
  EXPECT_TRUE(std::filesystem::exists(machine));
}

TEST_F(SettingsStore, TheSystemScopeIsReadOnly) {
  TRegistryIniFile system(HKEY_LOCAL_MACHINE, "Software\\Orvek\\quorix");
  // The refusal comes at the write call itself, without waiting for updateFile, and creates no
  // folder.
  EXPECT_THROW(system.writeString("general", "a", "1"), ERegistryException);
  EXPECT_THROW(system.eraseSection("general"), ERegistryException);
  EXPECT_FALSE(std::filesystem::exists(folder.file("etc")));
}

TEST_F(SettingsStore, KeysAreSectionsAndTwoWritersKeepEachOthersWork) {
  TRegistryIniFile settings(HKEY_CURRENT_USER, "Software\\Orvek\\quorix");
  // The part after the third becomes a prefix, so the section toolbars of this object is
  // desktop\toolbars in the shared file.
  TRegistryIniFile desk(HKEY_CURRENT_USER, "Software\\Orvek\\quorix\\desktop\\");
  settings.writeString("general", "startup", "2");
  desk.writeString("toolbars", "count", "9");
  settings.updateFile();
  // Both objects were opened before either was saved. This save must therefore add its changes to
  // the file as it is now, or the startup value just written would be lost.
  desk.updateFile();
  TMemIniFile file(folder.file("home/Orvek/quorix.ini"));
  EXPECT_EQ(file.readSections(), (std::vector<std::string>{"general", "desktop\\toolbars"}));
  EXPECT_EQ(file.readString("DESKTOP\\Toolbars", "count", ""), "9");

  TRegistryIniFile again(HKEY_CURRENT_USER, "software\\orvek\\quorix");
  // Only the first level of a section name is listed, so desktop\toolbars shows up as desktop.
  EXPECT_EQ(again.readSections(), (std::vector<std::string>{"general", "desktop"}));
  EXPECT_EQ(again.readString("desktop\\toolbars", "count", ""), "9");
  // Erasing a section also removes those below it, here desktop\toolbars.
  again.eraseSection("Desktop");
  again.updateFile();
  EXPECT_EQ(TMemIniFile(folder.file("home/Orvek/quorix.ini")).readSections(),
            std::vector<std::string>{"general"});
}

TEST_F(SettingsStore, AKeysOwnValuesAndTheUsersScopeFirst) {
  folder.write("etc/Orvek/Debug.ini", "[Debug]\nexceptionLogging=1\nPSM=1\n");
  folder.write("home/Orvek/Debug.ini", "[Debug]\nPSM=0\n");
  EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, "Software\\Orvek\\Debug", "exceptionlogging"), "1");
  EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, "Software\\Orvek\\Debug", "PSM"), "0");
  // A read asks only the scope it is given. The system's file has this value, but there is no
  // fallback to it.
  EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, "Software\\Orvek\\Debug", "exceptionLogging"), std::nullopt);
  EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, "Software\\Orvek\\Missing", "PSM"), std::nullopt);
}

TEST_F(SettingsStore, TheDebugSwitchesReadTheStore) {
  folder.write("etc/Orvek/Debug.ini", "[Debug]\nexceptionLogging=1\nPSM=0x101\nVSSM=4294967295\n");
  folder.write("home/Orvek/Debug.ini", "[debug]\nPSM=2\nSelectionMode=on\n");
  SetDebugValueReader(CreateRegistryDebugValueReader().get());
  EXPECT_EQ(ReadDebugSwitch("PSM", 9), 2);  // the user's first
  EXPECT_EQ(ReadDebugSwitch("exceptionLogging", 0), 1);
  EXPECT_EQ(ReadDebugValue(TRootKey::rkLocalMachine, "PSM"), 0x101u);
  EXPECT_EQ(ReadDebugValue(TRootKey::rkLocalMachine, "VSSM"), 0xFFFFFFFFu);
  EXPECT_EQ(ReadDebugSwitch("SelectionMode", 7), 7);  // no number: missing
  EXPECT_EQ(ReadFPUControlWord(4927), 4927);
  // Without a user's file the system's value is found. The change shows at the next read, so the
  // switches are not cached.
  platform::SetRegistryFolders(folder.file("etc"), folder.file("nobody"));
  EXPECT_EQ(ReadDebugSwitch("PSM", 9), 1);  // the system's 0x101, its low byte
}

TEST_F(SettingsStore, KeyPathsCannotLeaveTheStore) {
  // The parts of a key become folder, file and section names. Too few parts, an empty part, "..",
  // a slash inside a part or a start other than Software is therefore refused.
  for (const char* path :
       {"Software\\Orvek", "Software\\Orvek\\..\\x", "Software\\Orvek\\a/b", "System\\Orvek\\x",
        "Software\\..\\quorix", "Software\\Orvek\\\\x", "\\Software\\Orvek\\x"}) {
    EXPECT_THROW(TRegistryIniFile(HKEY_CURRENT_USER, path), ERegistryException) << path;
  }
  EXPECT_EQ(GetConfigurationKey("quorix"), "Software\\Orvek\\quorix");
  EXPECT_EQ(GetConfigurationKey(""), "Software\\Orvek\\" + platform::ProgramName());
}

}  // namespace
}  // namespace quorix
