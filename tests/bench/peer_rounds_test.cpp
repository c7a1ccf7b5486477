// The rounds of the comparison with the peers, fed timings as a changing
// load gives them: rounds that a load can give are kept, however noisy or
// long their start-up; a round with a value that no machine gives is
// refused with every reason and run again, and its values reach no median;
// a steady rate that needs more cores than exist is refused alone; the
// headline is CPU time a frame and whole-run rates over the longer run,
// the differences of the runs beside it, and the best peer by each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "peer_rounds.h"

namespace {

using PeerRounds::Run;
using PeerRounds::Table;
using PeerRounds::Timing;

constexpr unsigned kCores = 8;

// 120 frames and then 240, taking the wall and CPU seconds given.
Timing rounds(double onceWall, double twiceWall, double onceCpu = 10, double twiceCpu = 19) {
  return {{120, onceWall, onceCpu}, {240, twiceWall, twiceCpu}};
}

// A side at 12 frames/s steady after a start-up of 1 s, 0.075 cpu-s/frame.
const Timing kSteady = rounds(11, 21);

// What a stream printed, as text.
struct Printed {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&text, &size);
  ~Printed() {
    if (file) std::fclose(file);
    std::free(text);
  }
  std::string str() {
    std::fflush(file);
    return std::string(text, size);
  }
};

std::FILE* nowhere() {
  static std::FILE* file = std::fopen("/dev/null", "w");
  return file;
}

// Rows of timings, one a round played, the last again once they are out.
struct Scripted {
  std::vector<std::vector<Timing>> rows;
  std::size_t played = 0;
  std::vector<Timing> operator()() { return rows[std::min(played++, rows.size() - 1)]; }
};

TEST(PeerRoundsTest, OnlyRunsThatNoLoadGivesAreRefused) {
  struct Case {
    const char* what;
    Timing timing;
    bool refused;
    double load = 2;
  };
  const Case cases[] = {
      {"a start-up and steady frames", kSteady, false},
      {"a start-up of nothing", rounds(10, 20), false},
      {"a negative start-up: the second run slowed by the load", rounds(5, 12), false},
      {"a start-up of most of the first run", rounds(44, 54, 62, 122), false},
      {"the second run no longer than the first: sped up by the load", rounds(10, 10), false},
      {"the second run a little shorter, within the noise", rounds(10, 8), false},
      {"10 and then 13 frames/s", rounds(12, 240 / 13.0), false},
      {"twice the frames for 1.3 times the CPU time: a start-up, and a load that eased", rounds(11, 21, 10, 13), false},
      {"twice the frames for 1.05 times the CPU time", rounds(11, 21, 10, 10.5), true},
      {"twice the frames for 3.5 times the CPU time", rounds(11, 21, 10, 35), true},
      {"the second run 5 times slower at a load of 50", rounds(11, 105), false, 50},
      {"twice the frames in half the time", rounds(10, 5), true},
      {"twice the frames for half the CPU time", rounds(11, 21, 10, 5), true},
      {"twice the frames for 0.76 times the CPU time", rounds(11, 21, 10, 7.6), true},
      {"twice the frames for the same CPU time", rounds(11, 21, 10, 10), true},
      {"a time that is not a number", rounds(10, std::nan("")), true},
      {"a CPU time that is not a number", rounds(10, 20, std::nan("")), true},
      {"a run of no time", rounds(0, 20), true},
      {"a negative CPU time", rounds(10, 20, -1, 19), true},
      {"a run of no CPU time", rounds(10, 20, 0, 19), true},
      {"the CPU time of 15 cores in a run", rounds(2, 4, 30, 40), true},
      {"the CPU time of 8 cores, all busy", rounds(2, 4, 16, 32), false},
      {"a wall time read 1,000 times too long", rounds(11, 21000), true},
      {"a wall time read 1,000 times too long at a load of 50", rounds(11, 21000), true, 50},
      {"a run 5 times slower at a load of 2", rounds(11, 105), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> why = c.timing.refusals({kCores, c.load});
    EXPECT_EQ(!why.empty(), c.refused) << (why.empty() ? "" : why.front());
  }
  // Every reason is given, each run's, with the run's values.
  const std::vector<std::string> both = rounds(std::nan(""), 20, 10, 1000).refusals({kCores, 2});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0], "120 frames in nan s for 10.00 CPU-seconds: a time that is not a number");
  EXPECT_EQ(both[1], "240 frames in 20.00 s for 1000.00 CPU-seconds: 50.0 cores' worth, more than 8 cores have");
  EXPECT_EQ(rounds(11, 21, 10, 0).refusals({kCores, 2}),
            std::vector<std::string>{"240 frames in 21.00 s for 0.00 CPU-seconds: a time of zero or less"});
  EXPECT_EQ(rounds(11, 21, 10, 11).refusals({kCores, 2}),
            std::vector<std::string>{
                "240 frames took 11.00 CPU-seconds, 1.10 times its half's (120 frames, 10.00): not 1.20 to 3.00 times"});
  EXPECT_EQ(rounds(11, 21000).refusals({kCores, 50}),
            std::vector<std::string>{
                "240 frames in 21000.00 s for 19.00 CPU-seconds: less than one busy thread gets at load 50.0 on 8 cores"});
}

