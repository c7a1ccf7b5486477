#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "effect/anchor_list.h"
#include "effect/effect_base.h"
#include "effect/effect_items.h"
#include "effect/number_item.h"
#include "stand_ins.h"
#include "support/test_support.h"
#include "system/file.h"
#include "system/ini_file.h"
#include "system/service.h"
#include "system/setting_service.h"
#include "system/translate_service.h"
#include <filesystem>
#include "platform/os/neighbours.h"
#include "platform/os/system_info.h"
#include "system/installer.h"

using namespace Effect;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

class SampleEffect : public EffectBase {
 public:
  SampleEffect() : EffectBase(L"サンプル", kFilter, kVideo, L"色調整") {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<SampleEffect>(); }

  EffectItemNumber strength{items, L"強さ", 50, 0, 100, 1};
  EffectItemCheck invert{items, L"反転", false};
  EffectItemColor color{items, L"色", 0xffffff};
  EffectItemText text{items, L"テキスト"};
};

class SmallEffect : public EffectBase {
 public:
  SmallEffect() : EffectBase(L"小", kFilter, kVideo) {}
  std::shared_ptr<EffectBase> create() override { return std::make_shared<SmallEffect>(); }
  EffectItemCheck only{items, L"反転", true};
};

class EffectBaseTest : public ::testing::Test {
 protected:
  std::string save(EffectBase& effect) {
    const auto path = (dir / "effect.txt").wstring();
    {
      System::File file;
      file.open(path, System::File::kWrite);
      effect.saveIniSectionParameter(file);
    }
    std::ifstream in(dir / "effect.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Loads lines as the section "effect" of a document.
  System::IniFile::SectionRef load(const std::string& lines) {
    std::ofstream(dir / "doc.ini", std::ios::binary) << "[effect]\r\n" << lines;
    document.loadFile((dir / "doc.ini").wstring());
    return document.getSection("effect");
  }
  TestSupport::TempDir dir;
  System::IniFile document;
};

}  // namespace

TEST_F(EffectBaseTest, HeaderStartsWithTheMediaAsObjectTypeAndClearedFlags) {
  SampleEffect effect;
  EXPECT_STREQ(effect.name, L"サンプル");
  EXPECT_EQ(effect.kind, kFilter);
  EXPECT_EQ(effect.objectType, kVideo);
  EXPECT_STREQ(effect.category, L"色調整");
  EXPECT_EQ(effect.items.size(), 4u);
  EXPECT_EQ(effect.items[0], &effect.strength);
  EXPECT_EQ(effect.disable + effect.hide + effect.lock, 0);
  EXPECT_EQ(effect.getDisplayName(), L"サンプル");
}

TEST_F(EffectBaseTest, OperationsThatAClassDoesNotProvideThrowNotImplementWithTheirPlace) {
  SampleEffect effect;
  Render::RenderObject context;
  Render::RenderAudioObject audio;
  const auto place = [](const char* name) {
    return ThrowsMessage<std::runtime_error>(HasSubstr(std::string("not implement.\n\n[Place]\n") + name + "()"));
  };
  EXPECT_THAT([&] { effect.inputVideo(context); }, place("Effect::EffectBase::inputVideo"));
  EXPECT_THAT([&] { effect.getOutputView(context); }, place("Effect::EffectBase::getOutputView"));
  EXPECT_THAT([&] { effect.filterVideo(context, nullptr); }, place("Effect::EffectBase::filterVideo"));
  EXPECT_THAT([&] { effect.inputAudio(audio); }, place("Effect::EffectBase::inputAudio"));
  EXPECT_THAT([&] { effect.filterAudio(audio, nullptr); }, place("Effect::EffectBase::filterAudio"));
  EXPECT_THAT([&] { effect.getLayerRange(); }, place("Effect::EffectBase::getLayerRange"));
  EXPECT_THAT([&] { effect.getWaveformPosition(context); }, place("Effect::EffectBase::getWaveformPosition"));
  EXPECT_THAT([&] { Anchor::AnchorEvent event;
                effect.anchorEvent(event, 0); },
              place("Effect::EffectBase::anchorEvent"));

  // The others do nothing or answer no.
  effect.prepareVideo(context);
  effect.controlVideo(context);
  effect.prepareAudio(audio);
  effect.controlAudio(audio);
  NotifyEvent event;
  event.code = kNotifyItemChanged;
  EXPECT_FALSE(effect.notifyEvent(event));
  EXPECT_FALSE(effect.isSupportedFile(L"a.png"));
  EXPECT_EQ(effect.getTrackCount(1), 0);
  EXPECT_EQ(effect.getWaveform(), nullptr);
  EXPECT_EQ(effect.getDefaultInputEffect(), nullptr);
}

TEST_F(EffectBaseTest, TextFormWritesTheNameSetFlagsAndEveryItem) {
  SampleEffect effect;
  effect.text.value = L"a\nb";
  EXPECT_EQ(save(effect), "effect.name=サンプル\r\n強さ=50\r\n反転=0\r\n色=ffffff\r\nテキスト=a\\nb\r\n");
  effect.disable = true;
  effect.lock = true;
  EXPECT_EQ(save(effect),
            "effect.name=サンプル\r\neffect.disable=1\r\ndisplay.lock=1\r\n強さ=50\r\n反転=0\r\n色=ffffff\r\n"
            "テキスト=a\\nb\r\n");
}

TEST_F(EffectBaseTest, ReadingSetsFlagsAndItemsAndSkipsWhatDoesNotFit) {
  SampleEffect effect;
  effect.hide = true;
  TestSupport::LogCapture log;
  effect.loadIniSectionParameter(
      load("effect.name=サンプル\r\neffect.disable=2\r\n強さ=abc\r\n反転=1\r\n未知=5\r\nテキスト=x\\\\y\r\n"));
  EXPECT_EQ(effect.disable, 1);
  EXPECT_EQ(effect.hide, 0);
  EXPECT_EQ(effect.lock, 0);
  EXPECT_EQ(effect.strength.values, std::vector<std::int32_t>{50});  // rejected, kept
  EXPECT_TRUE(effect.invert.value);
  EXPECT_EQ(effect.color.toString(), "ffffff");  // absent, kept
  EXPECT_EQ(effect.text.value, L"x\\y");
  const auto warnings = log.ofType("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].tag, "Effect::EffectBase::loadIniSectionParameter");
  EXPECT_THAT(warnings[0].message, HasSubstr("ini file effect parameter invalid. (0)"));
  EXPECT_THAT(save(effect), HasSubstr("effect.disable=1\r\n"));
}

TEST_F(EffectBaseTest, AFlagThatIsNoIntegerFailsTheWholeSection) {
  SampleEffect effect;
  EXPECT_THAT([&] { effect.loadIniSectionParameter(load("effect.name=サンプル\r\ndisplay.hide=yes\r\n")); },
              ThrowsMessage<std::runtime_error>(HasSubstr("ini file parameter invalid format(int).")));
}

TEST_F(EffectBaseTest, LegacySectionsSetTheFlagAndItemsByName) {
  SampleEffect effect;
  effect.loadMtoSectionParameter(load("_name=サンプル\r\n_disable=1\r\n"));
  EXPECT_EQ(effect.disable, 1);
  EXPECT_TRUE(effect.strength.equals(SampleEffect().strength));
  EXPECT_FALSE(effect.invert.value);

  TestSupport::LogCapture log;
  effect.loadMtoSectionParameter(load("_name=サンプル\r\n反転=x\r\n色=00ff00\r\n強さ=30\r\nold=1\r\n"));
  EXPECT_EQ(effect.disable, 0);
  EXPECT_EQ(effect.color.toString(), "00ff00");
  EXPECT_EQ(effect.strength.values, std::vector<std::int32_t>{30});
  const auto warnings = log.ofType("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].tag, "Effect::EffectBase::loadMtoSectionParameter");
}

TEST_F(EffectBaseTest, ItemDataCopiesPairwiseAndRefusesOtherShapes) {
  SampleEffect source;
  source.strength.setValue(80, 0);
  source.color.fromString("123456");
  source.text.value = L"copied";
  SampleEffect target;
  target.setItemData(source);
  for (std::size_t i = 0; i < source.items.size(); ++i) EXPECT_TRUE(target.items[i]->equals(*source.items[i]));

  SmallEffect small;
  EXPECT_THAT([&] { target.setItemData(small); },
              ThrowsMessage<std::runtime_error>(HasSubstr("different number of items.")));
  EXPECT_EQ(target.text.value, L"copied");
  EXPECT_EQ(target.invert.value, false);
}

TEST_F(EffectBaseTest, LegacyKeysAreFoundThroughTheOldNameTableOfTheEffectConfiguration) {
  TestSupport::FolderVariables folders;
  std::ofstream(folders.install() / "style.conf", std::ios::binary)
      << "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=20\nListItemHeight=20\n";
  std::ofstream(folders.install() / "effect.conf", std::ios::binary)
      << "[OldScript.サンプル]\nrev=反転\nstr=強さ\nnone=無い\n";
  System::Installer desktop(Platform::neighbours().desktopMetrics, [](Platform::SystemMetrics& metrics) { metrics = {}; });
  SampleEffect effect;
  EXPECT_EQ(effect.findItemByOldName(L"rev"), nullptr);  // no setting service yet
  {
    System::ServiceReference<Setting::SettingService> settings;
    EXPECT_EQ(effect.findItemByOldName(L"rev"), &effect.invert);
    EXPECT_EQ(effect.findItemByOldName(L"none"), nullptr);
    EXPECT_EQ(effect.findItemByOldName(L"other"), nullptr);
    effect.loadMtoSectionParameter(load("_name=サンプル\r\nrev=1\r\nstr=12\r\n反転=0\r\n"));
    EXPECT_FALSE(effect.invert.value);  // the exact name came later in the file
    EXPECT_EQ(effect.strength.values, std::vector<std::int32_t>{12});
  }
}

TEST_F(EffectBaseTest, DisplayNamesGoThroughTheEffectTranslationTable) {
  TestSupport::FolderVariables folders;
  std::ofstream(folders.install() / "style.conf", std::ios::binary)
      << "[Layout]\nSettingItemHeight=20\nExplorerHeaderHeight=20\nListItemHeight=20\n";
  std::filesystem::create_directories(folders.appData() / "Language");
  std::ofstream(folders.appData() / "Language" / "English.tvl2", std::ios::binary)
      << "[Effect]\nサンプル=Sample\nX=Left\n円=Circle\n";
  std::ofstream(folders.appData() / "tavren2.ini", std::ios::binary) << "[Translate]\nLanguage=English\n";
  System::Installer desktop(Platform::neighbours().desktopMetrics, [](Platform::SystemMetrics& metrics) { metrics = {}; });
  SampleEffect effect;
  std::vector<EffectItem*> items;
  EffectItemNumber x(items, L"X", 0, -1, 1, 1);
  EffectItemNumber y(items, L"Y", 0, -1, 1, 1);
  EffectItemNumberGroup group(items, L"Group", {&x, &y});
  EffectItemFigureSelect figure(items, L"図形", L"円");
  {
    System::ServiceReference<Setting::SettingService> settings;
    System::ServiceReference<Translate::TranslateService> translate;
    EXPECT_EQ(effect.getDisplayName(), L"Sample");
    EXPECT_EQ(group.getDisplayName(), L"[Left,Y]");
    EXPECT_EQ(figure.getDisplayName(), L"Circle");
  }
  EXPECT_EQ(effect.getDisplayName(), L"サンプル");
}
