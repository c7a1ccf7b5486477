#include "system/code_budget.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace System {

namespace {

thread_local std::shared_ptr<CodeBudget> t_current;

// The open budgets of interactive work.
std::mutex g_openMutex;
std::vector<CodeBudget*>& openInteractive() {
  static std::vector<CodeBudget*> open;
  return open;
}

}  // namespace

CodeBudget::CodeBudget(bool interactive) : interactive_(interactive) {
  if (!interactive_) return;
  std::lock_guard lock(g_openMutex);
  openInteractive().push_back(this);
}

CodeBudget::~CodeBudget() {
  if (!interactive_) return;
  std::lock_guard lock(g_openMutex);
  auto& open = openInteractive();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

std::shared_ptr<CodeBudget> CodeBudget::current() { return t_current; }

void CodeBudget::interruptInteractive() {
  std::lock_guard lock(g_openMutex);
  for (CodeBudget* budget : openInteractive()) budget->interrupt();
}

CodeBudgetScope::CodeBudgetScope(Join, bool interactive)
    : budget_(t_current ? t_current : std::make_shared<CodeBudget>(interactive)), saved_(t_current) {
  t_current = budget_;
}

CodeBudgetScope::CodeBudgetScope(std::shared_ptr<CodeBudget> budget)
    : budget_(std::move(budget)), saved_(std::move(t_current)) {
  t_current = budget_;
}

CodeBudgetScope::~CodeBudgetScope() { t_current = std::move(saved_); }

}  // namespace System
