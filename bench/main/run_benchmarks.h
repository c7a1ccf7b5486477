#pragma once
// Runs the benchmarks that the library's flags select, reported as the
// library's own main reports them: the format, colour and counters its
// flags (or their environment variables) ask for, and the output file of
// --benchmark_out. Call after benchmark::Initialize. False when any
// benchmark reported an error (a wrong frame, a side that failed), so that
// the program can end with 1 and a script running it sees the failure.
bool runBenchmarks();
