#pragma once
// The timing of the comparison with the peers, apart from what is timed:
// each side's two runs in a round (N frames, then 2N), what they give, the
// refusal of a round whose runs hold a value that no machine gives, and
// the medians of the rounds kept, with the best peer by each measure.
//
// On a shared machine the load changes between two runs, so a round is
// judged only by what holds under any load, within the noise of reading
// times: a run's times are numbers above zero (frames cost time and CPU
// time); it uses no more CPU time than the machine's cores have in its
// wall time, and no less than a quarter of the share of the cores its
// runnable threads get from the scheduler (leastCores: where the kernel groups
// each session, what the sessions with runnable tasks leave the side's
// session; else what the load leaves its threads; one busy thread's share
// at the load where the run's threads were not watched); the run of 2N
// frames takes no less wall time than its half, within kNoise, and as
// much more CPU time as its frames and a start-up can (between
// leastCpuGrowth and mostCpuGrowth times its half's, a start-up held to
// what the side's own check before the rounds took, where it was
// measured). A wall-time start-up of most of the first run, a negative
// one or a second run far slower than the first are what a changing load
// gives: they are kept and printed, and the medians absorb them. A
// refused round is printed with every reason and run again, whole; past
// kRoundAttempts refusals of one round the rounds fail, naming the
// reasons, and give no figures.
//
// The measures: CPU time a frame over the longer run (its CPU time over
// its frames, start-up included), each run's whole rate (its frames over
// its time, start-up included), and, from the differences of the two
// runs, the steady rate and CPU time a frame (the frames of the longer run
// beyond the shorter) and the start-up (what the first run took beyond
// that many steady frames). A difference goes to zero or below when the
// load slows the shorter run more than the longer, and a ratio to it goes
// without bound, while a whole run's CPU time counts every CPU-second its
// frames took and is never below their steady cost: the headline is by
// the whole runs, each ours over the best peer of the same round, the
// median over the rounds. The differences are printed beside it. Where a
// round's steady frames would need more cores than the machine has, the
// load changed between its runs more than the difference can hold: that
// round's steady rate is refused (named, and left out of its median)
// while its other values stand.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace PeerRounds {

// Frames made in a wall time with a CPU time, the highest 1-minute load
// read just before and after it (0 where it was not read), and what the
// scheduler shared the cores among meanwhile, averaged over the run
// (scheduler_watch.h; negative where it was not watched): the side's
// runnable threads, the other runnable tasks of its session, and the
// other sessions with runnable tasks.
struct Run {
  int frames = 0;
  double wall = 0;
  double cpu = 0;
  double load = 0;
  double threads = -1;
  double ownGroup = -1;
  double otherGroups = -1;
};

// What reading a run's times may be off by: CPU time is counted to the
// microsecond, but ours is read a moment after the run's last frame, and
// each side's a moment after its wall time starts or ends.
constexpr double kReadSeconds = 0.1;
// How far the wall time of the longer run may fall below the shorter's
// (a load that eased between them).
constexpr double kNoise = 0.25;
// The 1-minute load is an average that lags what a run meets: 30 s after
// the load rises it reads 40 % of the rise. A busy thread is held to half
// the share of the cores that the load read around its run leaves it,
// which holds for a run of 30 s that meets, from its start, five times the
// load read before it.
constexpr double kLoadLag = 2;
// Between a side's two runs, back to back, the load moves the CPU time of
// a frame (the caches and memory the other processes share, threads that
// wait on each other) little: 24 busy processes started between two runs
// of FFmpeg's composition here moved it 1.2 times. Held to 1.5 times; over
// hours it moves more, with what the other processes do.
constexpr double kFrameCpuSwing = 1.5;
// A start-up (the process, its modules, the pictures) takes at most a
// fifth of the CPU time of the shorter run: N is chosen so that frames,
// not the start-up, take most of each run (melt's, the largest here, took
// up to a sixth).
constexpr double kMostStartUpShare = 0.2;

