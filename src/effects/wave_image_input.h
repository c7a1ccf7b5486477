#pragma once
// The audio waveform display: the sound of an audio file, or of the scene
// being rendered when no file is chosen, drawn as an image: the frame's
// samples as a connected line, or their spectrum as bars, on a grid whose
// resolution and gaps are items. The file's samples come from the audio
// cache at the playback position and speed of the movie inputs; the
// scene's sound is ordered from the audio render worker before the object
// task and waited for inside it (that wait always ends: a failed or
// dropped render gives no samples, and the audio threads never wait).
#include <array>
#include <cstddef>
#include <memory>

#include "cache/cache_service.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/effect_mixins.h"
#include "media/shader.h"

namespace Edit {
class CommandMenu;
class Object;
}  // namespace Edit

namespace Effect {

class WaveImageInput final : public BuiltinEffectBase<WaveImageInput>,
                             public Cache::CacheInstance,
                             public InputMovieEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kWaveImageInput;

  // The grid and display settings a preset menu entry sets.
  struct Preset {
    const wchar_t* label;
    std::int32_t columns;
    std::int32_t rows;
    std::int32_t columnSpace;
    std::int32_t rowSpace;
    bool spectrum;
    bool mirror;
  };
  static constexpr std::array<Preset, 5> kPresets{{
      {L"Type1", 0, 0, 0, 0, false, false},
      {L"Type2", 200, 100, 50, 50, false, false},
      {L"Type3", 32, 40, 25, 25, true, false},
      {L"Type4", 0, 0, 0, 0, true, false},
      {L"Type5", 40, 40, 80, 0, true, true},
  }};

  // The three pixel shaders and the 48-byte constant buffer, once per
  // class; none without a device.
  struct CommonResource {
    Media::PixelShader line;
    Media::PixelShader bars;
    Media::PixelShader mirrorBars;
    std::shared_ptr<Platform::Gpu::Buffer> constant;
  };

  WaveImageInput();

  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override;
  void prepareVideo(Render::RenderObject& context) override;
  bool notifyEvent(NotifyEvent& event) override;
  bool isSupportedFile(const std::wstring& path) override;
  std::wstring getDisplayName() override;
  // The file row shows the media information while hovered.
  void initSettingControl(Component::EffectSetting& panel) override { enablePathTooltip(panel, file); }
  void createResource() override;
  void shareResource(EffectBase& prototype) override;

  // The preset menu at the cursor, for the object the settings window
  // shows.
  void showPresetMenu();
  void insertPresetMenu(Edit::CommandMenu& menu, const std::shared_ptr<Edit::Object>& object);
  // Sets the preset's six items on the object's effect: one undo step.
  void applyPreset(const Preset& preset, const std::shared_ptr<Edit::Object>& object);

  std::shared_ptr<CommonResource> common;
  EffectItemNumber width{items, L"横幅", 800, 10, 4000, 1};
  EffectItemNumber height{items, L"高さ", 400, 10, 4000, 1};
  EffectItemNumber position{items, L"再生位置", 0, 0, 20000, 0.001};
  EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemNumber volume{items, L"音量", 100, 0, 1000, 0.01};
  EffectItemFile file{items, L"ファイル", L"AudioFile", {}, L"現在のシーンの音声"};
  EffectItemColor color{items, L"波形の色", 0xffffff};
  EffectItemButton preset{items, L"波形のプリセット", nullptr, 0.0f, 0.333f};
  EffectItemCheckButton spectrum{items, L"スペクトラム表示", false, 0.333f, 0.666f};
  EffectItemCheckButton mirror{items, L"ミラー表示", false, 0.666f, 1.0f};
  EffectItemInteger columns{items, L"横解像度", 0, 0, 4000};
  EffectItemInteger rows{items, L"縦解像度", 0, 0, 4000};
  EffectItemInteger columnSpace{items, L"横スペース", 0, 0, 100};
  EffectItemInteger rowSpace{items, L"縦スペース", 0, 0, 100};

 private:
  // The frame's samples of the file or of the scene; none when there are
  // none.
  std::unique_ptr<Media::AudioBuffer> takeSamples(Render::RenderObject& context);
  std::unique_ptr<Media::ResourceBuffer> drawWaveform(Render::RenderObject& context, const Media::AudioBuffer& samples);
  std::unique_ptr<Media::ResourceBuffer> drawSpectrum(Render::RenderObject& context, const Media::AudioBuffer& samples);
  // One pass of the shader over a new width × height image, reading the
  // values as a one-row texture.
  std::unique_ptr<Media::ResourceBuffer> drawValues(Render::RenderObject& context, Media::PixelShader& shader,
                                                    const float* values, std::uint32_t count, std::int32_t width,
                                                    std::int32_t height, const std::int32_t res[2], float scale);
};

}  // namespace Effect
