// Hot paths of the edit model: finding the object at a frame on a long
// layer, the end-of-edit pass over many layers after one move on each,
// finding the section of a frame, and committing the undo snapshot of an
// effect with many items of which one changed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "edit/layer.h"
#include "effect/effect_base.h"
#include "effect/number_item.h"
#include "undo/undo_service.h"

namespace {

std::shared_ptr<Edit::Object> fill(Edit::LayerObjectManager& layers, std::int32_t layer, std::int32_t count) {
  std::shared_ptr<Edit::Object> last;
  for (std::int32_t i = 0; i < count; ++i) last = layers.createEmptyObject(layer, i * 20, i * 20 + 9);
  return last;
}

void BM_FindObjectAtFrame(benchmark::State& state) {
  const auto count = static_cast<std::int32_t>(state.range(0));
  Edit::LayerObjectManager layers;
  fill(layers, 0, count);
  layers.updateLayers();
  const Edit::LayerObjectList& layer = layers.getLayerObjectList(0);
  std::int32_t frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(layer.findObjectAtFrame(frame).get());
    frame = (frame + 7919) % (count * 20);
  }
}
BENCHMARK(BM_FindObjectAtFrame)->Arg(1000)->Arg(100000);

void BM_UpdateLayersAfterOneMovePerLayer(benchmark::State& state) {
  constexpr std::int32_t kLayers = 100;
  constexpr std::int32_t kObjects = 1000;
  Edit::LayerObjectManager layers;
  std::vector<std::shared_ptr<Edit::Object>> moved;
  for (std::int32_t layer = 0; layer < kLayers; ++layer) moved.push_back(fill(layers, layer, kObjects));
  layers.updateLayers();
  std::int32_t step = 0;
  for (auto _ : state) {
    // The last object of each layer moves to the front and back again.
    const std::int32_t start = (step++ % 2 == 0) ? -20 : (kObjects - 1) * 20;
    for (const auto& object : moved) {
      object->start = start;
      object->end = start + 9;
      layers.getLayerObjectList(object->layer).markOrderChanged(*object);
    }
    layers.updateLayers();
  }
  state.SetItemsProcessed(state.iterations() * kLayers * kObjects);
}
BENCHMARK(BM_UpdateLayersAfterOneMovePerLayer);

void BM_FindSectionIndex(benchmark::State& state) {
  Edit::Object object(0, 1000000, 0);
  for (std::int32_t i = 1; i <= 1000; ++i) object.boundaries.push_back(i * 997);
  std::int32_t frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(object.findSectionIndex(frame));
    frame = (frame + 104729) % 1000000;
  }
}
BENCHMARK(BM_FindSectionIndex);

class ManyItems : public Effect::EffectBase {
 public:
  ManyItems() : EffectBase(L"many", Effect::kFilter, Effect::kVideo) {
    for (int i = 0; i < 1000; ++i) {
      numbers.push_back(std::make_unique<Effect::EffectItemNumber>(items, L"N" + std::to_wstring(i), 0, -1000, 1000, 0.01));
    }
  }
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<ManyItems>(); }
  std::vector<std::unique_ptr<Effect::EffectItemNumber>> numbers;
};

void BM_CommitEffectUndoWithOneChange(benchmark::State& state) {
  Undo::UndoService service;
  Undo::UndoHistory history;
  service.history = &history;
  const auto effect = std::make_shared<ManyItems>();
  double value = 0;
  for (auto _ : state) {
    service.beginUndo();
    service.pushEffectUndoUpdate(effect);
    value = value == 0 ? 1 : 0;
    effect->numbers[500]->setValue(value, 0);
    service.commitUndo();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommitEffectUndoWithOneChange);

}  // namespace