// What a watched run may fall short of its share by: the scheduler's
// fairness holds over its periods while a sample sees a moment, a
// session's share is spread over the cores by the weights of its
// runnable tasks, and threads that hand work to each other lose more than
// their share when one of them waits for a core. Measured here in four
// runs at load 26 to 65, the sides got 0.45 to 1.6 times their session's
// share (ours 0.56 to 0.98: 0.83 to 1.54 cores of 7 runnable threads beside
// 2 to 7 busy sessions; FFmpeg 0.45 to 0.83; melt 0.97 to 1.6).
constexpr double kShareSlack = 4;

// What the machine could give the runs of a round: its cores, the highest
// 1-minute load around them, and whether the kernel schedules each
// session as a group (autogroup).
struct Machine {
  unsigned cores = 1;
  double load = 0;
  bool sessionGroups = false;

  // The least CPU time a second of a busy thread: a core where the cores
  // outnumber the threads that want them, else its share of the cores
  // among them (the load and itself), held to half for the load's lag.
  // With session groups this only rises, unless the load runs in the
  // benchmark's own session.
  double leastBusy() const { return std::min(1.0, cores / (std::max(load, 0.0) + 1)) / kLoadLag; }

  // The least CPU time a second of the run, by the threads it kept
  // runnable: with session groups, its session's share among the other
  // sessions with runnable tasks (a group is given the cores as one, so
  // this share does not fall with the load's tasks, nor grow with the
  // side's threads past it), split with the other runnable tasks of its
  // own session; without, its threads' share among the load's tasks and
  // themselves. Held to a quarter (kShareSlack). One busy thread's share
  // where the run was not watched.
  double leastCores(const Run& run) const {
    if (run.threads < 0) return leastBusy();
    const double threads = run.threads;
    if (threads <= 0) return 0;
    double share = std::min(threads, cores * threads / (std::max(load, 0.0) + threads));
    if (sessionGroups && run.otherGroups >= 0)
      share = std::min(threads, cores / (run.otherGroups + 1)) * threads / (threads + std::max(run.ownGroup, 0.0));
    return share / kShareSlack;
  }
};

// " beside 5.2 other sessions (0.4 other tasks in its own) on 8 cores"
// where the scheduler groups sessions and the run was watched; " on 8
// cores" otherwise.
inline std::string describeGroups(const Run& run, bool sessionGroups, unsigned cores = 0) {
  char text[120] = "";
  if (sessionGroups && run.otherGroups >= 0)
    std::snprintf(text, sizeof text, " beside %.1f other sessions (%.1f other tasks in its own)", run.otherGroups,
                  std::max(run.ownGroup, 0.0));
  std::string all = text;
  if (cores > 0) all += " on " + std::to_string(cores) + " cores";
  return all;
}

// A side's two runs in a round, of N frames and then of 2N, and the most
// CPU time its start-up took when the side was checked before the rounds
// (negative where it was not measured: a start-up is then held to
// kMostStartUpShare of the shorter run).
struct Timing {
  Run once, twice;
  double startUpCpu = -1;

  bool made() const { return twice.frames > once.frames && once.frames > 0; }
  double extraFrames() const { return twice.frames - once.frames; }
  // The frames beyond the shorter run: their time and CPU time a frame.
  double steadySecondsPerFrame() const { return (twice.wall - once.wall) / extraFrames(); }
  double steadyCpuPerFrame() const { return (twice.cpu - once.cpu) / extraFrames(); }
  // The cores the steady frames kept busy, by the two differences.
  double steadyCores() const { return (twice.cpu - once.cpu) / (twice.wall - once.wall); }
  double startUp() const { return once.wall - once.frames * steadySecondsPerFrame(); }
  double firstRunFps() const { return once.frames / once.wall; }
  double secondRunFps() const { return twice.frames / twice.wall; }
  // Over the longer run, its start-up included.
  double runCpuPerFrame() const { return twice.cpu / twice.frames; }

