#pragma once
// The movie and audio file inputs: pictures and sound of a file at the
// media time of their playback items (effect_mixins.h).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cache/cache_service.h"
#include "effect/effect_items.h"
#include "effect/neighbours.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/effect_mixins.h"

namespace Edit {
class Object;
class UpdateSection;
}  // namespace Edit

namespace Effect {

// Common to both file inputs: the items, the sound, the waveform, the
// events and the display name.
template <typename T>
class FileInputEffect : public BuiltinEffectBase<T>,
                        public Cache::CacheInstance,
                        public InputMultiTrackMovieEffect {
 public:
  FileInputEffect(EffectMedia media, std::uint8_t objectType, MediaKind mediaKind, ItemType positionType,
                  const wchar_t* filter);

  std::unique_ptr<Media::AudioBuffer> inputAudio(Render::RenderAudioObject& context) override;
  void prepareAudio(Render::RenderAudioObject& context) override;
  std::shared_ptr<Media::WaveformBuffer> getWaveform() override;
  double getWaveformPosition(Render::RenderObject& context) override;
  bool isSupportedFile(const std::wstring& path) override;
  void updateItemState() override { updateTrackState(); }
  std::wstring getDisplayName() override;
  // The file row shows the media information while hovered.
  void initSettingControl(Component::EffectSetting& panel) override { enablePathTooltip(panel, file); }

  EffectItemNumber position;
  EffectItemNumber speed{this->items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemFile file;
  EffectItemInteger track{this->items, L"トラック", 0, 0, 0};
  EffectItemCheck loop{this->items, L"ループ再生", false};
};

class MovieLoad final : public FileInputEffect<MovieLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kMovieLoad;
  MovieLoad();

  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override;
  void prepareVideo(Render::RenderObject& context) override;
  std::int32_t getTrackCount(std::int32_t mediaKind) override;
  bool notifyEvent(NotifyEvent& event) override;
  // Positions as frame numbers when the settings window asks for them, and
  // the YUV button of a YUY2 or YC48 file whose next effect works on video.
  void initSettingControl(Component::EffectSetting& panel) override;
  // The YUV colour space and range of the focused object's movie input.
  std::vector<MenuEntry> getYuvMenu();

  EffectItemInteger withAudio{items, L"音声付き", 0, 0, 1, kItemHiddenInteger};
  EffectItemYUV yuv{items, L"YUV"};
};

class AudioLoad final : public FileInputEffect<AudioLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioLoad;
  AudioLoad();

  bool notifyEvent(NotifyEvent& event) override;
};

}  // namespace Effect
