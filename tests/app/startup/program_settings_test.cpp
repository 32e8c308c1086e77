/*
 * Checks how the settings are read at start-up and written at exit, against a table of every key.
 * Reading fills global variables from the program's ini file and, when that file turns the
 * registry on, from the machine's and then the user's store. Writing goes to the ini file or to
 * the user's store, and the config switch rewrites the ini file in full. The fixture moves all
 * these places into a temporary folder and puts the variables back afterwards, so that no test
 * sees another's values.
 */
#include "app/startup/program_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <utility>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/format_settings.h"
#include "core/config/ini_files.h"
#include "core/config/paths.h"
#include "platform/program_files.h"
#include "platform/registry_folders.h"
#include "render/gl/frame/gl_renderer_internal.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

using testing::TTempFolder;
namespace fs = std::filesystem;

// One expected setting. Values are compared as text, so the formatting of numbers counts: a
// default of 0.8 held in single precision appears as 0.800000011920929, while one held in double
// precision appears as 0.8.
struct TExpectedKey {
  const char* section;
  const char* key;
  const char* text;  // the default as the file holds it
  // True when an ordinary exit writes the key. The config switch writes the key either way.
  bool saved;
};

constexpr bool yes = true;
constexpr bool no = false;

// Every key with its default and whether exit writes it.
const TExpectedKey kKeys[] = {
    {"directories", "furnitures", "%Program%/Библиотека/Мебель", yes},
    {"directories", "elements", "%Program%/Библиотека/Элементы", yes},
    {"directories", "materials", "%Program%/Библиотека/Материалы", yes},
    {"directories", "clipboard", "%Program%/Другое", yes},
    {"directories", "projects", "%Program%/Проекты", yes},
    {"directories", "templates", "%Program%/Шаблоны/Проекты", yes},
    {"directories", "shapes", "%Program%/Формы", yes},
    {"directories", "prices", "%Program%/Цены", yes},
    {"directories", "shapeTemplates", "%Program%/Шаблоны/Формы", yes},
    {"directories", "materialTemplates", "%Program%/Шаблоны/Материалы", yes},
    {"directories", "plugins", "%Program%/plugins", no},
    {"directories", "environments", "%Program%/environments", no},

    {"general", "default.piece.size", "0.8", yes},
    {"general", "default.piece.thickness", "0.018", yes},
    {"general", "autorestore", "1", yes},
    {"general", "autosave", "0", yes},
    {"general", "autosave.interval", "5", yes},
    {"general", "default.room", "1", no},
    {"general", "default.room.size.length", "6", no},
    {"general", "default.room.size.width", "4", no},
    {"general", "default.room.size.height", "3", no},
    {"general", "prices.netto", "0", no},
    {"general", "library.cache.size", "500", no},
    {"general", "library.mode", "3", no},
    {"general", "library.lines", "1", no},
    {"general", "library.transparency", "1", no},
    {"general", "library.antialias", "1", no},
    {"general", "library.background", "0", no},
    {"general", "default.VAT", "0", no},
    {"general", "library.defaultexporttab", "2", no},
    {"general", "developersmode", "0", no},
    {"general", "splashscreen", "1", no},
    {"general", "library.iconsize", "48", yes},
    {"general", "library.viewstyle", "0", yes},
    {"general", "library.browser", "1", yes},
    {"general", "library.quickload", "1", no},
    {"general", "library.browser.enabled", "1", no},
    {"general", "library.browser.height", "30", no},
    {"general", "library.showroot", "0", no},
    {"general", "library.autorefresh", "1", no},
    {"general", "library.selectionborder", "1", no},
    {"general", "lastpricelist", "", yes},
    {"general", "startup", "0", yes},
    {"general", "lastproject", "", yes},
    {"general", "useshapetemplates", "1", no},
    {"general", "help.commandline", "", no},
    {"general", "library.tab [0].order", "0", no},
    {"general", "library.tab [1].order", "1", no},
    {"general", "library.tab [2].order", "5", no},
    {"general", "library.tab [3].order", "2", no},
    {"general", "library.tab [4].order", "3", no},
    {"general", "library.tab [5].order", "4", no},
    {"general", "library.tab [0].name", "", no},
    {"general", "library.tab [1].name", "", no},
    {"general", "library.tab [2].name", "", no},
    {"general", "library.tab [3].name", "", no},
    {"general", "library.tab [4].name", "", no},
    {"general", "library.tab [5].name", "", no},

    {"display", "details", "12", no},
    {"display", "light.shade", "20", no},
    {"display", "light.BIAS", "5", no},
    {"display", "light.ambient", "10", no},
    {"display", "oversample.colors", "4", no},
    {"display", "oversample.textures", "4", no},
    {"display", "oversample.shadows", "3", no},
    {"display", "subsample.colors", "4", no},
    {"display", "subsample.textures", "2", no},
    {"display", "subsample.shadows", "2", no},
    {"display", "alphaBuffer", "1", no},
    {"display", "antialias.txtMagFilter", "1", no},
    {"display", "triangulation", "0", no},
    {"display", "border.align", "0", no},
    {"display", "border.vibrant", "1", no},
    {"display", "dimension.arrow.kind", "0", no},
    {"display", "dimension.arrow.size", "15", no},
    {"display", "dimension.helperlines", "1", no},
    {"display", "dimensionFont.name", "Arial", yes},
    {"display", "dimensionFont.size", "10", yes},
    {"display", "labelFont.name", "Arial", yes},
    {"display", "labelFont.size", "10", yes},
    {"display", "gamma", "100", no},
    {"display", "lines.color", "0", no},
    {"display", "lines.antialias.filter.strength", "1", no},
    {"display", "lines.antialias.filter.width", "16", no},
    {"display", "clip.distance", "0.5", yes},
    {"display", "labels.showDimesions", "0", no},
    {"display", "shadowMap.radius", "1", no},
    {"display", "shadowMap.resolution", "2", no},
    {"display", "drawingScaleList", "10;20;25;30;40;50;100", no},
    {"display", "focus", "0.8", yes},
    {"display", "mode", "3", yes},
    {"display", "axes", "0", yes},
    {"display", "simplify", "0", yes},
    {"display", "labels", "0", yes},
    {"display", "dimensions", "0", yes},
    {"display", "grid", "1", yes},
    {"display", "hidden", "1", yes},
    {"display", "background", "0", yes},
    {"display", "lines", "0", yes},
    {"display", "transparency", "0", yes},
    {"display", "shading", "1", yes},
    {"display", "shadowMap", "0", yes},
    {"display", "antialias", "1", yes},
    {"display", "reflections", "0", yes},
    {"display", "opengl.use", "1", yes},
    {"display", "opengl.show", "0", yes},
    {"display", "transparency.forced", "0.800000011920929", no},
    {"display", "transparency.cutoff", "0.200000002980232", no},
    {"display", "transparency.gamma", "1.5", no},
    {"display", "dimensions.colors", "clBlue;clLime;clRed;$00888800;$00008888;$00880088;", no},
    {"display", "dimensions.alpha.background", "0.6", no},
    {"display", "dimensions.alpha.shadow", "0.2", no},

    {"edit", "stretchArcs", "0", no},
    {"edit", "grid.x", "0.5", yes},
    {"edit", "grid.y", "0.5", yes},
    {"edit", "grid.z", "0.5", yes},
    {"edit", "HandleSize", "3", yes},
    {"edit", "snap.x", "0.1", yes},
    {"edit", "snap.y", "0.1", yes},
    {"edit", "snap.z", "0.1", yes},
    {"edit", "noLightWarning", "1", no},
    {"edit", "3DCursor", "1", no},
    {"edit", "persistentDragDrop", "1", no},
    {"edit", "undo.capacity", "20", no},
    {"edit", "undo.delta", "1", no},
    {"edit", "undo.path", "", no},
    {"edit", "followFocus.Steps", "3", no},
    {"edit", "SnapToGrid", "0", yes},
    {"edit", "followFocus", "0", yes},
    {"edit", "cloneAtPlace", "1", no},

    {"print", "shadowMap.radius", "1", no},
    {"print", "shadowMap.resolution", "1", no},
    {"print", "resolution", "300", no},
    {"print", "lines.color", "0", no},
    {"print", "lines.antialias.filter.strength", "2", no},
    {"print", "lines.antialias.filter.width", "16", no},
    {"print", "leftMargin", "1000", yes},
    {"print", "topMargin", "1000", yes},
    {"print", "rightMargin", "1000", yes},
    {"print", "bottomMargin", "1000", yes},
    {"print", "landscape", "1", yes},

    {"export", "shadowMap.radius", "1", no},
    {"export", "shadowMap.resolution", "2", no},

    {"info", "prompt", "1", no},
    {"info", "print", "1", yes},
    {"info", "print.frame", "1", yes},
    {"info", "print.align", "3", yes},
    {"info", "print.comments", "1", no},
    {"info", "print.price", "0", no},
    {"info", "infoFont.name", "Arial", no},
    {"info", "infoFont.size", "8", no},
    {"info", "comboCapacity", "25", no},
    {"info", "IDMask", "", no},

    {"report", "commentsMask", "", no},
    {"report", "cutList.showGroup", "0", yes},
    {"report", "cutList.showPaths", "1", yes},
    {"report", "useList.showPaths", "1", yes},
    {"report", "cutPlugIn", "", yes},
    {"report", "useList.materialNames", "0", no},
    {"report", "leftMargin", "1000", yes},
    {"report", "topMargin", "1000", yes},
    {"report", "rightMargin", "1000", yes},
    {"report", "bottomMargin", "1000", yes},
    {"report", "landscape", "0", yes},

    {"shapeEditor", "snapToNodes", "1", yes},
    {"shapeEditor", "grid", "1", yes},
    {"shapeEditor", "background", "1", yes},
    {"shapeEditor", "dimensions", "1", yes},
    {"shapeEditor", "angles", "1", yes},
    {"shapeEditor", "arcRadiuses", "1", yes},
    {"shapeEditor", "arcAngles", "1", yes},
    {"shapeEditor", "grid.resolution", "100", no},
    {"shapeEditor", "snap.distance", "6", no},
    {"shapeEditor", "angle.textRadius", "40", no},
    {"shapeEditor", "angle.arcRadius", "20", no},
    {"shapeEditor", "GDIArcs", "1", no},
    {"shapeEditor", "exFeatures", "0", no},
    {"shapeEditor", "leftMargin", "1000", yes},
    {"shapeEditor", "topMargin", "1000", yes},
    {"shapeEditor", "rightMargin", "1000", yes},
    {"shapeEditor", "bottomMargin", "1000", yes},
    {"shapeEditor", "landscape", "1", yes},

    {"opengl", "mirrorsmode", "2", no},
    {"opengl", "linesmode", "0", no},
    {"opengl", "cglights", "1", no},
    {"opengl", "mipmapsize", "1024", no},
    {"opengl", "shadowmapsize", "1024", no},
    {"opengl", "define", "", no},
    {"opengl", "noSemitrasparenceOnReflections", "0", no},
    {"opengl", "shadowmap.znear", "0.2", no},
    {"opengl", "shadowmap.far", "10", no},

    {"features", "useregistry", "0", no},
    {"features", "sphere", "0", no},
    {"features", "selection_buttons", "0", no},
    {"features", "lockposition", "0", no},
    {"features", "lefthand", "0", no},

    {"units", "input.style", "decimal", no},
    {"units", "input.units", "mm", no},
    {"units", "input.showUnits", "0", no},
    {"units", "input.truncate", "1", no},
    {"units", "input.upround", "1", no},
    {"units", "input.precision", "0", no},
    {"units", "reports.style", "decimal", no},
    {"units", "reports.units", "m", no},
    {"units", "reports.showUnits", "1", no},
    {"units", "reports.truncate", "1", no},
    {"units", "reports.upround", "1", no},
    {"units", "reports.precision", "2", no},
};

