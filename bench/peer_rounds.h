#pragma once
// The timing of the comparison with the peers, apart from what is timed:
// each side's two runs in a round (N frames, then 2N), what they give (the
// steady time and CPU time a frame, the start-up), the refusal of a round
// whose runs give a value that cannot be right, and the medians of the
// rounds kept, with the best peer by each measure.
//
// A refused round is printed with its reason and run again, whole (every
// side in turn, as before), never dropped or kept: a value that cannot be
// right never reaches a median. Past kRoundAttempts refusals of one round
// the rounds fail, saying why, and give no figures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace PeerRounds {

// Frames made in a wall time with a CPU time.
struct Run {
  int frames = 0;
  double wall = 0;
  double cpu = 0;
};

// A side's two runs in a round, of N frames and then of about 2N: the
// frames the second makes beyond the first give the steady rate, and what
// the first took beyond that many steady frames the start-up.
struct Timing {
  Run once, twice;

  bool made() const { return twice.frames > once.frames && once.frames > 0; }
  double extraFrames() const { return twice.frames - once.frames; }
  double steadySecondsPerFrame() const { return (twice.wall - once.wall) / extraFrames(); }
  double steadyFps() const { return 1 / steadySecondsPerFrame(); }
  double steadyCpuPerFrame() const { return (twice.cpu - once.cpu) / extraFrames(); }
  double startUp() const { return once.wall - once.frames * steadySecondsPerFrame(); }

  // Why the two runs cannot be a side's start-up and steady frames, given
  // the machine's cores; empty when they can.
  std::string refusal(unsigned cores) const {
    const double s = steadySecondsPerFrame(), c = steadyCpuPerFrame(), u = startUp();
    if (!std::isfinite(s) || !std::isfinite(c) || !std::isfinite(u)) return "a value that is not a number";
    if (s <= 0) return "the longer run took no longer than the shorter";
    if (u < 0) return "a negative start-up";
    // The steady frames must fit in the first run with room to spare: a
    // start-up of most of it means the runs were too short to time, or the
    // load changed between them, and the steady rate is one that the first
    // run did not hold.
    if (u > once.wall / 2) return "a steady rate the first run cannot have held (its start-up would take most of it)";
    if (c < 0) return "the longer run took less CPU time than the shorter";
    if (c > s * cores) return "a steady rate that would need more than the machine's cores";
    return {};
  }

  std::string describe() const {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%d frames %.2f s, %d frames %.2f s: steady %.2f frames/s %.3f cpu-s/frame, start-up %.2f s "
                  "(%.2f frames/s over the first run)",
                  once.frames, once.wall, twice.frames, twice.wall, steadyFps(), steadyCpuPerFrame(), startUp(),
                  once.frames / once.wall);
    return text;
  }
};

// A side's run of a number of frames, of no frames when it failed.
using SideRun = std::function<Run(int frames)>;

// The side's runs of n frames and of twice as many as the first made;
// none when either failed.
inline Timing timed(int n, const SideRun& run) {
  Timing t{run(n), {}};
  if (t.once.frames > 0) t.twice = run(2 * t.once.frames);
  return t.made() ? t : Timing{};
}

// The median of finite values (the rounds kept have no other).
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? std::nan("") : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

constexpr int kRoundAttempts = 5;

// A side's medians over the rounds kept.
struct Medians {
  double fps = 0, cpuPerFrame = 0, startUp = 0, firstRun = 0, secondRun = 0;
};

// The best peer by one measure: its index among the sides, and ours over
// it (a rate: ours/its; a time: its/ours, so that above 1 ours is ahead).
struct Best {
  std::size_t side = 0;
  double oursAhead = 0;
};

// The rounds kept, side by side (ours first), with the load before the
// first and after each.
struct Table {
  std::vector<std::string> sides;
  std::vector<std::vector<Timing>> rounds;
  std::vector<double> loads;

  // Plays the rounds: round() runs every side once in turn and gives their
  // timings, or none when a side failed (its error is the caller's). A
  // round that any side's timing refuses is run again. The failure, empty
  // when every round was kept.
  std::string play(int count, const std::function<std::vector<Timing>()>& round,
                   const std::function<double()>& load, std::FILE* out,
                   unsigned cores = std::max(1u, std::thread::hardware_concurrency())) {
    loads.push_back(load());
    for (int r = 1; r <= count; ++r) {
      std::string refused;
      for (int attempt = 1; attempt <= kRoundAttempts; ++attempt) {
        const std::vector<Timing> row = round();
        if (row.size() != sides.size()) return "a side failed";
        loads.push_back(load());
        refused.clear();
        for (std::size_t i = 0; i < row.size() && refused.empty(); ++i)
          if (const std::string why = row[i].refusal(cores); !why.empty()) refused = sides[i] + ": " + why;
        std::fprintf(out, "  round %d%s (load %.2f after it)%s%s:\n", r, attempt > 1 ? ", again" : "", loads.back(),
                     refused.empty() ? "" : ", refused, ", refused.c_str());
        for (std::size_t i = 0; i < sides.size(); ++i)
          std::fprintf(out, "    %-22s %s\n", sides[i].c_str(), row[i].describe().c_str());
        std::fflush(out);
        if (refused.empty()) {
          rounds.push_back(row);
          break;
        }
      }
      if (!refused.empty()) {
        rounds.clear();
        return "round " + std::to_string(r) + " refused " + std::to_string(kRoundAttempts) + " times (" + refused +
               "): the load changes too fast to time at these lengths";
      }
    }
    return {};
  }

  Medians medians(std::size_t side) const {
    std::vector<double> f, c, u, once, twice;
    for (const auto& row : rounds) {
      const Timing& t = row[side];
      f.push_back(t.steadyFps()), c.push_back(t.steadyCpuPerFrame()), u.push_back(t.startUp());
      once.push_back(t.once.wall), twice.push_back(t.twice.wall);
    }
    return {median(f), median(c), median(u), median(once), median(twice)};
  }

  // The peer best by the measure (larger or smaller is better), and ours
  // over it.
  Best best(double Medians::*measure, bool larger) const {
    Best b{1, 0};
    for (std::size_t i = 2; i < sides.size(); ++i) {
      const double v = medians(i).*measure, was = medians(b.side).*measure;
      if (larger ? v > was : v < was) b.side = i;
    }
    const double ours = medians(0).*measure, theirs = medians(b.side).*measure;
    b.oursAhead = larger ? ours / theirs : theirs / ours;
    return b;
  }

  double lowestLoad() const { return *std::min_element(loads.begin(), loads.end()); }
  double highestLoad() const { return *std::max_element(loads.begin(), loads.end()); }
};

}  // namespace PeerRounds
