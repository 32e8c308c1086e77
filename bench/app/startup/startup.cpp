// How long the program takes from its start to the first frame of a project: an empty one and the
// frame benchmarks' 10,000-board project, against a bare Qt program's start to its first
// OpenGL frame in the same run. Each start is a new process in folders of its own, as a user's
// first start. Run under a display:
// xvfb-run -a -s "-screen 0 1280x1024x24" bench_app_startup_startup
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/render/gl/frame/bench_project.h"
#include "bench/support/gl_bench_main.h"
#include "core/base/byte_stream.h"
#include "core/stream/versions.h"
#include "prices/model/price_inf.h"
#include "prices/model/proj_inf.h"
#include "scene/entities/figures.h"
#include "scene/entities/property_list.h"
#include "scene/shapes/shapes.h"

extern char** environ;

namespace quorix::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

fs::path Scratch() {
  static const fs::path folder =
      fs::temp_directory_path() / ("quorix-bench-startup-" + std::to_string(::getpid()));
  return folder;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program folder with the binary and its shipped configuration, and fresh user folders.
fs::path FreshInstall() {
  static int count = 0;
  const fs::path root = Scratch() / ("run" + std::to_string(++count));
  fs::create_directories(root / "program");
  for (const char* folder : {"home", "config", "cache", "data"}) fs::create_directories(root / folder);
  fs::copy_file(QUORIX_BINARY, root / "program" / "quorix");
  fs::copy_file(fs::path(QUORIX_SOURCE_DIR) / "resources" / "quorix.ini", root / "program" / "quorix.ini");
  return root;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<std::string> args = arguments;
  std::vector<char*> argp, envp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argp[0], nullptr, nullptr, argp.data(), envp.data()) != 0) return -1;
  return pid;
}

// Seconds from the start of the program until its log shows the first frame; the program is then
// ended (not timed).
double TimeToFirstFrame(const std::string& project, benchmark::State& state) {
  const fs::path root = FreshInstall();
  const fs::path log = root / "unattended.log";
  std::vector<std::string> arguments = {(root / "program" / "quorix").string()};
  if (!project.empty()) arguments.push_back(project);
  const auto started = TClock::now();
  const pid_t pid =
      Spawn(arguments, {"HOME=" + (root / "home").string(), "XDG_CONFIG_HOME=" + (root / "config").string(),
                        "XDG_CACHE_HOME=" + (root / "cache").string(),
                        "XDG_DATA_HOME=" + (root / "data").string(), "QUORIX_UNATTENDED=" + log.string()});
  if (pid < 0) {
    state.SkipWithError("the program did not start");
    return 0;
  }
  double seconds = 0;
  while (true) {
    if (ReadFile(log).find("milestone frame") != std::string::npos) {
      seconds = std::chrono::duration<double>(TClock::now() - started).count();
      break;
    }
    if (::waitpid(pid, nullptr, WNOHANG) == pid || TClock::now() - started > 60s) {
      state.SkipWithError("the program drew no frame");
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return 0;
    }
    std::this_thread::sleep_for(1ms);
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  return seconds;
}

// The frame benchmarks' project: 10,000 boards on the floor of a room, seen in an axonometry.
const std::string& LargeSample() {
  static const std::string file = [] {
    RegisterVersionClasses();
    RegisterViewClasses();
    RegisterPropertySetFactory();
    RegisterGroupClass();
    RegisterShapeClasses();
    RegisterProjectInfoClasses();
    RegisterPriceInfoClasses();
    fs::create_directories(Scratch());
    const std::string name = (Scratch() / "large.sto").string();
    Project().container->saveToFile(name, false, true);
    return name;
  }();
  return file;
}

void BareGLStart(benchmark::State& state) {
  for (auto _ : state) {
    const auto started = TClock::now();
    const pid_t pid = Spawn({BARE_GL_BINARY}, {});
    int status = 0;
    ::waitpid(pid, &status, 0);
    state.SetIterationTime(std::chrono::duration<double>(TClock::now() - started).count());
  }
}

void EmptyProjectStart(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(TimeToFirstFrame("", state));
}

void LargeProjectStart(benchmark::State& state) {
  const std::string& sample = LargeSample();
  for (auto _ : state) state.SetIterationTime(TimeToFirstFrame(sample, state));
}

BENCHMARK(BareGLStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(EmptyProjectStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(LargeProjectStart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorix::bench

int main(int argc, char** argv) {
  using namespace quorix::bench;
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printTime("empty project to its first frame (target 1500 ms)", "EmptyProjectStart");
  reporter.printRatio("empty project / bare GL start", "EmptyProjectStart", "BareGLStart");
  reporter.printTime("10,000 elements to the first frame (target 2000 ms)", "LargeProjectStart");
  reporter.printRatio("10,000 elements / bare GL start", "LargeProjectStart", "BareGLStart");
  benchmark::Shutdown();
  std::error_code error;
  fs::remove_all(Scratch(), error);
  return 0;
}
