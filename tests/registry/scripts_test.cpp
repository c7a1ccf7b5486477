// The script scan of a temporary installation, registered twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "effect/effect_service.h"
#include "effect/neighbours.h"
#include "effect/script_effect.h"
#include "registry/fixture.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/setting_service.h"
#include "system/text.h"

namespace RegistryTest {

namespace {

namespace fs = std::filesystem;
using Effect::EffectService;

// The script engine as far as registration needs it: the plugins by
// language and the header lines "--label:" and "--information:".
class Plugin : public Effect::MovementScriptPlugin {
 public:
  explicit Plugin(std::string language) : language(std::move(language)) {}
  std::unique_ptr<Effect::MovementScriptInstance> createMovementInstance(const Effect::ScriptMovement&,
                                                                         const Effect::EffectItemNumber&,
                                                                         const Render::SectionTime&,
                                                                         const Render::RenderObject&) override {
    return nullptr;
  }
  std::string language;
};

std::string headerValue(const std::string& source, const std::string& key) {
  const auto at = source.find("--" + key + ":");
  if (at == std::string::npos) return {};
  const auto start = at + key.size() + 3;
  return source.substr(start, source.find_first_of("\r\n", start) - start);
}

class Scripts : public Effect::ScriptServices {
 public:
  std::shared_ptr<Effect::MovementScriptPlugin> findScriptPlugin(const char* language) override {
    return std::make_shared<Plugin>(language == nullptr ? "luaJIT" : language);
  }
  void makeScriptParams(Effect::ScriptEffect& effect, std::wstring* labelTarget, const char* language) override {
    Effect::ScriptSource& script = effect.getResource()->script;
    const std::string label = headerValue(script.source, "label");
    if (!label.empty() && labelTarget != nullptr) *labelTarget = System::toWide(label);
    script.information = System::toWide(headerValue(script.source, "information"));
    script.plugin = findScriptPlugin(language);
  }
};

class Trust : public Effect::TrustServices {
 public:
  bool checkTrustModule(const std::wstring& fileName, const std::wstring* subFolder, const std::wstring&) override {
    asked.push_back(subFolder == nullptr ? fileName : *subFolder + L"/" + fileName);
    return fileName.find(L"untrusted") == std::wstring::npos;
  }
  std::vector<std::wstring> asked;
};

std::string languageOf(const Effect::ScriptSource& script) {
  return script.plugin == nullptr ? "(none)" : static_cast<Plugin&>(*script.plugin).language;
}

class ScriptsTest : public RegistryFixture {
 protected:
  ScriptsTest() {
    standIns_.install(Effect::neighbours().scripts, &scripts_);
    standIns_.install(Effect::neighbours().trust, &trust_);
  }
  ~ScriptsTest() override {
    releaseAll();
    standIns_.remove();
  }

  void install() {
    const fs::path app = folders_.install();
    const fs::path script = folders_.appData() / "Script";
    const fs::path defaults = folders_.appData() / "Default";
    write(app / "script.anm2", "header\n@wave\n--information:installed\nbody\n@spin\nbody\n@\nlost\n");
    write(app / "script.tra2", "@揺れ\n--param:1\n");
    write(script / "untrusted.obj2", "x");
    write(script / "@empty.anm2", "no sections\n");
    write(script / "@fx.anm2", "@wave\nw\n@spin\ns\n");
    write(script / "Fade.anm2", "fade v1\n@not a section\n");
    write(script / "wave.anm2", "shadowed\n");
    write(script / "音量調整.anm2", "takes a built-in name\n");
    write(script / "cam.cam2", "camera\n");
    write(script / "trans.scn2", "scene change\n");
    write(script / "new.tra2", "--label:動き\nmove v1\n");
    write(script / "old.anm", System::wideToAnsi(L"--information:古い効果\r\n"));
    write(script / "oldmove.tra", "legacy\n");
    write(script / "sub" / "obj.obj2", "object\n");
    write(script / "sub" / "labelled.obj2", "--label:自作\n");
    write(script / "sub" / "kept.obj2", "--label:無視\n");
    write(script / "sub" / "deep" / "x.obj2", "too deep\n");
    write(script / ".hidden" / "y.obj2", "hidden\n");
    write(folders_.appData() / "tavren2.ini", "[Effect.kept]\r\nlabel=保存済み\r\n");
    Setting::getMainIniFile()->loadFile(L"%AppData%/tavren2.ini");
    write(app / "preset.params", "a=1\nb=2\n");
    write(defaults / "slow.params", "abc=1,2\n");
    write(defaults / "A.palette", "2=0000ff|sky\n");
    write(defaults / "B.palette", "9=ff0000|sky\n5=00ff00|leaf\n");
  }

