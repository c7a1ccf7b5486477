#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <typeinfo>
#include <utility>

#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "stand_ins.h"
#include "support/test_support.h"
#include "system/text.h"

using namespace Effect;

namespace {

class ItemsTest : public ::testing::Test {
 protected:
  void SetUp() override { StandIn::installed().reset(); }
  std::vector<EffectItem*> items;
  std::vector<EffectItem*> others;
};

std::shared_ptr<EffectItemSelect::SharedList> blendList() {
  auto list = EffectItemSelect::SharedList::create();
  list->add(0, L"通常");
  list->add(1, L"加算");
  list->add(3, L"乗算");
  return list;
}

// One kind: how to build it, a value to give it and the text that value
// writes.
struct RoundTrip {
  const char* label;
  std::function<EffectItem*(std::vector<EffectItem*>&)> make;
  std::function<void(EffectItem&)> set;
  std::string text;
};

}  // namespace

TEST_F(ItemsTest, EveryKindRoundTripsThroughItsTextForm) {
  std::vector<std::unique_ptr<EffectItem>> owned;
  auto keep = [&](EffectItem* item) {
    owned.emplace_back(item);
    return item;
  };
  auto list = blendList();
  const std::vector<RoundTrip> cases = {
      {"integer", [&](auto& v) { return keep(new EffectItemInteger(v, L"数", 0, -100, 100)); },
       [](EffectItem& i) { i.to<EffectItemInteger>().value = -42; }, "-42"},
      {"layer range", [&](auto& v) { return keep(new EffectItemLayerRange(v, L"対象レイヤー数", 0, 0, 100)); },
       [](EffectItem& i) { i.to<EffectItemInteger>().value = 7; }, "7"},
      {"scene", [&](auto& v) { return keep(new EffectItemScene(v, L"シーン", 0, 0, 1000)); },
       [](EffectItem& i) { i.to<EffectItemInteger>().value = 3; }, "3"},
      {"check", [&](auto& v) { return keep(new EffectItemCheck(v, L"反転", false)); },
       [](EffectItem& i) { i.to<EffectItemCheck>().value = true; }, "1"},
      {"check button", [&](auto& v) { return keep(new EffectItemCheckButton(v, L"B", true)); },
       [](EffectItem& i) { i.to<EffectItemCheck>().value = false; }, "0"},
      {"text", [&](auto& v) { return keep(new EffectItemText(v, L"テキスト")); },
       [](EffectItem& i) { i.to<EffectItemText>().value = L"a\\b\nc"; }, "a\\\\b\\nc"},
      {"string", [&](auto& v) { return keep(new EffectItemString(v, L"名前")); },
       [](EffectItem& i) { i.to<EffectItemString>().value = L"x,y|z\\n"; }, "x,y|z\\n"},
      {"file", [&](auto& v) { return keep(new EffectItemFile(v, L"参照ファイル", L"AllFile (*.*)")); },
       [](EffectItem& i) { i.setFilePath(L"/media/a b.png"); }, "/media/a b.png"},
      {"colour", [&](auto& v) { return keep(new EffectItemColor(v, L"色", 0xffffff)); },
       [](EffectItem& i) { i.fromString("12AbEf"); }, "12abef"},
      {"unset colour", [&](auto& v) { return keep(new EffectItemColor(v, L"影色", 0x000000, kItemColorOptional)); },
       [](EffectItem& i) { i.to<EffectItemColor>().unset = 1; }, ""},
      {"select", [&](auto& v) { return keep(new EffectItemSelect(v, L"合成モード", 0, list)); },
       [](EffectItem& i) { i.to<EffectItemSelect>().value = 3; }, "乗算"},
      {"select button", [&](auto& v) { return keep(new EffectItemSelectButton(v, L"配置", 0, list)); },
       [](EffectItem& i) { i.to<EffectItemSelect>().value = 1; }, "加算"},
      {"font", [&](auto& v) { return keep(new EffectItemFontSelect(v, L"フォント")); },
       [](EffectItem& i) { i.fromString("游明朝"); }, "游明朝"},
      {"figure", [&](auto& v) { return keep(new EffectItemFigureSelect(v, L"図形の種類")); },
       [](EffectItem& i) { i.to<EffectItemComboFile>().selectIndex(3); }, "三角形"},
      {"figure file", [&](auto& v) { return keep(new EffectItemFigureSelect(v, L"図形", nullptr, kItemScriptFigure)); },
       [](EffectItem& i) { i.setFilePath(L"/figures/star.svg"); }, "/figures/star.svg"},
      {"mask figure", [&](auto& v) { return keep(new EffectItemMaskSelect(v, L"マスク")); },
       [](EffectItem& i) { i.to<EffectItemMaskSelect>().selectIndex(2); }, "四角形"},
      {"mask scene", [&](auto& v) { return keep(new EffectItemMaskSelect(v, L"マスク")); },
       [](EffectItem& i) { i.to<EffectItemMaskSelect>().selectScene(2); }, "Mask scene"},
      {"mask buffer", [&](auto& v) { return keep(new EffectItemMaskSelect(v, L"マスク")); },
       [](EffectItem& i) { i.setFilePath(L"*shadow"); }, "*shadow"},
      {"mask image", [&](auto& v) { return keep(new EffectItemMaskSelect(v, L"マスク")); },
       [](EffectItem& i) { i.setFilePath(L"/masks/m.png"); }, "/masks/m.png"},
      {"yuv range only", [&](auto& v) { return keep(new EffectItemYUV(v, L"YUV")); },
       [](EffectItem& i) { i.to<EffectItemYUV>().range = 1; }, ",1"},
      {"yuv table", [&](auto& v) { return keep(new EffectItemYUV(v, L"YUV")); },
       [](EffectItem& i) { i.to<EffectItemYUV>().colorSpace = 2; }, "BT.709"},
      {"yuv both", [&](auto& v) { return keep(new EffectItemYUV(v, L"YUV")); },
       [](EffectItem& i) {
         i.to<EffectItemYUV>().colorSpace = 1;
         i.to<EffectItemYUV>().range = 1;
       },
       "BT.601,1"},
      {"number group", [&](auto& v) { return keep(new EffectItemNumberGroup(v, L"Group", {}, false)); },
       [](EffectItem& i) { i.to<EffectItemNumberGroup>().linked = true; }, "1"},
      {"button", [&](auto& v) { return keep(new EffectItemButton(v, L"プリセット", nullptr)); }, [](EffectItem&) {},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EffectItem* written = c.make(items);
    EffectItem* read = c.make(others);
    c.set(*written);
    EXPECT_EQ(written->toString(), c.text);
    read->fromString(written->toString());
    EXPECT_TRUE(read->equals(*written));
    EXPECT_EQ(read->toString(), c.text);
    auto copy = written->clone();
    EXPECT_EQ(typeid(*copy), typeid(*written));
    EXPECT_TRUE(copy->equals(*written));
    EXPECT_EQ(copy->type, written->type);
    EXPECT_EQ(copy->name, written->name);
  }
  EXPECT_EQ(items.size(), cases.size());
}

TEST_F(ItemsTest, ItemsJoinTheirEffectInDeclarationOrderAndClonesJoinNothing) {
  EffectItemCheck first(items, L"a", false);
  EffectItemInteger second(items, L"b", 1, 0, 10);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], &first);
  EXPECT_EQ(items[1], &second);
  first.notify = true;
  const auto copy = first.clone();
  EXPECT_TRUE(copy->notify);
  EXPECT_EQ(items.size(), 2u);
}

