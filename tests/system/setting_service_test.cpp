#include "system/setting_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/neighbours.h"
#include "platform/os/system_info.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/setting_values.h"

namespace fs = std::filesystem;

namespace {

// Read before the entry point, long before any setting service exists.
const int g_footerAtStart = Setting::footerHeight;
const int g_itemHeightAtStart = Setting::settingItemHeight;
const bool g_familyEmptyAtStart = Setting::defaultFontFamily.empty();

Platform::SystemMetrics g_desktop;
void standDesktop(Platform::SystemMetrics& metrics) { metrics = g_desktop; }

const char* const kInstalledStyle =
    "[Color]\n"
    "Anchor=ff0000\n"
    "CenterGroup=00ff00\n"
    "[Layout]\n"
    "SettingItemHeight=20\n"
    "ExplorerHeaderHeight=5\n"
    "ListItemHeight=0\n"
    "Name=abc\n"
    "[Font]\n"
    "Footer=9,Yu Gothic UI\n"
    "Control=11\n"
    "Title=big,Face\n";

class SettingServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_desktop = {};
    installed_.install(Platform::neighbours().desktopMetrics, &standDesktop);
    write(folders_.install() / "style.conf", kInstalledStyle);
  }
  void TearDown() override { installed_.remove(); }
  System::Installer installed_;

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path mainIni() const { return folders_.appData() / "tavren2.ini"; }

  TestSupport::FolderVariables folders_;
};

TEST_F(SettingServiceTest, UserCopyWinsKeyByKeyOverTheInstalledCopy) {
  write(folders_.appData() / "style.conf", "[Color]\nAnchor=0000ff\n");
  write(folders_.install() / "system.conf", "[Config]\nMainThreadPriority=2\n");
  System::ServiceReference<Setting::SettingService> reference;
  Setting::SettingService& settings = *Setting::SettingService::Get();
  EXPECT_EQ(settings.colorSection.getValue("Anchor").text, "0000ff");
  EXPECT_EQ(settings.colorSection.getValue("CenterGroup").text, "00ff00");
  EXPECT_EQ(settings.configSection.getValue("MainThreadPriority").toInt(0), 2);
  EXPECT_FALSE(settings.styleConf.isModified());
  EXPECT_FALSE(settings.systemConf.isModified());
}

TEST_F(SettingServiceTest, SettingValuesAreZeroBeforeAndReadAfterwards) {
  EXPECT_EQ(g_footerAtStart, 0);
  EXPECT_EQ(g_itemHeightAtStart, 0);
  EXPECT_TRUE(g_familyEmptyAtStart);
  write(folders_.appData() / "style.conf", "[Layout]\nFooterHeight=30\nScrollBarSize=18\n");
  System::ServiceReference<Setting::SettingService> reference;
  EXPECT_EQ(Setting::footerHeight, 30);
  EXPECT_EQ(Setting::windowSeparatorSize, 5);
  EXPECT_EQ(Setting::titleHeaderHeight, 22);
  EXPECT_EQ(Setting::scrollBarSize, 18);
  EXPECT_EQ(Setting::settingItemHeight, 20);
  EXPECT_EQ(Setting::settingItemRowPitch, 22);
  EXPECT_EQ(Setting::explorerHeaderHeight, 5);
  EXPECT_EQ(Setting::listItemHeight, 0);
  EXPECT_EQ(Setting::defaultFontFamily, L"Yu Gothic UI");
}

TEST_F(SettingServiceTest, MissingRequiredLayoutKeyFailsConstruction) {
  write(folders_.install() / "style.conf", "[Layout]\nExplorerHeaderHeight=5\nListItemHeight=20\n");
  try {
    System::ServiceReference<Setting::SettingService> reference;
    FAIL() << "expected the invalid-format exception";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind("ini file parameter invalid format(int) or undefined.", 0), 0u) << e.what();
  }
  EXPECT_EQ(Setting::SettingService::Get(), nullptr);
  EXPECT_EQ(Setting::getMainIniFile(), nullptr);
}

TEST_F(SettingServiceTest, HighDpiModeScalesLayoutAndFontSizes) {
  write(mainIni(), "[Direct3D]\nHighDpiMode=1\n");
  g_desktop.dpi = 144;
  System::ServiceReference<Setting::SettingService> reference;
  Setting::SettingService& settings = *Setting::SettingService::Get();
  EXPECT_FLOAT_EQ(settings.dpiScale, 1.5f);
  EXPECT_EQ(settings.layoutSection.getValue("SettingItemHeight").text, "30");
  EXPECT_EQ(settings.layoutSection.getValue("ExplorerHeaderHeight").text, "8");
  EXPECT_EQ(settings.layoutSection.getValue("ListItemHeight").text, "1");
  EXPECT_EQ(settings.layoutSection.getValue("Name").text, "abc");
  EXPECT_EQ(settings.fontSection.getValue("Footer").text, "14,Yu Gothic UI");
  EXPECT_EQ(settings.fontSection.getValue("Control").text, "17");
  EXPECT_EQ(settings.fontSection.getValue("Title").text, "big,Face");
  // The derived values see the scaled layout.
  EXPECT_EQ(Setting::settingItemHeight, 30);
  EXPECT_EQ(Setting::settingItemRowPitch, 32);
}