using TKeySet = std::set<std::pair<std::string, std::string>>;

// Gathers the section and key pairs of a file without their values, so that one set comparison
// finds both absent and surplus keys. The comparison is exact, so light.BIAS and light.bias would
// be two keys.
TKeySet KeysOf(TMemIniFile& ini) {
  TKeySet keys;
  for (const std::string& section : ini.readSections()) {
    for (const std::string& key : ini.readSection(section)) keys.emplace(section, key);
  }
  return keys;
}

// With savedOnly this is the set an ordinary exit writes; without it, every key that can be bound.
TKeySet ExpectedKeys(bool savedOnly) {
  TKeySet keys;
  for (const TExpectedKey& k : kKeys) {
    if (!savedOnly || k.saved) keys.emplace(k.section, k.key);
  }
  return keys;
}

// The settings roots, the program folder and the user's files in a folder of the test's own; every
// bound variable is back at what it held before when the test ends.
class ProgramSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The roots come first, because the default folders set up below are worked out from them.
    platform::SetProgramFolder(folder.file("program"));
    platform::SetUserFilesFolder(folder.file("user"));
    platform::SetRegistryFolders(folder.file("etc"), folder.file("home"));
    // The folder has to exist before a test runs: one of them puts a symbolic link straight into
    // it, and create_symlink makes no parent folders.
    fs::create_directories(folder.file("program"));
    // Created before the first BindSettings call and released in TearDown after the last one, so
    // the format settings exist whenever settings are bound.
    CreateDefaultFormatSettings();
    init_default_folders();
    // The settings live in global variables, so their values are put on file before the test
    // changes them. This comes after init_default_folders so that the folder settings are part of
    // the snapshot.
    SaveConfigurationToINI(BindSettings(CreateConfiguration().get(), 0).get(), snapshot.file("before.ini"));
  }
  void TearDown() override {
    // Loaded while the program folder is still this test's, so that %Program% in the snapshot
    // stands for the same folder as when it was saved.
    LoadConfigurationFromINI(BindSettings(CreateConfiguration().get(), 0).get(), snapshot.file("before.ini"));
    ReleaseDefaultFormatSettings();
    platform::SetProgramFolder("");
    platform::SetUserFilesFolder("");
    platform::SetRegistryFolders("", "");
    // Comes after the roots are reset, so that the folder variables do not go on pointing into the
    // temporary folder.
    init_default_folders();
  }

  std::string iniFile() const { return folder.file("program/quorix.ini"); }
  // Both stores are ini files with the same relative path, one under the user's root and one under
  // the machine's.
  std::string userStore() const { return folder.file("home/Orvek/Quor.ini"); }
  std::string machineStore() const { return folder.file("etc/Orvek/Quor.ini"); }

  // Every bound setting as a file of mode 0 holds it.
  TMemIniFile allSettings() const {
    const std::string path = folder.file("all.ini");
    // An earlier copy is removed first, so that a key left in it cannot pass for one just written.
    // The damaged file test comes through here three times.
    fs::remove(path);
    SaveConfigurationToINI(BindSettings(CreateConfiguration().get(), 0).get(), path);
    return TMemIniFile(path);
  }

  void expectDefaults() const {
    // Goes by way of a save instead of reading the variables, so the check covers both the values
    // held and the text they are written as.
    TMemIniFile all = allSettings();
    // The sets are compared as well as the values, because the loop below would not notice a bound
    // key that has no row in the table.
    EXPECT_EQ(KeysOf(all), ExpectedKeys(false));
    for (const TExpectedKey& k : kKeys) {
      // The fallback text keeps an absent key apart from one whose default is empty, such as
      // general/lastproject.
      EXPECT_EQ(all.readString(k.section, k.key, "(missing)"), k.text) << k.section << "/" << k.key;
    }
  }

  // Kept apart from the folder the tests fill, so nothing a test writes or removes there can touch
  // the snapshot.
  TTempFolder snapshot;
  TTempFolder folder;
};

