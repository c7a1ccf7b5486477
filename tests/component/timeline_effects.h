#pragma once
// Stand-ins of the timeline tests. A sound input whose waveform is ready at once: a per-frame summary that
// rises from silence over its frames, read one frame per video frame.
#include <memory>

#include "edit/fixture.h"
#include "effect/builtin_names.h"
#include "effect/render_context.h"
#include "media/audio_buffer.h"

namespace TimelineTest {

struct WaveInput : EditTest::StandIn<WaveInput> {
  static constexpr const wchar_t* kName = L"波形音声";
  WaveInput() : StandIn(Effect::kInput, Effect::kAudio, 2) {}
  std::shared_ptr<Media::WaveformBuffer> getWaveform() override { return waveform; }
  double getWaveformPosition(Render::RenderObject& context) override {
    return (context.framePosition - context.object->start) * Media::WaveformBuffer::kPairsPerFrame;
  }
  // Shared by every instance; null: not loaded yet.
  static inline std::shared_ptr<Media::WaveformBuffer> waveform;
};

// The input a dropped text file becomes; it remembers the file.
struct TextInput : EditTest::StandIn<TextInput> {
  static constexpr const wchar_t* kName = Effect::BuiltinName::kTextInput;
  TextInput() : StandIn(Effect::kInput, Effect::kVideo, 1) {}
};

// An input that keeps its media aligned when its object's start edge is
// dragged, as a movie does: it records its position and moves it by the
// frames the start moved.
struct AlignedInput : EditTest::StandIn<AlignedInput> {
  static constexpr const wchar_t* kName = L"位置合わせ入力";
  AlignedInput() : StandIn(Effect::kInput, Effect::kVideo, 1) {}
  Effect::EffectItemNumber position{items, L"再生位置", 0, 0, 100000, 1};
  bool notifyEvent(Effect::NotifyEvent& event) override {
    if (event.code == Effect::kNotifyStartMoved && event.section != nullptr && event.object != nullptr) {
      event.section->recordUndo();
      Undo::UndoService::Get()->pushEffectUndoUpdate(event.effect);
      position.setValue(position.getPointValue(0) + (event.object->start - event.value), 0);
    }
    return StandIn::notifyEvent(event);
  }
};

}  // namespace TimelineTest
