// The built-in classes as the registry makes them: their order around the
// script scan, the failures it reports, the per-class resource and what a
// class without its drawing does with its input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effect/script_effect.h"
#include "effects/builtin_effects.h"
#include "effects/builtin_list.h"
#include "support/stand_in_effect.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/neighbours.h"
#include "system/service.h"

namespace EffectsTest {
namespace {

using Effect::EffectService;

std::vector<std::wstring> g_boxes;
void recordBox(const std::wstring& text) { g_boxes.push_back(text); }
std::span<const Effect::BuiltinEffect> g_list;
std::span<const Effect::BuiltinEffect> listed() { return g_list; }

// The script engine as far as the scan needs it.
class Plugin : public Effect::MovementScriptPlugin {
 public:
  std::unique_ptr<Effect::MovementScriptInstance> createMovementInstance(const Effect::ScriptMovement&,
                                                                         const Effect::EffectItemNumber&,
                                                                         const Render::SectionTime&,
                                                                         const Render::RenderObject&) override {
    return nullptr;
  }
};
class Scripts : public Effect::ScriptServices {
 public:
  std::shared_ptr<Effect::MovementScriptPlugin> findScriptPlugin(const char*) override {
    return std::make_shared<Plugin>();
  }
  void makeScriptParams(Effect::ScriptEffect&, std::wstring*, const char*) override {}
};
class Trust : public Effect::TrustServices {
 public:
  bool checkTrustModule(const std::wstring&, const std::wstring*, const std::wstring&) override { return true; }
};

class CatalogueTest : public ::testing::Test {
 protected:
  CatalogueTest() {
    g_boxes.clear();
    installed_.install(System::neighbours().showError, &recordBox);
    installed_.install(Effect::neighbours().builtinEffects, &listed);
    installed_.install(Effect::neighbours().scripts, &scripts_);
    installed_.install(Effect::neighbours().trust, &trust_);
    mainIni_.emplace();
  }
  ~CatalogueTest() override {
    registry_.reset();
    mainIni_.reset();
    installed_.remove();
    g_list = {};
  }
  EffectService& build(std::span<const Effect::BuiltinEffect> list) {
    g_list = list;
    registry_.emplace();
    return *EffectService::Get();
  }

  TestSupport::FolderVariables folders_;
  Scripts scripts_;
  Trust trust_;
  std::optional<System::ServiceReference<System::IniFile>> mainIni_;
  std::optional<System::ServiceReference<EffectService>> registry_;
  System::Installer installed_;
};

TEST_F(CatalogueTest, ScriptEffectsTakeTheIdsBetweenTheTwoRunsOfBuiltIns) {
  const auto folder = folders_.appData() / "Script";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "揺れ.anm2") << "shake\n";
  EffectService& registry = build(Effect::builtinEffects());
  const std::int32_t quake = registry.findEffect(Effect::QuakeFilter::kName).id;
  EXPECT_EQ(registry.findEffect(L"揺れ").id, quake + 1);
  EXPECT_EQ(registry.findEffect(Effect::ScriptEdit::kName).id, quake + 2);
  EXPECT_EQ(registry.findEffect(Effect::AudioVolume::kName).id, quake + 16) << "the last of the 80";
  // The first row follows the eight movements.
  EXPECT_EQ(registry.findEffect(Effect::MovieLoad::kName).id, 8);
  EXPECT_EQ(quake, 8 + 64);
  EXPECT_TRUE(g_boxes.empty());
}

// Counts the records made, so that a second build shows.
struct CountedResource {
  static inline int made = 0;
  CountedResource() { ++made; }
};

class SharedShaders final : public Effect::BuiltinEffectBase<SharedShaders> {
 public:
  static constexpr const wchar_t* kName = L"共有シェーダー";
  using CommonResource = CountedResource;
  SharedShaders() : BuiltinEffectBase(Effect::kFilter, Effect::kVideo, 1, L"") {}
  std::shared_ptr<CommonResource> common;
};

class FailingShaders final : public Effect::BuiltinEffectBase<FailingShaders> {
 public:
  static constexpr const wchar_t* kName = L"壊れたシェーダー";
  struct CommonResource {
    CommonResource() { throw std::runtime_error("Direct3D.device->CreatePixelShader"); }
  };
  FailingShaders() : BuiltinEffectBase(Effect::kFilter, Effect::kVideo, 1, L"") {}
  std::shared_ptr<CommonResource> common;
};

using TestSupport::builtinRow;

TEST_F(CatalogueTest, TheClassResourceIsBuiltOnceOnThePrototypeAndShared) {
  static constexpr Effect::BuiltinEffect list[] = {builtinRow<SharedShaders>()};
  CountedResource::made = 0;
  EffectService& registry = build(list);
  auto& prototype = dynamic_cast<SharedShaders&>(*registry.findEffect(SharedShaders::kName).prototype);
  ASSERT_NE(prototype.common, nullptr);
  const auto first = std::dynamic_pointer_cast<SharedShaders>(registry.createEffect(SharedShaders::kName));
  const auto second = std::dynamic_pointer_cast<SharedShaders>(registry.createEffect(SharedShaders::kName));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->common, prototype.common);
  EXPECT_EQ(second->common, prototype.common);
  EXPECT_EQ(CountedResource::made, 1);
  // create alone makes a bare instance; the registry shares afterwards.
  EXPECT_EQ(std::dynamic_pointer_cast<SharedShaders>(prototype.create())->common, nullptr);
}