TEST_F(ProgramSettingsTest, EveryKeyHasItsDefaultAfterAnEmptyFile) {
  ReadProgramSettings(folder.write("program/quorix.ini", ""));
  expectDefaults();
}

TEST_F(ProgramSettingsTest, ExitWritesExactlyTheSavedKeysAndPageSetups) {
  ReadProgramSettings("");  // no file at all
  // An empty name stands for quorix.ini in the program folder, and false for an exit without the
  // config switch.
  WriteProgramSettings("", false);
  ASSERT_TRUE(fs::exists(iniFile()));
  TMemIniFile written(iniFile());
  EXPECT_EQ(KeysOf(written), ExpectedKeys(true));
  // features/useregistry is 0 by default, so the user's store is not even created.
  EXPECT_FALSE(fs::exists(userStore()));
}

TEST_F(ProgramSettingsTest, ExitKeepsTheTextOfEditedKeysItDoesNotSave) {
  // Four cases in one file: a valid value of a key that exit does not save, an unreadable value, a
  // saved key, and a section that the settings do not know.
  folder.write("program/quorix.ini",
               "[opengl]\nmirrorsmode=1\n[general]\nsplashscreen=perhaps\n[display]\ngrid=0\n"
               "[own]\nnote=kept\n");
  ReadProgramSettings("");
  EXPECT_EQ(MirrorsMode, 1);
  EXPECT_TRUE(ProgramSettings.general.splashScreen);  // unreadable: the default stays
  EXPECT_FALSE(ProgramSettings.display.grid);
  // Changed after reading, so that the file must go from 0 to 1 for this key while the others keep
  // their text.
  ProgramSettings.display.grid = true;
  WriteProgramSettings("", false);
  TMemIniFile written(iniFile());
  EXPECT_EQ(written.readString("opengl", "mirrorsmode", ""), "1");
  // The variable holds the default, true, yet the file keeps the user's word: exit does not write
  // this key, so it does not replace the text either.
  EXPECT_EQ(written.readString("general", "splashscreen", ""), "perhaps");
  EXPECT_EQ(written.readString("own", "note", ""), "kept");
  EXPECT_EQ(written.readString("display", "grid", ""), "1");
}

