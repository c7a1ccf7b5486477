#pragma once
// The services the edit model runs with, built on a temporary installation:
// settings, translation, the event service, a registry of stand-in
// effects (the kinds the chain rules tell apart, with a few items each),
// the undo service and the edit service. Shared by the edit and undo tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/edit_service.h"
#include "effect/effect_items.h"
#include "effect/effect_service.h"
#include "effect/number_item.h"
#include "support/edit_services.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"
#include "system/event_service.h"
#include "system/installer.h"
#include "system/service.h"
#include "system/setting_service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace EditTest {

// What an effect was told through notifyEvent.
struct Notice {
  std::int32_t code;
  std::int32_t value;
  std::wstring path;
  const Effect::ObjectTiming* timing;
};

template <typename T>
class StandIn : public TestSupport::StandInEffect<T> {
 public:
  using TestSupport::StandInEffect<T>::StandInEffect;
  bool notifyEvent(Effect::NotifyEvent& event) override {
    notices.push_back({event.code, event.value, event.path != nullptr ? event.path : L"", event.timing});
    return true;
  }
  std::vector<Notice> notices;
};

// Inputs.
struct Figure : StandIn<Figure> {
  static constexpr const wchar_t* kName = L"図形";
  Figure() : StandIn(Effect::kInput, Effect::kVideo, 1) {}
  Effect::EffectItemNumber x{items, L"X", 0, -10000, 10000, 0.1};
  Effect::EffectItemNumber y{items, L"Y", 0, -10000, 10000, 0.1};
  Effect::EffectItemCheck check{items, L"Check", false};
  Effect::EffectItemText text{items, L"テキスト"};
};
struct FrameBuffer : StandIn<FrameBuffer> {
  static constexpr const wchar_t* kName = L"フレームバッファ";
  FrameBuffer() : StandIn(Effect::kInput, Effect::kVideo, 1) {}
};
struct AudioFile : StandIn<AudioFile> {
  static constexpr const wchar_t* kName = L"音声ファイル";
  AudioFile() : StandIn(Effect::kInput, Effect::kAudio, 2) {}
  Effect::EffectItemNumber volume{items, L"音量", 100, 0, 500, 0.1};
};
struct MovieFile : StandIn<MovieFile> {
  static constexpr const wchar_t* kName = L"動画ファイル";
  MovieFile() : StandIn(Effect::kInput, Effect::kVideoAudio, 3) {}
  // The tracks every instance reports: kind 0 video, 1 audio.
  static inline std::int32_t videoTracks = 0;
  static inline std::int32_t audioTracks = 0;
  std::int32_t getTrackCount(std::int32_t kind) override { return kind == 0 ? videoTracks : audioTracks; }
};

// Outputs.
struct VideoOutput : StandIn<VideoOutput> {
  static constexpr const wchar_t* kName = L"標準描画";
  VideoOutput() : StandIn(Effect::kOutput, Effect::kVideo, 1) {}
  Effect::EffectItemNumber zoom{items, L"拡大率", 100, 0, 5000, 0.01};
};
struct AudioOutput : StandIn<AudioOutput> {
  static constexpr const wchar_t* kName = L"音声再生";
  AudioOutput() : StandIn(Effect::kOutput, Effect::kAudio, 2) {}
};
struct MovieOutput : StandIn<MovieOutput> {
  static constexpr const wchar_t* kName = L"映像再生";
  MovieOutput() : StandIn(Effect::kOutput, Effect::kVideoAudio, 3) {}
};
struct SimpleOutput : StandIn<SimpleOutput> {
  static constexpr const wchar_t* kName = L"基本出力";
  SimpleOutput() : StandIn(Effect::kOutput, Effect::kVideo, 1) {}
};
// The one output that brings its own input.
struct ParticleOutput : StandIn<ParticleOutput> {
  static constexpr const wchar_t* kName = L"パーティクル出力";
  ParticleOutput() : StandIn(Effect::kOutput, Effect::kVideo, 1) {}
  const Effect::EffectDefine* getDefaultInputEffect() override;
};