TEST_F(SettingServiceTest, NoScalingWithoutHighDpiModeOrAtNinetySixDpi) {
  struct Case {
    const char* ini;
    int dpi;
  };
  for (const Case& c : {Case{"[Direct3D]\nHighDpiMode=0\n", 144}, Case{"[Direct3D]\nHighDpiMode=1\n", 96}}) {
    write(mainIni(), c.ini);
    g_desktop.dpi = c.dpi;
    System::ServiceReference<Setting::SettingService> reference;
    Setting::SettingService& settings = *Setting::SettingService::Get();
    EXPECT_FLOAT_EQ(settings.dpiScale, 1.0f) << c.ini << c.dpi;
    EXPECT_EQ(settings.layoutSection.getValue("SettingItemHeight").text, "20");
    EXPECT_EQ(settings.fontSection.getValue("Footer").text, "9,Yu Gothic UI");
  }
}

TEST_F(SettingServiceTest, SystemValuesFromTheDesktopElseStartingValues) {
  // keyRepeatDelay, keyRepeatInterval, caretBlinkTime, dragWidth, dragHeight,
  // doubleClickTime, screenWidth, screenHeight
  auto measured = [] {
    System::ServiceReference<Setting::SettingService> reference;
    const Setting::SettingService& s = *Setting::SettingService::Get();
    EXPECT_EQ(s.videoMemory, 65536);
    EXPECT_GT(s.physicalMemory, 0);
    EXPECT_GT(s.counterFrequency, 0);
    return std::vector<int>{s.keyRepeatDelay, s.keyRepeatInterval, s.caretBlinkTime, s.dragWidth,
                            s.dragHeight,     s.doubleClickTime,   s.screenWidth,    s.screenHeight};
  };
  EXPECT_EQ(measured(), (std::vector<int>{500, 100, 500, 6, 6, 500, 1920, 1080}));
  g_desktop.keyRepeatInterval = 33;
  g_desktop.caretBlinkTime = 530;
  g_desktop.dragWidth = 0;
  g_desktop.dragHeight = 10;
  g_desktop.screenWidth = 2560;
  g_desktop.screenHeight = 1440;
  // Drag sizes are at least 1; what the desktop does not tell keeps its value.
  EXPECT_EQ(measured(), (std::vector<int>{500, 33, 530, 1, 10, 500, 2560, 1440}));
}

TEST_F(SettingServiceTest, MainIniIsCreatedOrRewrittenAtRelease) {
  {
    System::ServiceReference<Setting::SettingService> reference;
    Setting::SettingService& settings = *Setting::SettingService::Get();
    EXPECT_EQ(settings.projectWidth, 1920);
    EXPECT_EQ(settings.projectHeight, 1080);
    EXPECT_EQ(settings.projectVideoRate, 30);
    EXPECT_EQ(settings.projectVideoScale, 1);
    EXPECT_EQ(settings.projectAudioRate, 44100);
    EXPECT_EQ(settings.gridX, L"16,-16");
    EXPECT_FALSE(fs::exists(mainIni()));
    settings.projectWidth = 1280;
  }
  std::string content = read(mainIni());
  EXPECT_NE(content.find("[Edit]\r\n"), std::string::npos);
  EXPECT_NE(content.find("ProjectWidth=1280\r\n"), std::string::npos);
  EXPECT_NE(content.find("TempoBeatPerMinute=120.000000\r\n"), std::string::npos);

  // An existing file is read, and written again with what it held.
  write(mainIni(), "[Other]\nkept=1\n[Edit]\nProjectHeight=720\n");
  {
    System::ServiceReference<Setting::SettingService> reference;
    EXPECT_EQ(Setting::SettingService::Get()->projectHeight, 720);
  }
  content = read(mainIni());
  EXPECT_NE(content.find("kept=1\r\n"), std::string::npos);
  EXPECT_NE(content.find("ProjectHeight=720\r\n"), std::string::npos);
}

TEST_F(SettingServiceTest, MainIniDocumentIsCountedAndOutlivesNoService) {
  EXPECT_EQ(Setting::getMainIniFile(), nullptr);
  {
    System::ServiceReference<Setting::SettingService> reference;
    ASSERT_NE(Setting::getMainIniFile(), nullptr);
    EXPECT_EQ(Setting::getMainIniFile()->getFileName(), (folders_.appData() / "tavren2.ini").wstring());
    EXPECT_TRUE(Setting::getMainIniFile()->isModified());
  }
  EXPECT_EQ(Setting::getMainIniFile(), nullptr);
}

}  // namespace