// Three layers are read in turn, each overriding only the keys it holds: the ini file, the
// machine's store, then the user's store.
TEST_F(ProgramSettingsTest, WithTheRegistryTheStoresWinAndExitWritesOnlyTheUserStore) {
  const std::string file = folder.write("program/quorix.ini",
                                        "[features]\nuseregistry=1\n[display]\nmode=1\naxes=1\nsimplify=1\n");
  folder.write("etc/Orvek/Quor.ini", "[display]\nmode=2\naxes=2\n");
  folder.write("home/Orvek/Quor.ini", "[display]\nmode=4\n");
  ReadProgramSettings("");
  // mode goes 1, 2, 4 through the three layers. axes stops at 2 because the user's store lacks it,
  // and simplify stays at the file's 1 because neither store has it.
  EXPECT_EQ(ProgramSettings.display.mode, 4);
  EXPECT_EQ(ProgramSettings.display.axes, 2);
  EXPECT_EQ(ProgramSettings.display.simplify, 1);

  // Both files are captured after reading and before writing, so a difference can only come from
  // the exit.
  const std::string fileBefore = TTempFolder::read(file);
  const std::string machineBefore = TTempFolder::read(machineStore());
  // Gives the exit a changed value to write. It has to end up in the user's store, although the
  // value it replaces came from the ini file.
  ProgramSettings.display.simplify = 2;
  WriteProgramSettings("", false);
  EXPECT_EQ(TTempFolder::read(file), fileBefore);
  EXPECT_EQ(TTempFolder::read(machineStore()), machineBefore);
  TMemIniFile user(userStore());
  // Already in the store before the exit, and still there after it.
  EXPECT_EQ(user.readString("display", "mode", ""), "4");
  EXPECT_EQ(user.readString("display", "simplify", ""), "2");
  EXPECT_EQ(user.readString("display", "details", "(missing)"), "(missing)");  // not saved at exit
}