TEST_F(ItemsTest, CheckedConversionAndMissingPathsThrowTheirTexts) {
  EffectItemCheck check(items, L"a", false);
  EXPECT_THAT([&] { check.to<EffectItemInteger>(); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StartsWith("invalid effect item type.")));
  EXPECT_EQ(&check.to<EffectItemCheck>(), &check);
  EXPECT_EQ(check.getFilePath(), nullptr);
  EXPECT_THAT([&] { check.setFilePath(L"/x"); },
              ::testing::ThrowsMessage<std::runtime_error>(
                  ::testing::HasSubstr("not implement.\n\n[Place]\nEffect::EffectItem::setFilePath()")));
}

TEST_F(ItemsTest, RowsFollowTheKindAndTheHasRowFlag) {
  Window::WindowControlContainer row;
  auto* container = &row;
  std::shared_ptr<EffectBase> effect;
  EffectItemInteger integer(items, L"i", 0, 0, 1);
  EffectItemInteger hidden(items, L"h", 0, 0, 1, kItemHiddenInteger);
  EffectItemLayerRange range(items, L"r", 0, 0, 1);
  EffectItemScene scene(items, L"s", 0, 0, 1);
  EffectItemCheck check(items, L"c", false);
  EffectItemYUV yuv(items, L"y");
  EffectItemNumber number(items, L"n", 0, 0, 1, 1);
  EXPECT_EQ(integer.createControl(*container, effect)->kind, ItemControlKind::Integer);
  EXPECT_EQ(hidden.createControl(*container, effect), nullptr);
  EXPECT_EQ(range.createControl(*container, effect)->kind, ItemControlKind::LayerRange);
  EXPECT_EQ(scene.createControl(*container, effect)->kind, ItemControlKind::Scene);
  EXPECT_EQ(check.createControl(*container, effect)->kind, ItemControlKind::Check);
  EXPECT_EQ(yuv.createControl(*container, effect), nullptr);
  EXPECT_EQ(number.createControl(*container, effect)->kind, ItemControlKind::Number);
  integer.hasRow = false;
  check.hasRow = false;
  number.hasRow = false;
  EXPECT_EQ(integer.createControl(*container, effect), nullptr);
  EXPECT_EQ(check.createControl(*container, effect), nullptr);
  EXPECT_EQ(number.createControl(*container, effect), nullptr);

  // The other kinds always ask for their own row; a hidden base row does
  // not hide a kind that refines it.
  auto list = blendList();
  EffectItemCheckButton checkButton(items, L"cb", false);
  EffectItemText text(items, L"t");
  EffectItemString string(items, L"s");
  EffectItemFile file(items, L"f", L"AllFile (*.*)");
  EffectItemColor color(items, L"co", 0);
  EffectItemSelect select(items, L"se", 0, list);
  EffectItemSelectButton selectButton(items, L"sb", 0, list);
  EffectItemFontSelect font(items, L"fo");
  EffectItemFigureSelect figure(items, L"fi");
  EffectItemMaskSelect mask(items, L"m");
  EffectItemButton button(items, L"b", nullptr);
  EffectItemLayerObject layerObject(items, L"lo", 0, 0, 1, 1);
  EffectItemNumberGroup group(items, L"g", {});
  checkButton.hasRow = false;
  const std::pair<EffectItem*, ItemControlKind> rows[] = {
      {&checkButton, ItemControlKind::CheckButton},
      {&text, ItemControlKind::Text},
      {&string, ItemControlKind::String},
      {&file, ItemControlKind::File},
      {&color, ItemControlKind::Color},
      {&select, ItemControlKind::Select},
      {&selectButton, ItemControlKind::SelectButton},
      {&font, ItemControlKind::FontSelect},
      {&figure, ItemControlKind::ComboFile},
      {&mask, ItemControlKind::MaskSelect},
      {&button, ItemControlKind::Button},
      {&layerObject, ItemControlKind::Number},
  };
  for (const auto& [item, kind] : rows) {
    SCOPED_TRACE(System::toUtf8(item->name));
    const auto row = item->createControl(*container, effect);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, kind);
  }
  EXPECT_EQ(group.createControl(*container, effect), nullptr);
}

