// Menu lists, menu-define settings in the main ini file, and aliases.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effect/effect_service.h"
#include "effect/media_fit.h"
#include "effect/neighbours.h"
#include "registry/fixture.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/setting_service.h"
#include "system/text.h"

namespace RegistryTest {

namespace {

using Effect::EffectService;

std::vector<std::wstring> namesOf(const std::vector<Effect::EffectMenuDefine*>& list) {
  std::vector<std::wstring> names;
  for (auto* define : list) names.push_back(define->getName());
  return names;
}

bool contains(const std::vector<std::wstring>& names, const std::wstring& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class MenuTest : public RegistryFixture {
 protected:
  void writeAlias(const std::string& file, const std::string& effect) {
    write(folders_.appData() / "Alias" / file,
          effect.empty() ? "[Object]\r\n" : "[Effect.0]\r\neffect.name=" + effect + "\r\n");
  }
};

TEST_F(MenuTest, FilterMenuListsVideoFiltersAndEffectAliasesInOrder) {
  writeAlias("霞.effect", "ぼかし");
  writeAlias("音.effect", "音量調整");
  writeAlias("物.object", "図形");
  // The user moved the blur to the top.
  write(folders_.appData() / "tavren2.ini", "[Effect.ぼかし]\r\norder=-1\r\n");
  Setting::getMainIniFile()->loadFile(L"%AppData%/tavren2.ini");
  EffectService& registry = build();

  const auto names = namesOf(registry.getEffectMenuList(201, 1, 1));
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), L"ぼかし");
  EXPECT_EQ(names.back(), L"霞") << "aliases come after the built-ins";
  EXPECT_EQ(names.size(), 53u);  // 52 video filters and one effect alias
  for (const wchar_t* absent : {L"音量調整", L"並行光源(カメラ制御)", L"音", L"物", L"グループ制御"})
    EXPECT_FALSE(contains(names, absent)) << absent;
  EXPECT_EQ(names[1], L"色調補正");
}

TEST_F(MenuTest, ObjectMenuListsInputsControlsParticlesAndObjectAliases) {
  writeAlias("物.object", "図形");
  writeAlias("霞.effect", "ぼかし");
  EffectService& registry = build();
  const auto list = registry.getEffectMenuList(200, 0, 0);
  const auto names = namesOf(list);
  EXPECT_EQ(names.size(), 11u + 6u + 1u + 1u);  // inputs, controls, particles, one object alias
  EXPECT_TRUE(contains(names, L"パーティクル出力"));
  EXPECT_FALSE(contains(names, L"標準描画"));
  EXPECT_TRUE(contains(names, L"物"));
  EXPECT_FALSE(contains(names, L"霞"));
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), Menu::menuOrderLess));
}

TEST_F(MenuTest, MediaAndObjectTypeRequestsFollowTheirRule) {
  EffectService& registry = build();
  // Requests 0..4 that let a define of the given media through.
  const std::pair<const wchar_t*, std::string> cases[] = {
      {L"画像ファイル", "11010"},          // video: 0, 1, 3
      {L"音声ファイル", "10110"},          // audio: 0, 2, 3
      {L"動画ファイル", "11110"},          // both: all but 4
      {L"並行光源(カメラ制御)", "10001"},  // camera light: 0 and 4
  };
  for (const auto& [name, expected] : cases) {
    std::string passes;
    for (std::uint8_t media = 0; media <= 4; ++media) {
      passes += contains(namesOf(registry.getEffectMenuList(0, media, 0)), name) ? '1' : '0';
    }
    EXPECT_EQ(passes, expected) << name;
  }
  // The object type follows the same rule on its own byte.
  EXPECT_TRUE(contains(namesOf(registry.getEffectMenuList(0, 0, 3)), L"カメラ制御") == false);
  EXPECT_TRUE(contains(namesOf(registry.getEffectMenuList(0, 0, 4)), L"カメラ制御"));
  EXPECT_TRUE(contains(namesOf(registry.getEffectMenuList(0, 0, 1)), L"時間制御(オブジェクト)") == false);
  EXPECT_TRUE(contains(namesOf(registry.getEffectMenuList(4, 0, 5)), L"時間制御(オブジェクト)"));
}

