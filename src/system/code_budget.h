#pragma once
// The time that the script code of one piece of work may take in all: a
// frame, an audio block, the blocks of one text. Every run of the work
// spends from the same budget on whatever thread it runs (the request
// thread that walks a frame and the object threads that run its effect
// chains), so a frame of many blocks, or of nested runs, holds the edit data
// no longer than one allowance. The script engine decides the allowance and
// spends from the budget; this file only carries it from thread to thread.
//
// The budget of a render (any work that holds the edit data for reading)
// can be interrupted from any thread: an edit that waits for the render
// asks it to give way. Its code then stops, its waits for media being
// loaded end (waitUnlessInterrupted), and what it made is no result: the
// render is drawn again after the edit. A render worth finishing (a preview
// the user waits to see) may be held for a while: an edit that can wait
// then leaves it running (interruptAllButHeld), one that cannot does not.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace Sync {
class Event;
}

namespace System {

class CodeBudget {
 public:
  explicit CodeBudget(bool interruptible = false);
  ~CodeBudget();
  CodeBudget(const CodeBudget&) = delete;
  CodeBudget& operator=(const CodeBudget&) = delete;

  // Nanoseconds of script code run so far.
  std::int64_t spent() const { return spent_.load(std::memory_order_relaxed); }
  void spend(std::int64_t nanoseconds) { spent_.fetch_add(nanoseconds, std::memory_order_relaxed); }

  bool interrupted() const { return interrupted_.load(std::memory_order_relaxed); }
  void interrupt();
  bool isInterruptible() const { return interruptible_; }

  // The budget of the work going on on the calling thread; null when none.
  static std::shared_ptr<CodeBudget> current();
  // True when the work going on on the calling thread was interrupted.
  static bool currentInterrupted();
  // What says so, for work that looks at it later or on other threads: set
  // once the work of the calling thread is interrupted; null when it cannot
  // be. It keeps the budget alive.
  static std::shared_ptr<const std::atomic<bool>> currentInterruptedFlag();
  // Interrupts every interruptible budget that is open now.
  static void interruptAll();

  using Clock = std::chrono::steady_clock;
  // Until the time, interruptAllButHeld passes this budget by.
  void holdUntil(Clock::time_point until);
  // Interrupts every open interruptible budget that is not held now; the
  // earliest end of the holds it passed by (time_point::max() for none).
  static Clock::time_point interruptAllButHeld();

  // Waits for the event, at most the milliseconds when given; false when
  // they pass or the work of the calling thread is interrupted first (at
  // once when it was already). Work that cannot be interrupted waits for
  // the event alone.
  static bool waitUnlessInterrupted(Sync::Event& event, std::optional<std::uint32_t> milliseconds = std::nullopt);
  // What a wait of the calling thread's work also ends on: an event set once
  // the work is interrupted; null when it cannot be.
  static const Sync::Event* interruption();

 private:
  const Sync::Event& interruptionEvent();

  std::atomic<std::int64_t> spent_{0};
  std::atomic<bool> interrupted_{false};
  std::atomic<Clock::rep> heldUntil_{Clock::time_point::min().time_since_epoch().count()};
  const bool interruptible_;
  // Made by the first wait that needs it: most budgets are never waited on.
  std::mutex eventMutex_;
  std::unique_ptr<Sync::Event> event_;
};

// Makes a budget the calling thread's current one for its life, and puts
// back the one before.
class CodeBudgetScope {
 public:
  struct Join {};
  // Joins the thread's current budget; opens a budget of its own when the
  // thread has none.
  explicit CodeBudgetScope(Join, bool interruptible = false);
  // Carries a budget to this thread (none: the thread runs without one).
  explicit CodeBudgetScope(std::shared_ptr<CodeBudget> budget);
  ~CodeBudgetScope();
  CodeBudgetScope(const CodeBudgetScope&) = delete;
  CodeBudgetScope& operator=(const CodeBudgetScope&) = delete;

  const std::shared_ptr<CodeBudget>& budget() const { return budget_; }

 private:
  std::shared_ptr<CodeBudget> budget_;
  std::shared_ptr<CodeBudget> saved_;
};

}  // namespace System