TEST_F(CatalogueTest, RegistrationReportsDuplicatesAndFailedResourcesAndGoesOn) {
  static constexpr Effect::BuiltinEffect list[] = {builtinRow<Effect::BokashiFilter>(), builtinRow<FailingShaders>(),
                                                   builtinRow<Effect::BokashiFilter>(), builtinRow<Effect::GlowFilter>()};
  EffectService& registry = build(list);
  EXPECT_EQ(g_boxes, (std::vector<std::wstring>{
                         L"Failed to register effect. [class EffectsTest::(anonymous namespace)::FailingShaders]\n\n"
                         L"Direct3D.device->CreatePixelShader",
                         L"Failed to register effect. [ぼかし]\n\nDuplicate effects with the same key exist."}));
  EXPECT_THROW(registry.findEffect(FailingShaders::kName), std::runtime_error);
  EXPECT_EQ(registry.createEffect(FailingShaders::kName), nullptr);
  EXPECT_EQ(registry.findEffect(Effect::GlowFilter::kName).id, 11);
}

// Another class under the blur's name.
class BlurImpostor final : public Effect::BuiltinEffectBase<BlurImpostor> {
 public:
  static constexpr const wchar_t* kName = Effect::BokashiFilter::kName;
  BlurImpostor() : BuiltinEffectBase(Effect::kFilter, Effect::kVideo, 1, L"") {}
};

TEST_F(CatalogueTest, TheDefaultEffectIsTheRegisteredPrototypeOfItsClass) {
  static constexpr Effect::BuiltinEffect list[] = {builtinRow<BlurImpostor>(), builtinRow<SharedShaders>()};
  EffectService& registry = build(list);
  EXPECT_EQ(&registry.getDefaultEffect<SharedShaders>(), registry.findEffect(SharedShaders::kName).prototype.get());
  EXPECT_EQ(TestSupport::exceptionText([&] { registry.getDefaultEffect<Effect::BokashiFilter>(); }),
            "default effect not found\n\n[Note]\nclass Effect::BokashiFilter\n\n[Place]\n"
            "Effect::EffectService::getDefaultEffect()");
  EXPECT_EQ(TestSupport::exceptionText([&] { registry.getDefaultEffect<Effect::GlowFilter>(); }),
            "default effect not found\n\n[Note]\nclass Effect::GlowFilter\n\n[Place]\n"
            "Effect::EffectService::getDefaultEffect()");
}

// Classes of the built-in pattern whose drawing is not written.
template <typename T, Effect::EffectKind kKind>
class Unbuilt : public Effect::BuiltinEffectBase<T> {
 public:
  Unbuilt() : Effect::BuiltinEffectBase<T>(kKind, Effect::kVideo, 1, L"加工") {}
};
class UnbuiltFilter final : public Unbuilt<UnbuiltFilter, Effect::kFilter> {
 public:
  static constexpr const wchar_t* kName = L"未完成フィルタ";
};
class UnbuiltInput final : public Unbuilt<UnbuiltInput, Effect::kInput> {
 public:
  static constexpr const wchar_t* kName = L"未完成入力";
};
class UnbuiltOutput final : public Unbuilt<UnbuiltOutput, Effect::kOutput> {
 public:
  static constexpr const wchar_t* kName = L"未完成出力";
};

TEST_F(CatalogueTest, AClassWithoutItsDrawingPassesItsInputThroughAndSaysSoOnce) {
  static constexpr Effect::BuiltinEffect kRows[] = {TestSupport::builtinRow<UnbuiltFilter>(),
                                                     TestSupport::builtinRow<UnbuiltInput>(),
                                                     TestSupport::builtinRow<UnbuiltOutput>()};
  EffectService& registry = build(kRows);
  TestSupport::LogCapture log;
  Render::RenderObject context;
  const auto filter = registry.createEffect(UnbuiltFilter::kName);
  for (int i = 0; i < 2; ++i) {
    auto image = std::make_unique<Media::ResourceBuffer>();
    Media::ResourceBuffer* const original = image.get();
    EXPECT_EQ(filter->filterVideo(context, std::move(image)).get(), original);
  }
  EXPECT_EQ(registry.createEffect(UnbuiltInput::kName)->inputVideo(context), nullptr);
  Media::RenderBuffer frame;
  Media::ResourceBuffer picture;
  registry.createEffect(UnbuiltOutput::kName)->outputVideo(context, frame, picture);
  const auto lines = log.ofType("WARN");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].message, "effect [未完成フィルタ] is not built yet; it passes its input through.");
  EXPECT_EQ(lines[1].message, "effect [未完成入力] is not built yet; it passes its input through.");
  EXPECT_EQ(lines[2].message, "effect [未完成出力] is not built yet; it passes its input through.");
}

}  // namespace
}  // namespace EffectsTest