TEST_F(MenuTest, AnEffectOfUnknownMediaIsOfferedWhereverItCanBeAddedOrPasted) {
  // An effect alias whose file names no registered effect has media 0.
  writeAlias("謎.effect", "");
  writeAlias("霞.effect", "ぼかし");
  EffectService& registry = build();
  for (std::uint8_t media = 1; media <= 4; ++media) {
    SCOPED_TRACE(media);
    const auto names = namesOf(registry.getEffectMenuList(201, media, media));
    EXPECT_TRUE(contains(names, L"謎"));
    // The menu lists what adding and pasting accept, and no more.
    EXPECT_EQ(contains(names, L"霞"), Effect::fitsAdd(Effect::kVideo, media));
    EXPECT_TRUE(Effect::fitsAdd(0, media));
    EXPECT_TRUE(Effect::fitsKeep(0, media));
  }
  EXPECT_FALSE(Effect::fitsAdd(Effect::kAudio, Effect::kVideo)) << "an audio filter is not pasted on a video object";
}

TEST_F(MenuTest, LabelListsAndMovementMenu) {
  writeAlias("霞.effect", "ぼかし");
  EffectService& registry = build();
  registry.setAliasLabel(L"霞", L"お気に入り");
  registry.setAliasLabel(L"存在しない", L"無視");
  EXPECT_EQ(registry.getLabelList(),
            (std::vector<std::wstring>{L"オブジェクト制御", L"カスタムオブジェクト", L"色調整", L"クリッピング",
                                       L"ぼかし", L"光効果", L"装飾", L"抽出", L"変形", L"加工", L"配置",
                                       L"切り替え効果", L"シーンチェンジ", L"アニメーション効果", L"カメラ制御",
                                       L"基本効果", L"音声効果", L"お気に入り"}));

  std::vector<std::wstring> movements;
  for (auto* define : registry.getMovementMenuList({})) movements.push_back(define->getName());
  EXPECT_EQ(movements, (std::vector<std::wstring>{L"移動無し", L"直線移動", L"直線移動(時間制御)", L"補間移動",
                                                  L"補間移動(時間制御)", L"ランダム移動", L"瞬間移動"}));
  int calls = 0;
  const auto filtered = registry.getMovementMenuList([&](std::vector<Effect::MovementDefine*>& list) {
    ++calls;
    std::erase_if(list, [](auto* define) { return define->movement->timeControl; });
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(filtered.size(), 5u);
}

TEST_F(MenuTest, DefineSettingsLiveInTheMainIniFile) {
  write(folders_.appData() / "tavren2.ini", "[Movement.瞬間移動]\r\nlabel=跳ぶ\r\norder=abc\r\nhide=1\r\n");
  Setting::getMainIniFile()->loadFile(L"%AppData%/tavren2.ini");
  EffectService& registry = build();
  Effect::MovementDefine& teleport = registry.findMovement(L"瞬間移動");
  EXPECT_EQ(teleport.label, L"跳ぶ");
  EXPECT_EQ(teleport.order, 7) << "an unreadable order takes the id";
  EXPECT_EQ(teleport.hide, 1);
  registry.findEffect(L"ぼかし").hide = true;
  releaseAll();
  const std::string ini = TestSupport::readFile(folders_.appData() / "tavren2.ini");
  EXPECT_NE(ini.find("[Effect.ぼかし]\r\nlabel=ぼかし\r\norder=38\r\nhide=1\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Effect.動画ファイル]\r\nlabel=\r\norder=8\r\nhide=0\r\n["), std::string::npos);
  EXPECT_NE(ini.find("[Movement.瞬間移動]\r\nlabel=跳ぶ\r\norder=7\r\nhide=1\r\n"), std::string::npos);
}

TEST_F(MenuTest, AliasesTakeIdsAfterTheEffectsAndReadTheirTypesLazily) {
  writeAlias("foo.object", "動画ファイル");
  writeAlias("bar.effect", "");
  writeAlias("baz.effect", "存在しない効果");
  write(folders_.appData() / "Alias" / "sub" / "deep.object", "");
  write(folders_.appData() / "Alias" / "long.objects", "");
  EffectService& registry = build();
  ASSERT_EQ(registry.aliases.size(), 3u);
  Effect::AliasDefine& foo = *registry.aliases[0];
  EXPECT_EQ(foo.name, L"foo");
  EXPECT_EQ(foo.key, "Effect.object.foo");
  EXPECT_EQ(foo.getKind(), Effect::kObjectAlias);
  EXPECT_EQ(foo.id, 88);
  EXPECT_EQ(foo.getMediaType(), 3);
  EXPECT_EQ(foo.getObjectType(), 3);
  Effect::AliasDefine& bar = *registry.aliases[1];
  EXPECT_EQ(bar.name, L"bar");
  EXPECT_EQ(bar.getKind(), Effect::kEffectAlias);
  EXPECT_EQ(bar.id, 89);
  EXPECT_EQ(bar.getMediaType(), 0);
  EXPECT_EQ(registry.aliases[2]->getMediaType(), 0);
  // Read again on the next query.
  writeAlias("bar.effect", "音量調整");
  EXPECT_EQ(bar.getObjectType(), 2);
  EXPECT_EQ(bar.getMediaType(), 2);

  // Rebuilding the list gives every alias a new id.
  registry.clearAliases();
  registry.registerAlias(L"object", Effect::kObjectAlias);
  ASSERT_EQ(registry.aliases.size(), 1u);
  EXPECT_EQ(registry.aliases[0]->id, 91);
  EXPECT_TRUE(takeBoxes().empty());
}

// The edit commands the entries run.
class Edit : public Effect::EditServices {
 public:
  void createObject(const std::wstring& effectName, std::int32_t layer, std::int32_t frame) override {
    calls.push_back(L"create " + effectName + L" " + std::to_wstring(layer) + L" " + std::to_wstring(frame));
  }
  void setEffect(Effect::EffectDefine& define, const std::shared_ptr<::Edit::Object>&, Effect::EffectBase*,
                 bool replace) override {
    calls.push_back(L"set " + define.getName() + (replace ? L" replace" : L""));
  }
  void loadObjectAlias(const std::wstring& path, std::int32_t, std::int32_t) override {
    calls.push_back(L"object " + path);
  }
  void loadEffectAlias(const std::shared_ptr<::Edit::Object>&, const std::wstring& path, Effect::EffectBase*,
                       bool) override {
    calls.push_back(L"effect " + path);
  }
  void updatePresetColors(const std::function<void()>& reload) override { reload(); }
  std::vector<std::wstring> calls;
};

TEST_F(MenuTest, EntriesRunTheEditCommands) {
  writeAlias("a.object", "図形");
  writeAlias("b.effect", "ぼかし");
  EffectService& registry = build();
  Edit edit;
  {
    System::Installer editing(Effect::neighbours().edit, &edit);
    registry.findEffect(L"図形").createObject(2, 30);
    registry.findEffect(L"ぼかし").addToObject(nullptr, nullptr, true);
    registry.aliases[0]->createObject(1, 0);
    registry.aliases[1]->addToObject(nullptr, nullptr, false);
  }
  const std::wstring alias = System::toWide((folders_.appData() / "Alias").string());
  EXPECT_EQ(edit.calls,
            (std::vector<std::wstring>{L"create 図形 2 30", L"set ぼかし replace", L"object " + alias + L"/a.object",
                                       L"effect " + alias + L"/b.effect"}));
}

}  // namespace

}  // namespace RegistryTest
