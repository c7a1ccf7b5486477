// The registry's built-in list, registration failures and look-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/effect_items.h"
#include "effect/effect_service.h"
#include "effect/script_effect.h"
#include "effects/builtin_effects.h"
#include "registry/fixture.h"
#include "system/text.h"

namespace RegistryTest {

namespace {

using Effect::EffectService;

struct Expected {
  const wchar_t* name;
  int kind, media, objectType;
  const wchar_t* category;
};

// The built-ins in registration order; the first 65 come before the scripts.
const Expected kEffects[] = {
    {L"動画ファイル", 1, 3, 3, L""},
    {L"画像ファイル", 1, 1, 1, L""},
    {L"音声ファイル", 1, 2, 2, L""},
    {L"モデルファイル", 1, 1, 1, L""},
    {L"テキスト", 1, 1, 1, L""},
    {L"図形", 1, 1, 1, L""},
    {L"シーン", 1, 3, 3, L""},
    {L"フレームバッファ", 1, 1, 1, L""},
    {L"オーディオバッファ", 1, 2, 2, L""},
    {L"直前オブジェクト", 1, 1, 1, L""},
    {L"標準描画", 2, 1, 1, L""},
    {L"音声再生", 2, 2, 2, L""},
    {L"映像再生", 2, 3, 3, L""},
    {L"基本出力", 2, 1, 1, L""},
    {L"パーティクル出力", 2, 1, 1, L""},
    {L"部分フィルタ", 4, 1, 1, L""},
    {L"グループ制御", 4, 1, 1, L"オブジェクト制御"},
    {L"グループ制御(音声)", 4, 2, 2, L"オブジェクト制御"},
    {L"カメラ制御", 4, 1, 4, L"オブジェクト制御"},
    {L"時間制御(オブジェクト)", 4, 3, 5, L"オブジェクト制御"},
    {L"音声波形表示", 1, 1, 1, L"カスタムオブジェクト"},
    {L"色調補正", 3, 1, 1, L"色調整"},
    {L"グラデーション", 3, 1, 1, L"色調整"},
    {L"単色化", 3, 1, 1, L"色調整"},
    {L"特定色域変換", 3, 1, 1, L"色調整"},
    {L"拡張色設定", 3, 1, 1, L"色調整"},
    {L"クリッピング", 3, 1, 1, L"クリッピング"},
    {L"斜めクリッピング", 3, 1, 1, L"クリッピング"},
    {L"扇クリッピング", 3, 1, 1, L"クリッピング"},
    {L"マスク", 3, 1, 1, L"クリッピング"},
    {L"ぼかし", 3, 1, 1, L"ぼかし"},
    {L"レンズブラー", 3, 1, 1, L"ぼかし"},
    {L"放射ブラー", 3, 1, 1, L"ぼかし"},
    {L"方向ブラー", 3, 1, 1, L"ぼかし"},
    {L"境界ぼかし", 3, 1, 1, L"ぼかし"},
    {L"グロー", 3, 1, 1, L"光効果"},
    {L"発光", 3, 1, 1, L"光効果"},
    {L"閃光", 3, 1, 1, L"光効果"},
    {L"拡散光", 3, 1, 1, L"光効果"},
    {L"ライト", 3, 1, 1, L"光効果"},
    {L"色ずれ", 3, 1, 1, L"光効果"},
    {L"縁取り", 3, 1, 1, L"装飾"},
    {L"ドロップシャドウ", 3, 1, 1, L"装飾"},
    {L"凸エッジ", 3, 1, 1, L"装飾"},
    {L"クロマキー", 3, 1, 1, L"抽出"},
    {L"ルミナンスキー", 3, 1, 1, L"抽出"},
    {L"カラーキー", 3, 1, 1, L"抽出"},
    {L"エッジ抽出", 3, 1, 1, L"抽出"},
    {L"波紋", 3, 1, 1, L"変形"},
    {L"ラスター", 3, 1, 1, L"変形"},
    {L"極座標変換", 3, 1, 1, L"変形"},
    {L"ディスプレイスメントマップ", 3, 1, 1, L"変形"},
    {L"リサイズ", 3, 1, 1, L"変形"},
    {L"シャープ", 3, 1, 1, L"加工"},
    {L"ノイズ除去", 3, 1, 1, L"加工"},
    {L"インターレース解除", 3, 1, 1, L"加工"},
    {L"ノイズ", 3, 1, 1, L"加工"},
    {L"モザイク", 3, 1, 1, L"加工"},
    {L"オフスクリーン描画", 3, 1, 1, L""},
    {L"画像ループ", 3, 1, 1, L"配置"},
    {L"オブジェクト分割", 3, 1, 1, L"配置"},
    {L"フェード", 3, 1, 1, L"切り替え効果"},
    {L"ワイプ", 3, 1, 1, L"切り替え効果"},
    {L"シーンチェンジ", 4, 1, 5, L"シーンチェンジ"},
    {L"振動", 3, 1, 1, L"アニメーション効果"},
    {L"スクリプト制御", 3, 1, 1, L"アニメーション効果"},
    {L"並行光源(カメラ制御)", 3, 4, 4, L"カメラ制御"},
    {L"環境光(カメラ制御)", 3, 4, 4, L"カメラ制御"},
    {L"ライトブルーム(カメラ制御)", 3, 4, 4, L"カメラ制御"},
    {L"材質設定(カメラ制御)", 3, 1, 1, L"カメラ制御"},
    {L"カメラ制御オプション", 3, 1, 1, L"カメラ制御"},
    {L"座標", 3, 1, 1, L"基本効果"},
    {L"拡大率", 3, 1, 1, L"基本効果"},
    {L"透明度", 3, 1, 1, L"基本効果"},
    {L"回転", 3, 1, 1, L"基本効果"},
    {L"領域拡張", 3, 1, 1, L"基本効果"},
    {L"反転", 3, 1, 1, L"基本効果"},
    {L"音量フェード", 3, 2, 2, L"音声効果"},
    {L"モノラル化", 3, 2, 2, L"音声効果"},
    {L"音量調整", 3, 2, 2, L"音声効果"},
};

const wchar_t* const kMovements[] = {L"移動無し", L"再生範囲",           L"直線移動",     L"直線移動(時間制御)",
                                     L"補間移動", L"補間移動(時間制御)", L"ランダム移動", L"瞬間移動"};

using RegistryTest = RegistryFixture;

TEST_F(RegistryTest, IdsNamesAndHeadersFollowTheBuiltInList) {
  EffectService& registry = build();
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(kMovements[i]);
    EXPECT_EQ(registry.findMovement(kMovements[i]).id, i);
    EXPECT_EQ(registry.findMovement(kMovements[i]).getName(), kMovements[i]);
  }
  for (int i = 0; i < 80; ++i) {
    const Expected& e = kEffects[i];
    SCOPED_TRACE(e.name);
    Effect::EffectDefine& define = registry.findEffect(e.name);
    EXPECT_EQ(define.id, i + 8);
    EXPECT_EQ(define.order, i + 8);
    EXPECT_EQ(define.getKind(), e.kind);
    EXPECT_EQ(define.getMediaType(), e.media);
    EXPECT_EQ(define.getObjectType(), e.objectType);
    EXPECT_EQ(define.label, e.category);
    EXPECT_EQ(define.key, "Effect." + System::toUtf8(e.name));
  }
  EXPECT_EQ(registry.idCounter, 88);
  EXPECT_TRUE(registry.ready);
  EXPECT_TRUE(takeBoxes().empty());
  EXPECT_EQ(Effect::defaultNoMove, registry.findMovement(L"移動無し").movement.get());
  EXPECT_EQ(Effect::defaultLinearSpeed, registry.findMovement(L"直線移動(時間制御)").movement.get());
  EXPECT_EQ(Effect::defaultMovieRange, registry.findMovement(L"再生範囲").movement.get());
  // Number items reach the registry's movements by name.
  EXPECT_EQ(&Effect::findMovement(L"ランダム移動"), registry.findMovement(L"ランダム移動").movement.get());
  releaseAll();
  EXPECT_EQ(Effect::defaultNoMove, nullptr) << "no pointer outlives the registry";
}

TEST_F(RegistryTest, DuplicateNamesKeepTheFirstDefineAndUseUpAnId) {
  EffectService& registry = build();
  Effect::EffectDefine* blur = &registry.findEffect(L"ぼかし");
  EXPECT_EQ(registry.registerEffect<Effect::BokashiFilter>(), nullptr);
  EXPECT_EQ(registry.registerMovement<Effect::NoMove>(), nullptr);
  EXPECT_EQ(registry.registerEffect<Effect::ScriptFilter>(std::wstring(L"グロー")), nullptr);
  EXPECT_EQ(registry.idCounter, 91);
  EXPECT_EQ(&registry.findEffect(L"ぼかし"), blur);
  EXPECT_EQ(takeBoxes(), (std::vector<std::wstring>{
                             L"Failed to register effect. [ぼかし]\n\nDuplicate effects with the same key exist.",
                             L"Failed to register movement. [移動無し]\n\nDuplicate movements with the same key exist.",
                             L"Failed to register effect. [グロー]\n\nDuplicate effects with the same key exist."}));
}

// Effects that fail at each step of their registration.
class ThrowingConstructor final : public Effect::BuiltinEffectBase<ThrowingConstructor> {
 public:
  static constexpr const wchar_t* kName = L"壊れた構築";
  ThrowingConstructor() : BuiltinEffectBase(Effect::kFilter, Effect::kVideo, 1, L"") {
    throw std::runtime_error("constructor failed");
  }
};

class ThrowingResource final : public Effect::BuiltinEffectBase<ThrowingResource> {
 public:
  static constexpr const wchar_t* kName = L"壊れた資源";
  ThrowingResource() : BuiltinEffectBase(Effect::kFilter, Effect::kVideo, 1, L"") {}
  void createResource() override { throw std::runtime_error("resource failed"); }
};

class ThrowingHook final : public Effect::BuiltinEffectBase<ThrowingHook> {
 public:
  static constexpr const wchar_t* kName = L"壊れた登録";
  ThrowingHook() : BuiltinEffectBase(Effect::kFilter, Effect::kVideo, 1, L"") {}
  void onRegister() override { throw std::runtime_error("hook failed"); }
};

template <typename T>
constexpr Effect::BuiltinEffect row() {
  return {T::kName, &Effect::registerBuiltin<T>};
}

TEST_F(RegistryTest, FailingClassesAreReportedByTypeAndRegistrationGoesOn) {
  static constexpr Effect::BuiltinEffect list[] = {row<ThrowingConstructor>(), row<ThrowingResource>(),
                                                   row<ThrowingHook>(), row<Effect::ImageLoad>()};
  EffectService& registry = build(list);
  EXPECT_EQ(takeBoxes(),
            (std::vector<std::wstring>{L"Failed to register effect. [class RegistryTest::(anonymous namespace)::"
                                       L"ThrowingConstructor]\n\nconstructor failed",
                                       L"Failed to register effect. [class RegistryTest::(anonymous namespace)::"
                                       L"ThrowingResource]\n\nresource failed",
                                       L"Failed to register effect. [class RegistryTest::(anonymous namespace)::"
                                       L"ThrowingHook]\n\nhook failed"}));
  // The constructor failed before taking an id; the resource failure left
  // no define; the hook failure left its define registered.
  EXPECT_THROW(registry.findEffect(L"壊れた資源"), std::runtime_error);
  EXPECT_EQ(registry.findEffect(L"壊れた登録").id, 9);
  EXPECT_EQ(registry.findEffect(L"画像ファイル").id, 10);
}

TEST_F(RegistryTest, LookUpsAndTheirErrorTexts) {
  EffectService& registry = build();
  EXPECT_EQ(registry.findEffect(L"ぼかし").getName(), L"ぼかし");
  EXPECT_EQ(TestSupport::exceptionText([&] { registry.findEffect(L"ボカシ"); }),
            "not found effect.\n\n[Note]\nボカシ\n\n[Place]\nEffect::EffectService::findEffect()");
  EXPECT_EQ(TestSupport::exceptionText([&] { registry.findMovement(L"揺れ"); }),
            "not found movement.\n\n[Place]\nEffect::EffectService::findMovement()");
  EXPECT_EQ(registry.createEffect(L"ボカシ"), nullptr);
  const auto glow = registry.createEffect(L"グロー");
  ASSERT_NE(glow, nullptr);
  Effect::EffectDefine& define = registry.findEffect(L"グロー");
  EXPECT_NE(glow, define.prototype);
  EXPECT_TRUE(define.isSameEffect(*glow));
  EXPECT_FALSE(registry.findEffect(L"ぼかし").isSameEffect(*glow));
  // An equal text is not the same effect.
  Effect::ScriptFilter impostor(L"グロー");
  EXPECT_FALSE(define.isSameEffect(impostor));
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(RegistryTest, OutputEffectFollowsTheInputsMedia) {
  EffectService& registry = build();
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"音声ファイル", L"音声再生"}, {L"フレームバッファ", L"基本出力"}, {L"画像ファイル", L"標準描画"},
      {L"図形", L"標準描画"},         {L"動画ファイル", L"映像再生"},     {L"シーン", L"映像再生"},
  };
  for (const auto& [input, output] : cases) {
    EXPECT_EQ(registry.getOutputEffect(registry.findEffect(input))->getName(), output) << input;
  }
  EXPECT_EQ(TestSupport::exceptionText([&] { registry.getOutputEffect(registry.findEffect(L"並行光源(カメラ制御)")); }),
            "invalid input effect type.\n\n[Place]\nEffect::EffectService::getOutputEffect()");
}

}  // namespace

}  // namespace RegistryTest
