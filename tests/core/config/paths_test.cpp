/*
 * Checks how folder paths are turned into stored text and back, which files count as lying inside
 * a folder, and how one ini file is merged into another. The collapse functions replace a known
 * folder by a placeholder such as %Furniture%, and the expand functions put the folder back. Both
 * directions use the current values of global folder variables, so a folder loaded from the
 * settings changes them together. The link and merge tests need real files and work in temporary
 * folders.
 */
#include "core/config/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/config_processor_impl.h"
#include "platform/program_files.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

// The folder variables are global, and one test below loads other values into them. The defaults
// are therefore set up before each test and again after it, so no change reaches the next test.
class Paths : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program folder must be set first, because init_default_folders derives the defaults from
    // it.
    platform::SetProgramFolder("/opt/App");
    init_default_folders();
  }
  void TearDown() override {
    platform::SetProgramFolder("");
    init_default_folders();
  }
};

TEST_F(Paths, DefaultFoldersLieBelowTheProgram) {
  // Folder variables end in a slash, so a relative name can be appended directly.
  EXPECT_EQ(FurnitureFolder, "/opt/App/Библиотека/Мебель/");
  EXPECT_EQ(MaterialTemplatesFolder, "/opt/App/Шаблоны/Материалы/");
  EXPECT_EQ(PluginsFolder, "/opt/App/plugins/");
  EXPECT_EQ(KnownFolders().size(), 12u);
  EXPECT_EQ(KnownFolders()[3].settingKey, "clipboard");
}

