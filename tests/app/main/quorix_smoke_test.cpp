// The program as a user starts it: the binary in a program folder of its own, with its own home
// and XDG folders, answering its boxes through the unattended log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/stream/class_io.h"
#include "core/stream/streams.h"
#include "core/stream/versions.h"
#include "core/view/view3d.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "scene/cameras/figures_views.h"
#include "scene/container/figures_container.h"
#include "scene/dimensions/pimp_structure_dimensions.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/parts/parts_flat.h"
#include "scene/parts/room_info_impl.h"
#include "scene/shapes/shapes.h"
#include "support/temp_folder.h"

extern char** environ;

namespace quorix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Under the sanitizers the program starts several times slower.
constexpr auto kStartLimit = 120s;
constexpr auto kExitLimit = 20s;

// One child process and its folders. Calls go start, waitForLog, terminate, exitCode; the log and
// the error text can still be read after the end, for as long as the object lives. _pid is
// positive while a child is running or not yet reaped.
class QuorixRun {
 public:
  QuorixRun() {
    fs::create_directories(temp.path() / "program");
    // The program gets copies, so a test may damage or replace quorix.ini without touching the
    // source tree.
    fs::copy_file(QUORIX_BINARY, program("quorix"));
    fs::copy_file(fs::path(QUORIX_SOURCE_DIR) / "resources" / "quorix.ini", program("quorix.ini"));
    for (const char* folder : {"home", "config", "cache", "data"})
      fs::create_directories(temp.path() / folder);
  }
  ~QuorixRun() {
    // A test that stops at a failed assertion leaves its child running. It is killed and reaped
    // here, before the member temp is destroyed and its folder goes.
    if (_pid > 0) {
      ::kill(_pid, SIGKILL);
      ::waitpid(_pid, nullptr, 0);
    }
  }

  std::string program(const std::string& name) const { return temp.file("program/" + name); }
  std::string log() const { return testing::TTempFolder::read(temp.file("unattended.log")); }
  std::string errors() const { return testing::TTempFolder::read(temp.file("stderr.txt")); }

