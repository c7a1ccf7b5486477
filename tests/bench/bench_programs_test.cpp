// The benchmark programs as scripts/bench runs them: their main honours
// the library's output flags as the library's own main does, names the
// build (its type and commit) in every format and ends with 1 when a
// benchmark reported an error; the blur chain fails when it draws
// no frame and passes only drawing and checking one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using TestSupport::ProgramRun;
using TestSupport::runProgram;

ProgramRun runFixture(std::vector<std::string> flags) {
  flags.insert(flags.begin(), TAVREN_BENCH_MAIN_FIXTURE);
  return runProgram(flags, 60);
}

// The first and last characters that are not white space.
std::string ends(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \n"), last = text.find_last_not_of(" \n");
  return first == std::string::npos ? "" : std::string{text[first], text[last]};
}

TEST(BenchmarkProgramsTest, TheMainHonoursTheLibrarysOutputFlagsAndEndsWith1OnAnError) {
  struct Case {
    const char* what;
    std::vector<std::string> flags;
    int status;
    std::vector<std::string> shown, notShown;
  };
  const Case cases[] = {
      {"JSON",
       {"--benchmark_filter=BM_Passes", "--benchmark_format=json"},
       0,
       {"\"benchmarks\": [", "\"name\": \"BM_Passes/", "\"things\": 3", "\"build_type\": \"", "\"commit\": \""},
       {"\x1b"}},
      {"JSON with an error",
       {"--benchmark_filter=BM_Fails", "--benchmark_format=json"},
       1,
       {"\"error_occurred\": true", "the frame is wrong"},
       {}},
      {"CSV", {"--benchmark_filter=BM_Passes", "--benchmark_format=csv"}, 0, {"name,iterations,", "\"BM_Passes/"}, {}},
      {"the console into a pipe: no colour, counters in the row",
       {"--benchmark_filter=BM_Passes"},
       0,
       {"BM_Passes", "things=3"},
       {"\x1b"}},
      {"colour asked for", {"--benchmark_filter=BM_Passes", "--benchmark_color=true"}, 0, {"\x1b["}, {}},
      {"colour turned off, an error among the runs",
       {"--benchmark_color=false"},
       1,
       {"BM_Passes", "the frame is wrong"},
       {"\x1b"}},
      {"counters in columns",
       {"--benchmark_filter=BM_Passes", "--benchmark_counters_tabular=true"},
       0,
       {"things"},
       {"things="}},
      {"the list of benchmarks",
       {"--benchmark_list_tests=true"},
       0,
       {"BM_Passes/iterations:1\nBM_Fails/iterations:1\n"},
       {"Iterations"}},
      {"a flag the library does not know", {"--benchmark_no_such_flag=1"}, 1, {}, {"BM_Passes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramRun run = runFixture(c.flags);
    EXPECT_EQ(run.status, c.status) << run.output;
    for (const std::string& text : c.shown) EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
    for (const std::string& text : c.notShown) EXPECT_EQ(run.output.find(text), std::string::npos) << run.output;
  }
  // JSON is the whole output: one object.
  EXPECT_EQ(ends(runFixture({"--benchmark_format=json"}).output), "{}");
}

TEST(BenchmarkProgramsTest, TheMainWritesTheOutputFileInItsFormatAndStillEndsWith1OnAnError) {
  TestSupport::TempDir dir;
  const std::string file = (dir / "out.json").string();
  const ProgramRun run =
      runFixture({"--benchmark_out=" + file, "--benchmark_out_format=json", "--benchmark_color=false"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("BM_Passes"), std::string::npos) << "the console as well";
  const std::string written = TestSupport::readFile(file);
  EXPECT_EQ(ends(written), "{}");
  EXPECT_NE(written.find("\"name\": \"BM_Passes/"), std::string::npos) << written;
  EXPECT_NE(written.find("\"error_occurred\": true"), std::string::npos) << written;
}

TEST(BenchmarkProgramsTest, TheBlurChainFailsWhenItDrawsNoFrameAndTellsADrawnChainFromOneLeftOut) {
  // 5000 blurs widen the image to 16384 pixels a side: no frame in 2 s. Its
  // report is the library's, in the format asked for.
  const ProgramRun none = runProgram({TAVREN_BENCH_BLUR_CHAIN, "--blurs", "5000", "--draw-seconds", "2",
                                      "--play-seconds", "0", "--benchmark_format=json"},
                                     120);
  EXPECT_EQ(none.status, 1) << none.output;
  EXPECT_EQ(ends(none.output), "{}") << none.output;
  EXPECT_NE(none.output.find("\"error_occurred\": true"), std::string::npos) << none.output;
  EXPECT_NE(none.output.find("no frame drawn in 2 s"), std::string::npos) << none.output;
  const ProgramRun drawn = runProgram({TAVREN_BENCH_BLUR_CHAIN, "--blurs", "4", "--play-seconds", "2"}, 120);
  EXPECT_EQ(drawn.status, 0) << drawn.output;
  EXPECT_NE(drawn.output.find("BM_BlurChain"), std::string::npos) << drawn.output;
  EXPECT_NE(drawn.output.find("shown="), std::string::npos) << "played: " << drawn.output;
  EXPECT_NE(drawn.output.find("shown_heap_kept="), std::string::npos) << "played both sides: " << drawn.output;
  EXPECT_NE(drawn.output.find("drawn=1 "), std::string::npos) << drawn.output;
  // Far under the default budget the policy need not give back, and the
  // run says that its rule then compared the load alone.
  EXPECT_NE(drawn.output.find("nothing_given_back=1"), std::string::npos) << drawn.output;
  EXPECT_NE(drawn.output.find("left_out=0 "), std::string::npos) << drawn.output;
  EXPECT_EQ(drawn.output.find("ERROR"), std::string::npos) << drawn.output;
  // A budget that the chain's object does not fit: the frame without it is
  // a run of its own kind, labelled with the object the user was told of,
  // not a drawn frame.
  const ProgramRun leftOut = runProgram({TAVREN_BENCH_BLUR_CHAIN, "--filter", "ドロップシャドウ", "--blurs", "300",
                                         "--memory-limit-mb", "64", "--play-seconds", "0"},
                                        120);
  EXPECT_EQ(leftOut.status, 0) << leftOut.output;
  EXPECT_NE(leftOut.output.find("drawn=0 left_out=1 "), std::string::npos) << leftOut.output;
  EXPECT_NE(leftOut.output.find("left out: Layer1 : 四角形"), std::string::npos) << leftOut.output;
  EXPECT_EQ(leftOut.output.find("ERROR"), std::string::npos) << leftOut.output;
}

TEST(BenchmarkProgramsTest, TheBlurChainFailsPastItsResidentBoundAndRunsForMemoryAlone) {
  // Resident memory is held to the bound over the whole run.
  const ProgramRun past = runProgram(
      {TAVREN_BENCH_BLUR_CHAIN, "--blurs", "4", "--play-seconds", "0", "--resident-limit-mb", "16"}, 120);
  EXPECT_EQ(past.status, 1) << past.output;
  EXPECT_NE(past.output.find("past the bound of 0.02 GiB"), std::string::npos) << past.output;
  const ProgramRun under = runProgram(
      {TAVREN_BENCH_BLUR_CHAIN, "--blurs", "4", "--play-seconds", "0", "--resident-limit-mb", "8000"}, 120);
  EXPECT_EQ(under.status, 0) << under.output;
  EXPECT_NE(under.output.find("run_peak_GiB="), std::string::npos) << under.output;
  // A chain that does not complete in the time is a run of the memory it
  // held, labelled so; it fails only past the bound.
  const ProgramRun memory = runProgram({TAVREN_BENCH_BLUR_CHAIN, "--blurs", "5000", "--draw-seconds", "2",
                                        "--play-seconds", "0", "--memory-run", "--resident-limit-mb", "8000"},
                                       120);
  EXPECT_EQ(memory.status, 0) << memory.output;
  EXPECT_NE(memory.output.find("drawn=0 "), std::string::npos) << memory.output;
  EXPECT_NE(memory.output.find("not drawn in 2 s, a memory run"), std::string::npos) << memory.output;
  EXPECT_EQ(memory.output.find("ERROR"), std::string::npos) << memory.output;
}

}  // namespace