TEST_F(Paths, FoldsAndUnfoldsStoredPaths) {
  // Each path is folded, and the folded text is then unfolded. The way back is not always the
  // exact input: the known folder returns in its own spelling, so /opt/app/библиотека/МЕБЕЛЬ
  // becomes /opt/App/Библиотека/Мебель, and a slash at the end is dropped. The furniture folder
  // also lies below the program, yet its own placeholder wins over %Program%. A path outside the
  // known folders stays as it is.
  const struct {
    const char* path;
    const char* folded;
    const char* unfolded;
  } cases[] = {
      // Case is ignored, Cyrillic included.
      {"/opt/app/библиотека/МЕБЕЛЬ/Кухня/стол.meb", "%Furniture%Кухня/стол.meb",
       "/opt/App/Библиотека/Мебель/Кухня/стол.meb"},
      // No placeholder of its own: the program's.
      {"/opt/App/Шаблоны/Материалы/дуб.ini", "%Program%Шаблоны/Материалы/дуб.ini",
       "/opt/App/Шаблоны/Материалы/дуб.ini"},
      {"/opt/App/readme.txt", "%Program%readme.txt", "/opt/App/readme.txt"},
      {"/home/user/projects/", "/home/user/projects", "/home/user/projects"},
      {"/opt/App/Библиотека/Мебель/", "%Furniture%", "/opt/App/Библиотека/Мебель"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(collapse_path_variables(c.path), c.folded) << c.path;
    EXPECT_EQ(expand_path_variables(c.folded), c.unfolded) << c.folded;
  }
}

TEST_F(Paths, UnfoldsPathsStoredOnWindowsAndByOlderVersions) {
  // Backslashes become slashes, a separator after the placeholder is optional and is not doubled,
  // and the placeholder's case is ignored.
  const struct {
    const char* stored;
    const char* unfolded;
  } cases[] = {
      {"%Furniture%Кухня\\стол.meb", "/opt/App/Библиотека/Мебель/Кухня/стол.meb"},
      {"%Furniture%\\Кухня\\стол.meb", "/opt/App/Библиотека/Мебель/Кухня/стол.meb"},
      {"%furniture%/chair.meb", "/opt/App/Библиотека/Мебель/chair.meb"},
      {"%Material%oak.jpg", "/opt/App/Библиотека/Материалы/oak.jpg"},
      {"%Element%\\door.meb", "/opt/App/Библиотека/Элементы/door.meb"},
      {"%Program%\\plugins\\x.so", "/opt/App/plugins/x.so"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_path_variables(c.stored), c.unfolded) << c.stored;
  // Unlike expand_path_variables, this gives a folder with a slash at its end, the form the folder
  // variables have.
  EXPECT_EQ(expand_program_folder("%Program%plugins"), "/opt/App/plugins/");
  EXPECT_EQ(expand_program_folder("%Program%\\Библиотека\\Мебель"), "/opt/App/Библиотека/Мебель/");
  // Only %Program% is used here, even for the furniture folder, which collapse_path_variables
  // would store as %Furniture%. A folder stored through its own placeholder would refer to itself.
  EXPECT_EQ(collapse_program_folder("/opt/App/Библиотека/Мебель/"), "%Program%/Библиотека/Мебель");
  EXPECT_EQ(collapse_program_folder("/srv/library/"), "/srv/library");
}

TEST_F(Paths, AFolderChangedInTheSettingsChangesBothDirections) {
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  const IPtr<IVariableConverter> converter = CreateFolderConverter();
  // Binds each folder variable to its key. The converter translates between the stored text with
  // %Program% and the absolute path in the variable.
  for (const TKnownFolder& known : KnownFolders()) {
    configuration->bind(known.folder, "directories", std::string(known.settingKey), TVariableKind::varCustom,
                        converter.get());
  }
  const IPtr<IINI> ini = CreateFileINI("");
  ini->writeString("directories", "furnitures", "%Program%\\Мебель2");
  ini->writeString("directories", "projects", "/srv/projects");
  // The same bindings serve both directions: a reader passed to process fills the variables, and a
  // writer below stores them.
  configuration->process(CreateINIReader(ini.get()).get());
  EXPECT_EQ(FurnitureFolder, "/opt/App/Мебель2/");
  EXPECT_EQ(ProjectsFolder, "/srv/projects/");
  EXPECT_EQ(ElementsFolder, "/opt/App/Библиотека/Элементы/");  // not stored: the default stays
  // The new folder takes effect at once, with no further call to init_default_folders.
  EXPECT_EQ(expand_path_variables("%Furniture%стул.meb"), "/opt/App/Мебель2/стул.meb");
  EXPECT_EQ(collapse_path_variables("/srv/projects/a.sto"), "%Projects%a.sto");
  configuration->process(CreateINIWriter(ini.get()).get());
  // The value comes back with slashes even though it was stored with a backslash. The elements
  // folder, absent before, is now written with its default.
  EXPECT_EQ(ini->readString("directories", "furnitures", ""), "%Program%/Мебель2");
  EXPECT_EQ(ini->readString("directories", "elements", ""), "%Program%/Библиотека/Элементы");
}

TEST(RealFolder, LinksInsideTheFolderMayNotLeadOutOfIt) {
  namespace fs = std::filesystem;
  testing::TTempFolder folder;
  const std::string root = folder.file("Materials"), outside = folder.file("outside");
  fs::create_directories(root + "/wood");
  fs::create_directories(outside);
  folder.write("Materials/wood/oak.jpg", "x");
  folder.write("outside/secret.jpg", "x");
  fs::create_directory_symlink(outside, root + "/away");
  fs::create_symlink(outside + "/secret.jpg", root + "/wood/pine.jpg");
  fs::create_symlink(root + "/wood/oak.jpg", root + "/oak.jpg");
  // Creating a file through such a link would create it at the link's target, outside the root, so
  // a missing target is no reason to accept the path.
  fs::create_symlink(outside + "/none.jpg", root + "/dangling.jpg");
  // The root itself may be reached through a link. Both sides have to be resolved before
  // comparing, or the real path of oak.jpg would seem to lie elsewhere.
  fs::create_directory_symlink(root, folder.file("link-to-root"));
  struct Case {
    std::string root, path;
    bool inside;
  };
  // The last case has a root that does not exist, and nothing counts as inside it.
  for (const Case& c : std::vector<Case>{
           {root, root + "/wood/oak.jpg", true},
           {root, root + "/WOOD/Oak.JPG", true},      // found ignoring case
           {root, root + "/wood/new.jpg", true},      // not there yet: its folder is inside
           {root, root + "/oak.jpg", true},           // a link to a file inside
           {root, root + "/away/secret.jpg", false},  // through a linked folder
           {root, root + "/AWAY/secret.jpg", false},  // the same ignoring case
           {root, root + "/away/new.jpg", false},     // not there yet, in a folder outside
           {root, root + "/wood/pine.jpg", false},    // a linked file
           {root, root + "/dangling.jpg", false},     // a link that leads nowhere (yet)
           {root, outside + "/secret.jpg", false},
           {folder.file("link-to-root"), root + "/wood/oak.jpg", true},  // the root's own link
           {folder.file("none"), folder.file("none/a.jpg"), false},
       }) {
    EXPECT_EQ(LiesInsideRealFolder(c.root, c.path), c.inside) << c.path;
  }
}

TEST(MergeIniFile, AddsWhatTheTargetLacksAndDeletesTheSource) {
  testing::TTempFolder folder;
  const std::string source =
      folder.write("textures.default.ini", "[oak.jpg]\nxmm=300\nymm=300\n[pine.jpg]\nxmm=1\n");
  const std::string target = folder.write("textures.ini", "[OAK.jpg]\nXMM=500\n");
  merge_ini_file(source, target);
  EXPECT_FALSE(std::filesystem::exists(source));
  TMemIniFile merged(target);
  // The target's own value stays under its own spelling: XMM is 500, not 300. Only ymm, which it
  // lacked, is added to the section.
  EXPECT_EQ(merged.readSectionValues("oak.jpg"), (std::vector<std::string>{"XMM=500", "ymm=300"}));
  EXPECT_EQ(merged.readString("pine.jpg", "xmm", ""), "1");
  merge_ini_file(source, target);  // without a source nothing happens
  EXPECT_EQ(TMemIniFile(target).readSections().size(), 2u);
}

TEST(MergeIniFile, LeavesTheUsersProtectionInPlace) {
  testing::TTempFolder folder;
  namespace fs = std::filesystem;
  const std::string source = folder.write("textures.default.ini", "[oak.jpg]\nxmm=300\n");
  const std::string target = folder.write("textures.ini", "[a]\nk=v\n");
  fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // The target cannot be written, so the source has to survive; deleting it first would lose its
  // values.
  EXPECT_THROW(merge_ini_file(source, target), EFCreateError);
  EXPECT_EQ(testing::TTempFolder::read(target), "[a]\nk=v\n");
  EXPECT_TRUE(fs::exists(source));  // nothing merged, nothing lost

  fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
  // Deleting a file needs write access to its folder, not to the file, so the merge must look at
  // the source's own protection to leave it there.
  fs::permissions(source, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  merge_ini_file(source, target);
  EXPECT_EQ(TMemIniFile(target).readString("oak.jpg", "xmm", ""), "300");
  EXPECT_TRUE(fs::exists(source));  // a protected source stays
}

}  // namespace
}  // namespace quorix