TEST_F(ItemsTest, IntegerAndCheckRejectTextThatIsNoNumber) {
  EffectItemInteger integer(items, L"i", 5, 0, 10);
  EffectItemCheck check(items, L"c", true);
  EXPECT_THROW(integer.fromString("abc"), std::invalid_argument);
  EXPECT_THROW(integer.fromString("99999999999"), std::out_of_range);
  EXPECT_THROW(check.fromString(""), std::invalid_argument);
  EXPECT_EQ(integer.value, 5);
  check.fromString("2");
  EXPECT_TRUE(check.value);
}

TEST_F(ItemsTest, TextEscapingKeepsBackslashesAndLineBreaks) {
  EffectItemText text(items, L"t");
  struct Case {
    std::wstring value;
    std::string written;
    std::wstring readBack;
  };
  const Case cases[] = {
      {L"a\\\r\nb", "a\\\\\\nb", L"a\\\nb"},
      {L"x\ry\nz", "x\\ny\\nz", L"x\ny\nz"},
      {L"\\q stays", "\\\\q stays", L"\\q stays"},
      {L"日本語\n", "日本語\\n", L"日本語\n"},
  };
  for (const auto& c : cases) {
    text.value = c.value;
    EXPECT_EQ(text.toString(), c.written);
    text.fromString(c.written);
    EXPECT_EQ(text.value, c.readBack);
  }
  // A backslash before any other letter is kept on reading.
  text.fromString("a\\tb\\");
  EXPECT_EQ(text.value, L"a\\tb\\");
}

