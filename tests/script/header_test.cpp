// The header lines of script effects and the items instances make from
// them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "effect/effect_items.h"
#include "script_fixture.h"
#include "support/test_support.h"
#include "system/text.h"

namespace ScriptTest {
namespace {

using ::testing::HasSubstr;

// One item as "key|type|label|value".
std::string describe(const Effect::ScriptEffect::Param& param) {
  const Effect::EffectItem& item = *param.item;
  std::string value;
  switch (item.type) {
    case Effect::kItemNumber: {
      const auto& number = item.to<Effect::EffectItemNumber>();
      value = System::format("%g..%g=%g/%d", number.minimum * 1.0 / number.denominator,
                             number.maximum * 1.0 / number.denominator, number.defaultValue * 1.0 / number.denominator,
                             number.denominator);
      break;
    }
    case Effect::kItemCheck: value = item.to<Effect::EffectItemCheck>().value ? "on" : "off"; break;
    case Effect::kItemColor:
    case Effect::kItemColorOptional: {
      const auto& color = item.to<Effect::EffectItemColor>();
      value = System::format("%d,%d,%d%s", color.red, color.green, color.blue, color.unset ? " unset" : "");
      break;
    }
    case Effect::kItemText: value = System::toUtf8(item.to<Effect::EffectItemText>().value); break;
    case Effect::kItemString:
    case Effect::kItemScriptParam:
    case Effect::kItemScriptParam2: value = System::toUtf8(item.to<Effect::EffectItemString>().value); break;
    case Effect::kItemFile: value = System::toUtf8(item.to<Effect::EffectItemFile>().path); break;
    case Effect::kItemSelect: {
      const auto& select = item.to<Effect::EffectItemSelect>();
      value = std::to_string(select.value) + " of";
      for (const auto& [choice, name] : select.list->getNames())
        value += " " + System::toUtf8(name) + "=" + std::to_string(choice);
      break;
    }
    default: break;
  }
  return param.key + "|" + std::to_string(item.type) + "|" + System::toUtf8(item.name) + "|" + value;
}

std::vector<std::string> declared(const Effect::ScriptEffect& effect) {
  std::vector<std::string> out;
  for (const auto& param : effect.getResource()->params) out.push_back(describe(param));
  return out;
}

TEST(ScriptHeaderTest, DirectiveLines) {
  struct Case {
    const char* line;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {"--track0:Size,0,100,50", {"track0|1|Size|0..100=50/10"}},
      {"--track@speed:Speed,0,10,1,1", {"@local speed|1|Speed|0..10=1/1"}},
      {"--track0:Size", {"track0|1|Size|0..0=0/10"}},
      {"--check0:Shadow,1", {"check0|2|Shadow|on"}},
      {"--check@c:Off,", {"@local c|2|Off|off"}},
      {"--color:ff0000", {"@local color|7|色|255,0,0"}},
      {"--color@c:Colour,nil", {"@local c|14|Colour|0,0,0 unset"}},
      {"--color@c:,", {"@local c|14|色|0,0,0 unset"}},
      {"--color:,00ff00", {"@local color|7||0,255,0"}},
      {"--file:", {"@local file|6|ファイル|"}},
      {"--value@pts:Points,{0,0,100,100}", {"@local pts|101|Points|0,0,100,100"}},
      {"--value@s:Name,\"abc\"", {"@local s|5|Name|abc"}},
      {"--value@n:Count,5", {"@local n|100|Count|5"}},
      {"--value@q:Quote,\"", {"@local q|5|Quote|"}},
      {"--text@t:Message,first\\nsecond, with comma", {"@local t|4|Message|first\nsecond, with comma"}},
      {"--select@mode:Mode=7,A=0,B=1", {"@local mode|8|Mode|0 of A=0 B=1"}},
      {"--select@m:Mode=1,A=0,B=1,C,D=3", {"@local m|8|Mode|1 of A=0 B=1"}},
      {"--select@m:Empty=4", {"@local m|8|Empty|4 of"}},
      {"--dialog:Size,s=10;Shadow/chk,local sh=1;Colour/col,c=\"00ff00\"",
       {"s|100|Size|10", "@sh|2|Shadow|on", "@c|7|Colour|0,255,0"}},
      {"--dialog:Shadow/chk, local sh=1", {"@ local sh|2|Shadow|on"}},
      {"--dialog:A,a=1;,b=2;C,c=3", {"a|100|A|1"}},
      {"--param:a=1;b=\"x\"", {"a|100|a|1", "b|5|b|x"}},
      {"--param:a=1; b=2", {"a|100|a|1", " b|100| b|2"}},
      {"--[[\n--track0:Hidden,0,1,0\n]]\n--track1:Seen,0,1,0", {"track1|1|Seen|0..1=0/10"}},
      {"--track0:A,0,1,0\n--track0:B,0,2,0", {"track0|1|A|0..1=0/10"}},
      {"-- a comment\n--trackless", {"trackless|1||0..0=0/10"}},
  };
  ScriptFixture fixture;
  for (const Case& c : cases) {
    auto effect = ScriptFixture::prototype(c.line, nullptr);
    EXPECT_EQ(declared(*effect), c.items) << c.line;
    EXPECT_EQ(effect->items.size(), c.items.size()) << c.line;
  }
}

TEST(ScriptHeaderTest, ABadLineEndsTheParseWithAWarningAndKeepsTheLanguage) {
  ScriptFixture fixture;
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"--script:lua\n--track0:Pre,0,1,0\n--track1:Size,x\n--track2:Post,0,1,0", "invalid stod argument"},
      {"--script:lua\n--track0:Pre,0,1,0\n--color@c:Mask,\n--track2:Post,0,1,0", "invalid stoi argument"},
      {"--script:lua\n--track0:Pre,0,1,0\n--figure@f:Figure,no such figure\n", "invalid map<K, T> key"},
  };
  for (const auto& c : cases) {
    TestSupport::LogCapture log;
    auto effect = ScriptFixture::prototype(c.source, nullptr);
    EXPECT_EQ(declared(*effect), (std::vector<std::string>{"track0|1|Pre|0..1=0/10"})) << c.source;
    EXPECT_EQ(effect->items.size(), 1u) << "a failed item leaves no trace";
    const auto warnings = log.ofType("WARN");
    ASSERT_EQ(warnings.size(), 1u) << c.source;
    EXPECT_EQ(warnings[0].tag, "Effect::ScriptEffect::makeScriptParams");
    EXPECT_EQ(warnings[0].message, std::string("script params load faild [script]\n") + c.error);
    EXPECT_EQ(effect->getScriptSource()->plugin, Plugin::ScriptService::Get()->findScriptPlugin("lua"));
  }
  // A language that does not exist, and the empty one, leave the default.
  for (const char* line : {"--script:LuaJIT", "--script:"}) {
    TestSupport::LogCapture log;
    auto unknown = ScriptFixture::prototype(std::string(line) + "\n--track0:A,0,1,0", "lua");
    EXPECT_EQ(unknown->getScriptSource()->plugin, Plugin::ScriptService::Get()->findScriptPlugin("lua")) << line;
    ASSERT_EQ(log.ofType("WARN").size(), 1u) << line;
    EXPECT_THAT(log.ofType("WARN")[0].message, HasSubstr("not found script plugin.")) << line;
  }
}