TEST_F(ProgramSettingsTest, TheConfigSwitchDeletesTheUserStoreAndRewritesTheWholeFile) {
  // The file is a link: deleting it removes the link, never the file it points to.
  const std::string elsewhere = folder.write("elsewhere.ini", "[features]\nuseregistry=1\n");
  fs::create_symlink(elsewhere, iniFile());
  folder.write("etc/Orvek/Quor.ini", "[display]\naxes=2\n");
  folder.write("home/Orvek/Quor.ini", "[display]\nmode=4\n");
  // Reads through the link, so useregistry=1 in the target brings both stores in.
  ReadProgramSettings("");
  const std::string machineBefore = TTempFolder::read(machineStore());
  // The true argument is the config switch: the user's store goes away and its values move into
  // the ini file.
  WriteProgramSettings("", true);

  EXPECT_FALSE(fs::exists(userStore()));
  EXPECT_EQ(TTempFolder::read(machineStore()), machineBefore);
  EXPECT_EQ(TTempFolder::read(elsewhere), "[features]\nuseregistry=1\n");
  // symlink_status looks at the entry itself. A plain status would follow a link and report its
  // target as a regular file, so a link left in place would pass.
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(iniFile())));
  TMemIniFile written(iniFile());
  // The whole set this time, including keys an ordinary exit leaves out.
  EXPECT_EQ(KeysOf(written), ExpectedKeys(false));
  // Came from the user's store, which is now deleted: the value survives because it was read into
  // memory before the exit. axes likewise carries over from the machine's store, which stays as it
  // was.
  EXPECT_EQ(written.readString("display", "mode", ""), "4");
  EXPECT_EQ(written.readString("display", "axes", ""), "2");
  EXPECT_EQ(written.readString("features", "useregistry", ""), "1");
}