// A side's pace in a run: the cores it keeps busy and a frame's CPU time.
struct Pace {
  double cores, cpuPerFrame;
};

// 120 frames and then 240 after a start-up of the CPU time given, each run
// at its pace.
Timing paced(double startUpCpu, Pace first, Pace second) {
  const auto run = [&](int frames, const Pace& pace) {
    const double cpu = startUpCpu + frames * pace.cpuPerFrame;
    return Run{frames, cpu / pace.cores, cpu};
  };
  return {run(120, first), run(240, second)};
}
Timing paced(double startUpCpu, Pace pace) { return paced(startUpCpu, pace, pace); }

// Rounds as the sides gave them here at loads of 5 to 60, down to a side
// of one busy thread at its share of the cores, are kept; the same rounds
// with a value no machine gives are refused: 2N frames for 1.02 times the
// CPU time of N, 9.9 cores' worth of CPU time on 8, and at a load of 30
// and more a CPU time read at 1/20 of the truth.
TEST(PeerRoundsTest, RoundsAsTheLoadGivesThemAreKeptAndTheSameWithAnImpossibleValueRefused) {
  struct Truthful {
    const char* what;
    Timing timing;
    double load;  // the highest read around the round
  };
  const Truthful truthful[] = {
      {"ours at load 5", paced(0.1, {5, 0.055}), 5},
      {"FFmpeg at load 5", paced(1.2, {2, 0.31}), 5},
      {"melt at load 15, a start-up of a fifth of its first run, its frames' CPU time 1.3 times less in the longer",
       paced(12, {3, 0.4}, {3, 0.4 / 1.3}), 15},
      {"ours at load 30, and at 12 for the longer run", paced(0.1, {1.2, 0.07}, {2.5, 0.06}), 30},
      {"melt at load 30", paced(2.5, {2.2, 0.5}), 30},
      {"FFmpeg at load 45, and at 60 for the longer run, its frames' CPU time 1.3 times",
       paced(1.5, {0.8, 0.41}, {0.5, 0.53}), 60},
      {"melt at load 60", paced(3, {1.2, 0.55}), 60},
      {"one busy thread at its share of the cores at load 60", paced(0, {8 / 61.0, 0.5}), 60},
      {"one busy thread at load 45, read as 30 as the load lags", paced(0, {8 / 46.0, 0.5}), 30},
  };
  struct Fault {
    const char* what;
    double fromLoad;
    Timing (*make)(Timing);
  };
  const Fault faults[] = {
      {"240 frames for 1.02 times the CPU time of 120", 0,
       [](Timing t) {
         t.twice.cpu = 1.02 * t.once.cpu;
         return t;
       }},
      {"9.9 cores' worth of CPU time", 0,
       [](Timing t) {
         for (PeerRounds::Run* run : {&t.once, &t.twice}) run->cpu = 9.9 * run->wall;
         return t;
       }},
      {"the CPU time read at 1/20 of the truth", 30,
       [](Timing t) {
         for (PeerRounds::Run* run : {&t.once, &t.twice}) run->cpu /= 20;
         return t;
       }},
  };
  for (const Truthful& round : truthful) {
    SCOPED_TRACE(round.what);
    const std::vector<std::string> why = round.timing.refusals({kCores, round.load});
    EXPECT_TRUE(why.empty()) << why.front();
    for (const Fault& fault : faults) {
      if (round.load < fault.fromLoad) continue;
      SCOPED_TRACE(fault.what);
      EXPECT_FALSE(fault.make(round.timing).refusals({kCores, round.load}).empty());
    }
  }
  // The load is read around each run: one that met a load of 60 is held to
  // what that leaves it, whatever was read around the round.
  double reading = 55;
  const Timing alone = paced(0, {8 / 61.0, 0.5});
  const Timing met = PeerRounds::timed(
      120, [&](int frames) { return frames == 120 ? alone.once : alone.twice; }, [&] { return reading += 5; });
  EXPECT_EQ(met.once.load, 65);
  EXPECT_EQ(met.twice.load, 75);
  EXPECT_TRUE(met.refusals({kCores, 5}).empty());
  EXPECT_FALSE(alone.refusals({kCores, 5}).empty());
}