TEST(ScriptHeaderTest, LanguageLabelAndInformation) {
  ScriptFixture fixture;
  auto effect = std::make_shared<Effect::ScriptInput>(L"x");
  effect->createResource();
  std::wstring label = L"unchanged";
  effect->setScript({L"x", "--label: 図形\r\n--information:About it\r\n--script:lua\r\n"}, L"", &label, nullptr);
  EXPECT_EQ(label, L" 図形");
  EXPECT_EQ(effect->getScriptSource()->information, L"About it");
  EXPECT_EQ(effect->getScriptSource()->plugin, Plugin::ScriptService::Get()->findScriptPlugin("lua"));
  auto plain = ScriptFixture::prototype("--label:ignored", nullptr);
  EXPECT_EQ(plain->getScriptSource()->plugin, Plugin::ScriptService::Get()->findScriptPlugin("luaJIT"));
  EXPECT_THROW(ScriptFixture::prototype("", "none"), std::exception) << "an unknown default reaches the caller";
}

TEST(ScriptEffectTest, InstancesStartFromTheDeclaredDefaults) {
  TestSupport::FolderVariables folders;
  ScriptFixture fixture;
  auto prototype = ScriptFixture::prototype(
      "--track0:Size,0,100,50\n--check0:On,1\n--color@k:Black,000000\n--color@n:None,nil\n"
      "--color@r:Red,ff0000\n--select@m:Mode=1,A=0,B=1\n--text@t:T,a\\nb\n--value@v:V,{1}\n--file@f:F\n",
      nullptr);
  auto& prototypeBlack = prototype->findVariable("@local k")->to<Effect::EffectItemColor>();
  auto& prototypeNone = prototype->findVariable("@local n")->to<Effect::EffectItemColor>();
  prototypeBlack.type = Effect::kItemColorOptional;  // black of the unset-capable kind starts unset
  prototypeNone.red = 1;
  prototypeNone.unset = 1;  // any other colour starts set
  prototype->findVariable("@local f")->to<Effect::EffectItemFile>().path = L"%AppData%/a.png";
  auto first = ScriptFixture::instanceOf(*prototype);
  auto second = ScriptFixture::instanceOf(*prototype);
  ASSERT_EQ(first->items.size(), prototype->items.size());
  for (std::size_t i = 0; i < first->items.size(); ++i) {
    EXPECT_EQ(first->items[i]->type, prototype->items[i]->type);
    EXPECT_EQ(first->items[i]->name, prototype->items[i]->name);
  }
  std::vector<std::string> keys;
  for (const auto& variable : first->getVariables()) keys.push_back(variable.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"track0", "check0", "@local k", "@local n", "@local r", "@local m",
                                            "@local t", "@local v", "@local f"}));
  EXPECT_EQ(first->findVariable("@local k")->to<Effect::EffectItemColor>().unset, 1);
  EXPECT_EQ(first->findVariable("@local n")->to<Effect::EffectItemColor>().unset, 0);
  EXPECT_EQ(first->findVariable("@local r")->to<Effect::EffectItemColor>().red, 255);
  EXPECT_EQ(first->findVariable("track0")->to<Effect::EffectItemNumber>().defaultValue, 500);
  EXPECT_EQ(first->findVariable("@local t")->to<Effect::EffectItemText>().value, L"a\nb");
  EXPECT_EQ(first->findVariable("@local f")->to<Effect::EffectItemFile>().path,
            System::toWide((folders.appData() / "a.png").string()));
  EXPECT_EQ(first->findVariable("@local m")->to<Effect::EffectItemSelect>().list,
            second->findVariable("@local m")->to<Effect::EffectItemSelect>().list);

  // A reload changes the source, not the items.
  prototype->replaceScriptSource({L"script", "--track0:Size,0,100,50\n--track1:New,0,1,0\n"});
  auto third = ScriptFixture::instanceOf(*prototype);
  EXPECT_EQ(third->items.size(), first->items.size());
  EXPECT_EQ(third->getScriptSource()->source, "--track0:Size,0,100,50\n--track1:New,0,1,0\n");
}

TEST(ScriptEffectTest, ADroppedFileGoesToTheFileItem) {
  ScriptFixture fixture;
  auto withFile = ScriptFixture::instanceOf(*ScriptFixture::prototype("--track0:A,0,1,0\n--file@f:F\n", nullptr));
  auto& dropFile = static_cast<Effect::ScriptEffectDropFile&>(*withFile);
  Effect::NotifyEvent drop;
  drop.code = Effect::kNotifyFileDropped;
  drop.path = L"/media/clip.png";
  EXPECT_TRUE(dropFile.isSupportedFile(L"/media/clip.png"));
  EXPECT_TRUE(dropFile.notifyEvent(drop));
  EXPECT_EQ(*withFile->findVariable("@local f")->getFilePath(), L"/media/clip.png");
  auto withoutFile = ScriptFixture::instanceOf(*ScriptFixture::prototype("--track0:A,0,1,0\n", nullptr));
  auto& plain = static_cast<Effect::ScriptEffectDropFile&>(*withoutFile);
  EXPECT_FALSE(plain.isSupportedFile(L"/media/clip.png"));
  EXPECT_FALSE(plain.notifyEvent(drop));
}

}  // namespace
}  // namespace ScriptTest
