// Movement-parameter presets, palettes and preset colours on real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "effect/movement_params.h"
#include "effect/neighbours.h"
#include "effect/palette.h"
#include "registry/fixture.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/text.h"

namespace RegistryTest {

namespace {

namespace fs = std::filesystem;
using Effect::MovementParamsDefine;
using Effect::MovementParamsManager;
using Effect::PaletteManager;

class PresetsTest : public RegistryFixture {
 protected:
  fs::path defaults() const { return folders_.appData() / "Default"; }
};

std::vector<std::wstring> presetNames(MovementParamsManager& manager) {
  std::vector<std::wstring> names;
  for (auto* define : manager.getMovementParamsList()) names.push_back(define->getName());
  return names;
}

TEST_F(PresetsTest, PresetNamesFollowTheirFileAndDuplicatesAreReported) {
  write(folders_.install() / "preset.params", "; built in\na=1\r\nb=2\n");
  write(defaults() / "slow.params", "abc=1,2\n");
  write(defaults() / "mine.params", "a=1\nb=2\nno equals\nx=1=2\n\n");
  write(defaults() / "a.params", "whatever=-0.5, 4e1x\n");
  write(defaults() / "bare.params", "first=\nsecond=\n");
  write(defaults() / "bad.params", "good=1\nbroken=1,,2\nlater=3\n");
  MovementParamsManager manager;
  manager.loadMovementParams();
  // Built-in file first, then the user files in listing order.
  EXPECT_EQ(presetNames(manager), (std::vector<std::wstring>{L"a", L"b", L"good@bad", L"first@bare", L"second@bare",
                                                             L"a@mine", L"b@mine", L"slow"}));
  EXPECT_EQ(manager.find(L"slow")->values, (std::vector<double>{1, 2}));
  EXPECT_TRUE(manager.find(L"first@bare")->values.empty());
  EXPECT_EQ(manager.find(L"a")->values, (std::vector<double>{1})) << "the built-in preset stays";
  EXPECT_EQ(manager.find(L"later@bad"), nullptr);
  const std::wstring bad = System::toWide((defaults() / "bad.params").string());
  EXPECT_EQ(takeBoxes(), (std::vector<std::wstring>{
                             L"Failed to register movement params. [a]\n\nDuplicate params with the same key exist.",
                             L"Failed to register movement params. [" + bad + L"]\n\ninvalid stod argument"}));
  // One id per offered line, also for the failed ones: a, b, a (dup), good,
  // broken, first, second, a@mine, b@mine, slow.
  EXPECT_EQ(manager.idCounter, 10);
  EXPECT_EQ(manager.find(L"slow")->order, 9);

  // A reload keeps the counter going and the settings stored by the
  // dropped defines.
  manager.find(L"slow")->label = L"遅い";
  manager.loadMovementParams();
  EXPECT_EQ(manager.find(L"slow")->label, L"遅い");
  EXPECT_EQ(manager.find(L"slow")->id, 19);
  EXPECT_EQ(manager.find(L"slow")->order, 9);
}

TEST_F(PresetsTest, SavedPresetIsNamedByItsFileAndLabelsAreListedOnce) {
  MovementParamsDefine::saveMovementParamsFile(L"%Default%/ease.params", {0.25, 3, -1.5});
  EXPECT_EQ(TestSupport::readFile(defaults() / "ease.params"), "params=0.25,3,-1.5\r\n");
  MovementParamsDefine::saveMovementParamsFile(L"%Default%/flat.params", {});
  EXPECT_EQ(TestSupport::readFile(defaults() / "flat.params"), "params=\r\n");
  write(defaults() / "more.params", "x=1\ny=2\nz=3\n");
  MovementParamsManager manager;
  manager.loadMovementParams();
  EXPECT_EQ(manager.find(L"ease")->values, (std::vector<double>{0.25, 3, -1.5}));
  manager.find(L"x@more")->label = L"A";
  manager.find(L"z@more")->label = L"A";
  manager.find(L"ease")->label = L"B";
  manager.find(L"ease")->order = 100;
  EXPECT_EQ(manager.getLabelList(), (std::vector<std::wstring>{L"A", L"B"}));
}

std::string paletteLine(const std::string& file, int index) {
  std::string text = TestSupport::readFile(file);
  std::size_t pos = 0;
  for (int i = 0; i < index; ++i) pos = text.find("\r\n", pos) + 2;
  return text.substr(pos, text.find("\r\n", pos) - pos);
}

std::vector<std::wstring> colorNames(PaletteManager& manager) {
  std::vector<std::wstring> names;
  for (auto* define : manager.getPresetColorList()) names.push_back(define->getName());
  return names;
}

TEST_F(PresetsTest, EmptyFolderGetsTheDefaultPaletteFile) {
  PaletteManager manager;
  manager.loadPalettes();
  const std::string file = (defaults() / "default.palette").string();
  const std::string text = TestSupport::readFile(file);
  EXPECT_EQ(text.rfind(
                "0=ffffff|white\r\n1=dfdfdf\r\n2=bfbfbf\r\n3=9f9f9f\r\n4=808080\r\n5=606060\r\n6=404040\r\n7=202020\r\n"
                "8=ff0000|red\r\n",
                0),
            0u)
      << text;
  EXPECT_EQ(paletteLine(file, 63), "63=000000");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 64);
  EXPECT_EQ(colorNames(manager),
            (std::vector<std::wstring>{L"white", L"red", L"yellow", L"green", L"aqua", L"blue", L"magenta", L"black"}));
  ASSERT_EQ(manager.getPaletteList().size(), 1u);
  EXPECT_EQ(manager.getPaletteList()[0]->palette->name, L"default");
}

TEST_F(PresetsTest, PaletteLinesAreReadStrictly) {
  write(defaults() / "leaf.palette",
        "5=00ff00|leaf|ignored\n70=ffffff\n-1=ffffff\nx=ffffff\n3=00ff00|a\n3=zz0000\n3=ff0000\n4=  0000ff  \n"
        "6=\n7=   \n8=12345\n9=1234567\n; 10=ffffff\n");
  PaletteManager manager;
  manager.loadPalettes();
  EXPECT_FALSE(fs::exists(defaults() / "default.palette"));
  const auto& entries = manager.findPalette(L"leaf")->palette->entries;
  ASSERT_EQ(entries.size(), 64u);
  EXPECT_EQ(entries[5].color, (System::RGBA{0, 1, 0, 1}));
  EXPECT_EQ(entries[5].name, L"leaf");
  EXPECT_EQ(entries[3].color, (System::RGBA{1, 0, 0, 1}));
  EXPECT_EQ(entries[3].name, L"") << "the last line of an index wins, name and all";
  EXPECT_EQ(entries[4].color, (System::RGBA{0, 0, 1, 1}));
  for (int i : {0, 6, 7, 8, 9, 10, 63}) {
    EXPECT_EQ(entries[i].color, (System::RGBA{0, 0, 0, 1})) << i;
    EXPECT_EQ(entries[i].name, L"") << i;
  }
  EXPECT_EQ(colorNames(manager), std::vector<std::wstring>{L"leaf"});

  // Writing rounds half away from zero.
  std::vector<Effect::PaletteEntry> half(64);
  half[0].color = {0.5f, 1.0f, 0.0f, 1.0f};
  Effect::PaletteDefine::savePaletteFile(L"%Default%/half.palette", half);
  EXPECT_EQ(paletteLine((defaults() / "half.palette").string(), 0), "0=80ff00");
}

TEST_F(PresetsTest, APaletteNameReadsBackAsItWasSaved) {
  // A carriage return in the middle of a line, as an editor elsewhere may leave it.
  write(defaults() / "sea.palette", "2=0000ff|Sea\r|more\n");
  PaletteManager manager;
  manager.loadPalettes();
  const auto& entries = manager.findPalette(L"sea")->palette->entries;
  EXPECT_EQ(entries[2].name, L"Sea");
  Effect::PaletteDefine::savePaletteFile(L"%Default%/again.palette", entries);
  std::vector<Effect::PaletteEntry> again;
  ASSERT_TRUE(Effect::PaletteDefine::readPaletteFile(System::toWide((defaults() / "again.palette").string()), again));
  EXPECT_EQ(again[2].name, L"Sea");
}

// Update sections as the edit service would run them.
class Edit : public Effect::EditServices {
 public:
  void createObject(const std::wstring&, std::int32_t, std::int32_t) override {}
  void setEffect(Effect::EffectDefine&, const std::shared_ptr<::Edit::Object>&, Effect::EffectBase*, bool) override {}
  void loadObjectAlias(const std::wstring&, std::int32_t, std::int32_t) override {}
  void loadEffectAlias(const std::shared_ptr<::Edit::Object>&, const std::wstring&, Effect::EffectBase*,
                       bool) override {}
  void updatePresetColors(const std::function<void()>& reload) override {
    ++sections;
    reload();
  }
  int sections = 0;
};

TEST_F(PresetsTest, NamingAnEntryTakesTheNameFromEveryOtherEntry) {
  write(defaults() / "A.palette", "0=ffffff\n");
  write(defaults() / "B.palette", "9=ff0000|sky\n5=00ff00|leaf\n");
  PaletteManager manager;
  manager.loadPalettes();
  EXPECT_EQ(colorNames(manager), (std::vector<std::wstring>{L"leaf", L"sky"}));
  Edit edit;
  const std::wstring sky = L"sky";
  {
    System::Installer editing(Effect::neighbours().edit, &edit);
    manager.setEntryName(*manager.findPalette(L"A")->palette, 2, &sky);
  }
  EXPECT_EQ(edit.sections, 1);
  EXPECT_EQ(paletteLine((defaults() / "A.palette").string(), 2), "2=000000|sky");
  EXPECT_EQ(paletteLine((defaults() / "B.palette").string(), 9), "9=ff0000");
  EXPECT_EQ(paletteLine((defaults() / "B.palette").string(), 5), "5=00ff00|leaf");
  EXPECT_EQ(manager.findPresetColor(L"sky")->id, 2) << "ids follow the palette order";
  EXPECT_EQ(colorNames(manager), (std::vector<std::wstring>{L"leaf", L"sky"})) << "stored orders stay";
  EXPECT_EQ(manager.findPresetColor(L"sky")->entry.color, (System::RGBA{0, 0, 0, 1}));

  manager.setEntryName(*manager.findPalette(L"B")->palette, 5, nullptr);
  EXPECT_EQ(paletteLine((defaults() / "B.palette").string(), 5), "5=00ff00");
  EXPECT_EQ(colorNames(manager), std::vector<std::wstring>{L"sky"});
  EXPECT_TRUE(takeBoxes().empty());
}

}  // namespace

}  // namespace RegistryTest
