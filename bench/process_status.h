#pragma once
// What a benchmark prints beside its figures so that a reader can weigh
// them: the process's resident memory (its peak, VmHWM, beside every
// memory figure) and the machine's load (/proc/loadavg) before and after
// each timing, since on a shared machine the figures move with it.
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// CPU seconds of a usage, user and system.
inline double cpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds the process has spent, all threads: what a piece of work
// costs moves far less with the load than its wall time.
inline double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return cpuSeconds(usage);
}

// A field in KiB of one of the process's files of /proc (status,
// smaps_rollup); 0 without it.
inline long procKib(const char* file, const char* field) {
  std::ifstream in(file);
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return 0;
}

// A field of /proc/self/status in KiB (VmHWM, VmRSS ...); 0 without it.
inline long statusKib(const char* field) { return procKib("/proc/self/status", field); }

inline double peakResidentGb() { return static_cast<double>(statusKib("VmHWM")) / (1 << 20); }
inline double residentGb() { return static_cast<double>(statusKib("VmRSS")) / (1 << 20); }

// Starts the peak anew from what is resident now, so that the next VmHWM
// is the peak of what follows; false where the kernel does not allow it.
inline bool restartPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// Where the calling thread's wall time went, in seconds: on a processor
// (its CPU-time clock), and waiting for one (the scheduler's count in
// /proc/thread-self/schedstat, brought up to date as the thread got a
// processor back). What a span of wall time holds beyond both, the thread
// slept: it waited for something, whatever the load. No wait without the
// file.
struct ThreadSchedule {
  double running = 0, waiting = 0;
};
inline ThreadSchedule threadSchedule() {
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  std::ifstream in("/proc/thread-self/schedstat");
  long long ran = 0, waited = 0;
  in >> ran >> waited;
  return {static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9, static_cast<double>(waited) / 1e9};
}

// The load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline std::string loadAverages() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The load average over the last minute.
inline double oneMinuteLoad() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// "load 1.23 2.34 3.45 (when)" on a line of its own.
inline void printLoad(const char* when) {
  std::fprintf(stderr, "load %s (%s)\n", loadAverages().c_str(), when);
  std::fflush(stderr);
}
