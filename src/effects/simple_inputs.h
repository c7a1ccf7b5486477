#pragma once
// The image, figure, frame-buffer, audio-buffer and previous-object inputs:
// an object's picture or sound from a still image or a numbered sequence of
// them, a figure of the figure list or an SVG file, the frame drawn so far,
// the frame's sound produced so far, or the image of the object drawn just
// before. Render operations run under the shared edit lock; events on the
// user-interface thread inside update sections.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "cache/cache_service.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "effects/builtin_effect_base.h"

namespace Effect {

class ImageLoad final : public BuiltinEffectBase<ImageLoad>, public Cache::CacheInstance {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kImageLoad;
  ImageLoad();

  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override;
  void prepareVideo(Render::RenderObject& context) override;
  bool notifyEvent(NotifyEvent& event) override;
  bool isSupportedFile(const std::wstring& path) override;
  void initSettingControl(Component::EffectSetting& panel) override { enablePathTooltip(panel, file); }
  void updateItemState() override;
  std::wstring getDisplayName() override;

  // The file shown at the context's frame: the chosen file, or the picture
  // of the sequence whose number the frame asks for.
  std::wstring getImagePath(const Render::RenderObject& context);
  // The tooltip text of the chosen file; the path alone when no reader
  // opens it as a picture.
  std::wstring getFileInformation() const;

  EffectItemFile file{items, L"ファイル", L"ImageFile"};
  EffectItemNumber number{items, L"表示番号", 0, 0, 10000, 1};
  EffectItemCheck sequence{items, L"連番ファイル", false};

 private:
  // The numbered files beside the chosen one, found again after every
  // change of the items.
  struct SequenceList {
    bool built = false;
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::wstring prefix;
    std::wstring suffix;
    // Number to the digits its file name carries (leading zeros kept).
    std::unordered_map<std::int32_t, std::wstring> digits;
  };
  void scanSequenceFiles();
  void markUnbuilt();

  std::mutex sequenceMutex_;
  SequenceList sequence_;
};

class FigureLoad final : public BuiltinEffectBase<FigureLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFigureLoad;
  FigureLoad() : BuiltinEffectBase(kInput, kVideo, kVideo, L"") { figure.notify = true; }

  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override;
  bool notifyEvent(NotifyEvent& event) override;
  bool isSupportedFile(const std::wstring& path) override;
  std::wstring getDisplayName() override { return figure.getDisplayName(); }

  EffectItemFigureSelect figure{items, L"図形の種類"};
  EffectItemNumber size{items, L"サイズ", 100, 0, 4000, 1};
  EffectItemNumber aspect{items, L"縦横比", 0, -100, 100, 0.01};
  EffectItemNumber lineWidth{items, L"ライン幅", 4000, 0, 4000, 1};
  EffectItemColor color{items, L"色", 0xffffff};
  EffectItemCheck roundCorners{items, L"角を丸くする", false};
};

class FrameLoad final : public BuiltinEffectBase<FrameLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kFrameLoad;
  FrameLoad() : BuiltinEffectBase(kInput, kVideo, kVideo, L"") {}

  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override;

  EffectItemCheck keepAlpha{items, L"アルファチャンネルを維持", true};
  EffectItemCheck clear{items, L"フレームバッファをクリア", false};
};

class AudioBufferLoad final : public BuiltinEffectBase<AudioBufferLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kAudioBufferLoad;
  AudioBufferLoad() : BuiltinEffectBase(kInput, kAudio, kAudio, L"") {}

  std::unique_ptr<Media::AudioBuffer> inputAudio(Render::RenderAudioObject& context) override;

  EffectItemCheck clear{items, L"オーディオバッファをクリア", true};
};

class BeforeObjectLoad final : public BuiltinEffectBase<BeforeObjectLoad> {
 public:
  static constexpr const wchar_t* kName = BuiltinName::kBeforeObjectLoad;
  BeforeObjectLoad() : BuiltinEffectBase(kInput, kVideo, kVideo, L"") {}

  std::unique_ptr<Media::ResourceBuffer> inputVideo(Render::RenderObject& context) override;
};

}  // namespace Effect