// What the scheduler shared the cores among over a side's runs, as
// watched: its runnable threads, the other runnable tasks of its session
// and the other sessions with runnable tasks.
Timing watched(Timing t, double threads, double otherSessions, double ownSession = 0, double startUpCpu = -1) {
  for (Run* run : {&t.once, &t.twice}) {
    run->threads = threads;
    run->otherGroups = otherSessions;
    run->ownGroup = ownSession;
  }
  t.startUpCpu = startUpCpu;
  return t;
}

// The sides' rounds as this machine gave them (its kernel gives each
// session's tasks the cores as one group) at loads of 5 to 60, and the
// same rounds as a kernel without groups would give them, are kept; each
// of the values that no machine gives is refused in every one of them:
// the CPU time read at 1/20 (a side of 3.7 cores read so has 0.185, more
// than one busy thread's share of 8 cores at load 30 to 60), the wall
// times read 10 and 30 times too long, and ours' longer run read at 1.2
// times the CPU time of its shorter, where its start-up is a frame.
TEST(PeerRoundsTest, TheCoresASideIsHeldToFollowItsRunnableThreadsAndTheSessionsBesideIt) {
  struct Truthful {
    const char* what;
    Timing timing;
    double load;
    bool sessionGroups;
  };
  const double oursFrame = 0.08;  // ours' start-up: a frame's CPU time
  const Truthful truthful[] = {
      {"ours of 3.7 cores at load 30, beside one busy session", watched(paced(0, {3.7, 0.06}), 6.5, 1, 0, oursFrame),
       30, true},
      {"ours of 3.7 cores at load 45, beside one busy session", watched(paced(0, {3.7, 0.07}), 7, 1, 0, oursFrame),
       45, true},
      {"ours of 3.7 cores at load 60, beside one busy session", watched(paced(0, {3.7, 0.08}), 7.5, 1, 0, oursFrame),
       60, true},
      // As measured here at load 26 to 38.
      {"ours of 1.2 cores, 7 runnable threads beside 3.2 sessions", watched(paced(0, {1.19, 0.176}), 7, 3.2, 0, 0.4),
       38, true},
      {"FFmpeg of 0.74 cores, 2.2 runnable threads beside 4 sessions",
       watched(paced(4.5, {0.88, 0.93}, {0.74, 0.93}), 2.2, 4, 0, 4.5), 38, true},
      {"melt of 1.8 cores, 9 runnable threads beside 4 sessions", watched(paced(3, {1.81, 3.1}), 8.9, 4.1, 0, 25),
       38, true},
      {"ours at load 60 beside 9 sessions, its longer run's frames 1.4 times leaner",
       watched(paced(0, {0.8, 0.14}, {0.8, 0.10}), 8, 9, 0.5, oursFrame), 60, true},
      {"ours at load 5", watched(paced(0, {5, 0.055}), 5.6, 2, 0, oursFrame), 5, true},
      {"melt at load 60 beside 9 sessions", watched(paced(3, {0.7, 0.55}), 3.5, 9, 0.4, 4), 60, true},
      {"one busy thread beside 20 sessions", watched(paced(0, {8 / 21.0, 0.5}), 1, 20), 60, true},
      {"ours at load 30 on a kernel without groups", watched(paced(0, {1.6, 0.07}), 7.8, -1, 0, oursFrame), 30,
       false},
      {"ours at load 60 on a kernel without groups", watched(paced(0, {0.9, 0.08}), 7.5, -1, 0, oursFrame), 60,
       false},
      {"one busy thread at load 60 on a kernel without groups", watched(paced(0, {8 / 61.0, 0.5}), 1, -1), 60, false},
  };
  struct Fault {
    const char* what;
    bool oursOnly;
    Timing (*make)(Timing);
  };
  const Fault faults[] = {
      {"the CPU time read at 1/20", false,
       [](Timing t) {
         for (PeerRounds::Run* run : {&t.once, &t.twice}) run->cpu /= 20;
         return t;
       }},
      {"the wall times read 10 times too long", false,
       [](Timing t) {
         for (PeerRounds::Run* run : {&t.once, &t.twice}) run->wall *= 10;
         return t;
       }},
      {"the wall times read 30 times too long", false,
       [](Timing t) {
         for (PeerRounds::Run* run : {&t.once, &t.twice}) run->wall *= 30;
         return t;
       }},
      {"the longer run's CPU time read at 1.2 times the shorter's", true,
       [](Timing t) {
         t.twice.cpu = 1.2 * t.once.cpu;
         return t;
       }},
  };
  for (const Truthful& round : truthful) {
    SCOPED_TRACE(round.what);
    const PeerRounds::Machine machine{kCores, round.load, round.sessionGroups};
    const std::vector<std::string> why = round.timing.refusals(machine);
    EXPECT_TRUE(why.empty()) << why.front();
    const bool ours = std::string(round.what).rfind("ours", 0) == 0;
    for (const Fault& fault : faults) {
      if (fault.oursOnly && !ours) continue;
      SCOPED_TRACE(fault.what);
      EXPECT_FALSE(fault.make(round.timing).refusals(machine).empty());
    }
  }
  // The reason names the threads and the sessions beside them.
  const Timing read = watched(paced(0, {0.18, 0.003}), 7.5, 1, 0, oursFrame);
  const std::vector<std::string> why = read.refusals({kCores, 60, true});
  ASSERT_FALSE(why.empty());
  EXPECT_NE(why.front().find("0.18 cores' worth, less than 7.5 runnable threads get at load 60.0 beside 1.0 other "
                             "sessions (0.0 other tasks in its own) on 8 cores"),
            std::string::npos)
      << why.front();
}

