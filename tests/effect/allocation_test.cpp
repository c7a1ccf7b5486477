// The per-section movements evaluate without touching the heap.
#include <gtest/gtest.h>

#include "effect/movement.h"
#include "effect/number_item.h"
#include "stand_ins.h"
#include "support/counting_new.h"

TEST(Allocation, ConstantTimeMovementsAllocateNothing) {
  auto& m = StandIn::movements();
  std::vector<Effect::EffectItem*> items;
  StandIn::Context object(0, 40, {10, 20});
  Effect::EffectItemNumber x(items, L"X", 0, -1000, 1000, 0.1);
  Effect::EffectItemNumber y(items, L"Y", 0, -1000, 1000, 0.1);
  Effect::EffectItemNumber z(items, L"Z", 0, -1000, 1000, 0.1);
  Effect::EffectItemNumberGroup group(items, L"Group", {&x, &y, &z}, true);
  const std::vector<Effect::MovementBase*> constantTime{&m.noMove,        &m.movieRange, &m.linear,
                                                       &m.interpolation, &m.teleport,   &m.random};
  for (Effect::MovementBase* movement : constantTime) {
    for (auto* item : {&x, &y, &z}) {
      item->setMovement(movement);
      item->applyMovementSetting(*object.context.object);
      item->resizeValues(4);
    }
    const long before = TestSupport::heapBlockCount();
    double sum = 0;
    for (double frame = 0; frame <= 40; frame += 0.5) sum += x.getValue(object.at(frame));
    EXPECT_EQ(TestSupport::heapBlockCount(), before) << testing::PrintToString(std::wstring(movement->name));
    EXPECT_TRUE(sum == sum);
  }
}
