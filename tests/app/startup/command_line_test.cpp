/*
 * Checks which parameters count as switches, which one is taken as the file, and when the splash
 * screen is held back. A table feeds one command line per row through all the queries, and a
 * second test starts from main's arguments.
 */
#include "app/startup/command_line.h"

#include <gtest/gtest.h>

namespace quorix {
namespace {

TEST(CommandLine, SwitchesValuesAndTheFile) {
  const struct {
    std::vector<std::string> parameters;
    std::optional<std::string> file;
    // Expected answers to the queries below. With -software /OpenGL x b.sto both switches are set
    // and x is passed over as a value, leaving b.sto as the file.
    bool config, opengl, software, embedded, splash;
  } cases[] = {
      {{}, {}, false, false, false, false, true},
      {{"Кухня.sto"}, "Кухня.sto", false, false, false, false, true},
      {{"-config", "x.ini", "a.sto"}, "a.sto", true, false, false, false, true},
      {{"/CONFIG", "v", "/home/u/a.sto"}, "/home/u/a.sto", true, false, false, false, true},
      {{"-Embedding"}, {}, false, false, false, true, false},
      {{"-embedding"}, {}, false, false, false, true, true},
      {{"/Embedding"}, {}, false, false, false, true, true},
      {{"a.sto", "-Embedding"}, "a.sto", false, false, false, true, true},
      {{"-software", "/OpenGL", "x", "b.sto"}, "b.sto", false, true, true, false, true},
      {{"-opengl"}, {}, false, true, false, false, true},
      {{"-x", "a.sto", "b.sto"}, "a.sto", false, false, false, false, true},  // no value after others
      {{"-Embedding", "/SOFTWARE", "c.sto", "d.sto"}, "d.sto", false, false, true, true, false},
      {{"/configs", "e.sto"}, "/configs", false, false, false, false, true},  // a path, not a switch
      {{"-configs", "e.sto"}, "e.sto", false, false, false, false, true},
  };
  for (const auto& c : cases) {
    const TCommandLine line(c.parameters);
    const std::string trace = ::testing::PrintToString(c.parameters);
    EXPECT_EQ(line.getFileName(), c.file) << trace;
    EXPECT_EQ(line.hasSwitch("config"), c.config) << trace;
    // Asked in capitals although rows spell it -opengl and /OpenGL: the lookup ignores case.
    EXPECT_EQ(line.hasSwitch("OPENGL"), c.opengl) << trace;
    EXPECT_EQ(line.hasSwitch("software"), c.software) << trace;
    EXPECT_EQ(line.isEmbedded(), c.embedded) << trace;
    // Narrower than isEmbedded: the splash is held back only when the first parameter is exactly
    // -Embedding. Lower case, a slash or a later position still shows it.
    EXPECT_EQ(line.showsSplash(), c.splash) << trace;
  }
}

TEST(CommandLine, MainsArgumentsLeaveOutTheProgram) {
  const char* argv[] = {"/opt/quorix/quorix", "-opengl", "1", "План.sto"};
  const TCommandLine line(4, argv);
  EXPECT_EQ(line.getParameters(), (std::vector<std::string>{"-opengl", "1", "План.sto"}));
  // The 1 is passed over as the value of -opengl.
  EXPECT_EQ(line.getFileName(), "План.sto");
}

}  // namespace
}  // namespace quorix
