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

}  // namespace TimelineTest
