/*
 * Checks that variables bound to a section and key travel to INI text and back. Tests bind
 * variables to an IConfiguration and call process with a reader, or let SaveConfigurationToINI and
 * LoadConfigurationFromINI work on a file. TAllKinds offers one variable per bound kind,
 * TPieceSettings a class stored property by property, and CTenthsConverter a custom text form. The
 * configuration works on the bound variables themselves, so they have to stay alive as long as it
 * may still be processed.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/config/config_configuration_impl.h"
#include "core/config/config_impl.h"
#include "core/config/config_processor_impl.h"
#include "core/config/ini_mapper.h"
#include "platform/program_files.h"
#include "support/temp_folder.h"

namespace quorix {
namespace {

// Stored as its ordinal, so the order of the values is part of the file format: welcome is written
// as 2.
enum class TStartup : std::uint8_t { newProject, lastProject, welcome };

// A settings class walked through its property table.
class TPieceSettings : public TPublished {
 public:
  std::int32_t getCount() const { return count; }
  void setCount(std::int32_t value) { count = value; }
  double getSize() const { return size; }
  void setSize(double value) { size = value; }
  std::string getName() const { return name; }
  void setName(const std::string& value) { name = value; }
  bool getStretch() const { return stretch; }
  void setStretch(bool value) { stretch = value; }
  TStartup getStartup() const { return startup; }
  void setStartup(TStartup value) { startup = value; }

  std::span<const TPropertyInfo> getPublishedProperties() const override {
    // Static, because the returned span only points at the table. The order here is the order in
    // which the entries are written.
    static constexpr TPropertyInfo properties[] = {
        PublishedProperty<&TPieceSettings::getCount, &TPieceSettings::setCount>("count"),
        PublishedProperty<&TPieceSettings::getSize, &TPieceSettings::setSize>("size"),
        PublishedProperty<&TPieceSettings::getName, &TPieceSettings::setName>("name"),
        PublishedProperty<&TPieceSettings::getStretch, &TPieceSettings::setStretch>("stretch"),
        PublishedProperty<&TPieceSettings::getStartup, &TPieceSettings::setStartup>("startup"),
    };
    return properties;
  }

  std::int32_t count = 3;
  double size = 0.8;
  std::string name = "доска";
  bool stretch = false;
  TStartup startup = TStartup::welcome;
};

// Stores a number as a count of tenths; refuses texts that are no number.
class CTenthsConverter final : public Implements<TSafeInterfacedObject, IVariableConverter> {
 public:
  std::string variable_to_string(const void* variable) override {
    // A variable of 4 is written as 40 and read back as 40 / 10 = 4; the integer division drops a
    // remainder, so 47 also gives 4.
    return std::to_string(*static_cast<const int*>(variable) * 10);
  }
  void string_to_variable(const std::string& text, void* variable) override {
    *static_cast<int*>(variable) = std::stoi(text) / 10;  // raises for a text that is no number
  }
};

// Every kind bound to one variable of its own.
struct TAllKinds {
  std::uint8_t byte = 200;
  std::uint8_t ord = 2;
  bool boolean = true;
  std::int32_t integer = -5;
  std::string string = "текст";
  float single = 0.1f;
  double dbl = 1e-6;
  long double extended = 1.5L;
  int custom = 4;
  TPieceSettings piece;

  IPtr<IConfiguration> bind() {
    IPtr<IConfiguration> c = CreateConfiguration();
    c->bind(&byte, "kinds", "byte", TVariableKind::varByte);
    c->bind(&ord, "kinds", "ord", TVariableKind::varOrd);
    c->bind(&boolean, "kinds", "boolean", TVariableKind::varBoolean);
    c->bind(&integer, "kinds", "integer", TVariableKind::varInteger);
    c->bind(&string, "kinds", "string", TVariableKind::varString);
    c->bind(&single, "kinds", "single", TVariableKind::varSingle);
    c->bind(&dbl, "kinds", "double", TVariableKind::varDouble);
    c->bind(&extended, "kinds", "extended", TVariableKind::varExtended);
    c->bind(&custom, "kinds", "custom", TVariableKind::varCustom, make<CTenthsConverter>());
    // With varClass the key turns into a prefix: each property gets an entry of its own, such as
    // piece.count in section general.
    c->bind(static_cast<TPublished*>(&piece), "general", "piece", TVariableKind::varClass);
    return c;
  }
};

TEST(Configuration, TheFirstBindingWinsWhateverTheCase) {
  std::int32_t first = 1;
  std::int32_t second = 2;
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  EXPECT_TRUE(configuration->bind(&first, "General", "Key", TVariableKind::varInteger));
  // Section and key are compared without case, so this pair is taken already; the call returns
  // false and second is never written.
  EXPECT_FALSE(configuration->bind(&second, "GENERAL", "key", TVariableKind::varInteger));
  const IPtr<IINI> ini = CreateFileINI("");
  ini->writeInteger("general", "KEY", 9);
  configuration->process(CreateINIReader(ini.get()).get());
  EXPECT_EQ(first, 9);
  EXPECT_EQ(second, 2);
}

TEST(Configuration, WritesEveryKindInItsTextForm) {
  testing::TTempFolder folder;
  TAllKinds kinds;
  const std::string path = folder.file("kinds.ini");
  SaveConfigurationToINI(kinds.bind().get(), path);
  TMemIniFile file(path);
  // The entries come back sorted by key, not in the order of binding. The float 0.1f is written
  // with 15 significant digits, which shows its binary value, and the custom 4 passes through the
  // converter as 40.
  EXPECT_EQ(file.readSectionValues("kinds"),
            (std::vector<std::string>{"boolean=1", "byte=200", "custom=40", "double=1E-6", "extended=1.5",
                                      "integer=-5", "ord=2", "single=0.100000001490116", "string=текст"}));
  EXPECT_EQ(file.readSectionValues("general"),
            (std::vector<std::string>{"piece.count=3", "piece.size=0.8", "piece.name=доска",
                                      "piece.stretch=0", "piece.startup=2"}));
}

TEST(Configuration, ReadsEveryKindAndKeepsWhatDoesNotConvert) {
  TAllKinds kinds;
  const IPtr<IINI> ini = CreateFileINI("");
  const std::pair<const char*, const char*> stored[] = {
      {"byte", "0x10"},      {"ord", "1"},           {"boolean", "0"},
      {"integer", "twelve"}, {"string", "другой"},   {"single", "1,5"},
      {"double", "1,2,3"},   {"extended", "-2.5e3"}, {"custom", "abc"},
  };
  // Each text tests a rule of conversion: 0x10 is read as hexadecimal 16, a comma counts as a
  // decimal point in 1,5, and an exponent is taken, so -2.5e3 gives -2500.
  for (const auto& [key, value] : stored) ini->writeString("kinds", key, value);
  for (const auto& [key, value] : {std::pair{"piece.count", "x"},
                                   {"piece.size", "0,018"},
                                   {"piece.name", ""},
                                   {"piece.stretch", "1"},
                                   {"piece.startup", "0"}}) {
    ini->writeString("general", key, value);
  }
  kinds.bind()->process(CreateINIReader(ini.get()).get());
  EXPECT_EQ(kinds.byte, 16);
  EXPECT_EQ(kinds.ord, 1);
  EXPECT_FALSE(kinds.boolean);
  EXPECT_EQ(kinds.integer, -5);  // no number: the default stays
  EXPECT_EQ(kinds.string, "другой");
  EXPECT_EQ(kinds.single, 1.5f);
  EXPECT_EQ(kinds.dbl, 1e-6);  // only the first comma is a point: no number
  EXPECT_EQ(kinds.extended, -2500.0L);
  EXPECT_EQ(kinds.custom, 4);  // the converter raised; the others were still read
  EXPECT_EQ(kinds.piece.count, 3);
  EXPECT_EQ(kinds.piece.size, 0.018);
  EXPECT_EQ(kinds.piece.name, "");
  EXPECT_TRUE(kinds.piece.stretch);
  EXPECT_EQ(kinds.piece.startup, TStartup::newProject);
}

TEST(Configuration, AMissingEntryKeepsTheVariable) {
  bool flag = true;
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  configuration->bind(&flag, "edit", "stretchArcs", TVariableKind::varBoolean);
  configuration->process(CreateINIReader(CreateFileINI("").get()).get());
  EXPECT_TRUE(flag);
}

TEST(Configuration, ANestedMappingPutsAConfigurationIntoOneSection) {
  const IPtr<IINI> file = CreateFileINI("");
  // The mapper folds section and key into one key of the fixed section: (StandardToolbar, left)
  // becomes StandardToolbar.left in default. Reads take the same way, but listing sections or keys
  // through the mapping yields nothing, although the entry is there.
  const IPtr<IINI> mapping = CreateINIMapping(file.get(), CreateNestedSectionMapper("default").get());
  mapping->writeInteger("StandardToolbar", "left", 12);
  EXPECT_EQ(file->readInteger("default", "StandardToolbar.left", 0), 12);
  EXPECT_EQ(mapping->readInteger("StandardToolbar", "left", 0), 12);
  EXPECT_TRUE(mapping->readSections().empty());
  EXPECT_TRUE(mapping->readSection("StandardToolbar").empty());
}

TEST(Configuration, TheProgramsFileKeepsWhatNobodyBoundAndADamagedOneLoads) {
  testing::TTempFolder folder;
  platform::SetProgramFolder(folder.path().string());
  platform::SetUserFilesFolder(folder.file("user"));
  const std::string name = platform::ProgramName() + ".ini";
  // The damaged line stands between a bound entry and a section nobody binds, so both sides of the
  // damage are checked: size by the load, phrase by the save.
  folder.write(name, "[general]\nsize=12\n\x01\x02[[\n[cipher]\nphrase=kept\n");
  // A save of the file that an earlier run did not live to finish.
  const pid_t gone = ::fork();
  // _exit leaves without running the test runner's exit handlers or flushing its buffers a second
  // time.
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // The leftover carries the id of the finished child, which waitpid has reaped by now; a zombie
  // would still hold its id. Loading removes the file and takes size from the real one.
  const std::string left = folder.write(name + ".~" + std::to_string(gone) + "-1.tmp", "[general]\nsi");
  std::int32_t size = 0;
  const IPtr<IConfiguration> configuration = CreateConfiguration();
  configuration->bind(&size, "general", "size", TVariableKind::varInteger);
  LoadConfigurationFromINI(configuration.get(), "");
  EXPECT_EQ(size, 12);
  EXPECT_FALSE(std::filesystem::exists(left));
  // Differs from the loaded 12, so the 13 found below can only come from the save. That save
  // rewrites the bound entry and carries phrase over from the old file.
  size = 13;
  SaveConfigurationToINI(configuration.get(), "");
  TMemIniFile saved(folder.file(name));
  EXPECT_EQ(saved.readString("general", "size", ""), "13");
  EXPECT_EQ(saved.readString("cipher", "phrase", ""), "kept");
  platform::SetProgramFolder("");
  platform::SetUserFilesFolder("");
}

}  // namespace
}  // namespace quorix