  // Every registered name with its id, presets and colours with theirs.
  std::map<std::wstring, std::int32_t> ids(EffectService& registry) {
    std::map<std::wstring, std::int32_t> out;
    for (auto* define : registry.getEffectMenuList(0, 0, 0)) out[define->getName()] = define->id;
    for (auto* define : registry.getMovementMenuList({})) out[L"movement " + define->getName()] = define->id;
    for (auto* define : registry.movementParams.getMovementParamsList()) out[L"params " + define->name] = define->id;
    for (auto* define : registry.palettes.getPresetColorList()) out[L"color " + define->name] = define->id;
    return out;
  }

  Scripts scripts_;
  Trust trust_;
  System::Installer standIns_;
};

TEST_F(ScriptsTest, InstallationRegistersTheExpectedScriptsTwiceWithTheSameIds) {
  install();
  EffectService& registry = build();
  // After the first 65 built-ins (ids 8..72), in scan order; duplicates use
  // up their id.
  const std::pair<const wchar_t*, std::int32_t> scripts[] = {
      {L"wave", 73},
      {L"spin", 74},
      {L"movement 揺れ", 75},
      {L"wave@fx", 76},
      {L"spin@fx", 77},
      {L"Fade", 78},
      {L"cam", 81},
      {L"trans", 82},
      {L"movement new", 83},
      {L"old", 84},
      {L"movement oldmove", 85},
      {L"kept", 86},
      {L"labelled", 87},
      {L"obj", 88},
  };
  const auto first = ids(registry);
  for (const auto& [name, id] : scripts) {
    const auto found = first.find(name);
    ASSERT_NE(found, first.end()) << System::toUtf8(name);
    EXPECT_EQ(found->second, id) << System::toUtf8(name);
  }
  EXPECT_EQ(first.at(L"スクリプト制御"), 89);
  EXPECT_EQ(first.at(L"音量調整"), 103) << "the built-in keeps its name";
  EXPECT_EQ(registry.idCounter, 104);
  for (const wchar_t* absent : {L"untrusted", L"x", L"y", L"@empty", L"@fx", L"not a section", L""})
    EXPECT_EQ(first.count(absent), 0u) << System::toUtf8(absent);
  EXPECT_EQ(first.at(L"params a"), 0);
  EXPECT_EQ(first.at(L"params b"), 1);
  EXPECT_EQ(first.at(L"params slow"), 2);
  EXPECT_EQ(first.at(L"color sky"), 0);
  EXPECT_EQ(first.at(L"color leaf"), 1);
  EXPECT_EQ(registry.palettes.findPresetColor(L"sky")->entry.color, (System::RGBA{0, 0, 1, 1}))
      << "the first palette in file order wins";

  EXPECT_EQ(takeBoxes(), (std::vector<std::wstring>{
                             L"Failed to register effect. [wave]\n\nDuplicate effects with the same key exist.",
                             L"Failed to register effect. [音量調整]\n\nDuplicate effects with the same key exist."}));
  EXPECT_EQ(trust_.asked,
            (std::vector<std::wstring>{L"untrusted.obj2", L"@empty.anm2", L"@fx.anm2", L"Fade.anm2", L"wave.anm2",
                                       L"音量調整.anm2", L"cam.cam2", L"trans.scn2", L"new.tra2", L"old.anm",
                                       L"oldmove.tra", L"sub/kept.obj2", L"sub/labelled.obj2", L"sub/obj.obj2"}));

  releaseAll();
  mainIni_.emplace();
  Setting::getMainIniFile()->loadFile(L"%AppData%/tavren2.ini");
  trust_.asked.clear();
  EXPECT_EQ(ids(build()), first);
}

TEST_F(ScriptsTest, ScriptsCarryTheirSourceFolderLabelAndLanguage) {
  install();
  EffectService& registry = build();
  const auto script = [&](const wchar_t* name) -> const Effect::ScriptSource& {
    return *static_cast<Effect::ScriptEffect&>(*registry.findEffect(name).prototype).getScriptSource();
  };
  const auto movement = [&](const wchar_t* name) -> const Effect::ScriptMovement& {
    return static_cast<Effect::ScriptMovement&>(*registry.findMovement(name).movement);
  };
  const std::wstring scriptFolder = System::toWide((folders_.appData() / "Script").string());
  EXPECT_EQ(script(L"Fade").source, "fade v1\n@not a section\n");
  EXPECT_EQ(script(L"Fade").folder, scriptFolder);
  EXPECT_EQ(script(L"wave").source, "--information:installed\nbody\n") << "the installation's script wins";
  EXPECT_EQ(script(L"wave").folder, System::toWide(folders_.install().string()));
  EXPECT_EQ(script(L"obj").folder, scriptFolder + L"/sub");
  EXPECT_EQ(script(L"old").information, L"古い効果");

  // Labels: the category, the sub-folder, the script's own, the user's.
  EXPECT_EQ(registry.findEffect(L"Fade").label, L"アニメーション効果");
  EXPECT_EQ(registry.findEffect(L"obj").label, L"sub");
  EXPECT_EQ(registry.findEffect(L"labelled").label, L"自作");
  EXPECT_EQ(registry.findEffect(L"kept").label, L"保存済み");
  EXPECT_EQ(registry.findMovement(L"new").label, L"動き");

  // Legacy scripts run with "lua", the others with the default language.
  EXPECT_EQ(languageOf(script(L"old")), "lua");
  EXPECT_EQ(languageOf(script(L"Fade")), "luaJIT");
  EXPECT_EQ(languageOf(movement(L"oldmove").script), "lua");
  EXPECT_EQ(languageOf(movement(L"new").script), "luaJIT");
  EXPECT_EQ(movement(L"揺れ").defaultParams, std::vector<double>{1});

  // Headers: kinds as the registry lists them.
  EXPECT_EQ(registry.findEffect(L"obj").getKind(), Effect::kInput);
  EXPECT_EQ(registry.findEffect(L"cam").getMediaType(), Effect::kCameraLight);
  EXPECT_EQ(registry.findEffect(L"trans").getObjectType(), 5);
  EXPECT_EQ(registry.findEffect(L"trans").label, L"シーンチェンジ");

  // Instances share the prototype's script and are the same effect.
  const auto instance = registry.createEffect(L"Fade");
  EXPECT_EQ(static_cast<Effect::ScriptEffect&>(*instance).getScriptSource(), &script(L"Fade"));
  EXPECT_TRUE(registry.findEffect(L"Fade").isSameEffect(*instance));
}

TEST_F(ScriptsTest, ReloadReplacesSourcesOnly) {
  install();
  EffectService& registry = build();
  takeBoxes();
  const std::int32_t counter = registry.idCounter;
  const fs::path script = folders_.appData() / "Script";
  write(script / "Fade.anm2", "fade v2\n");
  write(script / "wave.anm2", "still shadowed\n");
  write(script / "new.tra2", "move v2\n");
  write(script / "late.anm2", "added after start-up\n");
  registry.loadScriptEffects();
  const auto& fade = *static_cast<Effect::ScriptEffect&>(*registry.findEffect(L"Fade").prototype).getScriptSource();
  EXPECT_EQ(fade.source, "fade v2\n");
  EXPECT_EQ(fade.information, L"");
  EXPECT_EQ(static_cast<Effect::ScriptMovement&>(*registry.findMovement(L"new").movement).script.source, "move v2\n");
  EXPECT_EQ(registry.findMovement(L"new").label, L"動き");
  EXPECT_THROW(registry.findEffect(L"late"), std::runtime_error);
  EXPECT_EQ(registry.idCounter, counter);
  // The script that lost at start-up does not take over on a reload.
  EXPECT_EQ(static_cast<Effect::ScriptEffect&>(*registry.findEffect(L"wave").prototype).getScriptSource()->source,
            "--information:installed\nbody\n");
  EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(ScriptsTest, ScriptListShowsTheUsersScripts) {
  install();
  EffectService& registry = build();
  using Row = std::vector<std::wstring>;
  EXPECT_EQ(registry.getScriptList(), (std::vector<Row>{{L"wave@fx", L"フィルタ効果"},
                                                        {L"spin@fx", L"フィルタ効果"},
                                                        {L"Fade", L"フィルタ効果"},
                                                        {L"古い効果", L"フィルタ効果"},
                                                        {L"kept", L"オブジェクト"},
                                                        {L"labelled", L"オブジェクト"},
                                                        {L"obj", L"オブジェクト"},
                                                        {L"cam", L"カメラ効果"},
                                                        {L"new", L"トラックバー"},
                                                        {L"oldmove", L"トラックバー"}}));
}

TEST_F(ScriptsTest, WithoutATrustListOnlyTheInstallationsScriptsLoad) {
  install();
  System::Installer noTrustList(Effect::neighbours().trust, nullptr);
  EffectService& registry = build();
  EXPECT_EQ(registry.findEffect(L"wave").id, 73);
  EXPECT_THROW(registry.findEffect(L"Fade"), std::runtime_error);
  EXPECT_EQ(registry.findEffect(L"スクリプト制御").id, 76);
}

}  // namespace

}  // namespace RegistryTest

namespace RegistryTest {
namespace {

TEST(ScriptEffectTest, DeclaredItemsAreFoundByTheirVariableName) {
  TestSupport::FolderVariables folders;
  Effect::ScriptInput effect(L"自作");
  effect.createResource();
  auto& file = effect.addFileItem("file", L"ファイル", L"%AppData%/a.png");
  auto& text = effect.addTextItem("text", L"文字", L"こんにちは");
  effect.addTextItem("text", L"重複", L"");
  ASSERT_EQ(effect.items.size(), 3u);
  EXPECT_EQ(effect.items[0], &file);
  EXPECT_EQ(effect.items[1], &text);
  EXPECT_EQ(file.type, Effect::kItemFile);
  EXPECT_EQ(*file.getFilePath(), System::toWide((folders.appData() / "a.png").string()));
  EXPECT_EQ(effect.findVariable("file"), &file);
  EXPECT_EQ(effect.findVariable("text"), &text) << "the first declaration keeps the name";
  EXPECT_EQ(effect.findVariable("none"), nullptr);
}

}  // namespace
}  // namespace RegistryTest
