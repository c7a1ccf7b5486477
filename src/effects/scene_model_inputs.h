#pragma once
// The scene and 3-D model inputs: another scene's pictures and sound,
// rendered by the render workers and taken from the caches, and an OBJ
// model drawn through the object's output.
#include <memory>
#include <string>

#include "cache/cache_service.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"
#include "effects/effect_mixins.h"

namespace Effect {

class SceneLoad final : public BuiltinEffectBase<SceneLoad>, public Cache::CacheInstance, public InputMovieEffect {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kSceneLoad;
  SceneLoad();

  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override;
  void prepareVideo(Render::RenderObject& context) override;
  std::unique_ptr<Media::AudioBuffer> inputAudio(Render::RenderAudioObject& context) override;
  void prepareAudio(Render::RenderAudioObject& context) override;
  std::int32_t getTrackCount(std::int32_t mediaKind) override;
  bool notifyEvent(NotifyEvent& event) override;
  std::wstring getDisplayName() override;
  void initSettingControl(Component::EffectSetting& panel) override { enablePathTooltip(panel, scene); }

  // Read from the project on every call; the root scene (0) is no media.
  bool updateMediaInfo() override;
  std::wstring getMediaPath() const override;

  EffectItemNumber position{items, L"再生位置", 0, 0, 100000, 0.001};
  EffectItemNumber speed{items, L"再生速度", 100, -2000, 2000, 0.01};
  EffectItemScene scene{items, L"シーン", 0, 0, 0x7fffffff};
  EffectItemCheck loop{items, L"ループ再生", false};
};

class ModelLoad final : public BuiltinEffectBase<ModelLoad>, public Cache::CacheInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kModelLoad;
  ModelLoad() : BuiltinEffectBase(kInput, kVideo, kVideo, L"") {}

  // Draws the model itself and returns no image.
  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override;
  void prepareVideo(Render::RenderObject& context) override;
  bool isSupportedFile(const std::wstring& path) override;
  bool notifyEvent(NotifyEvent& event) override;
  std::wstring getDisplayName() override { return fileDisplayName(*this, file.path); }
  void initSettingControl(Component::EffectSetting& panel) override { enablePathTooltip(panel, file); }

  // The model cache's key: the path, after a "*" for adjusted axes.
  std::wstring getModelKey() const { return adjustAxes.value ? L"*" + file.path : file.path; }

  EffectItemFile file{items, L"ファイル", L"ObjFile (*.obj)\0*.obj\0"};
  EffectItemCheck adjustAxes{items, L"座標系を調整", false};
};

}  // namespace Effect