// Fed 240 frames for 1.02 times the CPU time of 120, the difference of the
// runs would have the peer take hundreds of times ours' CPU time a frame:
// that round is refused and run again. In the round kept ours' longer run
// met an eased load, and its difference is small beside its whole run: the
// headline is the CPU time over the longer runs, the difference beside.
TEST(PeerRoundsTest, TheHeadlineIsTheCpuTimeOverTheLongerRunNotTheDifferenceOfTheRuns) {
  const Timing peer = paced(1, {2, 0.2});  // 0.204 cpu-s/frame over 240 frames, 0.2 steady
  const Timing impossible{{120, 2, 10}, {240, 4, 10.2}};
  const Timing eased{{120, 2, 10}, {240, 3.6, 14}};  // 0.058 over 240 frames, 0.033 steady
  Scripted script{{{impossible, peer}, {eased, peer}}};
  Table table{{"ours", "peer"}, {}, {}};
  ASSERT_EQ(table.play(
                1, std::ref(script), [] { return 5.0; }, nowhere(), kCores),
            "");
  EXPECT_EQ(table.refused, 1);
  Printed out;
  table.summary(out.file);
  const std::string printed = out.str();
  EXPECT_NE(printed.find("the leanest peer (peer) takes 3.50x ours' CPU time a frame"), std::string::npos) << printed;
  EXPECT_NE(printed.find("steady (the longer run's frames beyond the shorter's, moving with the load between them): "
                         "peer takes 6.00x ours' CPU time a frame"),
            std::string::npos)
      << printed;
}