// Filters.
struct Blur : StandIn<Blur> {
  static constexpr const wchar_t* kName = L"ぼかし";
  Blur() : StandIn(Effect::kFilter, Effect::kVideo, 1) {}
  Effect::EffectItemNumber range{items, L"範囲", 5, 0, 500, 1};
};
struct Glow : StandIn<Glow> {
  static constexpr const wchar_t* kName = L"グロー";
  Glow() : StandIn(Effect::kFilter, Effect::kVideo, 1) {}
};
struct Echo : StandIn<Echo> {
  static constexpr const wchar_t* kName = L"エコー";
  Echo() : StandIn(Effect::kFilter, Effect::kAudio, 2) {}
};
struct Fade : StandIn<Fade> {
  static constexpr const wchar_t* kName = L"フェード";
  Fade() : StandIn(Effect::kFilter, Effect::kVideoAudio, 3) {}
};
struct Light : StandIn<Light> {
  static constexpr const wchar_t* kName = L"カメラ効果";
  Light() : StandIn(Effect::kFilter, Effect::kCameraLight, 4) {}
};

// Controls.
struct GroupControl : StandIn<GroupControl> {
  static constexpr const wchar_t* kName = L"グループ制御";
  GroupControl() : StandIn(Effect::kControl, Effect::kVideo, 1) {}
  Effect::EffectItemLayerRange* getLayerRange() override { return &range; }
  Effect::EffectItemLayerRange range{items, L"対象レイヤー数", 0, 0, 100};
};
struct CameraControl : StandIn<CameraControl> {
  static constexpr const wchar_t* kName = L"カメラ制御";
  CameraControl() : StandIn(Effect::kControl, Effect::kVideo, 4) {}
  Effect::EffectItemLayerRange* getLayerRange() override { return &range; }
  Effect::EffectItemLayerRange range{items, L"対象レイヤー数", 0, 0, 100};
};
struct SceneChange : StandIn<SceneChange> {
  static constexpr const wchar_t* kName = L"シーンチェンジ";
  SceneChange() : StandIn(Effect::kControl, Effect::kVideoAudio, 5) {}
};

class EditFixture : public ::testing::Test {
 protected:
  EditFixture();
  ~EditFixture() override;

  // Releases every service and builds them again on a main ini document
  // with this text (and the language files written meanwhile).
  void restart(const std::string& mainIni);
  void stopServices();

  Edit::EditService& edit() { return *Edit::EditService::Get(); }
  Undo::UndoService& undo() { return *Undo::UndoService::Get(); }
  Event::EventService& events() { return *Event::EventService::Get(); }
  Effect::EffectService& registry() { return *Effect::EffectService::Get(); }
  Edit::Scene& scene() { return *edit().getCurrentScene(); }
  const std::shared_ptr<Edit::Scene>& scenePtr() { return edit().getCurrentScene(); }

  // An object with one effect of the named define, placed in its own
  // section.
  std::shared_ptr<Edit::Object> place(const wchar_t* effect, std::int32_t layer, std::int32_t start,
                                      std::int32_t end);
  // The same, recorded for undo.
  std::shared_ptr<Edit::Object> placeRecorded(const wchar_t* effect, std::int32_t layer, std::int32_t start,
                                              std::int32_t end);
  // Gives every per-point item of the object the named movement, one
  // value per section point.
  static void setMovement(Edit::Object& object, const wchar_t* movement);

  static void write(const std::filesystem::path& path, const std::string& text);
  std::filesystem::path appData() const { return folders_.appData(); }

 private:
  void startServices();

  TestSupport::FolderVariables folders_;
  std::optional<System::ServiceReference<Setting::SettingService>> settings_;
  std::optional<TestSupport::EditServices> services_;
  System::Installer installed_;
};

// Typed access to an effect of an object's chain.
template <typename T>
T& effectAt(const Edit::Object& object, std::size_t index) {
  return dynamic_cast<T&>(*object.effects.at(index));
}

// The chain's registry names.
std::vector<std::wstring> chainNames(const Edit::Object& object);

}  // namespace EditTest