  // The CPU time of the longer run over the shorter's, as any load gives
  // it: a start-up of no CPU time and the load swinging a frame's CPU time
  // up at most; the most start-up and the swing down at least. The most
  // start-up: what the side's check took, swung up, or else a share of
  // the shorter run.
  double leastCpuGrowth() const {
    const double frames = static_cast<double>(twice.frames) / once.frames;
    const double startUp =
        startUpCpu >= 0 ? std::min(1.0, startUpCpu * kFrameCpuSwing / once.cpu) : kMostStartUpShare;
    return (startUp + frames * (1 - startUp)) / kFrameCpuSwing;
  }
  double mostCpuGrowth() const { return static_cast<double>(twice.frames) / once.frames * kFrameCpuSwing; }

  // Every reason why the runs cannot be a side's under any load on the
  // machine; none when they can.
  std::vector<std::string> refusals(const Machine& machine) const {
    std::vector<std::string> why;
    for (const Run* run : {&once, &twice}) {
      const Machine around{machine.cores, std::max(machine.load, run->load), machine.sessionGroups};
      char text[200];
      const int n = std::snprintf(text, sizeof text, "%d frames in %.2f s for %.2f CPU-seconds", run->frames, run->wall,
                                  run->cpu);
      const std::size_t rest = sizeof text - static_cast<std::size_t>(n);
      if (!std::isfinite(run->wall) || !std::isfinite(run->cpu)) {
        std::snprintf(text + n, rest, ": a time that is not a number");
      } else if (run->wall <= 0 || run->cpu <= 0) {
        std::snprintf(text + n, rest, ": a time of zero or less");
      } else if (run->cpu > run->wall * around.cores + kReadSeconds) {
        std::snprintf(text + n, rest, ": %.1f cores' worth, more than %u cores have", run->cpu / run->wall,
                      around.cores);
      } else if (run->cpu < run->wall * around.leastCores(*run) - kReadSeconds) {
        if (run->threads < 0)
          std::snprintf(text + n, rest, ": less than one busy thread gets at load %.1f on %u cores", around.load,
                        around.cores);
        else
          std::snprintf(text + n, rest, ": %.2f cores' worth, less than %.1f runnable threads get at load %.1f%s",
                        run->cpu / run->wall, run->threads, around.load,
                        describeGroups(*run, around.sessionGroups, around.cores).c_str());
      } else {
        continue;
      }
      why.push_back(text);
    }
    if (!why.empty()) return why;
    char text[200];
    const double growth = twice.cpu / once.cpu;
    if (growth < leastCpuGrowth() || growth > mostCpuGrowth()) {
      std::snprintf(text, sizeof text,
                    "%d frames took %.2f CPU-seconds, %.2f times its half's (%d frames, %.2f): not %.2f to %.2f times",
                    twice.frames, twice.cpu, growth, once.frames, once.cpu, leastCpuGrowth(), mostCpuGrowth());
      why.push_back(text);
    }
    if (twice.wall < once.wall * (1 - kNoise)) {
      std::snprintf(text, sizeof text, "%d frames took %.2f s, less than its half (%d frames) took: %.2f s",
                    twice.frames, twice.wall, once.frames, once.wall);
      why.push_back(text);
    }
    return why;
  }

  // Why the round's steady rate cannot be, empty when it can: its frames
  // would need more cores than the machine has (a time of zero or less
  // needs endless ones).
  std::string steadyRefusal(unsigned cores) const {
    if (twice.wall > once.wall && steadyCores() <= cores) return {};
    char text[200];
    std::snprintf(text, sizeof text, "steady rate refused: %.2f frames/s at %.3f cpu-s/frame needs %.1f of %u cores",
                  1 / steadySecondsPerFrame(), steadyCpuPerFrame(), steadyCores(), cores);
    if (twice.wall <= once.wall)
      std::snprintf(text, sizeof text, "steady rate refused: %d frames took no longer than %d", twice.frames,
                    once.frames);
    return text;
  }

