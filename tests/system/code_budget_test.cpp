// An edit that can wait passes a held render by until its hold ends; one
// that cannot interrupts it all the same.
#include <gtest/gtest.h>

#include <chrono>

#include "system/code_budget.h"

namespace {

using System::CodeBudget;
using namespace std::chrono_literals;

TEST(CodeBudget, AHeldBudgetIsPassedByUntilItsHoldEnds) {
  CodeBudget held(true), plain(true), over(true), fixed(false);
  const auto until = CodeBudget::Clock::now() + 1h;
  held.holdUntil(until);
  over.holdUntil(CodeBudget::Clock::now() - 1ms);

  EXPECT_EQ(CodeBudget::interruptAllButHeld(), until);
  EXPECT_FALSE(held.interrupted());
  EXPECT_TRUE(plain.interrupted());
  EXPECT_TRUE(over.interrupted()) << "a hold that has ended holds nothing";
  EXPECT_FALSE(fixed.interrupted()) << "a budget that cannot be interrupted";

  CodeBudget::interruptAll();
  EXPECT_TRUE(held.interrupted());
  EXPECT_EQ(CodeBudget::interruptAllButHeld(), CodeBudget::Clock::time_point::max()) << "nothing is left to wait for";
}

}  // namespace