// A round's steady frames that would need more cores than the machine has
// (the load sped the second run more than the first) give no steady rate:
// it is refused and named, while the round and its other values stand.
TEST(PeerRoundsTest, ASteadyRateThatNeedsMoreCoresThanExistIsRefusedAndTheRoundKept) {
  // 218 frames/s at 0.043 cpu-s/frame beyond a run of 120 frames: 9.4 cores.
  const Timing tooQuick{{120, 1.2, 5.2}, {240, 1.2 + 120 / 218.0, 5.2 + 120 * 0.043}};
  EXPECT_TRUE(tooQuick.refusals({kCores, 4}).empty());
  EXPECT_EQ(tooQuick.steadyRefusal(kCores), "steady rate refused: 218.00 frames/s at 0.043 cpu-s/frame needs 9.4 of 8 cores");
  EXPECT_EQ(rounds(10, 10).steadyRefusal(kCores), "steady rate refused: 240 frames took no longer than 120");
  EXPECT_EQ(kSteady.steadyRefusal(kCores), "");
  const Timing sound{{120, 1.2, 5.2}, {240, 2.4, 10.4}};  // 100 frames/s steady on 5.2 cores
  Scripted script{{{tooQuick}, {sound}, {sound}}};
  Table table{{"ours"}, {}, {}};
  Printed out;
  ASSERT_EQ(table.play(
                3, std::ref(script), [] { return 4.0; }, out.file, kCores),
            "");
  EXPECT_EQ(table.refused, 0);
  EXPECT_EQ(table.steadyRounds(0), 2u);
  EXPECT_NEAR(table.medians(0).fps, 100, 1e-9);
  EXPECT_NEAR(table.medians(0).secondRunFps, 240 / 2.4, 1e-9) << "the round's other values stand";
  const std::string printed = out.str();
  EXPECT_NE(printed.find("needs 9.4 of 8 cores"), std::string::npos) << printed;
  table.summary(out.file);
  EXPECT_NE(out.str().find("steady 100.00 frames/s (2 of 3 rounds)"), std::string::npos) << out.str();
}

