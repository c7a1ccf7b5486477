// Cost of turning number items into values at successive frames: 10,000
// items of one movement on an object with four sections.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "effect/movement.h"
#include "effect/number_item.h"

namespace {

constexpr int kItems = 10000;

template <typename Movement>
void BM_NumberItems(benchmark::State& state) {
  static Effect::NoMove noMove;
  Effect::defaultNoMove = &noMove;
  Movement movement;
  std::vector<Effect::EffectItem*> registry;
  std::vector<std::unique_ptr<Effect::EffectItemNumber>> items;
  const Effect::ObjectTiming timing{100, 499, {50, 150, 300}};
  for (int i = 0; i < kItems; ++i) {
    auto item = std::make_unique<Effect::EffectItemNumber>(registry, L"X" + std::to_wstring(i % 7), 0, -10000,
                                                           10000, 0.1);
    item->setMovement(&movement);
    item->applyMovementSetting(timing);
    item->resizeValues(static_cast<std::int32_t>(timing.boundaries.size()) + 2);
    for (std::size_t v = 0; v < item->values.size(); ++v) {
      item->values[v] = static_cast<std::int32_t>((v * 37 + i) % 2000);
    }
    items.push_back(std::move(item));
  }
  Render::RenderObject context;
  context.scene = std::make_shared<Effect::SceneTiming>();
  context.object = std::make_shared<Effect::ObjectTiming>(timing);
  std::int32_t frame = timing.start;
  for (auto _ : state) {
    context.frame = frame;
    context.framePosition = frame;
    Render::SectionTime::set(context.section, timing, frame, frame);
    double sum = 0;
    for (const auto& item : items) sum += item->getValue(context);
    benchmark::DoNotOptimize(sum);
    frame = frame == timing.end ? timing.start : frame + 1;
  }
  state.counters["time_per_evaluation"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kItems, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_TEMPLATE(BM_NumberItems, Effect::NoMove);
BENCHMARK_TEMPLATE(BM_NumberItems, Effect::MovieRange);
BENCHMARK_TEMPLATE(BM_NumberItems, Effect::LinearMove);
BENCHMARK_TEMPLATE(BM_NumberItems, Effect::InterpolationMove);
BENCHMARK_TEMPLATE(BM_NumberItems, Effect::TeleportationMove);
BENCHMARK_TEMPLATE(BM_NumberItems, Effect::RandomMove);
BENCHMARK_TEMPLATE(BM_NumberItems, Effect::LinearSpeed);
BENCHMARK_TEMPLATE(BM_NumberItems, Effect::InterpolationSpeed);
