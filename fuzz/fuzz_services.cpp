#include "fuzz_services.h"

#include <fstream>
#include <memory>

#include "fuzz_install.h"
#include "effect/effect_items.h"
#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effect/number_item.h"
#include "platform/os/neighbours.h"
#include "platform/os/system_info.h"
#include "system/event_service.h"
#include "system/service.h"
#include "system/setting_service.h"
#include "system/translate_service.h"
#include "undo/undo_service.h"

namespace Fuzz {

namespace {

template <typename T>
class Effect_ : public Effect::EffectBase {
 public:
  Effect_(Effect::EffectKind kind, Effect::EffectMedia media, std::uint8_t objectType)
      : EffectBase(T::kName, kind, media) {
    this->objectType = objectType;
  }
  std::shared_ptr<Effect::EffectBase> create() override { return std::make_shared<T>(); }
};

struct Figure : Effect_<Figure> {
  static constexpr const wchar_t* kName = L"図形";
  Figure() : Effect_(Effect::kInput, Effect::kVideo, 1) {}
  Effect::EffectItemNumber x{items, L"X", 0, -10000, 10000, 0.1};
  Effect::EffectItemCheck check{items, L"Check", false};
  Effect::EffectItemText text{items, L"テキスト"};
  Effect::EffectItemColor color{items, L"色", 0xffffff};
  Effect::EffectItemFile file{items, L"ファイル", L""};
};
struct VideoOutput : Effect_<VideoOutput> {
  static constexpr const wchar_t* kName = L"標準描画";
  VideoOutput() : Effect_(Effect::kOutput, Effect::kVideo, 1) {}
  Effect::EffectItemNumber zoom{items, L"拡大率", 100, 0, 5000, 0.01};
};
struct AudioFile : Effect_<AudioFile> {
  static constexpr const wchar_t* kName = L"音声ファイル";
  AudioFile() : Effect_(Effect::kInput, Effect::kAudio, 2) {}
};
struct AudioOutput : Effect_<AudioOutput> {
  static constexpr const wchar_t* kName = L"音声再生";
  AudioOutput() : Effect_(Effect::kOutput, Effect::kAudio, 2) {}
};
struct Blur : Effect_<Blur> {
  static constexpr const wchar_t* kName = L"ぼかし";
  Blur() : Effect_(Effect::kFilter, Effect::kVideo, 1) {}
  Effect::EffectItemNumber range{items, L"範囲", 5, 0, 500, 1};
};
struct Light : Effect_<Light> {
  static constexpr const wchar_t* kName = L"カメラ効果";
  Light() : Effect_(Effect::kFilter, Effect::kCameraLight, 4) {}
};
struct GroupControl : Effect_<GroupControl> {
  static constexpr const wchar_t* kName = L"グループ制御";
  GroupControl() : Effect_(Effect::kControl, Effect::kVideo, 1) {}
  Effect::EffectItemLayerRange* getLayerRange() override { return &range; }
  Effect::EffectItemLayerRange range{items, L"対象レイヤー数", 0, 0, 100};
};

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}

constexpr Effect::BuiltinEffect kEffects[] = {row<Figure>(), row<VideoOutput>(), row<AudioFile>(),
                                              row<AudioOutput>(), row<Blur>(),       row<Light>(),
                                              row<GroupControl>()};

std::span<const Effect::BuiltinEffect> effects() { return kEffects; }

}  // namespace

Services& Services::get() {
  static Services* services = new Services();  // lives until the process ends
  return *services;
}

Services::Services() {
  const std::string& folder = Installation::get().folder();
  std::ofstream(folder + "/style.conf")
      << "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=20\nListItemHeight=20\n";
  std::ofstream(folder + "/effect.conf")
      << "[OldScript]\n旧ぼかし=ぼかし\n[OldScript.アニメーション効果]\n3=ぼかし\n"
         "[OldScript.trackmode]\n0=移動無し\n1=直線移動\n2=直線移動(時間制御)\nSingleSection=0\n";
  installed_.install(Platform::neighbours().desktopMetrics, [](Platform::SystemMetrics& metrics) { metrics = {}; });

  System::acquire<Setting::SettingService>();
  System::acquire<Translate::TranslateService>();
  System::acquire<Event::EventService>();
  installed_.install(Effect::neighbours().builtinEffects, &effects);
  System::acquire<Effect::EffectService>();
  System::acquire<Undo::UndoService>();
  System::acquire<Edit::EditService>();
}

Edit::EditService& Services::edit() { return *Edit::EditService::Get(); }

void loadProject(Edit::EditService& edit, const std::wstring& path) {
  Edit::UpdateSection section = edit.beginUpdate();
  section.layersChanged = 1;
  edit.project.clear();
  try {
    edit.project.loadProjectFile(path);
  } catch (const std::exception&) {
    edit.project.clear();
  }
  edit.selectScene(edit.project.currentSceneId);
}

}  // namespace Fuzz
