// The rounds of the comparison with the peers, fed timings as a changing
// load gives them: a round whose runs cannot be a start-up and steady
// frames is refused and run again, and its values reach no median; the
// best peer is named by each measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "peer_rounds.h"

namespace {

using PeerRounds::Run;
using PeerRounds::Table;
using PeerRounds::Timing;

constexpr unsigned kCores = 8;

// 120 frames and then 240, the first taking the wall and CPU seconds given.
Timing rounds(double onceWall, double twiceWall, double onceCpu = 10, double twiceCpu = 19) {
  return {{120, onceWall, onceCpu}, {240, twiceWall, twiceCpu}};
}

// A side at 12 frames/s steady after a start-up of 1 s, 0.075 cpu-s/frame.
const Timing kSteady = rounds(11, 21);

std::FILE* nowhere() {
  static std::FILE* file = std::fopen("/dev/null", "w");
  return file;
}

TEST(PeerRoundsTest, RunsThatCannotBeAStartUpAndSteadyFramesAreRefused) {
  struct Case {
    const char* what;
    Timing timing;
    bool refused;
  };
  const Case cases[] = {
      {"a start-up and steady frames", kSteady, false},
      {"a start-up of nothing", rounds(10, 20), false},
      {"a negative start-up (the second run slowed by the load)", rounds(5, 12), true},
      {"the second run no longer than the first", rounds(10, 10), true},
      {"the second run shorter", rounds(10, 8), true},
      {"not a number", rounds(10, std::nan("")), true},
      {"a steady rate the first run cannot have held: 12 frames/s after 120 frames at 2.7",
       rounds(44, 54, 62, 122), true},
      {"the same, its start-up just half the first run", rounds(20, 30), false},
      {"steady frames that need 60 cores", rounds(2, 3, 30, 90), true},
      {"less CPU time for more frames", rounds(11, 21, 10, 9), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string why = c.timing.refusal(kCores);
    EXPECT_EQ(!why.empty(), c.refused) << why;
  }
}

// Rows of timings, one a round played, the last again once they are out.
struct Scripted {
  std::vector<std::vector<Timing>> rows;
  std::size_t played = 0;
  std::vector<Timing> operator()() { return rows[std::min(played++, rows.size() - 1)]; }
};

TEST(PeerRoundsTest, ARefusedRoundIsRunAgainAndNoneOfItsValuesIsKept) {
  const Timing fast = rounds(2, 3.5, 4, 7);  // 80 frames/s steady, 0.025 cpu-s/frame
  const Timing impossible[] = {rounds(5, 12), rounds(10, 10), rounds(44, 54, 62, 122)};
  for (const Timing& bad : impossible) {
    Scripted script{{{fast, kSteady}, {fast, bad}, {bad, kSteady}, {fast, kSteady}}};
    Table table{{"ours", "peer"}, {}, {}};
    double load = 0;
    EXPECT_EQ(table.play(2, std::ref(script), [&] { return load += 1; }, nowhere(), kCores), "");
    EXPECT_EQ(script.played, 4u) << "the first round once, the second three times";
    ASSERT_EQ(table.rounds.size(), 2u);
    for (const auto& row : table.rounds) {
      EXPECT_EQ(row[0].once.wall, fast.once.wall);
      EXPECT_EQ(row[1].once.wall, kSteady.once.wall);
    }
    EXPECT_DOUBLE_EQ(table.medians(1).fps, kSteady.steadyFps());
    EXPECT_NEAR(table.medians(1).startUp, 1, 1e-9);
    // The load before the first round and after every one played.
    EXPECT_EQ(table.lowestLoad(), 1);
    EXPECT_EQ(table.highestLoad(), 5);
  }
}

TEST(PeerRoundsTest, ARoundRefusedAgainAndAgainFailsTheRoundsWithNoFigures) {
  Scripted script{{{kSteady, kSteady}, {kSteady, rounds(5, 12)}}};
  Table table{{"ours", "peer"}, {}, {}};
  const std::string failed = table.play(3, std::ref(script), [] { return 1.0; }, nowhere(), kCores);
  EXPECT_NE(failed.find("round 2 refused"), std::string::npos) << failed;
  EXPECT_NE(failed.find("a negative start-up"), std::string::npos) << failed;
  EXPECT_EQ(script.played, 1u + PeerRounds::kRoundAttempts);
  EXPECT_TRUE(table.rounds.empty());
  // A side that failed ends the rounds at once.
  Scripted failing{{{kSteady}}};
  EXPECT_EQ(table.play(3, std::ref(failing), [] { return 1.0; }, nowhere(), kCores), "a side failed");
  EXPECT_EQ(failing.played, 1u);
}

// One peer has the best steady rate, another the least CPU time a frame and
// the shortest runs: each measure names its own, with ours over it.
TEST(PeerRoundsTest, TheBestPeerIsNamedByEachMeasure) {
  const Timing ours = rounds(2, 3.5, 4, 7);             // 80 frames/s, 0.025 cpu-s/frame
  const Timing quickSteady = rounds(12, 20, 100, 150);  // 15 frames/s after a start-up of 4 s
  const Timing leanAndSoon = rounds(11, 21, 30, 60);   // 12 frames/s, 0.25 cpu-s/frame
  Scripted script{{{ours, quickSteady, leanAndSoon}}};
  Table table{{"ours", "quick", "lean"}, {}, {}};
  ASSERT_EQ(table.play(3, std::ref(script), [] { return 1.0; }, nowhere(), kCores), "");
  using PeerRounds::Medians;
  const PeerRounds::Best fps = table.best(&Medians::fps, true);
  const PeerRounds::Best cpu = table.best(&Medians::cpuPerFrame, false);
  const PeerRounds::Best first = table.best(&Medians::firstRun, false);
  EXPECT_EQ(table.sides[fps.side], "quick");
  EXPECT_NEAR(fps.oursAhead, 80.0 / 15.0, 1e-9);
  EXPECT_EQ(table.sides[cpu.side], "lean");
  EXPECT_NEAR(cpu.oursAhead, 10, 1e-9);
  EXPECT_EQ(table.sides[first.side], "lean");
  EXPECT_NEAR(first.oursAhead, 11.0 / 2.0, 1e-9);
}

}  // namespace
