#include "system/code_budget.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "system/sync.h"

namespace System {

namespace {

thread_local std::shared_ptr<CodeBudget> t_current;

// The open budgets that can be interrupted.
std::mutex g_openMutex;
std::vector<CodeBudget*>& openInterruptible() {
  static std::vector<CodeBudget*> open;
  return open;
}

}  // namespace

CodeBudget::CodeBudget(bool interruptible) : interruptible_(interruptible) {
  if (!interruptible_) return;
  std::lock_guard lock(g_openMutex);
  openInterruptible().push_back(this);
}

CodeBudget::~CodeBudget() {
  if (!interruptible_) return;
  std::lock_guard lock(g_openMutex);
  auto& open = openInterruptible();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void CodeBudget::interrupt() {
  interrupted_.store(true, std::memory_order_relaxed);
  std::lock_guard lock(eventMutex_);
  if (event_) event_->set();
}

const Sync::Event& CodeBudget::interruptionEvent() {
  std::lock_guard lock(eventMutex_);
  if (!event_) {
    event_ = std::make_unique<Sync::Event>();
    if (interrupted()) event_->set();
  }
  return *event_;
}

std::shared_ptr<CodeBudget> CodeBudget::current() { return t_current; }

bool CodeBudget::currentInterrupted() { return t_current && t_current->interrupted(); }

std::shared_ptr<const std::atomic<bool>> CodeBudget::currentInterruptedFlag() {
  if (!t_current || !t_current->isInterruptible()) return nullptr;
  return {t_current, &t_current->interrupted_};
}

void CodeBudget::interruptAll() {
  std::lock_guard lock(g_openMutex);
  for (CodeBudget* budget : openInterruptible()) budget->interrupt();
}

void CodeBudget::holdUntil(Clock::time_point until) {
  heldUntil_.store(until.time_since_epoch().count(), std::memory_order_relaxed);
}

CodeBudget::Clock::time_point CodeBudget::interruptAllButHeld() {
  const Clock::time_point now = Clock::now();
  Clock::time_point next = Clock::time_point::max();
  std::lock_guard lock(g_openMutex);
  for (CodeBudget* budget : openInterruptible()) {
    const Clock::time_point held{Clock::duration(budget->heldUntil_.load(std::memory_order_relaxed))};
    if (held > now && !budget->interrupted()) {
      next = std::min(next, held);
    } else {
      budget->interrupt();
    }
  }
  return next;
}

const Sync::Event* CodeBudget::interruption() {
  if (!t_current || !t_current->isInterruptible()) return nullptr;
  return &t_current->interruptionEvent();
}

bool CodeBudget::waitUnlessInterrupted(Sync::Event& event, std::optional<std::uint32_t> milliseconds) {
  const Sync::Event* interrupted = interruption();
  if (interrupted != nullptr) return event.waitEither(*interrupted, milliseconds.value_or(Platform::INFINITE));
  if (milliseconds) return event.waitFor(*milliseconds);
  event.wait();
  return true;
}

CodeBudgetScope::CodeBudgetScope(Join, bool interruptible)
    : budget_(t_current ? t_current : std::make_shared<CodeBudget>(interruptible)), saved_(t_current) {
  t_current = budget_;
}

CodeBudgetScope::CodeBudgetScope(std::shared_ptr<CodeBudget> budget)
    : budget_(std::move(budget)), saved_(std::move(t_current)) {
  t_current = budget_;
}

CodeBudgetScope::~CodeBudgetScope() { t_current = std::move(saved_); }

}  // namespace System