  std::string describe(unsigned cores) const {
    char text[400];
    std::snprintf(text, sizeof text,
                  "%d frames %.2f s (%.2f frames/s), %d frames %.2f s (%.2f frames/s, %.3f cpu-s/frame): steady "
                  "%.3f s/frame %.3f cpu-s/frame, start-up %.2f s",
                  once.frames, once.wall, firstRunFps(), twice.frames, twice.wall, secondRunFps(), runCpuPerFrame(),
                  steadySecondsPerFrame(), steadyCpuPerFrame(), startUp());
    std::string all = text;
    if (once.threads >= 0 && twice.threads >= 0) {
      char watched[200];
      std::snprintf(watched, sizeof watched, "; %.2f and %.2f cores, %.1f and %.1f runnable threads", once.cpu / once.wall,
                    twice.cpu / twice.wall, once.threads, twice.threads);
      all += watched;
      if (once.otherGroups >= 0 && twice.otherGroups >= 0) {
        std::snprintf(watched, sizeof watched, ", beside %.1f and %.1f other sessions and %.1f and %.1f other tasks of its own",
                      once.otherGroups, twice.otherGroups, std::max(once.ownGroup, 0.0), std::max(twice.ownGroup, 0.0));
        all += watched;
      }
    }
    const std::string refused = steadyRefusal(cores);
    return refused.empty() ? all : all + "; " + refused;
  }
};

// A side's run of a number of frames, of no frames when it failed.
using SideRun = std::function<Run(int frames)>;

// The side's runs of n frames and of twice as many as the first made,
// each with the highest of the loads read just before and after it; none
// when either failed.
inline Timing timed(int n, const SideRun& run, const std::function<double()>& load) {
  const auto around = [&](int frames) {
    const double before = load();
    Run made = run(frames);
    made.load = std::max(before, load());
    return made;
  };
  Timing t{around(n), {}};
  if (t.once.frames > 0) t.twice = around(2 * t.once.frames);
  return t.made() ? t : Timing{};
}

// The median of the values (the rounds kept have only finite ones).
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n == 0 ? std::nan("") : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

constexpr int kRoundAttempts = 5;

// A side's values by each measure: of one round, or the medians over the
// rounds kept. The steady rate and the start-up are over the rounds whose
// steady rate was not refused, and not numbers where every round's was.
struct Medians {
  double fps = 0, steadyCpuPerFrame = 0, startUp = 0, firstRun = 0, firstRunFps = 0, secondRunFps = 0,
         runCpuPerFrame = 0;
};

// The best peer by one measure: its index among the sides (0 where no
// peer has the measure), and ours over it (a rate: ours/its; a time:
// its/ours, so that above 1 ours is ahead).
struct Best {
  std::size_t side = 0;
  double oursAhead = std::nan("");
};

// The rounds kept, side by side (ours first), with the load before the
// first and after each played.
struct Table {
  std::vector<std::string> sides;
  std::vector<std::vector<Timing>> rounds;
  std::vector<double> loads;
  int refused = 0;
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // The kernel schedules each session as a group (SchedulerWatch).
  bool sessionGroups = false;
  // The machine's memory bandwidth (GB/s, read and written) measured in
  // the run, printed beside the headline: a side's CPU time a frame moves
  // with it.
  std::vector<double> bandwidths = {};

