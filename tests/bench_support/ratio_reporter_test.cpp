/*
 * Feeds TRatioReporter hand-made benchmark runs and compares what it prints to standard output,
 * character for character. Each case gets a fresh reporter, which takes the reference, the figure
 * and a failed run through ReportRuns before Figures asks for the lines. The usual console report
 * goes to a string stream, so it does not mix with the captured output.
 */
#include "bench/support/ratio_reporter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace quorix::bench {
namespace {

using TRun = benchmark::BenchmarkReporter::Run;

// A run of ten iterations taking milliseconds each, or the aggregate of that name.
TRun MakeRun(const std::string& name, double milliseconds, const std::string& aggregate = {}) {
  TRun run;
  run.run_name.function_name = name;
  run.run_type = aggregate.empty() ? TRun::RT_Iteration : TRun::RT_Aggregate;
  run.aggregate_name = aggregate;
  if (aggregate == "cv") run.aggregate_unit = benchmark::kPercentage;
  run.iterations = 10;
  // The library keeps the total seconds of all iterations and divides by their number when it
  // reports: 6 ms become 6 * 10 / 1000 = 0.06 s in total, shown as 6.00 ms.
  run.real_accumulated_time = milliseconds * 10 / 1000;
  run.cpu_accumulated_time = run.real_accumulated_time;
  run.time_unit = benchmark::kMillisecond;
  return run;
}

std::string Figures(TRatioReporter& reporter) {
  testing::internal::CaptureStdout();
  reporter.printRatio("figure", "BM_Figure", "BM_Reference");
  // The failed run must add no line: the expected texts end after the ratio.
  reporter.printTime("failed", "BM_Failed");
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(RatioReporter, RepetitionsGiveTheMedianAndSingleRunsTheirTime) {
  struct Case {
    const char* what;
    std::vector<TRun> figure;
    const char* expected;
  };
  // The repeated runs 2, 3 and 10 have a mean of 5 and a median of 3. Taking the mean would print
  // a ratio of 2.50, and taking the last run 5.00.
  const std::vector<Case> cases = {
      {"one run", {MakeRun("BM_Figure", 6)}, "figure: 6.00 ms / 2.00 ms = 3.00\n"},
      // The aggregates come after the runs; the deviation, the last of the times, is no figure.
      {"repetitions",
       {MakeRun("BM_Figure", 2), MakeRun("BM_Figure", 3), MakeRun("BM_Figure", 10),
        MakeRun("BM_Figure", 5, "mean"), MakeRun("BM_Figure", 3, "median"),
        MakeRun("BM_Figure", 4.36, "stddev"), MakeRun("BM_Figure", 0.87, "cv")},
       "figure: 3.00 ms / 2.00 ms = 1.50\n"},
  };
  for (const Case& c : cases) {
    TRatioReporter reporter;
    std::ostringstream sink;
    reporter.SetOutputStream(&sink);
    reporter.SetErrorStream(&sink);
    reporter.ReportRuns({MakeRun("BM_Reference", 2)});
    reporter.ReportRuns(c.figure);
    TRun failed = MakeRun("BM_Failed", 1);
    failed.error_occurred = true;
    failed.error_message = "the result differs";
    reporter.ReportRuns({failed});
    EXPECT_EQ(Figures(reporter), c.expected) << c.what;
    // The console report still shows every run.
    EXPECT_NE(sink.str().find("BM_Figure"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace quorix::bench