  // Starts the program with the arguments; display is "x11" (the test's own display, OpenGL),
  // "offscreen", "none", or an X display name such as ":7".
  void start(const std::vector<std::string>& arguments, const std::string& display) {
    std::vector<std::string> env;
    // Inherited entries that are set again below are dropped first, so that no name occurs twice.
    // The prefix XDG_ takes every variable of that family, not just the three given new values.
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      for (const char* drop : {"HOME=", "XDG_", "QT_QPA_PLATFORM=", "QUORIX_", "ASAN_OPTIONS="})
        if (entry.starts_with(drop)) goto skip;
      // With "none" nothing replaces these two, so the program finds no display. With ":7" a
      // DISPLAY of that value is added further down, and without WAYLAND_DISPLAY the toolkit
      // cannot turn to the desktop's own session instead.
      if (display != "x11" && display != "offscreen" &&
          (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=")))
        goto skip;
      env.push_back(entry);
    skip:;
    }
    env.push_back("HOME=" + temp.file("home"));
    env.push_back("XDG_CONFIG_HOME=" + temp.file("config"));
    env.push_back("XDG_CACHE_HOME=" + temp.file("cache"));
    env.push_back("XDG_DATA_HOME=" + temp.file("data"));
    env.push_back("QUORIX_UNATTENDED=" + temp.file("unattended.log"));
#if defined(QUORIX_ASAN)
    // The toolkit unloads its plugins before the leak checker runs, which then cannot tell their
    // allocations from ours; the units' own tests check for leaks, these runs for memory errors.
    env.push_back("ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0");
#endif
    if (display == "offscreen") env.push_back("QT_QPA_PLATFORM=offscreen");
    if (display.starts_with(":")) env.push_back("DISPLAY=" + display);
    std::vector<std::string> argv = {program("quorix")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of argv and env, so both vectors must be complete by
    // now and stay unchanged until the spawn. Each list ends with a null pointer, as exec expects.
    std::vector<char*> argp, envp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 0 reads from /dev/null, so the program cannot wait for terminal input. Descriptor
    // 2 goes to the file that errors() reads; standard output stays the test's own.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, temp.file("stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The error number is the return value here; errno is not used for it.
    const int failed = posix_spawnp(&_pid, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(failed, 0);
  }

  // Waits until the log holds the text; false when the program ended or the time ran out first.
  bool waitForLog(const std::string& text, std::chrono::seconds limit = kStartLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (log().find(text) != std::string::npos) return true;
      // The program may write the text and end between the read above and this check, so the log
      // is read once more before giving up.
      if (exited(0ms)) return log().find(text) != std::string::npos;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // The exit code once the program ended within the limit.
  std::optional<int> exitCode(std::chrono::milliseconds limit = kExitLimit) {
    if (!exited(limit)) return std::nullopt;
    // Three outcomes: no value while the program still runs at the limit, its own code from 0 to
    // 255 after a normal end, and -1 when a signal ended it. A crash therefore cannot pass for an
    // exit code.
    return WIFEXITED(_status) ? std::optional<int>(WEXITSTATUS(_status)) : std::optional<int>(-1);
  }

  void terminate() {
    ::kill(_pid, SIGTERM);
  }

  testing::TTempFolder temp;

 private:
  bool exited(std::chrono::milliseconds limit) {
    // A child already reaped, perhaps by waitForLog, counts as ended. Its _status was kept, so
    // exitCode can still report it.
    if (_pid <= 0) return true;
    const auto end = std::chrono::steady_clock::now() + limit;
    // The check comes before the clock, so a limit of 0 ms still asks once.
    do {
      if (::waitpid(_pid, &_status, WNOHANG) == _pid) {
        // Once reaped, the number may be given to another process, so it is forgotten and the
        // destructor sends no signal to it.
        _pid = -1;
        return true;
      }
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  pid_t _pid = -1;
  int _status = 0;
};

// A project of a few boards, written as a plain project stream.
std::string WriteSampleProject(const std::string& fileName) {
  // The registrations apply to the test's own process; the program started later has its own. They
  // may run several times in one process, as each test that needs a sample calls this function.
  RegisterVersionClasses();
  RegisterViewClasses();
  RegisterPropertySetFactory();
  RegisterGroupClass();
  RegisterShapeClasses();
  RegisterFlatShapeClass();
  RegisterRoomClass();
  RegisterProjectInfoClasses();
  RegisterPriceInfoClasses();
  RegisterViewFactory();
  RegisterDimensionFactories();
  TContainer* container = make<TContainer>(false);
  // The three boards stand at 0, 1000 and 2000 along the first coordinate.
  for (int i = 0; i < 3; ++i) {
    auto* board = static_cast<TEntity*>(TFlatShape::classInfo.createAt(i * 1000.0, 0, 0, TFace::Front));
    board->setOwner(container);
    board->setParent(container);
  }
  {
    // The inner block ends the stream before the function returns, so the caller and the started
    // program find a finished file.
    TFileStream file(fileName, TFileMode::fmCreate);
    container->saveToStream(file, FileWriteVersion, 0);
  }
  container->free();
  return fileName;
}

// The parameter is the display name handed to QuorixRun::start.
class QuorixSmoke : public ::testing::TestWithParam<const char*> {};

TEST_P(QuorixSmoke, OpensAProjectDrawsItAndEndsCleanlyOnSigterm) {
  QuorixRun run;
  const std::string sample = WriteSampleProject(run.temp.file("sample.sto"));
  run.start({sample}, GetParam());
  // SIGTERM is sent only after a frame is reported, so the test covers the end of a program in
  // full run and not of one still starting.
  ASSERT_TRUE(run.waitForLog("milestone frame")) << run.log() << run.errors();
  EXPECT_NE(run.log().find("milestone opened"), std::string::npos);
  // A line starting with "box " records a message box, so a sound project must open without one.
  EXPECT_EQ(run.log().find("box "), std::string::npos) << run.log();
  run.terminate();
  // Waiting for the exit first makes the log and the settings file final before the next two
  // checks read them.
  EXPECT_EQ(run.exitCode(), 0) << run.errors();
  EXPECT_NE(run.log().find("milestone shutdown"), std::string::npos);
  EXPECT_NE(testing::TTempFolder::read(run.program("quorix.ini")).find("[display]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Displays, QuorixSmoke, ::testing::Values("x11", "offscreen"));

TEST(QuorixStart, ADamagedProjectIsToldAndLeavesANewProject) {
  QuorixRun run;
  const std::string sample = WriteSampleProject(run.temp.file("sample.sto"));
  std::string bytes = testing::TTempFolder::read(sample);
  const std::size_t at = bytes.find("TFlatShape");
  ASSERT_NE(at, std::string::npos);
  // The name has ten letters, so offset 9 is its last: TFlatShape becomes TFlatShapX. The length
  // stays the same and the rest of the stream keeps its place, which leaves the unknown class as
  // the single damage.
  bytes[at + 9] = 'X';  // a class no program has
  // The temporary stream closes at the end of this statement, so the program started next reads
  // the changed bytes.
  std::ofstream(sample, std::ios::binary | std::ios::trunc) << bytes;
  run.start({sample}, "offscreen");
  ASSERT_TRUE(run.waitForLog("milestone frame")) << run.log() << run.errors();
  EXPECT_NE(run.log().find("box 0x10 1 Файл поврежден: " + sample), std::string::npos) << run.log();
  // A frame was drawn although no project was reported as opened.
  EXPECT_EQ(run.log().find("milestone opened"), std::string::npos);
  run.terminate();
  EXPECT_EQ(run.exitCode(), 0);
}

TEST(QuorixStart, WhatIsNoProjectFileIsToldWithoutHanging) {
  QuorixRun run;
  const std::string fifo = run.temp.file("pipe.sto");
  // Opening a pipe for reading normally blocks until a writer comes, and here none does. A program
  // that simply opened it would hang and the wait for the frame would fail.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& argument : {fifo, run.temp.file("home"), run.temp.file("missing.sto")}) {
    // Each argument gets a fresh program folder and log, so a box from one round cannot satisfy
    // the next. The outer run just supplies the three paths: a pipe, a folder and a name that does
    // not exist.
    QuorixRun one;
    one.start({argument}, "offscreen");
    ASSERT_TRUE(one.waitForLog("milestone frame")) << argument << one.log() << one.errors();
    EXPECT_NE(one.log().find("box 0x10"), std::string::npos) << argument << one.log();
    one.terminate();
    EXPECT_EQ(one.exitCode(), 0) << argument;
  }
}

TEST(QuorixStart, SettingsThatCannotBeWrittenAreNamedAndEndTheRunWithAFailure) {
  QuorixRun run;
  fs::remove(run.program("quorix.ini"));
  // A folder under the file's name cannot be opened for writing even by root, whereas a read-only
  // file would not stop root.
  fs::create_directory(run.program("quorix.ini"));
  run.start({}, "offscreen");
  ASSERT_TRUE(run.waitForLog("milestone frame")) << run.log() << run.errors();
  run.terminate();
  EXPECT_EQ(run.exitCode(), 1);
  EXPECT_NE(run.errors().find("quorix.ini"), std::string::npos) << run.errors();
}

TEST(QuorixStart, WithoutADisplayItSaysSoAndEnds) {
  QuorixRun run;
  run.start({}, "none");
  // A missing display gives 2, which keeps it apart from the 1 of unwritable settings or too few
  // colours.
  EXPECT_EQ(run.exitCode(), 2);
  EXPECT_NE(run.errors().find("no display"), std::string::npos) << run.errors();
}

// An X server of 256 colours, of the test's own. Other servers may start beside it at any moment,
// so it takes a display number of its own and is used only once it lives and takes connections.
class TEightBitDisplay {
 public:
  TEightBitDisplay() {
    // The process number spreads parallel runs over different displays: process 12345 starts at
    // 345 and tries up to 364. A name that is set ends the loop; one still empty after 20 tries
    // tells the test that no server came up.
    for (int number = 300 + ::getpid() % 300, tries = 0; tries < 20 && _name.empty(); ++number, ++tries) {
      const std::string display = std::to_string(number);
      std::vector<std::string> args = {"Xvfb",      ":" + display, "-screen", "0",
                                       "640x480x8", "-nolisten",   "tcp"};
      std::vector<char*> argp;
      for (std::string& a : args) argp.push_back(a.data());
      argp.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
      const int failed = posix_spawnp(&_pid, "Xvfb", &actions, nullptr, argp.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      // A server that cannot be started at all will not start under another number either, so the
      // name stays empty at once.
      if (failed != 0) return;
      if (serves(display)) {
        _name = ":" + display;
      } else {
        // Ends a server that runs but took no connection. One that serves() has already reaped has
        // _pid at -1, and then this does nothing.
        stop();
      }
    }
  }
  ~TEightBitDisplay() { stop(); }
  const std::string& name() const { return _name; }

 private:
  // Whether the server started takes a connection within a few seconds and still runs then (a
  // server whose number was taken ends at once, and the socket is another's).
  bool serves(const std::string& display) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // X servers listen on a Unix socket whose name ends in the display number.
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%s", display.c_str());
    // With 50 ms between attempts, 100 of them give the server about five seconds.
    for (int attempt = 0; attempt < 100; ++attempt) {
      if (::waitpid(_pid, nullptr, WNOHANG) == _pid) {
        _pid = -1;
        return false;
      }
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (connected) {
        // The pause gives a server that lost its number time to end. After it, 0 from waitpid
        // means that the child is still running, so the connection was to this one.
        std::this_thread::sleep_for(100ms);
        return ::waitpid(_pid, nullptr, WNOHANG) == 0;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  void stop() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGTERM);
    ::waitpid(_pid, nullptr, 0);
    _pid = -1;
  }

  pid_t _pid = -1;
  std::string _name;
};

TEST(QuorixStart, TooFewColoursAreToldAndNoWindowIsMade) {
  // Declared before the run and so destroyed after it: the server outlives the program that uses
  // it.
  const TEightBitDisplay display;
  ASSERT_FALSE(display.name().empty());
  QuorixRun run;
  run.start({}, display.name());
  // The program ends by itself during its start, with no milestone awaited before, so the longer
  // start limit applies here.
  EXPECT_EQ(run.exitCode(kStartLimit), 1) << run.errors();
  EXPECT_NE(run.log().find("box 0x10 1 Приложение требует включить графический режим 'High Color'."),
            std::string::npos)
      << run.log();
  EXPECT_EQ(run.log().find("milestone window"), std::string::npos);
}

}  // namespace
}  // namespace quorix
