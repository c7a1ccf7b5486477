// Post-to-execute latency of commands sent to the user-interface thread,
// and the task throughput of a worker thread.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/os/ui_thread.h"
#include "platform/os/wait.h"
#include "platform/ui/application.h"
#include "platform/ui/message_loop.h"
#include "system/event_service.h"
#include "system/worker.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 2000;

long voluntarySwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

Platform::Ui::Application& application() {
  static Platform::Ui::Application app;
  return app;
}

// Each iteration runs the loop on this thread while another thread makes
// kRounds round trips; round() does one and adds its time to `total`. The
// counter gives the time of one round trip.
template <typename Round>
void runRounds(benchmark::State& state, Clock::duration& total, Round round) {
  application();
  for (auto _ : state) {
    total = {};
    std::thread other([&] {
      for (int i = 0; i < kRounds; ++i) round();
      Platform::Ui::postQuitMessage(0);
    });
    Platform::Ui::runMessageLoop();
    other.join();
    state.SetIterationTime(std::chrono::duration<double>(total).count());
  }
  state.counters["per_round"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRounds,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One command at a time from a worker thread to a listener on the
// user-interface thread; time from post to listener.
void BM_PostCommandToUiThread(benchmark::State& state) {
  application();
  System::ServiceReference<Event::EventService> events;
  auto done = Platform::EventObject::create(false, false);
  Clock::time_point posted;
  Clock::duration total{};
  Event::EventService::Get()->onLoadWaveform.add([&] {
    total += Clock::now() - posted;
    done->set();
  });
  runRounds(state, total, [&] {
    posted = Clock::now();
    Event::EventService::postEventCommand(Event::EventCommandType::LoadWaveform);
    Platform::waitForSingleObject(done.get(), Platform::INFINITE);
  });
}
BENCHMARK(BM_PostCommandToUiThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A synchronous send from a worker: the round trip until the sender goes on.
void BM_SendToUiThread(benchmark::State& state) {
  Clock::duration total{};
  runRounds(state, total, [&] {
    const auto start = Clock::now();
    Platform::UiThread::send([] {});
    total += Clock::now() - start;
  });
}
BENCHMARK(BM_SendToUiThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Pushes a batch of small tasks and flushes; the argument is the queue bound
// (0 = unbounded, the peer). "sleeps" counts the times the producer slept
// (waits on a full queue, or on a lock), per task.
void BM_WorkerThroughput(benchmark::State& state) {
  constexpr int kTasks = 10000;
  Worker::WorkerThread worker("Bench");
  worker.getSemaphore().setMax(static_cast<std::int32_t>(state.range(0)));
  std::atomic<int> ran{0};
  long sleeps = 0;
  for (auto _ : state) {
    const long before = voluntarySwitches();
    for (int i = 0; i < kTasks; ++i) worker.pushTask(i & 3, [&ran] { ran.fetch_add(1, std::memory_order_relaxed); });
    sleeps += voluntarySwitches() - before;
    worker.flush();
  }
  state.SetItemsProcessed(state.iterations() * kTasks);
  state.counters["sleeps"] = static_cast<double>(sleeps) / (static_cast<double>(state.iterations()) * kTasks);
  benchmark::DoNotOptimize(ran.load());
}
BENCHMARK(BM_WorkerThroughput)->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace
