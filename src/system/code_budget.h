#pragma once
// The time that the script code of one piece of work may take in all: a
// frame, an audio block, the blocks of one text. Every run of the work
// spends from the same budget on whatever thread it runs (the request
// thread that walks a frame and the object threads that run its effect
// chains), so a frame of many blocks, or of nested runs, holds the edit data
// no longer than one allowance. The script engine decides the allowance and
// spends from the budget; this file only carries it from thread to thread.
//
// The budget of interactive work (a preview or playback frame) can be
// interrupted from any thread: an edit that waits for such a frame asks its
// code to give way, and the frame then goes on without it.
#include <atomic>
#include <cstdint>
#include <memory>

namespace System {

class CodeBudget {
 public:
  explicit CodeBudget(bool interactive = false);
  ~CodeBudget();
  CodeBudget(const CodeBudget&) = delete;
  CodeBudget& operator=(const CodeBudget&) = delete;

  // Nanoseconds of script code run so far.
  std::int64_t spent() const { return spent_.load(std::memory_order_relaxed); }
  void spend(std::int64_t nanoseconds) { spent_.fetch_add(nanoseconds, std::memory_order_relaxed); }

  bool interrupted() const { return interrupted_.load(std::memory_order_relaxed); }
  void interrupt() { interrupted_.store(true, std::memory_order_relaxed); }
  bool isInteractive() const { return interactive_; }

  // The budget of the work going on on the calling thread; null when none.
  static std::shared_ptr<CodeBudget> current();
  // Interrupts every budget of interactive work that is open now.
  static void interruptInteractive();

 private:
  std::atomic<std::int64_t> spent_{0};
  std::atomic<bool> interrupted_{false};
  const bool interactive_;
};

// Makes a budget the calling thread's current one for its life, and puts
// back the one before.
class CodeBudgetScope {
 public:
  struct Join {};
  // Joins the thread's current budget; opens a budget of its own when the
  // thread has none.
  explicit CodeBudgetScope(Join, bool interactive = false);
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