TEST_F(ProgramSettingsTest, AFailedWriteNamesWhatCouldNotBeWritten) {
  // A path that runs through a regular file cannot be created whatever rights the tests run with,
  // whereas a read-only folder would not stop a privileged user.
  const std::string blocker = folder.write("blocker", "a file where a folder should be");
  ReadProgramSettings("");
  EXPECT_THROW(WriteProgramSettings(blocker + "/quorix.ini", false), ESettingsWriteError);
  // Both kinds of exit have to report the failure, the one that updates the file and the one that
  // rewrites it.
  EXPECT_THROW(WriteProgramSettings(blocker + "/quorix.ini", true), ESettingsWriteError);
}

TEST_F(ProgramSettingsTest, ADamagedFileKeepsEveryDefault) {
  std::string garbage;
  // The multiplier is odd, so each run of 256 steps yields every byte value once, zero bytes and
  // line ends included. The sequence starts 0, 239, 222 and repeats 16 times. It is the same on
  // each run, so a failure can be repeated.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) % 256);
  // Ten binary megabytes of digits give mode a number far beyond any integer type, so its default
  // of 3 has to stay. The second long line is all equals signs and so has no key name.
  const std::string longLine =
      "[display]\nmode=" + std::string(10 << 20, '7') + "\n[opengl]\n" + std::string(10 << 20, '=') + "\n";
  // Nothing is reset between the two texts, so a value wrongly taken from the first would also
  // show after the second.
  for (const std::string& text : {garbage, longLine}) {
    ReadProgramSettings(folder.write("program/quorix.ini", text));
    expectDefaults();
  }
  // The file has to go first, since a directory cannot be made where a file stands. Reading a path
  // that is a directory must then leave the defaults and throw nothing.
  fs::remove(iniFile());
  fs::create_directories(iniFile());
  ReadProgramSettings(iniFile());
  expectDefaults();
}

TEST_F(ProgramSettingsTest, FoldersAreReadFromProgramPlaceholdersAndOtherFolders) {
  ReadProgramSettings(folder.write("program/quorix.ini",
                                   "[directories]\nprojects=%Program%\\Проекты\nprices=/srv/prices/\n"));
  // The placeholder is expanded, the backslash becomes a slash and a closing slash is added, so
  // that file names can be appended directly.
  EXPECT_EQ(ProjectsFolder, platform::ProgramFolder() + "Проекты/");
  EXPECT_EQ(PricesFolder, "/srv/prices/");
  TMemIniFile all = allSettings();
  // Saving turns this round: the program folder becomes the placeholder again and the closing
  // slash is dropped. /srv/prices lies outside that folder and stays an absolute path.
  EXPECT_EQ(all.readString("directories", "projects", ""), "%Program%/Проекты");
  EXPECT_EQ(all.readString("directories", "prices", ""), "/srv/prices");
}

}  // namespace
}  // namespace quorix