  // Plays the rounds: round() runs every side once in turn and gives their
  // timings, or none when a side failed (its error is the caller's). A
  // round with a refused timing is run again. The failure, empty when
  // every round was kept.
  std::string play(int count, const std::function<std::vector<Timing>()>& round, const std::function<double()>& load,
                   std::FILE* out, unsigned machineCores = std::max(1u, std::thread::hardware_concurrency())) {
    cores = machineCores;
    loads.push_back(load());
    for (int r = 1; r <= count; ++r) {
      std::vector<std::string> reasons;  // of every attempt, each once
      bool kept = false;
      for (int attempt = 1; attempt <= kRoundAttempts && !kept; ++attempt) {
        const std::vector<Timing> row = round();
        if (row.size() != sides.size()) return "a side failed";
        const double before = loads.back();
        loads.push_back(load());
        const Machine machine{cores, std::max(before, loads.back()), sessionGroups};
        std::string why;
        for (std::size_t i = 0; i < row.size(); ++i)
          for (const std::string& reason : row[i].refusals(machine)) {
            const std::string named = sides[i] + ": " + reason;
            why += (why.empty() ? "" : "; ") + named;
            if (std::find(reasons.begin(), reasons.end(), named) == reasons.end()) reasons.push_back(named);
          }
        std::fprintf(out, "  round %d%s (load %.2f after it)%s%s:\n", r, attempt > 1 ? ", again" : "", loads.back(),
                     why.empty() ? "" : ", refused: ", why.c_str());
        for (std::size_t i = 0; i < sides.size(); ++i)
          std::fprintf(out, "    %-22s %s\n", sides[i].c_str(), row[i].describe(cores).c_str());
        std::fflush(out);
        kept = why.empty();
        if (kept)
          rounds.push_back(row);
        else
          ++refused;
      }
      if (!kept) {
        rounds.clear();
        std::string all;
        for (const std::string& reason : reasons) all += (all.empty() ? "" : "; ") + reason;
        return "round " + std::to_string(r) + " refused " + std::to_string(kRoundAttempts) +
               " times for values that no load gives: " + all;
      }
    }
    return {};
  }

  // A round's values of one side, by the measures of the medians; the
  // steady rate and start-up not numbers where its steady rate is refused.
  Medians values(const Timing& t) const {
    const bool steady = t.steadyRefusal(cores).empty();
    return {steady ? 1 / t.steadySecondsPerFrame() : std::nan(""),
            t.steadyCpuPerFrame(),
            steady ? t.startUp() : std::nan(""),
            t.once.wall,
            t.firstRunFps(),
            t.secondRunFps(),
            t.runCpuPerFrame()};
  }

  // The median of the measure over the rounds that have it.
  double median(std::size_t side, double Medians::*measure) const {
    std::vector<double> all;
    for (const auto& row : rounds)
      if (const double v = values(row[side]).*measure; std::isfinite(v)) all.push_back(v);
    return PeerRounds::median(all);
  }

  Medians medians(std::size_t side) const {
    Medians m;
    for (double Medians::*measure : {&Medians::fps, &Medians::steadyCpuPerFrame, &Medians::startUp, &Medians::firstRun,
                                     &Medians::firstRunFps, &Medians::secondRunFps, &Medians::runCpuPerFrame})
      m.*measure = median(side, measure);
    return m;
  }

  // Of the rounds kept, how many gave the side a steady rate.
  std::size_t steadyRounds(std::size_t side) const {
    return static_cast<std::size_t>(std::count_if(rounds.begin(), rounds.end(), [&](const std::vector<Timing>& row) {
      return row[side].steadyRefusal(cores).empty();
    }));
  }

  // Ours over the best peer by the measure (larger or smaller is better):
  // in each round the best of the peers that have it, weighed against ours
  // of the same round (the sides of a round meet much the same load, those
  // of rounds apart may not), and the median of those rounds' ratios,
  // naming the peer best in most rounds.
  Best best(double Medians::*measure, bool larger) const {
    std::vector<double> ratios;
    std::vector<int> wins(sides.size(), 0);
    for (const auto& row : rounds) {
      std::size_t side = 0;
      double bestValue = 0;
      for (std::size_t i = 1; i < row.size(); ++i) {
        const double v = values(row[i]).*measure;
        if (!std::isfinite(v) || v <= 0) continue;
        if (side == 0 || (larger ? v > bestValue : v < bestValue)) side = i, bestValue = v;
      }
      const double ours = values(row[0]).*measure;
      if (side == 0 || !std::isfinite(ours) || ours <= 0) continue;
      ++wins[side];
      ratios.push_back(larger ? ours / bestValue : bestValue / ours);
    }
    Best b;
    if (ratios.empty()) return b;
    b.side = static_cast<std::size_t>(std::max_element(wins.begin(), wins.end()) - wins.begin());
    b.oursAhead = PeerRounds::median(ratios);
    return b;
  }

