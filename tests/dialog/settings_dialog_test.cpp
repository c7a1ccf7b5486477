#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "dialog/dialog_items.h"
#include "dialog/installed_ui.h"
#include "dialog/settings_dialogs.h"
#include "cache/cache_service.h"
#include "plugin/input_service.h"
#include "system/log.h"
#include "system/logger.h"
#include "system/memory_budget.h"
#include "system/setting_service.h"
#include "system/text.h"
#include "dialog_fixture.h"
#include "fixture.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "window/tooltip.h"

namespace DialogTest {
namespace {

namespace Ui = Platform::Ui;


// The editable fields of a dialog, in creation order.
std::vector<Ui::HCONTROL> fields(Ui::HDIALOG dialog) {
  std::vector<Ui::HCONTROL> list;
  for (Ui::HCONTROL c : Ui::dialogControls(dialog))
    if (Ui::getControlClass(c) == L"Edit" || Ui::getControlClass(c) == L"ComboBox") list.push_back(c);
  return list;
}


class SettingsDialogTest : public EditDialogFixture {
 protected:
};

TEST_F(SettingsDialogTest, FrameRatesMapThroughTheTableAndNeverToZero) {
  EXPECT_EQ(Dialog::valueToFrameRate(30), (std::pair{30, 1}));
  EXPECT_EQ(Dialog::valueToFrameRate(29.97), (std::pair{2997, 100}));
  EXPECT_EQ(Dialog::valueToFrameRate(0), std::nullopt);
  EXPECT_EQ(Dialog::valueToFrameRate(0.0000001), std::nullopt);
  EXPECT_DOUBLE_EQ(Dialog::frameRateToValue(2997, 100), 29.97);
  EXPECT_EQ(Dialog::frameRateToValue(30, 0), 0.0);

  write(appData().parent_path() / "system.conf",
        "[FrameRate]\r\n29.97=30000/1001\r\n25=0/1\r\n60=60\r\nbad=x/y\r\n");
  restart("");
  EXPECT_EQ(Dialog::valueToFrameRate(29.97), (std::pair{30000, 1001}));
  EXPECT_DOUBLE_EQ(Dialog::frameRateToValue(30000, 1001), 29.97);
  EXPECT_EQ(Dialog::valueToFrameRate(60), (std::pair{60, 1}));
  // An entry with a rate of 0 is never used.
  EXPECT_EQ(Dialog::valueToFrameRate(25), (std::pair{25, 1}));
}

TEST_F(SettingsDialogTest, SceneDialogWritesTheRateOfTheTypedValue) {
  Edit::SceneSetting values{L"s", 1920, 1080, 30, 1, 48000};
  play([](Ui::HDIALOG d) {
    const auto f = fields(d);
    ASSERT_EQ(f.size(), 4u);
    Ui::typeText(f[0], L"640");
    Ui::typeText(f[2], L"29.97");
    pressOk(d);
  });
  ASSERT_TRUE(Dialog::commandDialogs()->editSceneSetting(L"プロジェクトを新規作成", values, false));
  EXPECT_EQ(values.width, 640);
  EXPECT_EQ(values.rate, 2997);
  EXPECT_EQ(values.scale, 100);
  // A rate of 0 is refused by the row; the dialog stays open until cancelled.
  play([](Ui::HDIALOG d) {
    Ui::typeText(fields(d)[2], L"0");
    pressOk(d);
    EXPECT_FALSE(Ui::isDialogEnded(d));
  });
  EXPECT_FALSE(Dialog::commandDialogs()->editSceneSetting(L"シーンの設定", values, true));
  EXPECT_EQ(values.rate, 2997);
}

TEST_F(SettingsDialogTest, LengthDialogKeepsSecondsAndFramesInStep) {
  Edit::Scene& s = scene();
  s.rate = 30;
  s.scale = 1;
  std::wstring seconds, emptied;
  play([&](Ui::HDIALOG d) {
    const auto f = fields(d);
    Ui::typeText(f[1], L"90");
    seconds = Ui::getControlText(f[0]);
    Ui::typeText(f[0], L"x");
    emptied = Ui::getControlText(f[1]);
    Ui::typeText(f[0], L"2.5");
    Ui::pressEnter(d);
  });
  EXPECT_EQ(Dialog::commandDialogs()->inputFrameLength(L"指定時間に移動", 10, s), 75);
  EXPECT_EQ(seconds, L"3");
  EXPECT_EQ(emptied, L"");
}

TEST_F(SettingsDialogTest, CacheDialogRefusesTooSmallSizesAndAppliesOnOk) {
  System::ServiceReference<Plugin::InputService> input;
  System::ServiceReference<Cache::CacheService> caches;
  Dialog::CacheSizeDialog refused;
  bool shown = false;
  play([&](Ui::HDIALOG d) {
    shown = true;
    Ui::typeText(fields(d)[0], L"99");
    pressOk(d);
    EXPECT_FALSE(Ui::isDialogEnded(d));
    EXPECT_EQ(Window::ToolTips::getText().rfind(L"値が不正です (100 - ", 0), 0u);
  });
  EXPECT_FALSE(refused.open());
  EXPECT_TRUE(shown);
  EXPECT_FALSE(Window::ToolTips::isShown()) << "the refusal goes with its dialog";
  Dialog::CacheSizeDialog accepted;
  play([](Ui::HDIALOG d) {
    const auto f = fields(d);
    Ui::typeText(f[0], L"100");
    Ui::typeText(f[4], L"0");
    Ui::typeText(f[5], L"7");
    pressOk(d);
  });
  EXPECT_TRUE(accepted.open());
  EXPECT_EQ(Cache::CacheService::Get()->imageCache.getCacheSize(), 100);
  EXPECT_EQ(Cache::CacheService::Get()->vramCache.getCacheSize(), 0);
  EXPECT_EQ(Plugin::InputService::Get()->fileHandleMax, 7);
}

// The memory budget is the cache dialog's last row, shown as it stands:
// what the user types there is the budget at once and is kept with the
// settings (read again at the next start). 0 or less, or the default left
// as it is, stays unset and follows the machine's memory; a value from 1
// to below the least, typed or in the file, is the least. Cancel leaves
// everything.
TEST_F(SettingsDialogTest, TheCacheDialogSetsTheMemoryBudgetWhichTheSettingsKeep) {
  std::optional<System::ServiceReference<Plugin::InputService>> input(std::in_place);
  std::optional<System::ServiceReference<Cache::CacheService>> caches(std::in_place);
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  const std::uint64_t standard = System::MemoryBudget::getDefaultLimit();
  struct Case {
    std::wstring typed;
    std::wstring shown;  // before
    std::uint64_t budget;
    int kept;
  };
  const Case cases[] = {
      {L"48", std::to_wstring(standard / kMiB), 48 * kMiB, 48},
      {std::to_wstring(standard / kMiB), L"48", standard, 0},
      {L"1", std::to_wstring(standard / kMiB), 16 * kMiB, 16},
      {L"-5", L"16", standard, 0},
      {L"48", std::to_wstring(standard / kMiB), 48 * kMiB, 48},
      {L"-99999999999", L"48", standard, 0},
      {L"1", std::to_wstring(standard / kMiB), 16 * kMiB, 16},
      {L"0", L"16", standard, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(System::toUtf8(c.typed));
    Dialog::CacheSizeDialog dialog;
    std::wstring shown;
    play([&](Ui::HDIALOG d) {
      const auto f = fields(d);
      shown = Ui::getControlText(f.back());
      Ui::typeText(f.back(), c.typed);
      pressOk(d);
    });
    ASSERT_TRUE(dialog.open());
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(System::MemoryBudget::getLimit(), c.budget);
    EXPECT_EQ(Setting::SettingService::Get()->memoryLimit, c.kept);
  }
  // Cancel, after typing into a row, changes nothing.
  Dialog::CacheSizeDialog cancelled;
  bool pressed = false;
  play([&](Ui::HDIALOG d) {
    const auto f = fields(d);
    Ui::typeText(f.front(), L"999");
    Ui::typeText(f.back(), L"-5");
    for (Ui::HCONTROL c : Ui::dialogControls(d)) {
      if (Ui::getControlClass(c) == L"Button" && Ui::getControlText(c) == L"キャンセル") pressed = Ui::clickControl(c);
    }
    EXPECT_TRUE(Ui::isDialogEnded(d));
  });
  EXPECT_FALSE(cancelled.open());
  EXPECT_TRUE(pressed);
  EXPECT_EQ(System::MemoryBudget::getLimit(), standard);
  EXPECT_NE(Cache::CacheService::Get()->imageCache.getCacheSize(), 999);
  caches.reset();
  input.reset();
  struct FileCase {
    const char* line;
    std::uint64_t budget;
  };
  for (const FileCase& c : {FileCase{"MemoryLimit=48", 48 * kMiB}, FileCase{"MemoryLimit=1", 16 * kMiB},
                            FileCase{"MemoryLimit=0", standard}, FileCase{"MemoryLimit=-3", standard}}) {
    SCOPED_TRACE(c.line);
    restart(std::string("[Memory]\r\n") + c.line + "\r\n");
    EXPECT_EQ(System::MemoryBudget::getLimit(), c.budget);
  }
  restart("");
  EXPECT_EQ(System::MemoryBudget::getLimit(), standard);
}

TEST_F(SettingsDialogTest, GeneralDialogTakesSecondsOrFramesOnly) {
  Dialog::GeneralSettingDialog refused;
  play([](Ui::HDIALOG d) {
    Ui::typeText(fields(d)[2], L"1.5f");
    pressOk(d);
    EXPECT_FALSE(Ui::isDialogEnded(d));
  });
  EXPECT_FALSE(refused.open());
  EXPECT_EQ(edit().customMoveFrameA, L"5f");
  Dialog::GeneralSettingDialog accepted;
  play([](Ui::HDIALOG d) {
    Ui::typeText(fields(d)[2], L"1.5");
    Ui::typeText(fields(d)[3], L"15f");
    Ui::chooseEntry(fields(d)[0], 0);
    pressOk(d);
  });
  EXPECT_TRUE(accepted.open());
  EXPECT_EQ(edit().customMoveFrameA, L"1.5");
  EXPECT_EQ(edit().customMoveFrameB, L"15f");
  EXPECT_EQ(edit().moveFrameSelectRangeMode, 0);
}

TEST_F(SettingsDialogTest, LogLevelsChosenInTheDialogApplyAtOnce) {
  System::ServiceReference<System::Logger> reference;
  System::Logger& logger = *System::Logger::Get();
  Dialog::LogSettingDialog dialog;
  play([](Ui::HDIALOG d) {
    Ui::chooseEntry(fields(d)[0], 1);  // the view takes VERBOSE lines
    pressOk(d);
  });
  ASSERT_TRUE(dialog.open());
  EXPECT_EQ(logger.viewLogLevel, 1);
  System::Log::verbose("T", "shown now");
  std::lock_guard lock(logger.mutex);
  ASSERT_FALSE(logger.viewList.empty());
  EXPECT_NE(logger.viewList.front().text.find("[VERBOSE] [T] shown now"), std::string::npos);
}

}  // namespace
}  // namespace DialogTest