TEST_F(ItemsTest, LegacyTextIsUtf16UnitsUpToTheFirstZero) {
  EffectItemText text(items, L"t");
  text.setMtoValue("410042000000430000", L"text", L"テキスト", false);
  EXPECT_EQ(text.value, L"AB");
  text.setMtoValue("3dd83dde", L"text", L"テキスト", false);
  EXPECT_EQ(text.value, L"\U0001F63D");
  EXPECT_THROW(text.setMtoValue("41zz", L"text", L"テキスト", false), std::invalid_argument);
  text.setMtoValue("plain\\nline", L"other", L"テキスト", false);
  EXPECT_EQ(text.value, L"plain\nline");
}

TEST_F(ItemsTest, SnapshotsKeepOnlyTheDifferenceAndRebuildInsideTheCurrentText) {
  EffectItemText before(items, L"t", L"abcXdef");
  EffectItemText after(items, L"t", L"abcYYdef");
  auto first = before.clone();
  auto second = after.clone();
  auto& a = first->to<EffectItemText>();
  auto& b = second->to<EffectItemText>();
  a.trimToDifference(b);
  EXPECT_EQ(a.value, L"X");
  EXPECT_EQ(b.value, L"YY");
  EXPECT_EQ(a.prefixLength, 3);
  EXPECT_EQ(b.suffixLength, 3);
  before.copyValue(b);
  EXPECT_EQ(before.value, L"abcYYdef");
  before.copyValue(a);
  EXPECT_EQ(before.value, L"abcXdef");

  // Equal texts stay whole.
  EffectItemText same(items, L"t", L"same");
  auto sameCopy = same.clone();
  same.trimToDifference(sameCopy->to<EffectItemText>());
  EXPECT_EQ(same.value, L"same");
  EXPECT_EQ(same.prefixLength, 0);

  // A snapshot taken of a longer text never reads past a shorter one.
  EffectItemText shorter(items, L"t", L"ab");
  shorter.copyValue(b);
  EXPECT_EQ(shorter.value, L"abYY");
  EffectItemText empty(items, L"t");
  empty.copyValue(a);
  EXPECT_EQ(empty.value, L"X");
}

TEST_F(ItemsTest, ColourTextsAndTheirFailures) {
  EffectItemColor color(items, L"c", 0x102030);
  color.fromString("");
  EXPECT_EQ(color.unset, 1);
  EXPECT_EQ(color.toString(), "");
  color.fromString("00FF00");
  EXPECT_EQ((System::Bytes3{color.red, color.green, color.blue}), (System::Bytes3{0, 255, 0}));
  EXPECT_EQ(color.unset, 0);
  EXPECT_EQ(color.toString(), "00ff00");
  EXPECT_THAT([&] { color.fromString("   "); },
              ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq("RGB argument is invalid.")));
  EXPECT_ANY_THROW(color.fromString("gg0000"));
  color.fromNumberString("16711680");  // 0xff0000
  EXPECT_EQ(color.toString(), "ff0000");
  color.fromNumberString("0000ff");
  EXPECT_EQ(color.toString(), "0000ff");
}

