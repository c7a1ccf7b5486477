// Per-effect defaults on real files, the legacy name table and dropped files.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "effect/effect_items.h"
#include "effect/neighbours.h"
#include "effects/builtin_effects.h"
#include "registry/fixture.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/setting_service.h"
#include "system/text.h"

namespace RegistryTest {

namespace {

namespace fs = std::filesystem;
using Effect::EffectService;

class Tuning final : public Effect::BuiltinEffectBase<Tuning> {
 public:
  static constexpr const wchar_t* kName = L"調整";
  Tuning() : BuiltinEffectBase(Effect::kFilter, Effect::kVideo, 1, L"") {}
  void onRegister() override { text.value = L"登録時"; }
  Effect::EffectItemCheck check{items, L"有効", false};
  Effect::EffectItemText text{items, L"文字", L"既定"};
};

// A name that would leave the defaults folder if taken as it is.
class Escaping final : public Effect::BuiltinEffectBase<Escaping> {
 public:
  static constexpr const wchar_t* kName = L"../外/a:b";
  Escaping() : BuiltinEffectBase(Effect::kFilter, Effect::kVideo, 1, L"") {}
};

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}
constexpr Effect::BuiltinEffect kList[] = {row<Tuning>(), row<Escaping>(), row<Effect::ImageLoad>()};

using DefaultsTest = RegistryFixture;

TEST_F(DefaultsTest, DefaultsSaveLoadAndResetOnRealFiles) {
  EffectService& registry = build(kList);
  Effect::EffectDefine& define = registry.findEffect(L"調整");
  auto& prototype = static_cast<Tuning&>(*define.prototype);
  EXPECT_EQ(prototype.text.value, L"登録時");
  const fs::path file = folders_.appData() / "Default" / "調整.effect";

  // Nothing saved yet: the prototype as registered.
  EXPECT_EQ(define.getDefaultEffect(), &prototype);
  EXPECT_FALSE(fs::exists(file));

  // An instance of another effect writes nothing.
  const auto image = registry.createEffect(L"画像ファイル");
  define.saveDefaultEffect(*image);
  EXPECT_FALSE(fs::exists(file));

  const auto instance = std::static_pointer_cast<Tuning>(registry.createEffect(L"調整"));
  instance->check.value = true;
  instance->text.value = L"保存値";
  instance->disable = true;
  define.saveDefaultEffect(*instance);
  EXPECT_EQ(TestSupport::readFile(file),
            "[Effect.0]\r\neffect.name=調整\r\neffect.disable=1\r\n有効=1\r\n文字=保存値\r\n");
  EXPECT_EQ(prototype.text.value, L"登録時") << "read on the next use";
  EXPECT_EQ(define.getDefaultEffect(), &prototype);
  EXPECT_TRUE(prototype.check.value);
  EXPECT_EQ(prototype.text.value, L"保存値");
  EXPECT_EQ(prototype.disable, 1);

  // Read once: a later change of the file is not seen until the next save.
  write(file, "[Effect.0]\r\n文字=外から\r\n");
  define.getDefaultEffect();
  EXPECT_EQ(prototype.text.value, L"保存値");

  define.resetDefaultEffect(*instance);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(prototype.check.value);
  EXPECT_EQ(prototype.text.value, L"登録時") << "a fresh instance after its registration hook";
}

TEST_F(DefaultsTest, EffectNamesStayInsideTheDefaultsFolder) {
  EffectService& registry = build(kList);
  Effect::EffectDefine& define = registry.findEffect(Escaping::kName);
  const auto instance = registry.createEffect(Escaping::kName);
  define.saveDefaultEffect(*instance);
  const fs::path folder = folders_.appData() / "Default";
  EXPECT_TRUE(fs::exists(folder / ".._外_a_b.effect"));
  EXPECT_FALSE(fs::exists(folders_.appData() / "外"));
  int effectFiles = 0;
  for (const auto& entry : fs::directory_iterator(folder)) effectFiles += entry.path().extension() == ".effect";
  EXPECT_EQ(effectFiles, 1);
}

TEST_F(DefaultsTest, LegacyNamesGoThroughTheOldScriptTable) {
  for (const char* name : {"system.conf", "style.conf"})
    fs::copy_file(fs::path(TAVREN_DATA_DIR) / name, folders_.install() / name);
  write(folders_.install() / "effect.conf",
        "[OldScript]\r\n昔の霞=ぼかし\r\nぼかし=グロー\r\n空=\r\n迷子=無い効果\r\n");
  std::optional<System::ServiceReference<Setting::SettingService>> settings(std::in_place);
  EffectService& registry = build();
  EXPECT_EQ(registry.findEffectOrOldName(L"昔の霞").getName(), L"ぼかし");
  EXPECT_EQ(registry.findEffectOrOldName(L"ぼかし").getName(), L"ぼかし") << "a registered name is never replaced";
  EXPECT_EQ(TestSupport::exceptionText([&] { registry.findEffectOrOldName(L"迷子"); }),
            "not found effect.\n\n[Note]\n無い効果\n\n[Place]\nEffect::EffectService::findEffect()");
  EXPECT_EQ(TestSupport::exceptionText([&] { registry.findEffectOrOldName(L"未登録"); }).rfind("not found effect.", 0),
            0u);
  EXPECT_EQ(TestSupport::exceptionText([&] {
              registry.findEffectOrOldName(L"空");
            }).rfind("ini file parameter invalid format(UTF8) or undefined.", 0),
            0u);
  registry_.reset();
}

// Media files as the input service and the loaders would see them.
class Files : public Effect::MediaFileServices {
 public:
  bool canLoadSvg(const std::wstring& path) override { return path.find(L"good") != std::wstring::npos; }
  bool canLoadModel(const std::wstring& path) override { return path.find(L"good") != std::wstring::npos; }
  bool isVideoExtension(const std::wstring& extension) override { return extension == L"avi" || extension == L"png"; }
  bool isAudioExtension(const std::wstring& extension) override { return extension == L"wav"; }
  std::optional<InputFileInfo> openAnyType(const std::wstring& path) override {
    if (path.find(L"movie") != std::wstring::npos) return InputFileInfo{3, 120};
    if (path.find(L"still") != std::wstring::npos) return InputFileInfo{1, 1};
    if (path.find(L"sound") != std::wstring::npos) return InputFileInfo{2, 0};
    if (path.find(L"odd") != std::wstring::npos) return InputFileInfo{0, 0};
    return std::nullopt;
  }
};

TEST_F(DefaultsTest, DroppedFilesBecomeTheirInputEffect) {
  EffectService& registry = build();
  Files files;
  System::Installer input(Effect::neighbours().files, &files);
  struct Case {
    const wchar_t* path;
    bool supported;
    const wchar_t* input;  // null: none
  };
  const Case cases[] = {
      {L"a/NOTE.TXT", true, L"テキスト"},
      {L"good.svg", true, L"図形"},
      {L"bad.svg", true, nullptr},  // asks the input service, which does not know it
      {L"bad-still.svg", true, L"画像ファイル"},
      {L"good.OBJ", true, L"モデルファイル"},
      {L"movie.avi", true, L"動画ファイル"},
      {L"still.png", true, L"画像ファイル"},  // one frame
      {L"sound.wav", true, L"音声ファイル"},
      {L"odd.avi", true, nullptr},
      {L"movie.xyz", false, L"動画ファイル"},  // the name test and the opening are separate
      {L"nothing.doc", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(System::toUtf8(c.path));
    EXPECT_EQ(registry.isSupportedFile(c.path), c.supported);
    const wchar_t* input = registry.getInputEffectName(c.path);
    EXPECT_EQ(input == nullptr ? std::wstring(L"(none)") : input, c.input == nullptr ? L"(none)" : c.input);
  }
  input.remove();
  EXPECT_FALSE(registry.isSupportedFile(L"movie.avi"));
  EXPECT_TRUE(registry.isSupportedFile(L"x.svg"));
  EXPECT_EQ(registry.getInputEffectName(L"movie.avi"), nullptr);
}

}  // namespace

}  // namespace RegistryTest