TEST(PeerRoundsTest, ARefusedRoundIsRunAgainWithEveryReasonPrintedAndNoneOfItsValuesKept) {
  const Timing fast = rounds(2, 3.5, 4, 7);  // 80 frames/s steady, 0.025 cpu-s/frame
  const Timing tooShort = rounds(10, 5), tooBusy = rounds(2, 4, 30, 40);
  Scripted script{{{fast, kSteady}, {tooBusy, tooShort}, {fast, kSteady}}};
  Table table{{"ours", "peer"}, {}, {}};
  double load = 0;
  Printed out;
  EXPECT_EQ(table.play(
                2, std::ref(script), [&] { return load += 1; }, out.file, kCores),
            "");
  EXPECT_EQ(script.played, 3u) << "the first round once, the second twice";
  EXPECT_EQ(table.refused, 1);
  ASSERT_EQ(table.rounds.size(), 2u);
  for (const auto& row : table.rounds) {
    EXPECT_EQ(row[0].once.wall, fast.once.wall);
    EXPECT_EQ(row[1].once.wall, kSteady.once.wall);
  }
  const std::string printed = out.str();
  EXPECT_NE(printed.find("ours: 120 frames in 2.00 s for 30.00 CPU-seconds: 15.0 cores' worth, more than 8 cores have"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("peer: 240 frames took 5.00 s, less than its half"), std::string::npos) << printed;
  // The load before the first round and after every one played.
  EXPECT_EQ(table.lowestLoad(), 1);
  EXPECT_EQ(table.highestLoad(), 4);
}

TEST(PeerRoundsTest, ARoundRefusedAgainAndAgainFailsNamingEveryReasonAndGivesNoFigures) {
  Scripted script{
      {{kSteady, kSteady}, {kSteady, rounds(10, 5)}, {rounds(std::nan(""), 20), kSteady}, {kSteady, rounds(10, 5)}}};
  Table table{{"ours", "peer"}, {}, {}};
  const std::string failed = table.play(
      3, std::ref(script), [] { return 1.0; }, nowhere(), kCores);
  EXPECT_NE(failed.find("round 2 refused 5 times"), std::string::npos) << failed;
  EXPECT_NE(failed.find("peer: 240 frames took 5.00 s"), std::string::npos) << failed;
  EXPECT_NE(failed.find("ours: 120 frames in nan s for 10.00 CPU-seconds: a time that is not a number"),
            std::string::npos)
      << failed;
  EXPECT_EQ(script.played, 1u + PeerRounds::kRoundAttempts);
  EXPECT_TRUE(table.rounds.empty());
  // A side that failed ends the rounds at once.
  Scripted failing{{{kSteady}}};
  EXPECT_EQ(table.play(
                3, std::ref(failing), [] { return 1.0; }, nowhere(), kCores),
            "a side failed");
  EXPECT_EQ(failing.played, 1u);
}

// A side as the machine gives it: a start-up, then frames at a steady pace,
// each using so much CPU time.
struct Side {
  const char* name;
  double startUp, fps, cpuStartUp, cpuPerFrame;
  Run run(int frames, double wallNoise = 0, double cpuNoise = 0) const {
    return {frames, (startUp + frames / fps) * (1 + wallNoise), (cpuStartUp + frames * cpuPerFrame) * (1 + cpuNoise)};
  }
};

// The standard composition's sides as measured here, one peer with a start-up
// of 30 s, most of its first run.
const Side kSides[] = {{"ours", 0.2, 95, 0.1, 0.053},
                       {"melt_qtblend_box", 2.5, 9.1, 2, 0.66},
                       {"melt_qtblend_gblur", 3, 15, 2.5, 0.41},
                       {"melt_cairoblend_gblur", 30, 12.5, 25, 0.46},
                       {"ffmpeg", 1.5, 6.5, 1.2, 0.31}};

TEST(PeerRoundsTest, ATrueLongStartUpIsKeptAndPrinted) {
  const Side& slow = kSides[3];
  Scripted script{{{{slow.run(120), slow.run(240)}}}};
  Table table{{"ours"}, {}, {}};
  ASSERT_EQ(table.play(
                3, std::ref(script), [] { return 1.0; }, nowhere(), kCores),
            "");
  EXPECT_NEAR(table.medians(0).startUp, 30, 1e-9);
  EXPECT_NEAR(table.medians(0).fps, 12.5, 1e-9);
  EXPECT_NEAR(table.medians(0).firstRunFps, 120 / (30 + 120 / 12.5), 1e-9);
}

// Every side's every run off its true time and CPU time by up to the noise,
// at random, as a load that changes between runs makes them: every round
// is kept, every benchmark gives its figures, and the whole-run rates and
// CPU times a frame stay within the noise of the truth.
TEST(PeerRoundsTest, NoisyTruthfulRoundsAreKeptAndGiveFiguresWithinTheNoise) {
  std::mt19937 random(79);
  const auto noise = [&](double bound) { return bound * (2.0 * random() / std::mt19937::max() - 1); };
  for (const double bound : {0.03, 0.05, 0.10}) {
    SCOPED_TRACE(bound);
    for (int benchmark = 0; benchmark < 100; ++benchmark) {
      const auto round = [&] {
        std::vector<Timing> row;
        for (const Side& side : kSides)
          row.push_back({side.run(120, noise(bound), noise(bound)), side.run(240, noise(bound), noise(bound))});
        return row;
      };
      Table table{{}, {}, {}};
      for (const Side& side : kSides) table.sides.push_back(side.name);
      ASSERT_EQ(table.play(
                    3, round, [] { return 1.0; }, nowhere(), kCores),
                "");
      ASSERT_EQ(table.refused, 0);
      for (std::size_t i = 0; i < std::size(kSides); ++i) {
        const Side& side = kSides[i];
        const PeerRounds::Medians m = table.medians(i);
        const double slack = bound / (1 - bound) + 1e-9;
        EXPECT_NEAR(m.secondRunFps / side.run(240).frames * side.run(240).wall, 1, slack) << side.name;
        EXPECT_NEAR(m.runCpuPerFrame * 240 / side.run(240).cpu, 1, slack) << side.name;
      }
    }
  }
}

// Each round's sides meet one load, and the load differs from round to
// round: ours makes 4 times the frames/s of the fastest peer of its round
// in each, though the fastest is another peer in one of them. The headline
// is 4; ours' median over the medians of the peers apart would be 8.
TEST(PeerRoundsTest, OursIsWeighedAgainstTheBestPeerOfTheSameRound) {
  // Frames/s r without start-up, at the CPU time a frame given.
  const auto at = [](double r, double cpuPerFrame) {
    return Timing{{120, 120 / r, 120 * cpuPerFrame}, {240, 240 / r, 240 * cpuPerFrame}};
  };
  Scripted script{{{at(40, 0.1), at(10, 0.6), at(1, 0.6)},
                   {at(8, 0.1), at(1, 0.6), at(2, 0.6)},
                   {at(16, 0.1), at(2, 0.6), at(4, 0.6)}}};
  Table table{{"ours", "a", "b"}, {}, {}};
  ASSERT_EQ(table.play(
                3, std::ref(script), [] { return 1.0; }, nowhere(), kCores),
            "");
  const PeerRounds::Best run = table.best(&PeerRounds::Medians::secondRunFps, true);
  EXPECT_NEAR(run.oursAhead, 4, 1e-9);
  EXPECT_EQ(table.sides[run.side], "b") << "the fastest in most rounds";
  EXPECT_NEAR(table.medians(0).secondRunFps / table.medians(2).secondRunFps, 8, 1e-9);
  EXPECT_NEAR(table.best(&PeerRounds::Medians::runCpuPerFrame, false).oursAhead, 6, 1e-9);
}

// One peer has the best steady rate, another the least CPU time a frame
// and the best whole-run rates, a third no steady rate at all (its runs
// too alike): each measure names its own, with ours over it, in the
// summary (the steady measures beside the headline).
TEST(PeerRoundsTest, TheBestPeerIsNamedByEachMeasure) {
  const Timing ours = rounds(2, 3.5, 4, 7);             // 80 frames/s, 0.025 cpu-s/frame
  const Timing quickSteady = rounds(16, 24, 100, 150);  // 15 frames/s after a start-up of 8 s
  const Timing leanAndSoon = rounds(11, 21, 30, 60);    // 12 frames/s, 0.25 cpu-s/frame
  const Timing noSteady = rounds(30, 29, 100, 200);     // sped up as much as it made more
  Scripted script{{{ours, quickSteady, leanAndSoon, noSteady}}};
  Table table{{"ours", "quick", "lean", "sped"}, {}, {}};
  ASSERT_EQ(table.play(
                3, std::ref(script), [] { return 2.5; }, nowhere(), kCores),
            "");
  EXPECT_TRUE(std::isnan(table.medians(3).fps));
  using PeerRounds::Medians;
  const PeerRounds::Best fps = table.best(&Medians::fps, true);
  const PeerRounds::Best cpu = table.best(&Medians::runCpuPerFrame, false);
  const PeerRounds::Best run = table.best(&Medians::secondRunFps, true);
  EXPECT_EQ(table.sides[fps.side], "quick");
  EXPECT_NEAR(fps.oursAhead, 80.0 / 15.0, 1e-9);
  EXPECT_EQ(table.sides[cpu.side], "lean");
  EXPECT_NEAR(cpu.oursAhead, 0.25 / (7 / 240.0), 1e-9);
  EXPECT_EQ(table.sides[run.side], "lean");
  EXPECT_NEAR(run.oursAhead, (240 / 3.5) / (240 / 21.0), 1e-9);
  Printed out;
  table.summary(out.file);
  const std::string printed = out.str();
  EXPECT_NE(printed.find("headline at load 2.50 to 2.50: over the longer run, start-up included, the leanest peer "
                         "(lean) takes 8.57x ours' CPU time a frame and ours makes 6.00x the frames/s of the fastest "
                         "peer (lean)"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("lean takes 10.00x ours' CPU time a frame; ours makes 5.33x the frames/s of quick"),
            std::string::npos)
      << printed;
}

}  // namespace