TEST_F(ItemsTest, LegacyColourValues) {
  EffectItemColor color(items, L"c", 0x102030, kItemColorOptional);
  struct Case {
    const char* value;
    const wchar_t* key;
    bool current;
    std::string text;  // after the call
  };
  const Case cases[] = {
      {"001000000000", L"color_yc", false, "ffffff"},  // Y 4096
      {"000800000004", L"color_yc", false, "d95280"},  // Y 2048, Cr 1024: 217, 82, 128
      {"000800fc0000", L"color_yc", false, "809512"},  // Y 2048, Cb -1024: 128, 149, 18
      {"002000000000", L"color_yc", false, "ffffff"},  // clamped above
      {"9cff00000000", L"color_yc", false, "000000"},  // Y -100, clamped below
      {"e803f401d4fe", L"color_yc", false, "244174"},  // 36, 65, 116
      {"0010", L"color_yc", false, "244174"},          // other lengths are ignored
      {"65280", L"color", true, "00ff00"},
      {"ff8000", L"color", true, "ff8000"},
      {"123456", L"color", false, "123456"},  // not the current form: hexadecimal
      {"0", L"no_color", false, "123456"},
      {"1", L"no_color", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    color.setMtoValue(c.value, c.key, L"e", c.current);
    EXPECT_EQ(color.toString(), c.text);
  }
}

TEST_F(ItemsTest, ColourAtAFrameComesFromExtendedColourFiltersWhenTheContextSaysSo) {
  EffectItemColor color(items, L"c", 0xff0000);
  color.unset = 1;
  EXPECT_EQ(color.getColor(nullptr), (System::RGBA{1, 0, 0, 1}));
  StandIn::Context context(0, 10);
  EXPECT_EQ(color.getColor(&context.context), (System::RGBA{1, 0, 0, 1}));
  context.context.extendedColor = true;
  EXPECT_EQ(color.getColor(&context.context), (System::RGBA{10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1}));
}

TEST_F(ItemsTest, SharedListsKeepFirstNamesAndSmallerValues) {
  auto list = EffectItemSelect::SharedList::create();
  const wchar_t* shared = L"同じ";
  list->insertName(5, shared);
  list->insertName(2, L"二");
  list->insertName(5, L"後から");
  list->insertName(7, shared);
  EXPECT_STREQ(list->getName(5), L"同じ");
  EXPECT_EQ(list->getValue(L"同じ"), 5);
  EXPECT_FALSE(list->contains(L"後から"));
  EXPECT_THROW(list->getValue(L"無い"), std::out_of_range);
  EXPECT_THROW(list->getName(9), std::out_of_range);
  std::wstring temporary = L"copied";
  list->add(9, temporary);
  temporary = L"changed";
  EXPECT_STREQ(list->getName(9), L"copied");

  auto ascending = EffectItemSelect::SharedList::create();
  ascending->insertName(1, L"x");
  ascending->insertName(4, L"x");
  EXPECT_EQ(ascending->getValue(L"x"), 1);
}

TEST_F(ItemsTest, ChoicesReadListedNamesAndLegacyNumbers) {
  EffectItemSelect select(items, L"s", 1, blendList());
  select.fromString("無い名前");
  EXPECT_EQ(select.value, 1);
  select.fromString("乗算");
  EXPECT_EQ(select.value, 3);
  select.setMtoValue("1", L"s", L"e", false);
  EXPECT_EQ(select.value, 1);
  select.setMtoValue("2", L"s", L"e", false);  // not listed: the smallest value
  EXPECT_EQ(select.value, 0);
  select.setMtoValue("乗算", L"s", L"e", false);
  EXPECT_EQ(select.value, 3);
  select.setMtoValue("100", L"s", L"e", false);  // three characters: a name
  EXPECT_EQ(select.value, 3);

  EffectItemSelect own(items, L"o", 2, {{L"左", 0}, {L"中", 1}, {L"右", 2}});
  EXPECT_EQ(own.toString(), "右");
}

TEST_F(ItemsTest, AnUnlistedChoiceIsWrittenAsItsNumberWithAWarningAndReadBack) {
  EffectItemSelect select(items, L"合成モード", 2, blendList());
  TestSupport::LogCapture log;
  EXPECT_EQ(select.toString(), "2");
  ASSERT_EQ(log.ofType("WARN").size(), 1u);
  EXPECT_THAT(log.ofType("WARN")[0].message, ::testing::HasSubstr("[合成モード](2)"));

  EffectItemSelect reader(items, L"合成モード", 0, blendList());
  reader.fromString(select.toString());
  EXPECT_EQ(reader.value, 2) << "the number reads back as the value it stood for";
  reader.fromString("-7");
  EXPECT_EQ(reader.value, -7);
  for (const char* text : {"", "2x", "ぼかし"}) {
    reader.fromString(text);
    EXPECT_EQ(reader.value, -7) << "neither a name nor a number: unchanged";
  }
}

TEST_F(ItemsTest, FontsAreInstalledFamiliesAndAMissingFamilyKeepsItsName) {
  EXPECT_EQ(EffectItemFontSelect::getFontList()->getNames().size(), 4u);
  EXPECT_EQ(EffectItemFontSelect::getDefaultFontValue(), 2);
  EffectItemFontSelect standard(items, L"フォント");
  EXPECT_EQ(standard.toString(), "Yu Gothic UI");
  EffectItemFontSelect listed(items, L"フォント", L"Arial");
  EXPECT_EQ(listed.value, 0);

  EffectItemFontSelect missing(items, L"フォント", L"Meiryo");
  EXPECT_EQ(missing.value, 2);  // draws with the default family
  EXPECT_EQ(missing.toString(), "Meiryo");
  EffectItemFontSelect reader(items, L"フォント");
  reader.copyValue(missing);
  EXPECT_TRUE(reader.equals(missing));
  // A file from a machine with other fonts keeps its family through a
  // load and a save.
  EffectItemFontSelect loaded(items, L"フォント");
  loaded.fromString("Meiryo");
  EXPECT_EQ(loaded.value, 2);
  EXPECT_EQ(loaded.toString(), "Meiryo");
  loaded.fromString("");
  EXPECT_EQ(loaded.toString(), "Meiryo");
  missing.fromString("MS Gothic");
  EXPECT_EQ(missing.toString(), "MS Gothic");
  missing.missingFamily = L"Meiryo";
  missing.setMtoValue("3", L"font", L"テキスト", false);
  EXPECT_EQ(missing.toString(), "游明朝");
}

TEST_F(ItemsTest, FigureSelectsTakeListedNamesOrFiles) {
  EXPECT_THROW(EffectItemFigureSelect(items, L"f", L"星"), std::out_of_range);
  EffectItemFigureSelect figure(items, L"f", L"四角形");
  EXPECT_EQ(figure.choice, 2);
  EffectItemFigureSelect standard(items, L"f");
  EXPECT_EQ(standard.choice, 1);
  EXPECT_STREQ(standard.filter, L"SvgFile (*.svg)");

  // A figure of another machine's figure folder draws as the current
  // choice and is written back by its name, until another is chosen.
  figure.fromString("no dot here");
  EXPECT_EQ(figure.choice, 2);
  EXPECT_EQ(figure.toString(), "no dot here");
  EffectItemFigureSelect copy(items, L"f");
  copy.copyValue(figure);
  EXPECT_TRUE(copy.equals(figure));
  figure.selectIndex(2);
  EXPECT_EQ(figure.toString(), "四角形");
  figure.fromString("/figures/star.svg");
  EXPECT_EQ(figure.choice, -1);
  EXPECT_EQ(*figure.getFilePath(), L"/figures/star.svg");
  EXPECT_EQ(figure.getDisplayName(), L"star.svg");
  figure.setFilePath(L"");
  EXPECT_EQ(figure.choice, -1);
  figure.fromString("円");
  EXPECT_EQ(figure.choice, 1);
  EXPECT_TRUE(figure.path.empty());
  EXPECT_EQ(figure.getDisplayName(), L"円");
  figure.setMtoValue("3", L"type", L"図形", false);
  EXPECT_EQ(figure.choice, 3);
  figure.setMtoValue("9", L"type", L"図形", false);
  EXPECT_EQ(figure.choice, 0);
}

TEST_F(ItemsTest, MaskSelectsReadFiguresScenesAndPaths) {
  EffectItemMaskSelect mask(items, L"m");
  EXPECT_EQ(mask.figure, 1);
  EXPECT_EQ(mask.scene, -1);
  mask.fromString("Scene1");
  EXPECT_EQ(mask.scene, 1);
  EXPECT_EQ(mask.figure, -1);
  EXPECT_EQ(mask.toString(), "Scene1");
  mask.fromString("三角形");
  EXPECT_EQ(mask.figure, 3);
  EXPECT_EQ(mask.scene, -1);
  mask.fromString("neither");
  EXPECT_EQ(mask.figure, 3);
  EXPECT_EQ(mask.toString(), "neither") << "an unlisted figure keeps its name";
  mask.fromString("*glow");
  EXPECT_EQ(mask.figure, -1);
  EXPECT_EQ(mask.path, L"*glow");
  mask.selectScene(42);  // not in the project: the first figure
  EXPECT_EQ(mask.figure, 0);
  EXPECT_EQ(mask.scene, -1);
  EXPECT_TRUE(mask.path.empty());
  mask.selectIndex(17);
  EXPECT_EQ(mask.figure, 0);
  EXPECT_EQ(mask.toString(), "背景");
}

TEST_F(ItemsTest, MaskImagesComeFromFiguresBuffersFilesAndScenes) {
  auto& cache = StandIn::installed().cache;
  cache.readable = {L"/masks/m.png"};
  EffectItemCheck fit(items, L"シーンの長さを合わせる", false);
  EffectItemMaskSelect mask(items, L"m", &fit);
  StandIn::Context object(100, 159, {}, 30, 1);
  TempBufferMap buffers;
  buffers.insert("glow", std::make_shared<Media::ResourceBuffer>(L"glow buffer"));
  object.context.tempBuffers = &buffers;
  auto& context = object.at(130);
  auto origin = [&](std::int32_t w, std::int32_t h) {
    const auto image = mask.getMaskBuffer(context, w, h);
    return image == nullptr ? std::wstring(L"none") : image->origin;
  };

  EXPECT_EQ(origin(64, 32), L"figure 1 64x32 white 65536 0");
  mask.setFilePath(L"*glow");
  EXPECT_EQ(origin(1, 1), L"copy of glow buffer");
  mask.setFilePath(L"*missing");
  EXPECT_EQ(origin(1, 1), L"none");
  mask.setFilePath(L"/masks/m.png");
  EXPECT_EQ(origin(1, 1), L"upload of /masks/m.png");
  mask.prepareMask(context);
  mask.setFilePath(L"/masks/unreadable.png");
  EXPECT_EQ(origin(1, 1), L"none");
  mask.selectScene(0);
  EXPECT_EQ(origin(1, 1), L"none");

  // Scene 2 runs at 60/1 with 120 frames (2 s); the object is 60 frames at
  // 30/1 (2 s), 30 frames (1 s) in.
  mask.selectScene(2);
  EXPECT_EQ(origin(1, 1), L"upload of *2");
  EXPECT_DOUBLE_EQ(cache.lastTime, 1.0);
  fit.value = true;
  StandIn::installed().scenes.scenes[2].length = {239, 60, 1};  // 4 s: twice as long
  EXPECT_DOUBLE_EQ(mask.getMaskTime(context), 2.0);
  mask.prepareMask(context);
  EXPECT_EQ(cache.preloads, (std::vector<std::wstring>{L"/masks/m.png", L"*2"}));
  EXPECT_DOUBLE_EQ(cache.lastTime, 2.0);
}

TEST_F(ItemsTest, TemporaryBuffersAreFoundByName) {
  TempBufferMap buffers;
  EXPECT_EQ(buffers.find("a"), nullptr);
  auto a = std::make_shared<Media::ResourceBuffer>(L"a");
  buffers.insert("a", a);
  buffers.insert("b", std::make_shared<Media::ResourceBuffer>(L"b"));
  EXPECT_EQ(buffers.find("a"), a);
  buffers.insert("a", std::make_shared<Media::ResourceBuffer>(L"a2"));
  EXPECT_EQ(buffers.find("a")->origin, L"a2");
  EXPECT_EQ(buffers.size(), 2u);
}

TEST_F(ItemsTest, YuvReadingResetsAndSwallowsErrors) {
  EffectItemYUV yuv(items, L"y");
  yuv.fromString("BT.709,1");
  EXPECT_EQ(yuv.colorSpace, 2);
  EXPECT_EQ(yuv.range, 1);
  yuv.fromString("");
  EXPECT_EQ(yuv.colorSpace, 0);
  EXPECT_EQ(yuv.range, 0);
  yuv.fromString("BT.601,x");
  EXPECT_EQ(yuv.colorSpace, 1);
  EXPECT_EQ(yuv.range, 0);
  yuv.colorSpace = 9;
  EXPECT_EQ(yuv.toString(), "自動");
  yuv.fromString("自動");
  EXPECT_EQ(yuv.colorSpace, 0);
}

TEST_F(ItemsTest, NumberGroupsNameTheirMembers) {
  EffectItemNumber x(items, L"X", 0, -100, 100, 0.1);
  EffectItemNumber y(items, L"Y", 0, -100, 100, 0.1);
  EffectItemNumber z(items, L"Z", 0, -100, 100, 0.1);
  EffectItemNumberGroup group(items, L"Group", {&x, &y, &z});
  EXPECT_EQ(x.group, &group);
  EXPECT_EQ(group.getDisplayName(), L"[X,Y,Z]");
  group.fromString("5");
  EXPECT_TRUE(group.linked);
  EXPECT_THROW(group.fromString("on"), std::invalid_argument);
}