  double lowestLoad() const { return *std::min_element(loads.begin(), loads.end()); }
  double highestLoad() const { return *std::max_element(loads.begin(), loads.end()); }

  // The medians of every side, ours over each peer, and the headline: ours
  // over the best peer by CPU time a frame and by frames/s, each over the
  // longer run, and frames/s over the shorter, with the load over the
  // rounds; beside it, the same by the differences of the two runs.
  void summary(std::FILE* out) const {
    std::fprintf(out, "  median of %zu rounds (%d refused and run again), at load %.2f to %.2f:\n", rounds.size(),
                 refused, lowestLoad(), highestLoad());
    std::vector<Medians> m;
    for (std::size_t i = 0; i < sides.size(); ++i) {
      m.push_back(medians(i));
      std::fprintf(out,
                   "    %-22s %.3f cpu-s/frame over the longer run (%.3f steady); whole runs %.2f and %.2f frames/s; "
                   "steady %.2f frames/s (%zu of %zu rounds); start-up %.2f s (%.0f %% of the first run)\n",
                   sides[i].c_str(), m[i].runCpuPerFrame, m[i].steadyCpuPerFrame, m[i].firstRunFps, m[i].secondRunFps,
                   m[i].fps, steadyRounds(i), rounds.size(), m[i].startUp, 100 * m[i].startUp / m[i].firstRun);
    }
    for (std::size_t i = 1; i < sides.size(); ++i)
      std::fprintf(out,
                   "  ours/%s, over the longer run: %.2fx its cpu-s/frame, %.2fx its frames/s; steady: %.2fx its "
                   "cpu-s/frame, %.2fx its frames/s\n",
                   sides[i].c_str(), m[0].runCpuPerFrame / m[i].runCpuPerFrame, m[0].secondRunFps / m[i].secondRunFps,
                   m[0].steadyCpuPerFrame / m[i].steadyCpuPerFrame, m[0].fps / m[i].fps);
    const Best cpu = best(&Medians::runCpuPerFrame, false), run = best(&Medians::secondRunFps, true),
               first = best(&Medians::firstRunFps, true), steadyCpu = best(&Medians::steadyCpuPerFrame, false),
               steady = best(&Medians::fps, true);
    std::fprintf(out,
                 "  headline at load %.2f to %.2f: over the longer run, start-up included, the leanest peer (%s) "
                 "takes %.2fx ours' CPU time a frame and ours makes %.2fx the frames/s of the fastest peer (%s); "
                 "over the shorter, %.2fx (%s)\n",
                 lowestLoad(), highestLoad(), name(cpu), cpu.oursAhead, run.oursAhead, name(run), first.oursAhead,
                 name(first));
    if (cpu.side != 0) {
      std::fprintf(out, "  the headline's CPU time a frame over the longer run: ours %.3f, %s %.3f (medians)",
                   m[0].runCpuPerFrame, name(cpu), m[cpu.side].runCpuPerFrame);
      if (!bandwidths.empty())
        std::fprintf(out, "; memory bandwidth %.1f to %.1f GB/s in the run",
                     *std::min_element(bandwidths.begin(), bandwidths.end()),
                     *std::max_element(bandwidths.begin(), bandwidths.end()));
      std::fprintf(out, "\n");
    }
    // Differences of two runs that met other loads: printed, not a headline.
    std::fprintf(out,
                 "  beside it, steady (the longer run's frames beyond the shorter's, moving with the load between "
                 "them): %s takes %.2fx ours' CPU time a frame; ours makes %.2fx the frames/s of %s\n",
                 name(steadyCpu), steadyCpu.oursAhead, steady.oursAhead, name(steady));
    std::fflush(out);
  }

  const char* name(const Best& b) const { return b.side == 0 ? "none measured" : sides[b.side].c_str(); }
};

}  // namespace PeerRounds
